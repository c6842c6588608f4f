#include "engine/document/page_tree.h"

#include <unordered_set>

#include "engine/objects/pdf_object.h"
#include "engine/objects/pdf_structure.h"

namespace {

TPDFObject* ResolveOnce(TPDFObject* value)
{
    if (auto* reference = PDFCast<TPDFIndRef>(value)) {
        return reference->Resolve();
    }
    return value;
}

// A stream the engine made for drawing on, still small enough to reuse.
bool IsReusableMarkedStream(const TPDFStream& stream)
{
    const auto* marker =
        PDFCast<TPDFName>(stream.StreamDict()->GetValue(TPDFPageTree::MarkerKey, false));
    return marker && marker->NameText() == TPDFPageTree::MarkerName &&
           stream.StreamData().size() <= TPDFPageTree::MarkedStreamLimit;
}

} // namespace

TPDFPageTree::TPDFPageTree(TPDFDictionary* root)
{
    if (!root) {
        return;
    }
    root_ = root;
    store_ = root->Store();
    SetCurrentPage(1);
}

std::int32_t TPDFPageTree::PageTotal()
{
    const std::int32_t total = root_ ? std::max(root_->GetInteger("Count", 0), 0) : 0;
    if (total < cacheLength_) {
        std::erase_if(pageCache_, [total](const auto& entry) { return entry.first >= total; });
    }
    cacheLength_ = total;
    return total;
}

TPDFDictionary* TPDFPageTree::LocatePage(std::int32_t n)
{
    const std::int32_t total = PageTotal();
    if (n < 1 || n > total) {
        return nullptr;
    }
    currentParent_ = root_;
    TPDFDictionary* found = nullptr;
    if (auto* kids = PDFCast<TPDFArray>(root_->GetValue("Kids", true))) {
        if (kids->ElementCount() == total) {
            auto* page = PDFCast<TPDFDictionary>(PDFCast<TPDFIndRef>(kids->ElementAt(n - 1))
                                                     ? ResolveOnce(kids->ElementAt(n - 1))
                                                     : nullptr);
            if (page && page->TypeName() == "Page") {
                found = page;
            }
        }
        if (!found) {
            found = Walk(kids, n);
        }
    }
    pageCache_[n - 1] = found;
    return found;
}

// Descends by the nodes' "Count": the first node whose pages include n is
// entered, and the lookup ends inside it. A node already entered on the way
// down (a tree that holds itself) is passed over like an unknown node.
TPDFDictionary* TPDFPageTree::Walk(TPDFArray* kids, std::int32_t n)
{
    std::unordered_set<const TPDFDictionary*> entered = {root_};
    std::int64_t counter = 0;
    std::int32_t i = 0;
    while (i < kids->ElementCount()) {
        TPDFObject* element = kids->ElementAt(i++);
        auto* node =
            PDFCast<TPDFIndRef>(element) ? PDFCast<TPDFDictionary>(ResolveOnce(element)) : nullptr;
        if (!node || entered.contains(node)) {
            continue;
        }
        std::string type = node->TypeName();
        if (type.empty() && node->IndexOfKey("Kids") >= 0) {
            type = "Pages";
        }
        if (type == "Page") {
            if (counter + 1 == n) {
                return node;
            }
            ++counter;
        } else if (type == "Pages") {
            const auto* count = PDFCast<TPDFNumeric>(node->GetValue("Count", true));
            const std::int64_t pages = count ? count->IntegerValue() : 0;
            if (n > counter + pages) {
                counter += pages;
            } else if (auto* nodeKids = PDFCast<TPDFArray>(node->GetValue("Kids", true))) {
                currentParent_ = node;
                entered.insert(node);
                kids = nodeKids;
                i = 0;
            }
        }
    }
    return nullptr;
}

void TPDFPageTree::SetCurrentPage(std::int32_t n)
{
    if (n < 1 || n > PageTotal()) {
        n = currentPage_;
    }
    pageReady_ = false;
    TPDFDictionary* page = nullptr;
    if (n >= 1 && n < cacheLength_) {
        const auto cached = pageCache_.find(n - 1);
        page = cached != pageCache_.end() ? cached->second : nullptr;
    }
    if (!page) {
        page = LocatePage(n);
    }
    if (!page) {
        return;
    }
    currentPage_ = n;
    currentPageDictionary_ = page;
    contentStreams_.clear();
    editableStream_ = 0;
    if (TPDFArray* contents = ContentsArray(page)) {
        CollectContentStreams(contents);
        editableStream_ = static_cast<std::int32_t>(contentStreams_.size());
        pageReady_ = true;
    }
}

// The page's "Contents" as an array that can be appended to, made so when it
// is missing or a single reference; nullptr for a value of any other kind.
TPDFArray* TPDFPageTree::ContentsArray(TPDFDictionary* page)
{
    TPDFObject* contents = page->GetValue("Contents", false);
    if (!contents) {
        TPDFArray* array = store_->NewArray();
        page->SetValue("Contents", array);
        array->Append(MakeIndirect(NewContentStream(true)));
        return array;
    }
    if (auto* reference = PDFCast<TPDFIndRef>(contents)) {
        if (auto* array = PDFCast<TPDFArray>(reference->Resolve())) {
            return array;
        }
        TPDFArray* array = store_->NewArrayOf({reference});
        page->RemoveEntry("Contents");
        page->SetValue("Contents", array);
        return array;
    }
    return PDFCast<TPDFArray>(contents);
}

// Ends the array with a marked stream of the engine's own unless it already
// does, and turns every element that is no stream into a new empty one.
void TPDFPageTree::CollectContentStreams(TPDFArray* contents)
{
    const std::int32_t count = contents->ElementCount();
    const auto* last =
        count > 0 ? PDFCast<TPDFStream>(ResolveOnce(contents->ElementAt(count - 1))) : nullptr;
    if (!last || !IsReusableMarkedStream(*last)) {
        contents->Append(MakeIndirect(NewContentStream(true)));
    }
    for (std::int32_t i = 0; i < contents->ElementCount(); ++i) {
        auto* stream = PDFCast<TPDFStream>(ResolveOnce(contents->ElementAt(i)));
        if (!stream) {
            stream = NewContentStream(false);
            contents->ReplaceWithReference(i, MakeIndirect(stream));
        }
        contentStreams_.push_back(stream);
    }
}

TPDFStream* TPDFPageTree::NewContentStream(bool marked)
{
    TPDFStream* stream = store_->NewStream(std::string());
    if (marked) {
        stream->StreamDict()->SetValue(MarkerKey, store_->SharedName(MarkerName));
    }
    return stream;
}

// The stream becomes the document's next indirect object.
TPDFIndRef* TPDFPageTree::MakeIndirect(TPDFStream* stream)
{
    const TPDFObjectId id = store_->NumberAssigner(stream);
    return store_->NewReference(id.Number, id.Generation);
}
