/*
 * These tests exercise TPDFStructure as the owner of every PDF object. Factories append members in
 * creation order into a slot pool that grows by a thousand when fewer than a hundred slots are
 * free. Common names and key names are cached by their text. DeleteObject, Release and
 * FreeObjectTree remove a member only when no container, stream or other store still has a claim
 * on it, and later members move down to close the gap. IsMember and Members read the list through
 * MemberCount and MemberAt alone. A final group checks CopyEntriesFrom across stores and the
 * size-class reuse of TPDFObjectArena.
 */
#include "engine/objects/pdf_structure.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/document/object_stream.h"
#include "engine/objects/object_arena.h"

namespace {

// Scans the list with MemberAt, so it answers for the current order. After a free, the pointer
// must be gone from the list even if its storage is later handed out again.
bool IsMember(const TPDFStructure& store, const TPDFObject* object)
{
    for (std::int32_t i = 0; i < store.MemberCount(); ++i) {
        if (store.MemberAt(i) == object) {
            return true;
        }
    }
    return false;
}

TEST(StoreTest, MembersGrowAThousandSlotsWhenFewerThanAHundredAreFree)
{
    TPDFStructure store;
    // A fresh store has reserved no slots, and its number precision starts at 4.
    EXPECT_EQ(store.FreeSlots(), 0);
    EXPECT_EQ(store.NumberDecimals(), 4);
    // Fewer than 100 slots are free (0), so the pool grows to 1000 free before this null takes
    // one, leaving 999.
    store.NewNull();
    EXPECT_EQ(store.FreeSlots(), 999);
    // This loop adds 900 nulls, for 901 members in all. That leaves 99 free, one below the
    // threshold, so the next NewNull grows the pool again to 1000 free and takes one.
    for (int i = 1; i < 901; ++i) {
        store.NewNull();
    }
    EXPECT_EQ(store.FreeSlots(), 99);
    store.NewNull();
    EXPECT_EQ(store.FreeSlots(), 999);
    EXPECT_EQ(store.MemberCount(), 902);

    // EnsureFreeSlots only raises the free count to the requested number. 500 is below 999 and
    // changes nothing, while 2000 gives exactly 2000 free and no new members.
    store.EnsureFreeSlots(500);
    EXPECT_EQ(store.FreeSlots(), 999);
    store.EnsureFreeSlots(2000);
    EXPECT_EQ(store.FreeSlots(), 2000);
    EXPECT_EQ(store.MemberCount(), 902);
}

TEST(StoreTest, FactoriesAddExactlyTheirObjectsInCreationOrder)
{
    TPDFStructure store;
    TPDFNumeric* one = store.NewNumber(1);
    TPDFStream* stream = store.NewStream("abc");
    // An integer array adds itself first, then one number per element: 3 members here.
    TPDFArray* integers = store.NewIntegerArray({4, 5});
    // The stream brings its dictionary, its Length number and the shared key.
    ASSERT_EQ(store.MemberCount(), 1 + 4 + 3);
    // The number is made first, so it sits at index 0, ahead of the stream's four members.
    EXPECT_EQ(store.MemberAt(0), one);
    EXPECT_EQ(store.MemberAt(1), stream->StreamDict()) << "the dictionary is made first";
    EXPECT_EQ(store.MemberAt(2), stream);
    EXPECT_EQ(store.MemberAt(3), stream->StreamDict()->GetValue("Length", false));
    EXPECT_EQ(store.MemberAt(4), stream->StreamDict()->EntryAt(0).Key);
    EXPECT_EQ(store.MemberAt(5), integers);
    // The array sits at index 5 and its elements at 6 and 7, so index 7 is element 1.
    EXPECT_EQ(store.MemberAt(7), integers->ElementAt(1));
    // An index past the end or below zero gives nullptr rather than failing.
    EXPECT_EQ(store.MemberAt(8), nullptr);
    EXPECT_EQ(store.MemberAt(-1), nullptr);
    // Each object points back at the store that made it.
    EXPECT_EQ(stream->Store(), &store);
}

TEST(StoreTest, ResetFreesEverything)
{
    TPDFStructure store;
    // 2500 members take the pool through more than one thousand-slot growth, so Reset must drop
    // more than the first block.
    for (int i = 0; i < 2500; ++i) {
        store.NewString("some bytes that do not fit a small string buffer", FormLiteral);
    }
    store.Reset();
    EXPECT_EQ(store.MemberCount(), 0);
    EXPECT_EQ(store.FreeSlots(), 0);
    EXPECT_EQ(store.NumberDecimals(), 4);
    // Reset also empties the name cache, so asking for a common name makes a new object, and that
    // object becomes the only member.
    TPDFName* type = store.SharedName("Type");
    EXPECT_EQ(store.MemberAt(0), type) << "the common-name cache starts afresh";
}

TEST(SharedNameTest, CommonNamesAreSharedOtherNamesAreNot)
{
    TPDFStructure store;
    TPDFDictionary* a = store.NewDictionary();
    TPDFDictionary* b = store.NewDictionary();
    for (TPDFDictionary* d : {a, b}) {
        // Length is a common name, so both dictionaries get the same key object. Foo is not, so
        // each SetValue makes its own key, though both keys are still marked shared.
        d->SetValue("Length", store.NewNumber(1));
        d->SetValue("Foo", store.NewNumber(2));
    }
    EXPECT_EQ(a->EntryAt(0).Key, b->EntryAt(0).Key);
    EXPECT_NE(a->EntryAt(1).Key, b->EntryAt(1).Key);
    for (TPDFDictionary* d : {a, b}) {
        EXPECT_TRUE(d->EntryAt(0).Key->Shared());
        EXPECT_TRUE(d->EntryAt(1).Key->Shared());
    }
}

TEST(SharedNameTest, TakesOverAParsedNameOfTheSameText)
{
    TPDFStructure store;
    // NewName makes a plain, unshared name even when its text is a common name.
    TPDFName* parsed = store.NewName("Type");
    EXPECT_FALSE(parsed->Shared());
    // SharedName adopts an existing member of the same text instead of making a new object, and
    // marks it shared.
    EXPECT_EQ(store.SharedName("Type"), parsed);
    EXPECT_TRUE(parsed->Shared());
}

TEST(SharedNameTest, CachedCommonNameIsDroppedWhenItsTextChanges)
{
    TPDFStructure store;
    TPDFName* first = store.SharedName("Subtype");
    // Renaming the cached object makes the cache miss for Subtype, so a new object with the right
    // text is made.
    first->SetNameText("Other");
    TPDFName* second = store.SharedName("Subtype");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->NameText(), "Subtype");
}

TEST(KeyNameTest, OneSharedObjectPerTextAlsoAfterARenameOrReset)
{
    TPDFStructure store;
    TPDFName* key = store.KeyName("Old");
    EXPECT_TRUE(key->Shared());
    EXPECT_EQ(store.KeyName("Old"), key);
    // After the rename this object answers to New only, and asking for Old yields a second object.
    key->SetNameText("New");
    TPDFName* old = store.KeyName("Old");
    EXPECT_NE(old, key);
    EXPECT_EQ(old->NameText(), "Old");
    EXPECT_EQ(store.KeyName("New")->NameText(), "New");
    // DeleteObject leaves key names in place, so the table still returns the same object.
    store.DeleteObject(old);
    EXPECT_EQ(store.KeyName("Old"), old) << "a key name is never deleted on its own";
    store.Reset();
    EXPECT_EQ(store.KeyName("Old")->NameText(), "Old") << "the table starts afresh";
    // After Reset the store holds only the key just made.
    EXPECT_EQ(store.MemberCount(), 1);
}

TEST(SharedNameTest, CommonNameTest)
{
    struct Case
    {
        const char* text;
        bool common;
    };
    // IsCommonName is a static, case-sensitive test of exact text. The near misses cover a
    // different case, a prefix and the empty text.
    const Case cases[] = {
        {"Type", true},
        {"MediaBox", true},
        {"DuzarAZA", true},
        {"Page", true},
        {"WinAnsiEncoding", true},
        {"type", false},
        {"Typ", false},
        {"", false},
        {"Foo", false},
        {"Type][Subtype", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TPDFStructure::IsCommonName(c.text), c.common) << c.text;
    }
}

TEST(FindNameObjectTest, FindsTheFirstNameOfAnyKind)
{
    TPDFStructure store;
    // A string with the same bytes comes first but is not a name, so it is skipped.
    store.NewString("Kids", FormLiteral);
    TPDFName* first = store.NewName("Kids");
    store.NewName("Kids");
    // Of the two unshared names, the earlier member is returned. Lookup is case-sensitive, so kids
    // finds nothing.
    EXPECT_EQ(store.FindNameObject("Kids"), first);
    EXPECT_EQ(store.FindNameObject("kids"), nullptr);
}

TEST(DeleteObjectTest, HeldValueStaysUntilItsEntryIsRemoved)
{
    TPDFStructure store;
    TPDFDictionary* d = store.NewDictionary();
    TPDFNumeric* value = store.NewNumber(7);
    d->SetValue("Count", value);
    const std::int32_t members = store.MemberCount();
    const std::int32_t free = store.FreeSlots();

    // The dictionary still holds the value, so this delete does nothing and the entry still reads
    // 7.
    store.DeleteObject(value);
    EXPECT_TRUE(IsMember(store, value));
    EXPECT_EQ(d->GetInteger("Count", 0), 7);

    // RemoveEntry only unlinks the value. The second DeleteObject then frees it, taking one member
    // and returning one slot to the pool.
    d->RemoveEntry("Count");
    store.DeleteObject(value);
    EXPECT_FALSE(IsMember(store, value));
    EXPECT_EQ(store.MemberCount(), members - 1);
    EXPECT_EQ(store.FreeSlots(), free + 1);
}

TEST(DeleteObjectTest, LaterMembersMoveDown)
{
    TPDFStructure store;
    TPDFNumeric* a = store.NewNumber(1);
    TPDFNumeric* b = store.NewNumber(2);
    TPDFNumeric* c = store.NewNumber(3);
    // Deleting from the middle closes the gap, keeping creation order.
    store.DeleteObject(b);
    ASSERT_EQ(store.MemberCount(), 2);
    EXPECT_EQ(store.MemberAt(0), a);
    EXPECT_EQ(store.MemberAt(1), c);
}

// Enough members to span several chunks of the member list.
TEST(DeleteObjectTest, LaterMembersMoveDownAcrossThousandsOfMembers)
{
    TPDFStructure store;
    std::vector<TPDFNumeric*> numbers;
    for (int i = 0; i < 3000; ++i) {
        numbers.push_back(store.NewNumber(i));
    }
    const std::int32_t free = store.FreeSlots();
    // Index 2047 lies beyond the first chunks of the list, so the shift has to cross chunk
    // boundaries.
    store.DeleteObject(numbers[5]);
    store.DeleteObject(numbers[2047]);
    // The higher index is erased first so that index 5 still names the same element.
    numbers.erase(numbers.begin() + 2047);
    numbers.erase(numbers.begin() + 5);
    ASSERT_EQ(store.MemberCount(), 2998);
    EXPECT_EQ(store.FreeSlots(), free + 2);
    for (std::int32_t i = 0; i < store.MemberCount(); ++i) {
        ASSERT_EQ(store.MemberAt(i), numbers[static_cast<std::size_t>(i)]) << i;
    }
    // After two deletes, index 2998 is one past the end.
    EXPECT_EQ(store.MemberAt(2998), nullptr);
}

// The decoded object stream attached to a stream points back at it.
TEST(DeleteObjectTest, AStreamWithAnAttachmentStaysWithItsDictionary)
{
    TPDFStructure store;
    TPDFStream* stream = store.NewStream("data");
    TPDFDictionary* dictionary = stream->StreamDict();
    TPDFObjectStream attachment;
    stream->SetAttachment(&attachment);
    const std::int32_t members = store.MemberCount();
    // Neither DeleteObject nor Release frees a stream while it carries an attachment. The member
    // count, the dictionary and the data all stay.
    store.DeleteObject(stream);
    stream->Release();
    EXPECT_EQ(store.MemberCount(), members);
    EXPECT_TRUE(IsMember(store, stream));
    EXPECT_TRUE(IsMember(store, dictionary));
    EXPECT_EQ(stream->StreamData(), "data");

    // Once the attachment is cleared, Release frees the stream together with its dictionary.
    stream->SetAttachment(nullptr);
    stream->Release();
    EXPECT_FALSE(IsMember(store, stream));
    EXPECT_FALSE(IsMember(store, dictionary));
}

TEST(DeleteObjectTest, SharedNamesAndForeignObjectsAreNeverFreed)
{
    TPDFStructure store;
    TPDFStructure other;
    TPDFName* shared = store.SharedName("Foo");
    TPDFNumeric* foreign = other.NewNumber(3);
    const std::int32_t members = store.MemberCount();
    // Shared names, objects of another store and null are all ignored. The foreign number stays
    // intact in its own store.
    store.DeleteObject(shared);
    store.DeleteObject(foreign);
    store.DeleteObject(nullptr);
    EXPECT_EQ(store.MemberCount(), members);
    EXPECT_TRUE(IsMember(other, foreign));
    EXPECT_EQ(foreign->NumberValue(), 3);
}

TEST(DeleteObjectTest, RemovedResourcesStayInTheStore)
{
    TPDFStructure store;
    TPDFDictionary* page = store.NewDictionary();
    TPDFDictionary* resources = store.NewDictionary();
    TPDFDictionary* fonts = store.NewDictionary();
    fonts->SetValue("F1", store.NewReference(4, 0));
    resources->SetValue("Font", fonts);
    page->SetValue("Resources", resources);
    // RemoveEntry unlinks the resources without freeing them. Both dictionaries stay members and
    // still write out with their nested reference.
    page->RemoveEntry("Resources");
    EXPECT_EQ(page->EntryCount(), 0);
    EXPECT_TRUE(IsMember(store, resources));
    EXPECT_TRUE(IsMember(store, fonts));
    EXPECT_EQ(resources->WriteText(), "<<\n/Font <<\n/F1 4 0 R\n>>\n>>\n");
}

TEST(ReleaseTest, ContainersGoAloneAndStreamsTakeTheirDictionary)
{
    TPDFStructure store;
    TPDFNumeric* element = store.NewNumber(1);
    TPDFArray* array = store.NewArrayOf({element});
    // Releasing a container frees only the container, never its elements.
    array->Release();
    EXPECT_FALSE(IsMember(store, array));
    EXPECT_TRUE(IsMember(store, element));

    TPDFStream* stream = store.NewStream("data");
    TPDFDictionary* dictionary = stream->StreamDict();
    // Releasing a stream that nothing holds frees its dictionary as well.
    stream->Release();
    EXPECT_FALSE(IsMember(store, stream));
    EXPECT_FALSE(IsMember(store, dictionary));
}

TEST(ReleaseTest, StreamStillHeldKeepsItsDictionary)
{
    TPDFStructure store;
    TPDFStream* stream = store.NewStream("data");
    TPDFArray* holder = store.NewArrayOf({stream});
    // The array still holds the stream, so Release keeps both. Length 4 was set from the 4 bytes
    // of data.
    stream->Release();
    EXPECT_TRUE(IsMember(store, stream));
    EXPECT_TRUE(IsMember(store, stream->StreamDict()));
    EXPECT_EQ(holder->ElementAt(0)->WriteText(), "<<\n/Length 4\n>>\nstream\ndata\nendstream");
}

TEST(ReleaseTest, DictionaryInUseByAStreamIsNotFreed)
{
    TPDFStructure store;
    TPDFStream* stream = store.NewStream("x");
    // The stream still uses its dictionary, so the delete is refused and Length stays 1.
    store.DeleteObject(stream->StreamDict());
    EXPECT_TRUE(IsMember(store, stream->StreamDict()));
    EXPECT_EQ(stream->StreamDict()->GetInteger("Length", 0), 1);
}

TEST(ReplaceDictionaryTest, OldDictionaryIsDeletedUnlessHeldElsewhere)
{
    TPDFStructure store;
    TPDFStream* stream = store.NewStream("abc");
    TPDFDictionary* first = stream->StreamDict();
    TPDFDictionary* second = store.NewDictionary();
    second->SetValue("Type", store.NewName("XObject"));
    // The replaced dictionary is held by nothing else, so ReplaceDictionary deletes it.
    stream->ReplaceDictionary(second);
    EXPECT_EQ(stream->StreamDict(), second);
    EXPECT_FALSE(IsMember(store, first));

    TPDFDictionary* third = store.NewDictionary();
    TPDFArray* holder = store.NewArrayOf({second});
    // The array holds second, so this replacement leaves it a member.
    stream->ReplaceDictionary(third);
    EXPECT_TRUE(IsMember(store, second));
    EXPECT_EQ(holder->ElementAt(0), second);
}

TEST(CopyEntriesFromTest, SameStoreSharesTheObjects)
{
    TPDFStructure store;
    TPDFDictionary* source = store.NewDictionary();
    TPDFNumeric* value = store.NewNumber(3);
    source->SetValue("N", value);
    TPDFDictionary* target = store.NewDictionary();
    target->SetValue("Old", store.NewNull());
    // The target's existing Old entry is dropped. Within one store, key and value are taken over
    // by pointer.
    target->CopyEntriesFrom(source);
    ASSERT_EQ(target->EntryCount(), 1);
    EXPECT_EQ(target->EntryAt(0).Key, source->EntryAt(0).Key);
    EXPECT_EQ(target->EntryAt(0).Value, value);
}

TEST(CopyEntriesFromTest, OtherStoreIsCopiedThroughItsText)
{
    TPDFStructure store;
    TPDFStructure scratch;
    TPDFDictionary* source = scratch.NewDictionary();
    source->SetValue("Filter", scratch.NewName("FlateDecode"));
    source->SetValue("Length", scratch.NewReference(12, 0));
    source->SetValue("Array", scratch.NewIntegerArray({1, 2}));
    TPDFDictionary* target = store.NewDictionary();
    // The source belongs to another store, so the values are rebuilt as members of the target
    // store, and the text they write matches.
    target->CopyEntriesFrom(source);
    EXPECT_EQ(target->WriteText(), source->WriteText());
    for (std::int32_t i = 0; i < target->EntryCount(); ++i) {
        EXPECT_EQ(target->EntryAt(i).Value->Store(), &store);
    }
}

TEST(ArenaTest, RecycledStorageIsReusedWithinItsSizeClass)
{
    constexpr std::size_t ClassSize = 3 * TPDFObjectArena::Granule;
    TPDFObjectArena arena;
    // One byte less than three granules lands in the three-granule class. The returned address is
    // a multiple of Granule.
    void* small = arena.Allocate(ClassSize - 1);
    void* large = arena.Allocate(80);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % TPDFObjectArena::Granule, 0u);
    arena.Recycle(small, ClassSize - 1);
    // One granule more falls in the next class, which does not take the recycled block.
    EXPECT_NE(arena.Allocate(ClassSize + TPDFObjectArena::Granule), small) << "another size class";
    // A request of the same class gets the recycled block back.
    EXPECT_EQ(arena.Allocate(ClassSize), small) << "same size class";
    std::set<void*> seen{small, large};
    // None of the 5000 live blocks may repeat an address already handed out, including the two
    // from above.
    for (int i = 0; i < 5000; ++i) {
        EXPECT_TRUE(seen.insert(arena.Allocate(64)).second) << "storage handed out twice";
    }
    // ReleaseAll returns the arena's storage in one step at the end.
    arena.ReleaseAll();
}

} // namespace

namespace {

// Takes a snapshot of the list in order, so it can be compared before and after.
std::vector<TPDFObject*> Members(const TPDFStructure& store)
{
    std::vector<TPDFObject*> members;
    for (std::int32_t i = 0; i < store.MemberCount(); ++i)
        members.push_back(store.MemberAt(i));
    return members;
}

} // namespace

// Everything a parse made goes, except the shared key names; members made
// before and after stay in their order, and the freed storage is reused.
TEST(FreeObjectTreeTest, FreesWhatTheParseMadeAndKeepsTheRest)
{
    TPDFStructure store;
    TPDFNumeric* before = store.NewNumber(1);
    // A 100-byte text gives the string and the name long contents, and the string made afterwards
    // must read back intact after the free.
    const std::string longText(100, 'x');
    TPDFObject* root = store
                           .ParseObject("<< /Kids [1 0 R (" + longText + ") /" + longText +
                                        "] /Inner << /Deep [[true null 2.5]] >> >>")
                           .Object;
    ASSERT_NE(PDFCast<TPDFDictionary>(root), nullptr);
    TPDFString* after = store.NewString(longText, FormLiteral);
    // Fetched before the free so that the same key object can be checked afterwards.
    TPDFName* kids = store.KeyName("Kids");
    const std::int32_t made =
        store.MemberCount() - 2 - 3; // less before, after and the three key names
    const std::int32_t freeSlots = store.FreeSlots();

    ASSERT_TRUE(store.FreeObjectTree(root));
    const std::vector<TPDFObject*> left = Members(store);
    // Five members remain: the number made before, the three key names and the string made after.
    EXPECT_EQ(store.MemberCount(), 5);
    // Every member the parse made returns its slot to the pool.
    EXPECT_EQ(store.FreeSlots(), freeSlots + made);
    EXPECT_EQ(left.front(), before);
    EXPECT_EQ(left.back(), after);
    EXPECT_EQ(store.KeyName("Kids"), kids);
    EXPECT_EQ(kids->NameText(), "Kids");
    EXPECT_EQ(after->StringBytes(), longText);

    // The store must still parse normally after the free, reusing the surviving Inner key.
    TPDFObject* again = store.ParseObject("<< /Inner 7 >>").Object;
    EXPECT_EQ(again->WriteText(), "<<\n/Inner 7\n>>\n");
}

// A stream holding a decoded object stream or an object of another store
// leaves the store as it was; a container that holds itself goes once.
TEST(FreeObjectTreeTest, RefusesTreesItMayNotFree)
{
    TPDFStructure store;
    TPDFStructure other;
    TPDFObjectStream attachment;
    TPDFStream* attached = store.NewStream("data");
    attached->SetAttachment(&attachment);
    TPDFArray* holdsAttached = store.NewArray();
    holdsAttached->Append(store.NewString("before", FormLiteral));
    holdsAttached->Append(attached);
    TPDFArray* holdsForeign = store.NewArray();
    holdsForeign->Append(store.NewNumber(2));
    holdsForeign->Append(other.NewNumber(3));
    // Each refusal is checked against this snapshot, member for member.
    const std::vector<TPDFObject*> members = Members(store);

    for (TPDFObject* root : std::vector<TPDFObject*>{holdsAttached, holdsForeign, nullptr}) {
        EXPECT_FALSE(store.FreeObjectTree(root));
        EXPECT_EQ(Members(store), members);
    }
    EXPECT_EQ(attached->StreamData(), "data");
    // The other store still holds only its number, untouched by the refusal.
    EXPECT_EQ(other.MemberCount(), 1);

    attached->SetAttachment(nullptr);
    // With the attachment gone, the whole tree goes: the string, the stream, its dictionary and
    // its Length number.
    EXPECT_TRUE(store.FreeObjectTree(holdsAttached)) << "nothing was left marked by the refusal";
    TPDFArray* holdsItself = store.NewArray();
    holdsItself->Append(store.NewNumber(4));
    // The array holds itself, so the walk has to free it exactly once.
    holdsItself->Append(holdsItself);
    EXPECT_TRUE(store.FreeObjectTree(holdsItself));
    // What is left is the shared Length key made by NewStream, which SharedName returns without
    // adding a member, along with holdsForeign and its own number. The foreign element stays in
    // the other store.
    const std::vector<TPDFObject*> left = {store.SharedName("Length"), holdsForeign,
                                           holdsForeign->ElementAt(0)};
    EXPECT_EQ(Members(store), left);
}
