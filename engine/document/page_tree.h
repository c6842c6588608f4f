#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TPDFArray;
class TPDFDictionary;
class TPDFIndRef;
class TPDFStream;
class TPDFStructure;

// A document's pages: the count, the dictionary of page n, and a current page
// whose "Contents" is prepared as an array of streams ending with an empty
// stream the engine made itself (marked "LC" /iSQP), ready to be drawn on.
class TPDFPageTree
{
public:
    // Marker entry of the engine's own content stream and the size above which
    // a marked stream is not reused.
    static constexpr const char* MarkerKey = "LC";
    static constexpr const char* MarkerName = "iSQP";
    static constexpr std::size_t MarkedStreamLimit = 500000;

    // A tree without pages.
    TPDFPageTree() = default;
    // A tree over the Pages dictionary root; makes page 1 current.
    explicit TPDFPageTree(TPDFDictionary* root);

    // The root's "Count" (0 without a root or when negative or missing).
    std::int32_t PageTotal();
    // Page n (1-based) found through the kids and their counts, or nullptr.
    TPDFDictionary* LocatePage(std::int32_t n);
    // Makes page n current and prepares its content streams; a number outside
    // the pages prepares the current page again.
    void SetCurrentPage(std::int32_t n);

    // 1-based number of the current page; 0 while none is current.
    std::int32_t CurrentPage() const { return currentPage_; }
    TPDFDictionary* CurrentPageDictionary() const { return currentPageDictionary_; }
    // The Pages node whose "Kids" held the page found last.
    TPDFDictionary* CurrentParent() const { return currentParent_; }
    // The current page's content streams in "Contents" order.
    const std::vector<TPDFStream*>& ContentStreams() const { return contentStreams_; }
    // 1-based index in ContentStreams of the stream drawing appends to.
    std::int32_t EditableStream() const { return editableStream_; }
    // The current page's content streams are prepared.
    bool PageReady() const { return pageReady_; }
    TPDFDictionary* Root() const { return root_; }

private:
    TPDFDictionary* Walk(TPDFArray* kids, std::int32_t n);
    TPDFStream* NewContentStream(bool marked);
    TPDFIndRef* MakeIndirect(TPDFStream* stream);
    TPDFArray* ContentsArray(TPDFDictionary* page);
    void CollectContentStreams(TPDFArray* contents);

    TPDFDictionary* root_ = nullptr;
    TPDFStructure* store_ = nullptr;
    std::int32_t currentPage_ = 0;
    TPDFDictionary* currentPageDictionary_ = nullptr;
    TPDFDictionary* currentParent_ = nullptr;
    // Pages found so far, by 0-based page index; only indexes below
    // cacheLength_ (the page count when last asked) are used. A map, so that a
    // hostile "Count" costs nothing until pages are actually found.
    std::unordered_map<std::int32_t, TPDFDictionary*> pageCache_;
    std::int32_t cacheLength_ = 0;
    std::vector<TPDFStream*> contentStreams_;
    std::int32_t editableStream_ = 0;
    bool pageReady_ = false;
};
