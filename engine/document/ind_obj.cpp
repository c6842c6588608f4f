#include "engine/document/ind_obj.h"

#include "engine/document/pdf_document.h"

TPDFObject* TPDFIndObj::FetchObject()
{
    if ((!Loaded || !Plain) && Document->ObjectFetcher) {
        Document->ObjectFetcher(*this);
    }
    return Object;
}
