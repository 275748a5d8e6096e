/*
 * Exercises MemoryBufferStream, a stream over one block of memory, as a reader (first constructor
 * argument false) and as a writer (true). Reads and moves of a reader are held inside its block,
 * and a short read is told by the error flag. A writer may move past its block, which grows with
 * the next write. The block may be the caller's or come from the heap, and the tests free heap
 * blocks themselves through GetBegin, after the last use of the stream.
 */
#include "base/files/MemoryBufferStream.h"

#include "base/containers/String.h"
#include "base/system/Heap.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Takes ints so that values such as 0xff can stand in the braces without a cast, which a list of
// int8_t would need; each is cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int value : values)
    {
        bytes.push_back(uint8_t(value));
    }
    return bytes;
}

} // namespace

TEST(MemoryBufferStream, BoundedWordsStopShortOfTheEnd)
{
    std::vector<uint8_t> data = Bytes({0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb});
    MemoryBufferStream stream(false, data.data(), uint32_t(data.size()));
    uint32_t word = 0;
    ASSERT_TRUE(stream.ReadBoundedU32(word));
    // The lowest byte comes first: 01 02 03 04 gives 0x04030201.
    EXPECT_EQ(word, 0x04030201u);
    EXPECT_EQ(stream.GetRemaining(), 2u);
    // The 7 shows that a refused read sets the word to 0 and does not leave it alone.
    word = 7;
    EXPECT_FALSE(stream.ReadBoundedU32(word)) << "two bytes left";
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(stream.GetRemaining(), 2u) << "nothing consumed";
}

TEST(MemoryBufferStream, TypedReadsAreLittleEndianAndChain)
{
    std::vector<uint8_t> data = Bytes({0x01, 0x02, 0x03, 0x04, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x80, 0x3f});
    MemoryBufferStream stream(false, data.data(), uint32_t(data.size()));
    uint32_t word = 0;
    int32_t signedWord = 0;
    int8_t signedByte = 0;
    float value = 0;
    // The reads take 4, 4, 1 and 4 bytes, all 13. The float therefore starts at offset 9, which is
    // not a multiple of four, and its bytes 00 00 80 3f form 0x3f800000, which is 1.0.
    stream.ReadU32(word).ReadS32(signedWord).ReadS8(signedByte).ReadFloat(value);
    EXPECT_EQ(word, 0x04030201u);
    EXPECT_EQ(signedWord, -2);
    EXPECT_EQ(signedByte, -1);
    EXPECT_EQ(value, 1.0f);
    // Reaching the end exactly is no error; asking for more than is left would be.
    EXPECT_FALSE(stream.HasError());
    EXPECT_TRUE(stream.IsEOF());
}

TEST(MemoryBufferStream, ReadStringTakesItsLengthPrefix)
{
    std::vector<uint8_t> data = Bytes({3, 0, 0, 0, 'a', 'b', 'c', 'x'});
    MemoryBufferStream stream(false, data.data(), uint32_t(data.size()));
    String text;
    stream.ReadString(text);
    EXPECT_EQ(text, "abc");
    // Four bytes of length and three of text. The 'x' stays unread, so no terminator is expected
    // after the text.
    EXPECT_EQ(stream.GetPos(), 7u);
    EXPECT_FALSE(stream.HasError());
}

TEST(MemoryBufferStream, ReadStringRefusesALengthBeyondTheData)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
    };
    // The length is tested against what is left after the prefix: 4 is refused with 3 bytes there.
    // 0x80000000 would be negative as a signed number and could slip through a signed comparison.
    // In the last case not even the prefix is complete.
    const Case cases[] = {
        {"one byte short", Bytes({4, 0, 0, 0, 'a', 'b', 'c'})},
        {"huge", Bytes({0xff, 0xff, 0xff, 0x7f, 'a'})},
        {"top bit set", Bytes({0x00, 0x00, 0x00, 0x80, 'a', 'b'})},
        {"prefix cut short", Bytes({3, 0})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The block is exactly the data, so a read past it is seen by the address sanitizer.
        uint8_t* block = static_cast<uint8_t*>(Heap::Allocate(c.data.size()));
        std::memcpy(block, c.data.data(), c.data.size());
        MemoryBufferStream stream(false, block, uint32_t(c.data.size()));
        // Starts with text in it to show that a failed read empties the string.
        String text("old");
        stream.ReadString(text);
        EXPECT_TRUE(stream.HasError());
        EXPECT_EQ(text.GetLength(), 0);
        EXPECT_LE(stream.GetPos(), c.data.size());
        Heap::Free(block);
    }
}

TEST(MemoryBufferStream, ShortReadCopiesWhatIsThereAndSetsTheError)
{
    std::vector<uint8_t> data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    MemoryBufferStream stream(false, data.data(), uint32_t(data.size()));
    stream.Seek(5);
    uint8_t out[8] = {};
    // The result is true although only 5 of the 8 bytes were there, so a caller has to ask
    // HasError to learn of a short read.
    EXPECT_TRUE(stream.Read(out, 8));
    EXPECT_TRUE(stream.HasError());
    EXPECT_EQ(stream.GetPos(), 10u);
    EXPECT_TRUE(stream.IsEOF());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Bytes({6, 7, 8, 9, 10, 0, 0, 0}));
}

TEST(MemoryBufferStream, MovesStayInsideAReadingBlock)
{
    struct Case
    {
        const char* name;
        uint64_t start;
        int operation; // 0 Seek, 1 Skip, 2 Align
        int64_t argument;
        uint64_t expected;
    };
    // Targets outside the block are clipped to 0 or 10. Aligning 9 to 8 would give 16 and ends at
    // 10; a position that is already aligned, such as 8 for 4, does not move.
    const Case cases[] = {
        {"seek inside", 0, 0, 7, 7},
        {"seek past the end", 0, 0, 100, 10},
        {"seek far past the end", 3, 0, int64_t(0x7fffffffffffffff), 10},
        {"skip inside", 2, 1, 3, 5},
        {"skip past the end", 8, 1, 10, 10},
        {"skip back", 8, 1, -3, 5},
        {"skip back before the start", 2, 1, -5, 0},
        {"align 4 at 5", 5, 2, 4, 8},
        {"align 4 at 8", 8, 2, 4, 8},
        {"align past the end", 9, 2, 8, 10},
        {"align 1", 5, 2, 1, 5},
    };
    uint8_t data[10] = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryBufferStream stream(false, data, sizeof(data));
        stream.Seek(c.start);
        switch (c.operation)
        {
            case 0:
                EXPECT_EQ(stream.Seek(uint64_t(c.argument)), c.expected);
                break;
            case 1:
                // A clipped move still returns true, so the position checked below is what shows
                // the clipping.
                EXPECT_TRUE(stream.Skip(c.argument));
                break;
            default:
                EXPECT_TRUE(stream.Align(uint32_t(c.argument)));
                break;
        }
        EXPECT_EQ(stream.GetPos(), c.expected);
        // Reading on from there never goes outside the block.
        uint8_t out[4];
        // From position 7, for instance, four bytes would reach 11, one past the block.
        stream.Read(out, sizeof(out));
        EXPECT_LE(stream.GetPos(), 10u);
    }
}

TEST(MemoryBufferStream, ReadAfterSeekingPastTheEndFailsWithoutOverrun)
{
    uint8_t* block = static_cast<uint8_t*>(Heap::Allocate(4));
    // Filled with 7 so that any byte copied by mistake would show in the zeroed output.
    std::memset(block, 7, 4);
    MemoryBufferStream stream(false, block, 4);
    stream.Seek(1000);
    uint8_t out[16] = {};
    stream.Read(out, sizeof(out));
    EXPECT_TRUE(stream.HasError());
    EXPECT_EQ(out[0], 0);
    Heap::Free(block);
}

TEST(MemoryBufferStream, WritingGrowsTheBlock)
{
    MemoryBufferStream stream(true);
    // Single bytes from an empty start test the growth at its smallest: an eighth of a length
    // below 8 is 0 in whole numbers, so what the write needs has to win there.
    for (int i = 0; i < 100; ++i)
    {
        uint8_t byte = uint8_t(i);
        ASSERT_TRUE(stream.Write(&byte, 1));
    }
    EXPECT_EQ(stream.GetPos(), 100u);
    EXPECT_GE(stream.GetLength(), 100u);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(stream.GetBegin()[i], i);
    }
    // The growth rule: the larger of an eighth more and what the write needs.
    MemoryBufferStream rule(true);
    uint8_t chunk[64] = {};
    rule.Write(chunk, 64);
    EXPECT_EQ(rule.GetLength(), 64u);
    rule.Write(chunk, 1);
    // An eighth more than 64 is 72, larger than the 65 needed. GetLength thus gives the size of
    // the block, not the number of bytes written.
    EXPECT_EQ(rule.GetLength(), 72u);
    Heap::Free(stream.GetBegin());
    Heap::Free(rule.GetBegin());
}

TEST(MemoryBufferStream, AWriterAlignsAndSeeksBeyondItsBlock)
{
    MemoryBufferStream stream(true);
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    stream.Write(bytes, 5);
    // Align writes nothing but must not stop at the end of the block, or the next write would land unaligned.
    EXPECT_TRUE(stream.Align(16));
    EXPECT_EQ(stream.GetPos(), 16u);
    stream.Write(bytes, 1);
    EXPECT_EQ(stream.GetPos(), 17u);
    EXPECT_EQ(stream.GetBegin()[16], 1);
    // Bytes that were skipped, neither written nor part of the first block, read as 0 once the
    // block has grown over them.
    EXPECT_EQ(stream.GetBegin()[7], 0);
    // A reader would be clipped here; a writer keeps the position, and the two bytes that follow
    // land at 40 and 41.
    EXPECT_EQ(stream.Seek(40), 40u);
    stream.Write(bytes, 2);
    EXPECT_EQ(stream.GetPos(), 42u);
    EXPECT_EQ(stream.GetBegin()[41], 2);
    Heap::Free(stream.GetBegin());
}

TEST(MemoryBufferStream, ACallersBlockIsNeverReallocated)
{
    uint8_t fixed[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    MemoryBufferStream stream(true, fixed, sizeof(fixed));
    uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(stream.Write(bytes, 4));
    EXPECT_EQ(stream.GetBegin(), fixed);
    // 4 and 12 bytes make 16, more than the 8 of the caller's block. The stream moves to a heap
    // block and takes the first four bytes along.
    ASSERT_TRUE(stream.Write(bytes, 12));
    EXPECT_NE(stream.GetBegin(), fixed);
    EXPECT_EQ(stream.GetPos(), 16u);
    EXPECT_EQ(std::memcmp(stream.GetBegin(), "\1\2\3\4\1\2\3\4\5\6\7\x8\x9\xa\xb\xc", 16), 0);
    // The caller's block holds what was written while it was the stream's block, and nothing more.
    EXPECT_EQ(std::vector<uint8_t>(fixed, fixed + 8), Bytes({1, 2, 3, 4, 9, 9, 9, 9}));
    // Only the block the stream moved to is freed; the caller's array is on the stack and must not
    // reach Heap::Free.
    Heap::Free(stream.GetBegin());
}

TEST(MemoryBufferStream, ReserveKeepsOrMovesTheBlock)
{
    MemoryBufferStream stream(false);
    // Reserving gives room, not data, so the length stays 0 until SetBuffer states it.
    stream.Reserve(100);
    uint8_t* block = stream.GetBegin();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(stream.GetPos(), 0u);
    EXPECT_EQ(stream.GetLength(), 0u);
    // The object-file reader's use: reserve, hand the block back with its length, fill it.
    EXPECT_EQ(stream.SetBuffer(block, 100), block + 100);
    // The block already has room for 50 and for 100, so neither call may move it; pointers into it
    // would otherwise go stale.
    stream.Reserve(50);
    EXPECT_EQ(stream.GetBegin(), block);
    stream.Reserve(100);
    EXPECT_EQ(stream.GetBegin(), block);
    Heap::Free(stream.GetBegin());

    uint8_t fixed[4] = {1, 2, 3, 4};
    MemoryBufferStream onFixed(false, fixed, sizeof(fixed));
    onFixed.Seek(2);
    // Two bytes from position 2 would fit into the four, yet the stream moves, because the block
    // is the caller's. Position, length and contents go with it.
    onFixed.Reserve(2);
    EXPECT_NE(onFixed.GetBegin(), fixed);
    EXPECT_EQ(onFixed.GetPos(), 2u);
    EXPECT_EQ(onFixed.GetLength(), 4u);
    EXPECT_EQ(std::memcmp(onFixed.GetBegin(), fixed, 4), 0);
    Heap::Free(onFixed.GetBegin());
}

TEST(MemoryBufferStream, EdgesOfTheInterface)
{
    MemoryBufferStream reading(false);
    uint8_t byte = 1;
    EXPECT_FALSE(reading.Write(&byte, 1));
    EXPECT_TRUE(reading.IsEOF());
    // A null block makes the stated length of 10 meaningless, so the length becomes 0.
    EXPECT_EQ(reading.SetBuffer(nullptr, 10), nullptr);
    EXPECT_EQ(reading.GetLength(), 0u);
    EXPECT_TRUE(reading.IsReading());
    MemoryBufferStream writing(true);
    EXPECT_TRUE(writing.IsWriting());
    EXPECT_TRUE(writing.Flush());
}

namespace
{

// A source that claims a length and fails or succeeds its one read, counting the reads.
class ClaimingStream : public Stream
{
public:
    ClaimingStream(uint64_t length, bool readFails) : mLength(length), mReadFails(readFails) {}
    bool Write(const void*, uint32_t) override { return false; }
    bool Read(void* data, uint32_t count) override
    {
        // Counted before the outcome is decided, so a failing read is counted too.
        ++mReads;
        if (mReadFails)
        {
            SetError();
            return false;
        }
        std::memset(data, 'x', count);
        return true;
    }
    bool Skip(int64_t) override { return false; }
    uint64_t Seek(uint64_t) override { return 0; }
    uint64_t GetPos() override { return 0; }
    // The claim has no data behind it. With the position fixed at 0, all of it is what ReadRestOf
    // sees as left.
    uint64_t GetLength() override { return mLength; }
    bool IsEOF() override { return false; }

    int mReads = 0;

private:
    uint64_t mLength;
    bool mReadFails;
};

} // namespace

TEST(MemoryBufferStream, ReadRestOfTakesTheSourceFromItsPositionInOneRead)
{
    std::vector<uint8_t> data = Bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    MemoryBufferStream source(false, data.data(), uint32_t(data.size()));
    source.Seek(3);
    MemoryBufferStream whole(false);
    ASSERT_TRUE(whole.ReadRestOf(source));
    // From position 3 five of the eight bytes are left. The receiving stream stands at its start,
    // ready to be read.
    EXPECT_EQ(whole.GetPos(), 0u);
    EXPECT_EQ(whole.GetLength(), 5u);
    EXPECT_EQ(std::memcmp(whole.GetBegin(), "defgh", 5), 0);
    EXPECT_TRUE(source.IsEOF());

    // Its own block is used again when it holds the next source; a caller's block is never written.
    uint8_t* block = whole.GetBegin();
    std::vector<uint8_t> shorter = Bytes({'x', 'y'});
    MemoryBufferStream second(false, shorter.data(), uint32_t(shorter.size()));
    ASSERT_TRUE(whole.ReadRestOf(second));
    // Two bytes fit into the block that held five, so it stays in place and only the length
    // shrinks. There is still a single block to free.
    EXPECT_EQ(whole.GetBegin(), block);
    EXPECT_EQ(whole.GetLength(), 2u);
    Heap::Free(whole.GetBegin());

    uint8_t fixed[4] = {1, 2, 3, 4};
    MemoryBufferStream onFixed(false, fixed, sizeof(fixed));
    MemoryBufferStream third(false, data.data(), uint32_t(data.size()));
    // Eight bytes do not fit into the four, so the data goes into a new block and the array keeps
    // its contents.
    ASSERT_TRUE(onFixed.ReadRestOf(third));
    EXPECT_NE(onFixed.GetBegin(), fixed);
    EXPECT_EQ(std::vector<uint8_t>(fixed, fixed + 4), Bytes({1, 2, 3, 4}));
    Heap::Free(onFixed.GetBegin());
}

TEST(MemoryBufferStream, ReadRestOfRefusesWhatItCannotHold)
{
    struct Case
    {
        const char* name;
        uint64_t length;
        bool readFails;
        int reads;
    };
    // The last two cases expect no read at all: a length that cannot be held has to be refused
    // before the source is touched. The last one asks for 1 MiB more than the heap reports as
    // free.
    const Case cases[] = {
        {"the read fails", 64, true, 1},
        {"longer than a block can address", MemoryBufferStream::kMaxBlockSize + 1, false, 0},
        {"larger than the heap has free", Heap::GetFreeMemory() + (uint64_t(1) << 20), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClaimingStream source(c.length, c.readFails);
        MemoryBufferStream whole(false);
        EXPECT_FALSE(whole.ReadRestOf(source));
        EXPECT_EQ(source.mReads, c.reads);
        // After a failure the stream is empty, even where the read had started, so no half-filled
        // data can be taken for the source's.
        EXPECT_EQ(whole.GetLength(), 0u);
        EXPECT_TRUE(whole.IsEOF());
        // A block allocated before the failure remains the test's to free.
        Heap::Free(whole.GetBegin());
    }
}
