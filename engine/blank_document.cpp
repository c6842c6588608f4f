#include "engine/blank_document.h"

#include <memory>

#include "engine/document/pdf_document.h"
#include "engine/security/protection.h"

namespace {

constexpr std::int32_t LetterWidth = 612;
constexpr std::int32_t LetterHeight = 792;

TPDFDictionary* TypedDictionary(TPDFStructure& store, const char* type)
{
    TPDFDictionary* dictionary = store.NewDictionary();
    dictionary->SetValue("Type", store.NewName(type));
    return dictionary;
}

} // namespace

// Objects are numbered in the order they are made indirect: Pages 1, Page 2,
// Catalog 3, Info 4. The trailer's keys follow as "Size", "Root", "Info", "ID".
std::int32_t InitBlank(TPDFDocument& document)
{
    document.Clear();
    document.HeaderVersion = "1.4";
    TPDFStructure& store = document.ObjectStore;
    TPDFDictionary* info = store.NewDictionary();
    TPDFDictionary* catalog = TypedDictionary(store, "Catalog");
    TPDFDictionary* pages = TypedDictionary(store, "Pages");
    TPDFDictionary* page = TypedDictionary(store, "Page");
    TPDFDictionary* resources = store.NewDictionary();
    TPDFIndRef* pagesRef = document.AddIndirect(pages);

    page->SetValue("Parent", pagesRef);
    page->SetValue("MediaBox", store.NewIntegerArray({0, 0, LetterWidth, LetterHeight}));
    page->SetValue("CropBox", store.NewIntegerArray({0, 0, LetterWidth, LetterHeight}));
    page->SetValue("Resources", resources);
    resources->SetValue(
        "ProcSet",
        store.NewArrayOf({store.NewName("PDF"), store.NewName("Text"), store.NewName("ImageB"),
                          store.NewName("ImageC"), store.NewName("ImageI")}));
    pages->SetValue("Count", store.NewNumber(1));
    pages->SetValue("Kids", store.NewArrayOf({document.AddIndirect(page)}));
    catalog->SetValue("Pages",
                      store.NewReference(pagesRef->RefNumber(), pagesRef->RefGeneration()));

    document.Trailer->SetValue("Root", document.AddIndirect(catalog));
    document.Trailer->SetValue("Info", document.AddIndirect(info));
    EnsureDocumentID(document);
    document.PageTree = std::make_unique<TPDFPageTree>(pages);
    return 1;
}
