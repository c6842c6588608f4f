/*
 * Ensures the document catalog carries an ADBE entry in its "Extensions" dictionary declaring base
 * version 1.7 and level 8, creating "Extensions" when it is absent or not a dictionary.
 */
#include "engine/security/developer_extension.h"

#include "engine/document/pdf_document.h"

namespace {

constexpr int AES256_EXTENSION_LEVEL = 8;

} // namespace

void DeclareAes256Extension(TPDFDocument& document)
{
    if (document.HeaderVersion == "2.0")
        return;
    TPDFStructure& store = document.ObjectStore;
    TPDFDictionary* catalog = document.Catalog();
    auto* extensions = PDFCast<TPDFDictionary>(catalog->GetValue("Extensions", true));
    if (extensions == nullptr) {
        extensions = store.NewDictionary();
        catalog->SetValue("Extensions", extensions);
    }
    // An existing ADBE entry of level 8 or below, or one that is not a dictionary, is replaced by
    // a fresh one below.
    if (const auto* adbe = PDFCast<TPDFDictionary>(extensions->GetValue("ADBE", true)))
        if (adbe->GetInteger("ExtensionLevel", 0) > AES256_EXTENSION_LEVEL)
            return;
    TPDFDictionary* adbe = store.NewDictionary();
    adbe->SetValue("BaseVersion", store.NewName("1.7"));
    adbe->SetValue("ExtensionLevel", store.NewNumber(AES256_EXTENSION_LEVEL));
    extensions->SetValue("ADBE", adbe);
}
