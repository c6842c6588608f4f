/*
 * Runs the add-time check for one file, with one engine instance per call.
 */
#include "app/gui/pdf_file_check.h"

TPdfFileCheck CheckPdfFile(const TPDFEngineFactory& createEngine, const std::u16string& path)
{
    std::unique_ptr<TPDFEngine> engine = createEngine();
    int32_t loaded = engine->LoadDocumentFile(path, std::u16string());
    int32_t state = engine->IsProtected();
    TPdfFileCheck check;
    // Only a load result of 1 with a protection state of 0 passes; otherwise the default check,
    // not accepted, is returned.
    if (state != 0 || loaded != 1)
        return check;
    check.Accepted = true;
    check.Pages = engine->CountPages();
    check.Signed = engine->IsSigned() == 1;
    engine->DiscardDocument(engine->CurrentDocument());
    return check;
}
