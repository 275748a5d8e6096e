/*
 * Follows sample loads from main memory into sound memory piece by piece, using the transfer log
 * of a rig built with logging on. The tests queue a load, flush it and advance in small steps,
 * then compare the log, the flags events and the bytes that arrived. The log belongs to the rig
 * class and not to one rig, so each test clears it once its rig is ready and before the first
 * load.
 */
#include "tests/support/ChorlapRig.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace SoundProtocol;

namespace
{
class SoundTransfersTest : public testing::Test
{
protected:
    static ChorlapRig::Options Logging()
    {
        ChorlapRig::Options options;
        options.mSource = ChorlapRig::Source::Builtin;
        options.mLogTransfers = true;
        return options;
    }

    // The flags value has to be equal, not just contain the bits, so a ready event combined with
    // another flag would not count.
    static bool Ready(SoundReply reply, uint16_t resource, uint32_t flags)
    {
        for (uint32_t i = 0; i < reply.CountResourceEvents(); ++i)
        {
            Event e = reply.GetResourceEvent(i);
            if (e.handle == resource && e.type == kResourceFlags && e.value == flags)
            {
                return true;
            }
        }
        return false;
    }

    TimeGuard mTime;
};
} // namespace

// 10000 bytes are split into 4096 + 4096 + 1808. The step of 50 microseconds is fine enough to
// look at replies between the pieces.
TEST_F(SoundTransfersTest, ALargeSampleGoesIn4KPiecesAndIsReadyOnlyAfterTheLast)
{
    ChorlapRig rig(Logging());
    ASSERT_TRUE(rig.IsReady());
    ChorlapRig::TransferLog().clear();
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
    {
        // The factor 13 is odd, so the bytes run through all 256 values (7, 20, 33 and so on)
        // before they repeat, and data shifted by a few bytes is noticed.
        data[i] = uint8_t(i * 13 + 7);
    }
    uint32_t address = rig.PutInMainMemory(data);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::LoadSample, LoadPayload{6, 0, address, 10000, 48000, 1, 1}));
    rig.Flush();
    bool ready = false;
    for (int step = 0; step < 400 && !ready; ++step)
    {
        rig.Advance(50);
        ready = Ready(rig.Flush(), 6, kResourceReady);
        if (!ready)
        {
            EXPECT_LE(ChorlapRig::TransferLog().size(), 3u);
        }
    }
    ASSERT_TRUE(ready);
    const auto& log = ChorlapRig::TransferLog();
    // Time stands still once the ready event is seen, so three entries here prove that it did not
    // come before the last piece.
    ASSERT_EQ(log.size(), 3u);
    const uint32_t sizes[] = {4096, 4096, 1808};
    uint32_t at = log[0].mAddress;
    EXPECT_EQ(at, 0x5010u + 0xc000u) << "the first block after the stream area";
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].mChannel, 0);
        EXPECT_EQ(log[i].mSize, sizes[i]);
        EXPECT_EQ(log[i].mAddress, at);
        at += sizes[i];
    }
    HostSpuAccess spu;
    EXPECT_EQ(std::memcmp(spu->GetMemory() + log[0].mAddress, data.data(), data.size()), 0);
}

TEST_F(SoundTransfersTest, ASourceOutsideMainMemoryEndsWithTheErrorFlagAndWritesNothing)
{
    ChorlapRig rig(Logging());
    ASSERT_TRUE(rig.IsReady());
    ChorlapRig::TransferLog().clear();
    rig.TakeConsole();
    // The first address lies beyond the 32 MB of main memory. The second is near the top of the
    // address range, where adding 8192 wraps a 32-bit sum to 0x1000, so checking the end address
    // alone would let it through. The third is null.
    const uint32_t sources[] = {0x0fff0000, 0xfffff000, 0};
    uint16_t resource = 10;
    for (uint32_t source : sources)
    {
        ASSERT_TRUE(
            rig.Batch().Append(SoundCommand::LoadSample, LoadPayload{resource++, 0, source, 8192, 48000, 1, 1}));
    }
    rig.Flush();
    rig.Advance(5000);
    SoundReply reply = rig.Flush();
    for (uint16_t r = 10; r < resource; ++r)
    {
        SCOPED_TRACE(r);
        EXPECT_TRUE(Ready(reply, r, kResourceError));
    }
    EXPECT_TRUE(ChorlapRig::TransferLog().empty());
    EXPECT_NE(rig.TakeConsole().find("is outside main memory"), std::string::npos);
}

TEST_F(SoundTransfersTest, FreeingASampleWhileItLoadsStopsItsTransferAndSendsNoReadyEvent)
{
    ChorlapRig rig(Logging());
    ASSERT_TRUE(rig.IsReady());
    ChorlapRig::TransferLog().clear();
    std::vector<uint8_t> data(64 * 1024, 0x11);
    uint32_t address = rig.PutInMainMemory(data);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::LoadSample, LoadPayload{2, 0, address, 65536, 48000, 1, 1}));
    rig.Flush();
    // Let the pipeline take the request and move a few pieces, then free the resource and reuse its handle and memory.
    for (int i = 0; i < 100 && ChorlapRig::TransferLog().empty(); ++i)
    {
        rig.Advance(50);
    }
    size_t before = ChorlapRig::TransferLog().size();
    ASSERT_GT(before, 0u);
    // The load has 65536 / 4096 = 16 pieces. With all of them done there would be nothing left to
    // stop, and the test would prove nothing.
    ASSERT_LT(before, 16u);
    std::vector<uint8_t> other(4096, 0x22);
    uint32_t otherAddress = rig.PutInMainMemory(other);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::FreeSample, HandlePayload{2}));
    // The free stands before the load in the same batch, so the handle is used again while the old
    // transfer may still have a piece under way.
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::LoadSample, LoadPayload{2, 0, otherAddress, 4096, 48000, 1, 1}));
    rig.Flush();
    int readyEvents = 0;
    for (int i = 0; i < 20; ++i)
    {
        rig.Advance(1000);
        readyEvents += Ready(rig.Flush(), 2, kResourceReady) ? 1 : 0;
    }
    EXPECT_EQ(readyEvents, 1) << "only the new load's";
    // At most the pieces already started of the old load; the new data is what stays.
    EXPECT_LE(ChorlapRig::TransferLog().size(), before + 2 + 1);
    HostSpuAccess spu;
    const ChorlapRig::Transfer& last = ChorlapRig::TransferLog().back();
    EXPECT_EQ(last.mSize, 4096u);
    // Both loads use pieces of 4096 bytes, so the size cannot tell them apart; the fill value 0x22
    // at both ends can.
    EXPECT_EQ(spu->GetMemory()[last.mAddress], 0x22);
    EXPECT_EQ(spu->GetMemory()[last.mAddress + 4095], 0x22);
}
