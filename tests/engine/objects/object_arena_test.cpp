/*
 * Exercises the object arena's raw buffers and blocks, the arena-backed list, and the heap-held
 * bytes of names, strings and streams in a structure store. The buffer test fills each allocation
 * with its own index before checking any of them, so two buffers that overlap show up as a wrong
 * byte. The list takes the arena as an argument on every call that allocates or frees. The last
 * test runs the same creations and changes once without Reset and once with it.
 */
#include "engine/objects/object_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/arena_list.h"
#include "engine/objects/pdf_structure.h"

namespace {

// True when the address is a multiple of the arena's Granule. Every buffer must pass, including
// the zero-byte one.
bool IsAligned(const void* storage)
{
    return reinterpret_cast<std::uintptr_t>(storage) % TPDFObjectArena::Granule == 0;
}

// Every size is written over in full, so that the sanitizer build catches
// storage handed out twice or too short; large buffers are given back first,
// in the middle and last of those still in use.
TEST(ArenaBufferTest, BuffersOfAnySizeAreUsableAndGivenBack)
{
    TPDFObjectArena arena;
    // Size 0 checks that an empty request still yields an aligned address. 255, 256 and 257 sit on
    // either side of 256, the last three are large, and 70000 comes after a larger request.
    const std::vector<std::size_t> sizes = {0, 1, 8, 255, 256, 257, 4096, 100000, 300000, 70000};
    std::vector<void*> buffers;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        buffers.push_back(arena.AllocateBuffer(sizes[i]));
        ASSERT_TRUE(IsAligned(buffers.back())) << sizes[i];
        // Buffer i is filled with the byte value i, which stays below 10.
        std::memset(buffers.back(), static_cast<int>(i), sizes[i]);
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(buffers[i]);
        for (std::size_t j = 0; j < sizes[i]; ++j) {
            ASSERT_EQ(bytes[j], i) << "buffer of " << sizes[i] << " bytes overwritten at " << j;
        }
    }
    // Sizes 70000, 4096, 257 and 255 are given back, in that order.
    arena.RecycleBuffer(buffers[9], sizes[9]);
    arena.RecycleBuffer(buffers[6], sizes[6]);
    arena.RecycleBuffer(buffers[5], sizes[5]);
    arena.RecycleBuffer(buffers[3], sizes[3]);
    EXPECT_EQ(arena.AllocateBuffer(250), buffers[3])
        << "a small buffer is reused by its size class";
    arena.ReleaseAll();
    EXPECT_TRUE(IsAligned(arena.AllocateBuffer(500))) << "usable again after ReleaseAll";
}

TEST(ArenaBufferTest, ReturnedBlocksServeTheNextArenaOfTheThread)
{
    // first is kept only as an address to compare and is never read after its arena is destroyed.
    void* first = nullptr;
    {
        TPDFObjectArena arena;
        first = arena.Allocate(64);
        std::memset(first, 1, 64);
    }
    TPDFObjectArena next;
    // The 64-byte block the destroyed arena gave back is the first one the next arena on this
    // thread hands out.
    EXPECT_EQ(next.Allocate(64), first);
}

TEST(ArenaListTest, KeepsItsItemsThroughGrowthEraseAndCopy)
{
    TPDFObjectArena arena;
    TPDFArenaList<std::int64_t> list;
    EXPECT_TRUE(list.Empty());
    for (std::int64_t i = 0; i < 1000; ++i) {
        list.PushBack(arena, i);
    }
    // Appends three copies of -1, which gives 1003 items with -1 at indexes 1000 to 1002.
    list.Append(arena, 3, -1);
    ASSERT_EQ(list.Size(), 1003u);
    for (std::int64_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(list[static_cast<std::size_t>(i)], i) << "lost in growth";
    }
    EXPECT_EQ(list[1002], -1);

    // Erasing shifts the later items down. After Erase(0), index i holds i + 1, so Erase(500)
    // removes the value 501 and leaves 500 at index 499 and 502 at index 500.
    list.Erase(0);
    list.Erase(500);
    ASSERT_EQ(list.Size(), 1001u);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[499], 500);
    EXPECT_EQ(list[500], 502);
    EXPECT_EQ(list[1000], -1);

    TPDFArenaList<std::int64_t> copy;
    copy.PushBack(arena, 7);
    // Assign replaces the 7 already in copy rather than appending after it, so the sizes match.
    copy.Assign(arena, list);
    ASSERT_EQ(copy.Size(), list.Size());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), list.begin()));
    copy.Erase(0);
    EXPECT_EQ(list[0], 1) << "the copy has storage of its own";

    TPDFArenaList<std::int64_t> shorter;
    shorter.PushBack(arena, 9);
    // Assigning from a one-item list shrinks copy from 1001 items to 1.
    copy.Assign(arena, shorter);
    ASSERT_EQ(copy.Size(), 1u);
    EXPECT_EQ(copy[0], 9);

    // Free gives the storage back to the arena and leaves an empty list that PushBack can grow
    // again.
    list.Free(arena);
    EXPECT_TRUE(list.Empty());
    list.PushBack(arena, 5);
    EXPECT_EQ(list[0], 5);
}

// The store runs destructors only for objects whose bytes are on the heap;
// the sanitizer build reports a leak when one is missed and a double free
// when an early deletion forgets the wrong object.
TEST(HeapBytesTest, LongNamesStringsAndStreamsAreFreedOnceWhateverTheirHistory)
{
    const std::string longText(100, 'x');
    // One pass leaves cleanup to the store's destructor and the other goes through Reset, so both
    // paths free the same heap bytes.
    for (const bool reset : {false, true}) {
        TPDFStructure store;
        TPDFName* a = store.NewName(longText + "a");
        TPDFName* b = store.NewName(longText + "b");
        // grown and grownString start short and are set long below, while shrunk starts long and
        // is set short.
        TPDFName* grown = store.NewName("short");
        TPDFString* c = store.NewString(longText, FormLiteral);
        TPDFString* grownString = store.NewString("s", FormHex);
        TPDFName* shrunk = store.NewName(longText);
        TPDFStream* stream = store.NewStream(longText);

        grown->SetNameText(longText + "grown");
        grownString->SetStringBytes(longText + "grown");
        shrunk->SetNameText("s");
        // b and c are deleted early, while a, which shares their long prefix, must still read back
        // intact.
        store.DeleteObject(b);
        store.DeleteObject(c);
        stream->Release();

        EXPECT_EQ(a->NameText(), longText + "a");
        EXPECT_EQ(grown->NameText(), longText + "grown");
        EXPECT_EQ(grownString->StringBytes(), longText + "grown");
        EXPECT_EQ(shrunk->WriteText(), "/s");
        if (reset) {
            store.Reset();
            // After Reset the store must still make a long name and read it back.
            EXPECT_EQ(store.NewName(longText)->NameText(), longText);
        }
    }
}

} // namespace
