/*
 * Checks MessageStream, a growing byte buffer with a read position, and the way a received message
 * is turned into one. The tests append bytes and texts, then read or overwrite near the end to
 * show that the number of bytes in use is the limit, not the capacity. A message starts with two
 * words of four bytes, its length and its code, both lowest byte first.
 */
#include "online/session/MessageStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The length word is written as given and not derived from the payload, so a test can build a
// message that lies about its size.
std::vector<uint8_t> Message(int32_t lengthWord, int32_t code, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> bytes = {
        uint8_t(lengthWord), uint8_t(lengthWord >> 8), uint8_t(lengthWord >> 16), uint8_t(lengthWord >> 24),
        uint8_t(code),       uint8_t(code >> 8),       uint8_t(code >> 16),       uint8_t(code >> 24)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}
} // namespace

TEST(MessageStream, AppendingGrowsByAnEighthAndTwo)
{
    MessageStream stream;
    std::vector<int> capacities;
    for (int i = 0; i < 20; ++i)
    {
        const uint8_t byte = static_cast<uint8_t>(i);
        stream.AppendBytes(&byte, 1);
        if (capacities.empty() || capacities.back() != stream.GetCapacity())
        {
            capacities.push_back(stream.GetCapacity());
        }
    }
    // A full buffer of capacity c grows to c + c / 8 + 2 with integer division: 6 becomes 8, 8
    // becomes 11 and 17 becomes 21.
    EXPECT_EQ(capacities, (std::vector<int>{2, 4, 6, 8, 11, 14, 17, 21}));
    EXPECT_EQ(stream.GetCount(), 20);
    EXPECT_EQ(stream.GetBytes()[19], 19);
}

TEST(MessageStream, ACopyIsExactlyAsLargeAsTheBytesInUse)
{
    MessageStream stream;
    stream.AppendString("abc");
    stream.SetReadPosition(2);
    const MessageStream copy(stream);
    // The count of 4 includes the NUL that AppendString stores after "abc".
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.GetCapacity(), 4);
    EXPECT_EQ(copy.GetReadPosition(), 2);
    EXPECT_EQ(std::memcmp(copy.GetBytes(), "abc", 4), 0);
}

TEST(MessageStream, ReadsAndOverwritesNeverPassTheBytesInUse)
{
    MessageStream stream;
    stream.AppendBytes("0123456789", 5); // capacity beyond the count
    // Without spare capacity, a limit taken from the capacity by mistake would go unnoticed.
    ASSERT_GT(stream.GetCapacity(), stream.GetCount());
    // With 5 bytes in use, reading 4 from position 4 yields 1. A position of 9 is accepted, but
    // nothing is copied and it does not move.
    const struct
    {
        int mPosition;
        int mN;
        int mCopied;
    } reads[] = {{0, 4, 4}, {4, 4, 1}, {5, 4, 0}, {9, 1, 0}};
    for (const auto& r : reads)
    {
        SCOPED_TRACE(r.mPosition);
        char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        stream.SetReadPosition(r.mPosition);
        EXPECT_EQ(stream.ReadBytes(out, r.mN), r.mCopied);
        // The byte just behind the copied ones must still hold its filler.
        EXPECT_EQ(out[r.mCopied], 'x');
        EXPECT_EQ(stream.GetReadPosition(), r.mPosition + r.mCopied);
    }
    // Overwriting does not extend the stream: 5 bytes at position 3 are cut to 2, and a negative
    // position writes nothing.
    const struct
    {
        int mPosition;
        int mN;
        int mWritten;
    } writes[] = {{0, 2, 2}, {3, 5, 2}, {5, 1, 0}, {-1, 3, 0}};
    for (const auto& w : writes)
    {
        SCOPED_TRACE(w.mPosition);
        EXPECT_EQ(stream.WriteBytesAt("ABCDE", w.mN, w.mPosition), w.mWritten);
        EXPECT_EQ(stream.GetCount(), 5);
    }
    // "01234" becomes "AB234" after the first write and "AB2AB" after the second.
    EXPECT_EQ(std::memcmp(stream.GetBytes(), "AB2AB", 5), 0);
}

TEST(MessageStream, ATextWithoutItsNulIsRefused)
{
    MessageStream stream;
    stream.AppendString("first");
    stream.AppendBytes("open", 4);
    String text;
    EXPECT_TRUE(stream.ReadString(text));
    EXPECT_STREQ(text.GetText(), "first");
    EXPECT_EQ(stream.GetReadPosition(), 6);
    // The four bytes of "open" have no NUL before the end, so the text comes back empty and the
    // position moves from 6 to the end at 10.
    EXPECT_FALSE(stream.ReadString(text));
    EXPECT_STREQ(text.GetText(), "");
    EXPECT_EQ(stream.GetReadPosition(), 10);
    EXPECT_FALSE(stream.ReadString(text));
}

TEST(MessageStream, AReceivedMessageIsBoundedByTheBytesDelivered)
{
    // The length word must be at least 8 and at most the number of bytes delivered. With a length
    // of 10 and 12 bytes delivered, the last two are left out.
    const struct
    {
        const char* mName;
        std::vector<uint8_t> mBytes;
        bool mAccepted;
        int mLength;
    } cases[] = {
        {"exactly 8 bytes", Message(8, 5, {}), true, 8},
        {"with payload", Message(12, 5, {1, 2, 3, 4}), true, 12},
        {"length below the delivery", Message(10, 5, {1, 2, 3, 4}), true, 10},
        {"under 8 bytes", {8, 0, 0, 0, 5, 0, 0}, false, 0},
        {"length word under 8", Message(7, 5, {1}), false, 0},
        {"length word past the delivery", Message(13, 5, {1, 2, 3, 4}), false, 0},
        {"negative length word", Message(-1, 5, {1}), false, 0},
        {"huge length word", Message(0x7FFFFFFF, 5, {1}), false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        MessageStream stream;
        // Content put in beforehand shows that a refused message leaves the stream as it was:
        // "kept" and its NUL make 5 bytes. The length is set to 0 even then.
        stream.AppendString("kept");
        int length = -1;
        EXPECT_EQ(MessageStream::FromReceived(c.mBytes.data(), static_cast<int>(c.mBytes.size()), stream, length),
                  c.mAccepted);
        EXPECT_EQ(length, c.mLength);
        if (!c.mAccepted)
        {
            EXPECT_EQ(stream.GetCount(), 5);
            continue;
        }
        EXPECT_EQ(stream.GetCount(), c.mLength);
        // Reading starts at the payload, behind the two words.
        EXPECT_EQ(stream.GetReadPosition(), 8);
        EXPECT_EQ(std::memcmp(stream.GetBytes() + 4, c.mBytes.data() + 4, static_cast<size_t>(c.mLength - 4)), 0);
    }
}
