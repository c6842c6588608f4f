/*
 * Checks DErezaZOZMemoryStream as a file-like byte buffer: reads stop at the end, writes overwrite
 * from the current position, a seek before the start returns -1 and leaves the position unchanged,
 * and writing after a seek past the end grows the buffer.
 */
#include "engine/objects/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MemoryStreamTest, ReadsWritesAndSeeksLikeAFile)
{
    DErezaZOZMemoryStream stream("hello");
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "hel");
    EXPECT_EQ(stream.Read(buffer, 8), 2u);
    EXPECT_EQ(stream.Read(buffer, 8), 0u);
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_EQ(stream.Seek(-2, DErezaZOZSeekOrigin::End), 3);
    EXPECT_EQ(stream.Write("p!!", 3), 3u);
    EXPECT_EQ(stream.Bytes(), "help!!");
    // Seeking 2 past the 6-byte end gives position 8; writing there fills bytes 6 and 7 with
    // zeros, making the size 9.
    EXPECT_EQ(stream.Seek(2, DErezaZOZSeekOrigin::End), 8);
    EXPECT_EQ(stream.Write("x", 1), 1u);
    EXPECT_EQ(stream.Bytes(), std::string("help!!\0\0x", 9));
    EXPECT_EQ(stream.Seek(-10, DErezaZOZSeekOrigin::Current), -1);
    EXPECT_EQ(stream.Position(), 9);
    EXPECT_EQ(stream.Seek(1, DErezaZOZSeekOrigin::Beginning), 1);
    EXPECT_EQ(stream.Size(), 9);
    EXPECT_EQ(stream.Position(), 1);
}

} // namespace
