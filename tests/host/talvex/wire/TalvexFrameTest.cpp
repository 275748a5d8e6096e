/*
 * Checks the frame format from both ends. AppendFrame puts a frame into a byte vector, and
 * FrameReader takes bytes in pieces through Append and gives frames back through Next. One Append
 * can complete more than one frame, so Next is called until it stops answering Frame.
 */
#include "host/talvex/wire/TalvexFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<uint8_t> Frame(uint16_t kind, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(AppendFrame(out, kind, 0, payload.data(), payload.size()));
    return out;
}
} // namespace

TEST(TalvexFrame, AFrameIsItsLengthKindFlagsAndPayloadLittleEndian)
{
    std::vector<uint8_t> out;
    const uint8_t payload[] = {9, 8, 7};
    ASSERT_TRUE(AppendFrame(out, 0x0102, 0x0304, payload, 3));
    // The length counts kind, flags and payload but not itself: 2 + 2 + 3 = 7. The kind 0x0102 is
    // then written as 2, 1 and the flags 0x0304 as 4, 3.
    EXPECT_EQ(out, (std::vector<uint8_t>{7, 0, 0, 0, 2, 1, 4, 3, 9, 8, 7}));
}

TEST(TalvexFrame, FramesArriveWholeWhateverTheBytesAreCutInto)
{
    std::vector<uint8_t> stream = Frame(5, {1, 2, 3, 4});
    const std::vector<uint8_t> second = Frame(6, {});
    stream.insert(stream.end(), second.begin(), second.end());
    // The stream is 12 + 8 = 20 bytes, so the cuts run from single bytes, which split even the
    // length, to one Append that holds both frames.
    for (size_t cut = 1; cut <= stream.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        FrameReader reader;
        std::vector<TalvexFrame> frames;
        for (size_t at = 0; at < stream.size(); at += cut)
        {
            reader.Append(stream.data() + at, std::min(cut, stream.size() - at));
            TalvexFrame frame;
            while (reader.Next(frame) == FrameReadResult::Frame)
            {
                frames.push_back(frame);
            }
        }
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].mKind, 5);
        EXPECT_EQ(frames[0].mPayload, (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(frames[1].mKind, 6);
        EXPECT_TRUE(frames[1].mPayload.empty());
        EXPECT_EQ(reader.BufferedBytes(), 0u);
    }
}

TEST(TalvexFrame, LengthsOutsideTheBoundsAreRefusedBeforeTheirBytesArrive)
{
    const struct
    {
        uint32_t mLength;
        FrameReadResult mResult;
    } cases[] = {
        {0, FrameReadResult::TooLong},
        {3, FrameReadResult::TooLong},
        {4, FrameReadResult::NeedMore},
        {kMaxFrameBytes, FrameReadResult::NeedMore},
        {kMaxFrameBytes + 1, FrameReadResult::TooLong},
        {0xFFFFFFFFu, FrameReadResult::TooLong},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mLength);
        FrameReader reader;
        // Just the length and the two bytes of the kind are given, so a length in range can answer
        // no better than NeedMore. The least is 4, the size of kind and flags alone.
        const uint8_t head[] = {
            uint8_t(c.mLength), uint8_t(c.mLength >> 8), uint8_t(c.mLength >> 16), uint8_t(c.mLength >> 24), 1, 0};
        reader.Append(head, sizeof head);
        TalvexFrame frame;
        EXPECT_EQ(reader.Next(frame), c.mResult);
        if (c.mResult == FrameReadResult::TooLong)
        {
            EXPECT_EQ(reader.RefusedLength(), c.mLength);
        }
    }
}

TEST(TalvexFrame, APayloadOverTheLimitIsNotFramed)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> payload(kMaxFramePayloadBytes + 1);
    EXPECT_FALSE(AppendFrame(out, 1, 0, payload.data(), payload.size()));
    // A refusal must leave no half-written header in the output.
    EXPECT_TRUE(out.empty());
    payload.pop_back();
    EXPECT_TRUE(AppendFrame(out, 1, 0, payload.data(), payload.size()));
    // kMaxFrameBytes leaves out the length field, so the whole frame is longer by
    // kFrameLengthBytes.
    EXPECT_EQ(out.size(), kMaxFrameBytes + kFrameLengthBytes);
}
