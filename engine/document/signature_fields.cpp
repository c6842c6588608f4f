/*
 * Decides whether a loaded document is signed by walking two object graphs: first the form's field
 * tree, then every node of the page tree and the annotations it lists. Resolved, DictionaryAt and
 * ArrayAt turn stored values, which may be references, into the objects they name.
 * IsSignatureField is the single test both walks end in. Each walk keeps its own set of
 * dictionaries already met, so a graph that refers back into itself is still walked to its end.
 */
#include "engine/document/signature_fields.h"

#include <unordered_set>
#include <vector>

#include "engine/document/pdf_document.h"
#include "engine/objects/pdf_object.h"

namespace {

// References to references are followed this far; a longer chain is treated
// as a missing value.
constexpr int kMaxReferenceHops = 8;

// Hops through at most eight references. For example, a reference to a reference to a dictionary
// gives the dictionary after two hops, while eight chained references give nullptr.
TPDFObject* Resolved(TPDFObject* value)
{
    for (int hops = 0; hops < kMaxReferenceHops; ++hops) {
        auto* reference = PDFCast<TPDFIndRef>(value);
        if (!reference) {
            return value;
        }
        value = reference->Resolve();
    }
    return nullptr;
}

TPDFDictionary* DictionaryAt(TPDFObject* value)
{
    return PDFCast<TPDFDictionary>(Resolved(value));
}

TPDFArray* ArrayAt(TPDFObject* value)
{
    return PDFCast<TPDFArray>(Resolved(value));
}

// Only the presence of "ByteRange" and "Contents" is checked, not their values; a field typed
// "Sig" that has no such value dictionary does not count.
bool IsSignatureField(TPDFObject* type, TPDFObject* value)
{
    const auto* name = PDFCast<TPDFName>(Resolved(type));
    if (!name || name->NameText() != "Sig") {
        return false;
    }
    const TPDFDictionary* signature = DictionaryAt(value);
    return signature && signature->IndexOfKey("ByteRange") >= 0 &&
           signature->IndexOfKey("Contents") >= 0;
}

// A field type or value the node lacks comes from the nearest ancestor that
// has one. The tree is walked without recursion, each node once, so a
// hostile tree that holds itself ends.
bool FieldTreeIsSigned(TPDFArray* fields)
{
    struct TPending
    {
        TPDFDictionary* Field;
        TPDFObject* Type;
        TPDFObject* Value;
    };
    // A stack, so the tree is walked depth first; each entry carries the type and value its parent
    // passed down, still unresolved.
    std::vector<TPending> pending;
    std::unordered_set<const TPDFDictionary*> seen;
    const auto add = [&](TPDFArray* kids, TPDFObject* type, TPDFObject* value) {
        for (std::int32_t i = 0; i < kids->ElementCount(); ++i) {
            TPDFDictionary* kid = DictionaryAt(kids->ElementAt(i));
            // A kid reachable from two parents is queued only under the first, so it keeps that
            // parent's inherited type and value.
            if (kid && seen.insert(kid).second) {
                pending.push_back({kid, type, value});
            }
        }
    };
    add(fields, nullptr, nullptr);
    while (!pending.empty()) {
        const TPending node = pending.back();
        pending.pop_back();
        // The node's own key wins whenever present, even if it resolves to nothing usable, which
        // hides the ancestor's value.
        TPDFObject* type =
            node.Field->IndexOfKey("FT") >= 0 ? node.Field->GetValue("FT", false) : node.Type;
        TPDFObject* value =
            node.Field->IndexOfKey("V") >= 0 ? node.Field->GetValue("V", false) : node.Value;
        if (IsSignatureField(type, value)) {
            return true;
        }
        if (TPDFArray* kids = ArrayAt(node.Field->GetValue("Kids", false))) {
            add(kids, type, value);
        }
    }
    return false;
}

// A widget annotation inherits its field's type and value through "Parent".
bool WidgetIsSigned(TPDFDictionary* widget)
{
    TPDFObject* type = nullptr;
    TPDFObject* value = nullptr;
    std::unordered_set<const TPDFDictionary*> seen;
    // Stops at the first "Parent" already seen, so a loop of parents ends.
    for (TPDFDictionary* node = widget; node && seen.insert(node).second;
         node = DictionaryAt(node->GetValue("Parent", false))) {
        // The nearest node wins. For example, a widget with "V" but no "FT" under a parent with
        // "FT" /Sig tests the widget's value with the parent's type.
        type = type ? type : node->GetValue("FT", false);
        value = value ? value : node->GetValue("V", false);
    }
    return IsSignatureField(type, value);
}

bool AnnotationsAreSigned(TPDFDictionary* page)
{
    TPDFArray* annotations = ArrayAt(page->GetValue("Annots", false));
    for (std::int32_t i = 0; annotations && i < annotations->ElementCount(); ++i) {
        TPDFDictionary* annotation = DictionaryAt(annotations->ElementAt(i));
        if (annotation && WidgetIsSigned(annotation)) {
            return true;
        }
    }
    return false;
}

// Every node of the page tree is visited once, so a tree that holds itself
// ends.
bool PageAnnotationsAreSigned(TPDFDictionary* pages)
{
    std::vector<TPDFDictionary*> pending = {pages};
    std::unordered_set<const TPDFDictionary*> seen = {pages};
    while (!pending.empty()) {
        TPDFDictionary* node = pending.back();
        pending.pop_back();
        // Intermediate "Pages" nodes have their "Annots" checked too, not only leaf pages.
        if (AnnotationsAreSigned(node)) {
            return true;
        }
        TPDFArray* kids = ArrayAt(node->GetValue("Kids", false));
        for (std::int32_t i = 0; kids && i < kids->ElementCount(); ++i) {
            TPDFDictionary* kid = DictionaryAt(kids->ElementAt(i));
            if (kid && seen.insert(kid).second) {
                pending.push_back(kid);
            }
        }
    }
    return false;
}

} // namespace

bool HasDigitalSignature(TPDFDocument& document)
{
    // A document without a trailer, or whose "Root" is not a dictionary, counts as unsigned.
    TPDFDictionary* catalog =
        document.Trailer ? DictionaryAt(document.Trailer->GetValue("Root", false)) : nullptr;
    if (!catalog) {
        return false;
    }
    // The page annotations are scanned only when the field tree yields no signature.
    if (TPDFDictionary* form = DictionaryAt(catalog->GetValue("AcroForm", false))) {
        if (TPDFArray* fields = ArrayAt(form->GetValue("Fields", false));
            fields && FieldTreeIsSigned(fields)) {
            return true;
        }
    }
    TPDFDictionary* pages = DictionaryAt(catalog->GetValue("Pages", false));
    return pages && PageAnnotationsAreSigned(pages);
}
