#include "engine/document/pdf_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Adds a slot as the loader does: not loaded, not plain, index rebuilt later.
TPDFIndObj* AddLoaderSlot(TPDFDocument& document, std::int32_t number)
{
    return document.AddSlot(number, 0);
}

// A loaded-looking document with slots for the given numbers, in that order,
// each holding a number object equal to ten times its object number.
void FillSlots(TPDFDocument& document, const std::vector<std::int32_t>& numbers)
{
    for (const std::int32_t number : numbers) {
        TPDFIndObj* slot = AddLoaderSlot(document, number);
        slot->Object = document.ObjectStore.NewNumber(number * 10.0);
        slot->Loaded = true;
        slot->Plain = true;
    }
    document.RebuildIndex();
}

TEST(FindObjectTest, FindsBySortedIndexAndMissesAbsentNumbers)
{
    TPDFDocument document;
    FillSlots(document, {40, 3, 57, 12});
    for (const std::int32_t number : {3, 12, 40, 57}) {
        const TPDFIndObj* slot = document.FindObject(number);
        ASSERT_NE(slot, nullptr) << number;
        EXPECT_EQ(slot->ObjectNumber, number);
    }
    for (const std::int32_t number : {0, 4, 58, -1}) {
        EXPECT_EQ(document.FindObject(number), nullptr) << number;
    }
}

TEST(FindObjectTest, DuplicateNumbersFindTheEarlierSlot)
{
    TPDFDocument document;
    FillSlots(document, {5, 2, 5});
    EXPECT_EQ(document.FindObject(5), document.Slots[0]);
}

TEST(ResolveReferenceTest, ReferencesResolveThroughTheSlots)
{
    TPDFDocument document;
    FillSlots(document, {1, 2});
    TPDFIndRef* existing = document.ObjectStore.NewReference(2, 7);
    TPDFIndRef* missing = document.ObjectStore.NewReference(9, 0);
    EXPECT_EQ(existing->Resolve(), document.Slots[1]->Object) << "generation ignored";
    EXPECT_EQ(missing->Resolve(), nullptr);
    document.Trailer->SetValue("Ref", missing);
    EXPECT_EQ(document.Trailer->GetValue("Ref", true), nullptr);
}

TEST(FetchObjectTest, TheFetcherRunsOnlyForSlotsNotYetUsable)
{
    TPDFDocument document;
    FillSlots(document, {1});
    TPDFIndObj* pending = AddLoaderSlot(document, 2);
    TPDFIndObj* encrypted = AddLoaderSlot(document, 3);
    encrypted->Loaded = true;
    encrypted->Object = document.ObjectStore.NewString("x", FormLiteral);
    document.RebuildIndex();

    EXPECT_EQ(pending->FetchObject(), nullptr) << "no fetcher wired";

    std::vector<std::int32_t> fetched;
    document.ObjectFetcher = [&](TPDFIndObj& slot) {
        fetched.push_back(slot.ObjectNumber);
        if (!slot.Loaded) {
            slot.Object = document.ObjectStore.NewNull();
            slot.Loaded = true;
        }
        slot.Plain = true;
    };
    EXPECT_EQ(document.Slots[0]->FetchObject(), document.Slots[0]->Object);
    TPDFObject* loaded = document.ObjectStore.NewReference(2, 0)->Resolve();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Kind(), TPDFKind::Null);
    EXPECT_EQ(pending->FetchObject(), loaded) << "the second fetch returns the same object";
    EXPECT_EQ(encrypted->FetchObject(), encrypted->Object);
    EXPECT_EQ(fetched, (std::vector<std::int32_t>{2, 3}));
}

TEST(CreateIndirectSlotTest, NumbersFollowTheHighestAndSizeFollows)
{
    TPDFDocument document;
    FillSlots(document, {57, 3, 10});
    document.Trailer->SetValue("Size", document.ObjectStore.NewNumber(80));
    TPDFDictionary* dictionary = document.ObjectStore.NewDictionary();

    TPDFIndObj* slot = document.CreateIndirectSlot(dictionary);
    EXPECT_EQ(slot->ObjectNumber, 58);
    EXPECT_EQ(slot->Generation, 0);
    EXPECT_TRUE(slot->Loaded);
    EXPECT_TRUE(slot->Plain);
    EXPECT_EQ(slot->Offset, 0);
    EXPECT_EQ(slot->Object, dictionary);
    EXPECT_TRUE(dictionary->IsIndirect());
    EXPECT_EQ(dictionary->ObjectNumber(), 58);
    EXPECT_EQ(document.Trailer->GetInteger("Size", 0), 59);
    EXPECT_EQ(document.FindObject(58), slot);
    EXPECT_EQ(document.Slots.back(), slot);
}

TEST(CreateIndirectSlotTest, SizeThatIsNotANumberIsReplaced)
{
    struct Case
    {
        const char* what;
        bool setSize;
    };
    for (const Case& c : {Case{"missing", false}, Case{"a reference", true}}) {
        TPDFDocument document;
        if (c.setSize) {
            document.Trailer->SetValue("Size", document.ObjectStore.NewReference(3, 0));
        }
        TPDFIndRef* first = document.AddIndirect(document.ObjectStore.NewNull());
        TPDFIndRef* second = document.AddIndirect(document.ObjectStore.NewNull());
        EXPECT_EQ(first->WriteText(), "1 0 R") << c.what;
        EXPECT_EQ(second->WriteText(), "2 0 R") << c.what;
        EXPECT_EQ(document.Trailer->GetInteger("Size", 0), 3) << c.what;
        EXPECT_EQ(second->Resolve(), document.Slots[1]->Object) << c.what;
    }
}

TEST(CreateIndirectSlotTest, IndexStaysRightAfterSlotsWereAddedWithoutRebuild)
{
    TPDFDocument document;
    FillSlots(document, {2});
    AddLoaderSlot(document, 9);
    AddLoaderSlot(document, 4);
    TPDFIndObj* slot = document.CreateIndirectSlot(document.ObjectStore.NewNull());
    EXPECT_EQ(slot->ObjectNumber, 10);
    for (const std::int32_t number : {2, 4, 9, 10}) {
        EXPECT_NE(document.FindObject(number), nullptr) << number;
    }
}

// Slots live in blocks; a slot must not move when later ones start a new
// block, whether the first ones came from a loader's reservation or one by
// one.
TEST(CreateIndirectSlotTest, SlotsKeepTheirAddressWhileManyAreAdded)
{
    for (const std::size_t reserved : {std::size_t{0}, std::size_t{3}}) {
        TPDFDocument document;
        document.ReserveSlots(reserved);
        std::vector<TPDFIndObj*> added;
        for (std::int32_t number = 1; number <= 3; ++number) {
            added.push_back(AddLoaderSlot(document, number));
        }
        document.RebuildIndex();
        for (int i = 0; i < 10000; ++i) {
            added.push_back(document.CreateIndirectSlot(document.ObjectStore.NewNumber(i)));
        }
        ASSERT_EQ(document.Slots.size(), added.size()) << reserved;
        for (std::size_t i = 0; i < added.size(); ++i) {
            const auto number = static_cast<std::int32_t>(i + 1);
            ASSERT_EQ(document.Slots[i], added[i]) << reserved << " " << i;
            ASSERT_EQ(document.FindObject(number), added[i]) << reserved << " " << i;
            ASSERT_EQ(added[i]->ObjectNumber, number) << reserved << " " << i;
        }
        document.RemoveSlots();
        EXPECT_TRUE(document.Slots.empty());
        AddLoaderSlot(document, 7);
        document.RebuildIndex();
        EXPECT_EQ(document.FindObject(7), document.Slots[0]) << reserved;
    }
}

TEST(CreateIndirectSlotTest, NoNumberLeftAboveTheHighestIsAnError)
{
    TPDFDocument document;
    FillSlots(document, {std::numeric_limits<std::int32_t>::max()});
    EXPECT_THROW(document.CreateIndirectSlot(document.ObjectStore.NewNull()), std::overflow_error);
}

TEST(AssignObjectNumberTest, TheStoreHookNumbersObjects)
{
    TPDFDocument document;
    FillSlots(document, {6});
    TPDFStream* stream = document.ObjectStore.NewStream("q Q");
    const TPDFObjectId id = document.ObjectStore.NumberAssigner(stream);
    EXPECT_EQ(id.Number, 7);
    EXPECT_EQ(id.Generation, 0);
    EXPECT_EQ(document.FindObject(7)->Object, stream);
}

TEST(CatalogTest, MissingOrUnusableRootIsReplacedByANewObject)
{
    struct Case
    {
        const char* what;
        std::function<TPDFObject*(TPDFDocument&)> root;
    };
    const Case cases[] = {
        {"missing", [](TPDFDocument&) { return nullptr; }},
        {"a number", [](TPDFDocument& d) { return d.ObjectStore.NewNumber(1); }},
        {"a dangling reference", [](TPDFDocument& d) { return d.ObjectStore.NewReference(99, 0); }},
        {"a reference to a number",
         [](TPDFDocument& d) { return d.ObjectStore.NewReference(3, 0); }},
    };
    for (const Case& c : cases) {
        TPDFDocument document;
        FillSlots(document, {1, 3, 5});
        if (TPDFObject* root = c.root(document)) {
            document.Trailer->SetValue("Root", root);
        }
        TPDFDictionary* catalog = document.Catalog();
        ASSERT_NE(catalog, nullptr) << c.what;
        EXPECT_EQ(catalog->EntryCount(), 0) << c.what;
        EXPECT_EQ(catalog->ObjectNumber(), 6) << c.what;
        EXPECT_EQ(document.Trailer->GetValue("Root", false)->WriteText(), "6 0 R") << c.what;
        EXPECT_EQ(document.Catalog(), catalog) << c.what;
        EXPECT_EQ(document.PagesRoot(), nullptr) << c.what;
    }
}

TEST(CatalogTest, UsableRootAndInfoAreReturnedAsTheyAre)
{
    TPDFDocument document;
    TPDFDictionary* pages = document.ObjectStore.NewDictionary();
    TPDFDictionary* catalog = document.ObjectStore.NewDictionary();
    catalog->SetValue("Pages", document.AddIndirect(pages));
    document.Trailer->SetValue("Root", document.AddIndirect(catalog));
    TPDFDictionary* info = document.ObjectStore.NewDictionary();
    document.Trailer->SetValue("Info", info);
    const std::int32_t slots = document.SlotCount();

    EXPECT_EQ(document.Catalog(), catalog);
    EXPECT_EQ(document.PagesRoot(), pages);
    EXPECT_EQ(document.InfoDictionary(), info) << "a direct dictionary is used too";
    EXPECT_EQ(document.SlotCount(), slots);
}

TEST(InfoDictionaryTest, MissingInfoBecomesANewIndirectObject)
{
    TPDFDocument document;
    FillSlots(document, {4});
    TPDFDictionary* info = document.InfoDictionary();
    EXPECT_EQ(info->ObjectNumber(), 5);
    EXPECT_EQ(document.Trailer->GetValue("Info", true), info);
    EXPECT_EQ(document.Trailer->GetInteger("Size", 0), 6);
}

TEST(SetVersionTest, RaisesButNeverLowers)
{
    struct Case
    {
        const char* current;
        const char* requested;
        const char* expected;
    };
    const Case cases[] = {
        {"1.4", "1.7", "1.7"}, {"1.4", "1.3", "1.4"},  {"1.4", "1.10", "1.4"},
        {"1.4", "1.4", "1.4"}, {"1.7", "2.0", "2.0"},  {"1.4", "17", "1.4"},
        {"1.4", "1-7", "1.4"}, {"1.4", "0.0", "1.4"},  {"1.4", "x.y", "1.4"},
        {"", "1.6", "1.6"},    {"1.10", "1.2", "1.2"}, {"1.10", "1.1", "1.10"},
    };
    for (const Case& c : cases) {
        TPDFDocument document;
        document.HeaderVersion = c.current;
        document.SetVersion(c.requested);
        EXPECT_EQ(document.HeaderVersion, c.expected) << c.current << " + " << c.requested;
    }
}

TEST(ClearTest, ReturnsToAnEmptyDocumentKeepingWhatLoadingReuses)
{
    TPDFDocument document;
    FillSlots(document, {1, 2});
    document.FileBytes = "%PDF-1.4 ...";
    document.HeaderVersion = "1.5";
    document.Trailer->SetValue("Size", document.ObjectStore.NewNumber(3));
    document.SectionOffsets = {100};
    document.Entries.push_back(TPDFXRefEntry{});
    document.ObjectStreams.push_back(std::make_unique<TPDFObjectStream>());
    document.Encrypted = true;
    document.SecurityRead = true;
    document.UserAuthenticated = true;
    document.OwnerAuthenticated = true;
    document.KeyLength = 128;
    document.Revision = 4;
    document.HandlerVersion = 4;
    document.EncryptObjectNumber = 9;
    document.StoredO = "o";
    document.StoredU = "u";
    document.FileKey = "key";

    document.Clear();
    EXPECT_TRUE(document.Slots.empty());
    EXPECT_EQ(document.FindObject(1), nullptr);
    EXPECT_TRUE(document.FileBytes.empty());
    EXPECT_EQ(document.Trailer->EntryCount(), 0);
    EXPECT_EQ(document.ObjectStore.MemberCount(), 1) << "only the new trailer";
    EXPECT_TRUE(document.ObjectStreams.empty()) << "their headers died with the store";
    EXPECT_FALSE(document.Encrypted || document.SecurityRead || document.UserAuthenticated ||
                 document.OwnerAuthenticated);
    EXPECT_EQ(document.KeyLength + document.Revision + document.HandlerVersion +
                  document.EncryptObjectNumber,
              0);
    EXPECT_TRUE(document.StoredO.empty() && document.StoredU.empty());
    EXPECT_EQ(document.HeaderVersion, "1.5");
    EXPECT_EQ(document.SectionOffsets, std::vector<std::int32_t>{100});
    EXPECT_EQ(document.Entries.size(), 1u);
    EXPECT_EQ(document.FileKey, "key");

    EXPECT_EQ(document.AddIndirect(document.ObjectStore.NewNull())->WriteText(), "1 0 R");
}

} // namespace
