/*
 * Pins down the buffer that gathers sound commands before they are sent: how much Append accepts,
 * what Close hands out and how Swap alternates the two halves. The batch tests append command
 * words with payloads, call Close for the bytes and their size, and read the words back at known
 * offsets. Swap comes after Close, because it moves filling to the other half and starts that half
 * at zero used words. The last test checks the pitch calculation by itself, without a batch.
 */
#include "sound/SoundBatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace SoundProtocol;

namespace
{
// Takes a snapshot that later writes to the batch cannot change. The size must be a multiple of 4:
// the vector holds size / 4 words while size bytes are copied, so a remainder would be written
// past its end.
std::vector<uint32_t> Words(const uint8_t* bytes, uint32_t size)
{
    std::vector<uint32_t> words(size / 4);
    std::memcpy(words.data(), bytes, size);
    return words;
}

// Uses 3 words of the batch, with the instance in the word right after the command word.
bool AppendStop(SoundBatch& batch, uint32_t instance)
{
    return batch.Append(SoundCommand::StopInstance, HandlePayload{instance});
}

// Uses 5 words: the command word, the instance, then 1, 2 and 3. The fixed 3 at the end lets a
// test recognise this command's last word.
bool AppendParams(SoundBatch& batch, uint32_t instance)
{
    return batch.Append(SoundCommand::SetSampleParams, SetSampleParamsPayload{instance, 1, 2, 3});
}
} // namespace

TEST(SoundBatch, AnEmptyBatchIsOneUnitHoldingTheTerminator)
{
    auto batch = std::make_unique<SoundBatch>();
    uint32_t size = 0;
    const uint8_t* bytes = batch->Close(size);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(Get32(bytes, 0), 0u);
}

// The size is rounded up to 16-byte units after the terminator is added. Two plays give 14 + 1
// words, 60 bytes, sent as 64; five stops give 15 + 1 words, exactly 64 bytes, and gain no
// padding.
TEST(SoundBatch, TheSizeSentIsTheWordsWithTheTerminatorInWholeUnits)
{
    struct Case
    {
        int mStops;
        int mPlays;
        uint32_t mSize;
    };
    const Case cases[] = {
        {1, 0, 16}, // 3 words + terminator
        {0, 1, 32}, // 7 words + terminator
        {2, 0, 32}, // 6 + 1
        {5, 0, 64}, // 15 + 1
        {0, 2, 64}, // 14 + 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mStops << " stops, " << c.mPlays << " plays");
        auto batch = std::make_unique<SoundBatch>();
        for (int i = 0; i < c.mStops; ++i)
        {
            ASSERT_TRUE(AppendStop(*batch, uint32_t(i + 1)));
        }
        for (int i = 0; i < c.mPlays; ++i)
        {
            ASSERT_TRUE(batch->Append(SoundCommand::PlaySample, PlaySamplePayload{1, uint16_t(i + 1)}));
        }
        uint32_t size = 0;
        const uint8_t* bytes = batch->Close(size);
        EXPECT_EQ(size, c.mSize);
        // Index of the word just past the last command. For one play it is 7, so the terminator is
        // expected at byte 28 of the 32 sent.
        uint32_t words = uint32_t(c.mStops * 3 + c.mPlays * 7);
        EXPECT_EQ(Get32(bytes, words * 4), 0u) << "the terminator follows the last command";
    }
}

TEST(SoundBatch, ACommandIsTakenOnlyWhileItAndOneMoreWordFit)
{
    auto batch = std::make_unique<SoundBatch>();
    // 1365 stops use 4095 words; a stop more would need 4096 words and its payload: refused, nothing written.
    for (uint32_t i = 0; i < 1365; ++i)
    {
        ASSERT_TRUE(AppendStop(*batch, 1));
    }
    EXPECT_EQ(batch->GetUsedWords(), 4095u);
    EXPECT_FALSE(AppendStop(*batch, 7));
    // One word is still free, but a command is refused as a whole, so the used count below must
    // stay at 4095.
    EXPECT_FALSE(batch->Append(SoundCommand::SetModulation, SetModulationPayload{1, 1}));
    EXPECT_EQ(batch->GetUsedWords(), 4095u);
    uint32_t size = 0;
    const uint8_t* bytes = batch->Close(size);
    EXPECT_EQ(size, SoundProtocol::kBatchMaxBytes);
    EXPECT_EQ(Get32(bytes, 4095 * 4), 0u) << "the last word is the terminator";
}

TEST(SoundBatch, ABatchFullToTheLastWordCarriesNoTerminator)
{
    auto batch = std::make_unique<SoundBatch>();
    // 1362 stops (3 words each) and 2 parameter changes (5 words each) fill all 4096 words.
    for (uint32_t i = 0; i < 1362; ++i)
    {
        ASSERT_TRUE(AppendStop(*batch, 1));
    }
    // The stops end at word 4086, so the two changes bring the count to 4091 and then to exactly
    // 4096.
    ASSERT_TRUE(AppendParams(*batch, 5));
    ASSERT_TRUE(AppendParams(*batch, 6));
    EXPECT_EQ(batch->GetUsedWords(), SoundBatch::kHalfWords);
    uint32_t size = 0;
    // Passing size as the second argument would be unreliable: the evaluation order of arguments
    // is not fixed, so it could be read as 0 before Close sets it.
    std::vector<uint32_t> words = Words(batch->Close(size), kBatchMaxBytes);
    EXPECT_EQ(size, kBatchMaxBytes);
    EXPECT_EQ(words[4095], 3u) << "the last word is the pitch of the last command, not a terminator";
}

TEST(SoundBatch, TheHalfSentIsLeftAloneWhileTheOtherIsFilled)
{
    auto batch = std::make_unique<SoundBatch>();
    ASSERT_TRUE(AppendStop(*batch, 11));
    uint32_t size = 0;
    const uint8_t* sent = batch->Close(size);
    // Copied before the swap, so that the comparison further down shows whether filling the other
    // half disturbed these bytes.
    std::vector<uint32_t> before = Words(sent, size);
    batch->Swap();
    EXPECT_EQ(batch->GetUsedWords(), 0u);
    ASSERT_TRUE(AppendStop(*batch, 22));
    ASSERT_TRUE(AppendStop(*batch, 23));
    uint32_t nextSize = 0;
    const uint8_t* next = batch->Close(nextSize);
    EXPECT_NE(next, sent);
    EXPECT_EQ(Words(sent, size), before);
    // Byte 4 is the first payload word, so this is the first stop appended after the swap; nothing
    // of the earlier 11 remains in front of it.
    EXPECT_EQ(Get32(next, 4), 22u);
    batch->Swap();
    uint32_t thirdSize = 0;
    EXPECT_EQ(batch->Close(thirdSize), sent) << "the halves alternate";
}

TEST(SoundBatch, AWordThatIsNoCommandIsRefused)
{
    auto batch = std::make_unique<SoundBatch>();
    // Sized for the largest payload, so a read of any command's payload size stays inside the
    // array.
    uint8_t payload[kMaxPayloadBytes] = {};
    EXPECT_FALSE(batch->Append(SoundCommand(0x999), payload));
    // End is refused like an unknown word: the terminator comes from Close, not from a caller, and
    // neither refusal uses up a word.
    EXPECT_FALSE(batch->Append(SoundCommand::End, payload));
    EXPECT_EQ(batch->GetUsedWords(), 0u);
}

// The byte layout is the contract with the module: fields at the offsets both ends agree on.
TEST(SoundBatch, PayloadsLieAtTheirWireOffsets)
{
    auto batch = std::make_unique<SoundBatch>();
    PlaySamplePayload play;
    play.resource = 0x0102;
    play.instance = 0x0304;
    play.start = 0x11111111;
    play.dry = VolumePair(0x3fff, -1);
    play.wet = 0x22222222;
    play.pitch = 0x1000;
    play.effectTime = 0x0506;
    play.loop = 1;
    ASSERT_TRUE(batch->Append(SoundCommand::PlaySample, play));

    StartStreamPayload start;
    start.file = 7;
    start.offset = 2048;
    start.media = 2;
    start.resource = 9;
    start.instance = 10;
    start.start = 3584;
    // Distinct values for each pair, so that a shifted or swapped pair shows up in the offsets
    // checked below.
    for (uint32_t g = 0; g < kStreamGroupPairs; ++g)
    {
        start.pairs[g] = 0x100 + g;
    }
    start.wet = 0x33;
    start.pitch = 0x44;
    start.loop = 1;
    start.buffer = 0x00200000;
    start.bufferSize = 0x10000;
    ASSERT_TRUE(batch->Append(SoundCommand::StartStream, start));

    uint32_t size = 0;
    const uint8_t* b = batch->Close(size);
    EXPECT_EQ(Get32(b, 0), 0x530u);
    EXPECT_EQ(Get16(b, 4), 0x0102);
    EXPECT_EQ(Get16(b, 6), 0x0304);
    EXPECT_EQ(Get32(b, 8), 0x11111111u);
    EXPECT_EQ(Get32(b, 12), 0x7fff3fffu) << "right half -1 in 15 bits, bits 15 and 31 clear";
    EXPECT_EQ(Get32(b, 20), 0x1000u);
    EXPECT_EQ(Get16(b, 24), 0x0506);
    EXPECT_EQ(Get16(b, 26), 1);

    // The play command takes 4 bytes of command word and 24 of payload, so the next command starts
    // at 28. Offsets written as 4 + n count n from the start of the stream payload.
    const uint8_t* s = b + 28;
    EXPECT_EQ(Get32(s, 0), 0x430u);
    EXPECT_EQ(Get32(s, 4 + 4), 2048u);
    EXPECT_EQ(Get16(s, 4 + 12), 9);
    EXPECT_EQ(Get16(s, 4 + 14), 10);
    EXPECT_EQ(Get32(s, 4 + 20), 0x100u);
    // The eighth pair: 20 + 7 x 4 = 48. The wet volume follows directly at 52.
    EXPECT_EQ(Get32(s, 4 + 48), 0x107u);
    EXPECT_EQ(Get32(s, 4 + 52), 0x33u);
    EXPECT_EQ(Get32(s, 4 + 56), 0x44u);
    // These 16 bits are not assigned above and must go out as 0, with the loop flag right behind
    // them.
    EXPECT_EQ(Get16(s, 4 + 60), 0);
    EXPECT_EQ(Get16(s, 4 + 62), 1);
    EXPECT_EQ(Get32(s, 4 + 64), 0x00200000u);
    EXPECT_EQ(Get32(s, 4 + 68), 0x10000u);
    EXPECT_EQ(Get32(s, 76), 0u) << "terminator";
}

// The result is word x rate / 48000 with the fraction dropped, then limited to 0x3fff. For 4096 at
// 22050 that is 1881.6, so 1881 or 0x759. The product is kept to 32 bits before the division, so a
// large word can wrap to a small pitch instead of reaching the cap.
TEST(SoundProtocol, PitchIsCappedAndTakenAsThirtyTwoBits)
{
    struct Case
    {
        uint32_t mWord;
        uint32_t mRate;
        uint32_t mPitch;
    };
    const Case cases[] = {
        {4096, 48000, 0x1000},
        {4096, 22050, 0x759},
        {8192, 48000, 0x2000},
        {1, 48000, 1},
        {20000, 48000, 0x3fff}, // capped
        {0x20000, 48000, 0x3fff},
        {0x100000, 48000, 0x3fff},
        // 0x10000000 x 16 wraps to 0 in 32 bits.
        {0x10000000, 16, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mWord << " at " << c.mRate);
        EXPECT_EQ(SpuPitch(c.mWord, c.mRate), c.mPitch);
    }
}
