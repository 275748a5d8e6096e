/*
 * Builds command batches in memory and runs the reader's two passes over them, one for stops and
 * one for everything else. Each executed command is written as its word in hex and its first
 * payload word, so one string shows both what ran and in which order. The tests cover the split
 * between the passes, words that end a pass, a completely full batch and batches cut short.
 */
#include "iop/sound/BatchReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SoundProtocol;

namespace
{
struct Command
{
    uint32_t mWord;
    uint32_t mTag; // the first payload word, to tell commands apart
};

// Each command becomes a 4-byte word followed by its zero-filled payload. An unknown word has a
// negative payload size and is written as the word alone. The optional terminator is one zero
// word.
std::vector<uint8_t> Build(const std::vector<Command>& commands, bool terminate = true)
{
    std::vector<uint8_t> bytes;
    for (const Command& c : commands)
    {
        int size = PayloadSize(c.mWord);
        uint32_t payload = size < 0 ? 0 : uint32_t(size);
        size_t at = bytes.size();
        bytes.resize(at + 4 + payload, 0);
        Put32(bytes.data(), uint32_t(at), c.mWord);
        if (payload >= 4)
        {
            Put32(bytes.data(), uint32_t(at + 4), c.mTag);
        }
    }
    if (terminate)
    {
        bytes.resize(bytes.size() + 4, 0);
    }
    return bytes;
}

// The size is passed apart from the vector, since the reader must go by it alone. The callback
// captures nothing, so the log travels through the context pointer. It reads the first payload
// word without a check, so each command run here needs at least 4 payload bytes.
std::string RunPass(const std::vector<uint8_t>& batch, BatchPass pass, uint32_t size)
{
    std::string log;
    RunBatchPass(
        batch.data(), size, pass,
        [](void* context, SoundCommand command, const uint8_t* payload)
        {
            auto& text = *static_cast<std::string*>(context);
            char entry[32];
            snprintf(entry, sizeof(entry), "%s%x/%u", text.empty() ? "" : " ", unsigned(command), Get32(payload, 0));
            text += entry;
        },
        &log);
    return log;
}
} // namespace

TEST(BatchReader, StopsRunInTheFirstPassAndEverythingElseInTheSecond)
{
    struct Case
    {
        const char* mName;
        std::vector<Command> mCommands;
        const char* mFirst;
        const char* mSecond;
    };
    // Both passes start at the front of the same batch. With the unknown word in the middle
    // neither gets past it, so 550/3 is missing from the first and 530/4 from the second.
    const Case cases[] = {
        {"only the terminator", {}, "", ""},
        {"a stop after a play of the same instance takes effect first", {{0x530, 1}, {0x550, 1}}, "550/1", "530/1"},
        {"every kind in order",
         {{0x150, 5},
          {0x160, 1},
          {0x400, 2},
          {0x420, 3},
          {0x430, 4},
          {0x440, 5},
          {0x500, 6},
          {0x520, 7},
          {0x550, 8},
          {0x560, 9},
          {0x570, 10},
          {0x580, 11}},
         "550/8",
         "150/5 160/1 400/2 420/3 430/4 440/5 500/6 520/7 560/9 570/10 580/11"},
        {"an unknown word ends both passes",
         {{0x530, 1}, {0x550, 2}, {0x999, 0}, {0x550, 3}, {0x530, 4}},
         "550/2",
         "530/1"},
        {"the reserved word is skipped by the first pass and ends the second",
         {{0x550, 1}, {0x560, 2}, {0x220, 0}, {0x550, 3}, {0x560, 4}},
         "550/1 550/3",
         "560/2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> batch = Build(c.mCommands);
        EXPECT_EQ(RunPass(batch, BatchPass::Stops, uint32_t(batch.size())), c.mFirst);
        EXPECT_EQ(RunPass(batch, BatchPass::Others, uint32_t(batch.size())), c.mSecond);
    }
}

TEST(BatchReader, ABatchFullToTheLastByteIsReadWithoutTerminatorAndNoFurther)
{
    // 1362 stops and 2 parameter changes fill 16384 bytes exactly; the vector has no byte more, so a read past it
    // shows in the sanitizer build.
    std::vector<Command> commands(1362, Command{0x550, 1});
    // A stop takes 12 bytes and a parameter change 20: 1362 * 12 + 2 * 20 = 16384.
    commands.push_back({0x560, 2});
    commands.push_back({0x560, 3});
    std::vector<uint8_t> batch = Build(commands, false);
    ASSERT_EQ(batch.size(), kBatchMaxBytes);
    uint32_t executed = RunBatchPass(
        batch.data(), kBatchMaxBytes, BatchPass::Stops, [](void*, SoundCommand, const uint8_t*) {}, nullptr);
    // The return value counts only the commands this pass ran, so the two parameter changes are
    // not in it.
    EXPECT_EQ(executed, 1362u);
    EXPECT_EQ(RunPass(batch, BatchPass::Others, kBatchMaxBytes), "560/2 560/3");
}

TEST(BatchReader, ACommandCutOffByTheSizeReceivedIsNotRun)
{
    std::vector<uint8_t> batch = Build({{0x550, 1}, {0x530, 2}}, false);
    // The stop fills bytes 0 to 11 and the play bytes 12 to 39. The sizes fall inside a word, just
    // after one, one byte before a command's end and exactly on it: 11 is too short for the stop
    // and 12 is enough.
    const uint32_t sizes[] = {0, 3, 4, 11, 12, 15, 16, 39};
    const char* first[] = {"", "", "", "", "550/1", "550/1", "550/1", "550/1"};
    for (size_t i = 0; i < std::size(sizes); ++i)
    {
        SCOPED_TRACE(sizes[i]);
        // The copy holds exactly the bytes received, so a read beyond the size would also leave
        // the vector.
        std::vector<uint8_t> cut(batch.begin(), batch.begin() + sizes[i]);
        EXPECT_EQ(RunPass(cut, BatchPass::Stops, sizes[i]), first[i]);
        EXPECT_EQ(RunPass(cut, BatchPass::Others, sizes[i]), "") << "the play needs 28 bytes after the stop";
    }
    // With all 40 bytes the play runs, though no terminator follows it.
    EXPECT_EQ(RunPass(batch, BatchPass::Others, 40), "530/2");
}
