/*
 * Tests the page tree built on load. It checks how the current page is prepared by ending its
 * Contents with an editable stream marked LC /iSQP, that page numbers outside the tree are
 * ignored, and that an unusable /Count yields no pages. It also checks how LocatePage walks nested
 * /Pages nodes by their counts, including cycles and deep chains. Each test writes its objects
 * with FileOf, with object 1 as the catalog, loads them, and reads results through
 * document.PageTree. In these tests loading already makes page 1 current whenever there are pages,
 * so the preparation has run before a test first looks.
 */
#include "engine/document/page_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/document/pdf_document.h"
#include "engine/document/pdf_fixture.h"
#include "engine/objects/pdf_object.h"

namespace {

using TObjects = std::vector<std::pair<int, std::string>>;

// A file of the given objects with object 1 as catalog.
std::string FileOf(const TObjects& objects)
{
    // The fixture starts empty rather than as the one-page file, so each test supplies every
    // object itself.
    TPdfFixture pdf;
    for (const auto& [number, body] : objects) {
        pdf.Object(number, body);
    }
    return pdf.Table("/Root 1 0 R").Bytes();
}

// The current page's "Contents": one word per element, the referenced
// object number followed by "*" for a stream marked LC /iSQP.
std::string DescribeContents(TPDFDocument& document)
{
    auto* contents =
        PDFCast<TPDFArray>(document.PageTree->CurrentPageDictionary()->GetValue("Contents", true));
    if (!contents) {
        return "no array";
    }
    std::string words;
    for (std::int32_t i = 0; i < contents->ElementCount(); ++i) {
        // A direct element is shown as "?". No expected result contains one, because preparation
        // replaces direct elements.
        auto* reference = PDFCast<TPDFIndRef>(contents->ElementAt(i));
        words += words.empty() ? "" : " ";
        if (!reference) {
            words += "?";
            continue;
        }
        words += std::to_string(reference->RefNumber());
        // Only a stream whose LC is the name iSQP earns the star. A string with the same letters
        // does not.
        auto* stream = PDFCast<TPDFStream>(reference->Resolve());
        const auto* marker =
            stream ? PDFCast<TPDFName>(stream->StreamDict()->GetValue("LC", false)) : nullptr;
        if (marker && marker->NameText() == "iSQP") {
            words += "*";
        }
    }
    return words;
}

struct TContentsCase
{
    std::string Name;
    // Text placed inside the page dictionary, usually its Contents entry.
    std::string PageEntries;
    // Objects added after the catalog, the root node 2 and the page 3.
    TObjects Extra;
    // DescribeContents after loading. Numbers not among the given objects were created by the
    // preparation.
    std::string Expected;
};

TEST(SetCurrentPage, EndsPageOneContentsWithAMarkedStream)
{
    const std::string big(500001, 'x');
    const std::string marked = "<< /LC /iSQP /Length 0 >>\nstream\n\nendstream";
    // New numbers follow the highest existing one, and the marked stream takes the first. With
    // objects 1 to 4, "[4 0 R 9 0 R]" becomes "4 6 5*": the marked stream is 5, and the missing 9
    // is replaced by 6. A direct element or a non-stream reference is replaced in the same way. A
    // single stream reference becomes an array, and an array reached through 5 ends with new
    // stream 6. A marked stream is reused unless it is too large, as with 500001 bytes.
    const std::vector<TContentsCase> cases = {
        {"single stream",
         "/Contents 4 0 R",
         {{4, "<< /Length 2 >>\nstream\nBT\nendstream"}},
         "4 5*"},
        {"no contents", "", {}, "4*"},
        {"array with a missing element",
         "/Contents [4 0 R 9 0 R]",
         {{4, "<< /Length 2 >>\nstream\nBT\nendstream"}},
         "4 6 5*"},
        {"direct element",
         "/Contents [4 0 R 7]",
         {{4, "<< /Length 0 >>\nstream\n\nendstream"}},
         "4 6 5*"},
        {"already marked",
         "/Contents [4 0 R 5 0 R]",
         {{4, "<< /Length 0 >>\nstream\n\nendstream"}, {5, marked}},
         "4 5*"},
        {"marked but too big",
         "/Contents [4 0 R]",
         {{4, "<< /LC /iSQP /Length " + std::to_string(big.size()) + " >>\nstream\n" + big +
                  "\nendstream"}},
         "4* 5*"},
        {"marker of another kind",
         "/Contents 4 0 R",
         {{4, "<< /LC (iSQP) /Length 0 >>\nstream\n\nendstream"}},
         "4 5*"},
        {"empty array", "/Contents []", {}, "4*"},
        {"indirect array",
         "/Contents 5 0 R",
         {{4, "<< /Length 0 >>\nstream\n\nendstream"}, {5, "[4 0 R]"}},
         "4 6*"},
        {"reference to a non-stream", "/Contents 4 0 R", {{4, "(text)"}}, "6 5*"},
    };
    for (const TContentsCase& c : cases) {
        TObjects objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                            {3, "<< /Type /Page /Parent 2 0 R " + c.PageEntries + " >>"}};
        objects.insert(objects.end(), c.Extra.begin(), c.Extra.end());
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, FileOf(objects)), LoadOk) << c.Name;
        EXPECT_EQ(document.PageTree->CurrentPage(), 1) << c.Name;
        EXPECT_EQ(DescribeContents(document), c.Expected) << c.Name;
        EXPECT_TRUE(document.PageTree->PageReady()) << c.Name;
        const std::vector<TPDFStream*>& streams = document.PageTree->ContentStreams();
        ASSERT_FALSE(streams.empty()) << c.Name;
        // The marked stream is last: its data are empty, and EditableStream equals the number of
        // content streams.
        EXPECT_EQ(document.PageTree->EditableStream(), static_cast<std::int32_t>(streams.size()))
            << c.Name;
        EXPECT_EQ(streams.back()->StreamData(), "") << c.Name;
        // The numbers given out stay in step with the trailer.
        EXPECT_EQ(document.Trailer->GetInteger("Size", 0), document.Slots.back()->ObjectNumber + 1)
            << c.Name;
        // Preparing the page again finds the marked stream and adds nothing.
        const std::size_t slots = document.Slots.size();
        document.PageTree->SetCurrentPage(1);
        EXPECT_EQ(DescribeContents(document), c.Expected) << c.Name;
        EXPECT_EQ(document.Slots.size(), slots) << c.Name;
    }
}

TEST(SetCurrentPage, ContentsOfAnotherKindLeaveThePageUnprepared)
{
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, FileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                          {3, "<< /Type /Page /Contents /None >>"}})),
              LoadOk);
    EXPECT_EQ(document.PageTree->CurrentPage(), 1);
    // A name as Contents is neither a stream nor an array. Nothing is added, the page stays
    // unprepared, and only the three objects remain.
    EXPECT_FALSE(document.PageTree->PageReady());
    EXPECT_TRUE(document.PageTree->ContentStreams().empty());
    EXPECT_EQ(document.Slots.size(), 3u);
}

TEST(SetCurrentPage, ANumberOutsideThePagesKeepsTheCurrentPage)
{
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, FileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                          {3, "<< /Type /Page /N 1 >>"},
                                          {4, "<< /Type /Page /N 2 >>"}})),
              LoadOk);
    TPDFPageTree& tree = *document.PageTree;
    tree.SetCurrentPage(2);
    EXPECT_EQ(tree.CurrentPage(), 2);
    EXPECT_EQ(tree.CurrentPageDictionary()->GetInteger("N", 0), 2);
    // Zero, one past the last page, and a negative number are each ignored, and page 2 stays
    // current and ready.
    for (std::int32_t outside : {0, 3, -1}) {
        tree.SetCurrentPage(outside);
        EXPECT_EQ(tree.CurrentPage(), 2) << outside;
        EXPECT_TRUE(tree.PageReady()) << outside;
    }
}

TEST(PageTree, ACountOfZeroOrNoneMeansNoPagesAndNoChange)
{
    // A zero, missing, negative or non-numeric count each gives zero pages. No page becomes
    // current, and page 3 gets no Contents even though the tree holds it.
    for (const std::string count : {"/Count 0", "", "/Count -3", "/Count /Many"}) {
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, FileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                              {2, "<< /Type /Pages /Kids [3 0 R] " + count + " >>"},
                                              {3, "<< /Type /Page >>"}})),
                  LoadOk)
            << count;
        EXPECT_EQ(document.PageTree->PageTotal(), 0) << count;
        EXPECT_EQ(document.PageTree->CurrentPage(), 0) << count;
        EXPECT_EQ(document.Slots.size(), 3u) << count;
        EXPECT_EQ(PDFCast<TPDFDictionary>(Fetch(document, 3))->IndexOfKey("Contents"), -1) << count;
    }
}

// A tree: the root (2) over nodes and pages; each page carries /N, its
// place in the intended order.
struct TTreeCase
{
    std::string Name;
    // Object 2 and any further nodes. The four pages, objects 10 to 13 with /N 1 to 4, are added
    // by `with`.
    TObjects Nodes;
    // For pages 1 to 4: the /N of the page found, 0 for none.
    std::vector<int> Found;
};

TEST(LocatePage, FollowsTheCountsOfNestedNodes)
{
    const auto page = [](int number, int n) {
        return std::pair<int, std::string>{number,
                                           "<< /Type /Page /N " + std::to_string(n) + " >>"};
    };
    const TObjects pages = {page(10, 1), page(11, 2), page(12, 3), page(13, 4)};
    const auto with = [&pages](TObjects nodes) {
        nodes.insert(nodes.end(), pages.begin(), pages.end());
        return nodes;
    };
    // Counts are believed over kids. When node 3 claims 1 page, page 2 is sought as node 4's first
    // page, and page 4 is not found. When node 3 claims 3, page 3 is sought in node 3, which holds
    // only two, and page 4 becomes node 4's first. Node 4 in the second case has no /Type but has
    // Kids, and it is still descended into.
    const std::vector<TTreeCase> cases = {
        {"flat",
         with({{2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R 13 0 R] /Count 4 >>"}}),
         {1, 2, 3, 4}},
        {"nested, right counts",
         with({{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>"},
               {3, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"},
               {4, "<< /Kids [12 0 R 13 0 R] /Count 2 >>"}}),
         {1, 2, 3, 4}},
        {"first count too small",
         with({{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>"},
               {3, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 1 >>"},
               {4, "<< /Type /Pages /Kids [12 0 R 13 0 R] /Count 2 >>"}}),
         {1, 3, 4, 0}},
        {"first count too large",
         with({{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>"},
               {3, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 3 >>"},
               {4, "<< /Type /Pages /Kids [12 0 R 13 0 R] /Count 2 >>"}}),
         {1, 2, 0, 3}},
        // The fast path trusts the position of a kid that is a page.
        {"as many kids as pages, but one is a node",
         with({{2, "<< /Type /Pages /Kids [3 0 R 12 0 R 13 0 R 10 0 R] /Count 4 >>"},
               {3, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"}}),
         {1, 3, 4, 1}},
        {"direct kids and pages without a type are passed over",
         with({{2, "<< /Type /Pages /Kids [<< /Type /Page >> 5 0 R 10 0 R 11 0 R 12 0 R 13 0 R] "
                   "/Count 4 >>"},
               {5, "<< /N 0 >>"}}),
         {1, 2, 3, 4}},
        {"node holding itself",
         with({{2, "<< /Type /Pages /Kids [3 0 R] /Count 4 >>"},
               {3, "<< /Type /Pages /Kids [3 0 R 10 0 R 2 0 R 11 0 R] /Count 4 >>"}}),
         {1, 2, 0, 0}},
        {"two nodes holding each other",
         with({{2, "<< /Type /Pages /Kids [3 0 R] /Count 4 >>"},
               {3, "<< /Type /Pages /Kids [4 0 R] /Count 4 >>"},
               {4, "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 4 >>"}}),
         {1, 0, 0, 0}},
    };
    // With four kids and Count 4, the fast-path case gives page 1 from node 3's first page (/N 1)
    // and page 4 from kid 10 (/N 1 again). References back to a node on the path add no pages, so
    // in the cycle cases only pages 10 and 11 are numbered, and in that order.
    for (const TTreeCase& c : cases) {
        TObjects objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
        objects.insert(objects.end(), c.Nodes.begin(), c.Nodes.end());
        TPDFDocument document;
        ASSERT_EQ(LoadBytes(document, FileOf(objects)), LoadOk) << c.Name;
        // The root of each tree declares four pages, whatever its nodes actually hold.
        ASSERT_EQ(document.PageTree->PageTotal(), 4) << c.Name;
        for (int n = 1; n <= 4; ++n) {
            TPDFDictionary* found = document.PageTree->LocatePage(n);
            EXPECT_EQ(found ? found->GetInteger("N", -1) : 0, c.Found[n - 1])
                << c.Name << ", page " << n;
        }
        // A number past the root's Count finds nothing.
        EXPECT_EQ(document.PageTree->LocatePage(5), nullptr) << c.Name;
    }
}

TEST(LocatePage, ADeepChainOfNodesDoesNotExhaustTheStack)
{
    constexpr int Depth = 100000;
    TObjects objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    // Nodes 2 to 100001 each hold only the next node, and page 100002 ends the chain.
    for (int n = 2; n < 2 + Depth; ++n) {
        objects.push_back(
            {n, "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>"});
    }
    objects.push_back({2 + Depth, "<< /Type /Page /N 1 >>"});
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, FileOf(objects)), LoadOk);
    ASSERT_NE(document.PageTree->CurrentPageDictionary(), nullptr);
    EXPECT_EQ(document.PageTree->CurrentPageDictionary()->GetInteger("N", 0), 1);
    // The parent recorded for page 1 is the innermost node, 100001.
    EXPECT_EQ(document.PageTree->CurrentParent(), Fetch(document, 1 + Depth));
}

TEST(PageTree, AHugeCountIsBelievedWithoutReservingRoomForIt)
{
    TPDFDocument document;
    ASSERT_EQ(LoadBytes(document, FileOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                          {2, "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>"},
                                          {3, "<< /Type /Page /N 1 >>"}})),
              LoadOk);
    // A count of 2147483647, the largest int32, is kept as the page total although only one page
    // exists. Page 1 is still found, but the last claimed page is not.
    EXPECT_EQ(document.PageTree->PageTotal(), 2147483647);
    EXPECT_EQ(document.PageTree->CurrentPage(), 1);
    EXPECT_EQ(document.PageTree->LocatePage(2147483647), nullptr);
}

} // namespace
