/*
 * Runs the sound module in the emulated IOP and checks it from outside, through its replies, its
 * console text and the state of the sound processor. Most tests use a rig that loads the module
 * and normally initialises it; they append commands to a batch, flush it and read the events and
 * free amounts in the reply. The disc test instead mounts the sample disc's archive and binds to
 * the module's server itself. Console text is emptied when taken, so tests take it before the step
 * whose output they check.
 */
#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileModuleClient.h"
#include "base/files/FileSystem.h"
#include "base/system/IopModule.h"
#include "host/cdvd/HostCdvd.h"
#include "host/iop/IopHost.h"
#include "host/quillet/QuilletPaths.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "tests/support/ChorlapRig.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

#include <string>

using namespace SoundProtocol;

namespace
{
class ChorlapTest : public testing::Test
{
protected:
    TimeGuard mTime;
};

bool Has(const std::string& text, const std::string& phrase)
{
    return text.find(phrase) != std::string::npos;
}

// The effect is copied out, so the access object lives only as long as this call and is gone
// before the test talks to the module again.
IopSpuEffect Core1Effect()
{
    HostSpuAccess spu;
    IopSpuEffect effect = {};
    spu->GetEffect(1, effect);
    return effect;
}

int Core1Register(int reg)
{
    HostSpuAccess spu;
    return spu->GetCore(1, reg);
}
} // namespace

TEST_F(ChorlapTest, TheModuleLoadsPrintsItsVersionAndAnswersItOnlyOnceInitialised)
{
    ChorlapRig::Options options;
    // The rig would otherwise initialise the module itself, and the state between load and
    // initialisation could not be seen.
    options.mInitialise = false;
    ChorlapRig rig(options);
    ASSERT_TRUE(rig.IsReady());
    EXPECT_EQ(rig.TakeConsole(), "SoundPS2 driver version 0x22072004\n") << "printed at load, before any call";

    // A batch before the initialise call: empty lists, no voice touched.
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, PlaySamplePayload{1, 1}));
    SoundReply early = rig.Flush();
    EXPECT_EQ(early.CountResourceEvents(), 0u);
    EXPECT_EQ(early.CountInstanceEvents(), 0u);
    EXPECT_EQ(early.GetFreeVoicesCore0(), 0);

    EXPECT_EQ(rig.CallWord(SoundCall::Initialize), kDriverVersion);
    std::string console = rig.TakeConsole();
    // Each name is completed to a full phrase, such as "SoundPS2: SPUSema handle: ". The handle
    // number after it is left out, as it is not fixed.
    for (const char* name : {"SPU", "DMA", "sRequestQueue", "SPUMemory", "UpdateADPCM", "Send"})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Has(console, std::string("SoundPS2: ") + name + "Sema handle: ")) << console;
    }
    SoundReply reply = rig.Flush();
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 24);
    EXPECT_EQ(reply.GetFreeVoicesCore1(), 24);
    // The largest block equals the total, so the free sound memory is in one piece.
    EXPECT_EQ(reply.GetLargestFreeSound(), 2027376u);
    EXPECT_EQ(reply.GetTotalFreeSound(), 2027376u);
    // The free IOP memory depends on what else is loaded, so only its bounds are checked.
    EXPECT_GT(reply.GetLargestFreeIop(), 0u);
    EXPECT_GE(reply.GetTotalFreeIop(), reply.GetLargestFreeIop());
    EXPECT_EQ(rig.CallWord(SoundCall::QueryA), kQueryAnswer);
    EXPECT_EQ(rig.CallWord(SoundCall::QueryB), kQueryAnswer);
}

TEST_F(ChorlapTest, ShutdownSilencesAndAnotherInitialiseStartsOver)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    rig.TakeConsole();
    // The temporary vector lives until the end of this statement, so its bytes stay valid
    // throughout the call.
    rig.CallNoWait(SoundCall::Shutdown, std::vector<uint8_t>(16, 0).data(), 16);
    // The block size expected below, 2076528, is 49152 bytes more than the 2027376 reported free
    // while the module is initialised.
    std::string console = rig.TakeConsole();
    // The stream area went back before the table was printed: one free block.
    EXPECT_TRUE(Has(console, "-------------------------------------------------------\nSPUMem: Address:5010, "
                             "size:2076528, Actual size:0, Used:0\n"))
        << console;
    {
        HostSpuAccess spu;
        EXPECT_EQ(spu->GetCore(0, IOP_SPU_CORE_MASTER_VOLUME_LEFT), 0);
        EXPECT_EQ(spu->GetCore(1, IOP_SPU_CORE_MASTER_VOLUME_RIGHT), 0);
    }
    // A flush is still answered after the shutdown, but with zeros.
    SoundReply after = rig.Flush();
    EXPECT_EQ(after.GetLargestFreeSound(), 0u) << "a shut-down module reports nothing";

    EXPECT_EQ(rig.CallWord(SoundCall::Initialize), kDriverVersion);
    SoundReply reply = rig.Flush();
    EXPECT_EQ(reply.GetFreeVoicesCore0(), 24);
    EXPECT_EQ(reply.GetLargestFreeSound(), 2027376u);
    EXPECT_FALSE(Has(rig.TakeConsole(), "SPUSema")) << "the semaphores stay from the first initialisation";
    // Initialising twice starts over as well.
    EXPECT_EQ(rig.CallWord(SoundCall::Initialize), kDriverVersion);
    EXPECT_EQ(rig.Flush().GetLargestFreeSound(), 2027376u);
}

TEST_F(ChorlapTest, ReverbSetsCoreOneAndRepeatingTheTypeChangesOnlyItsParameters)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    rig.TakeConsole();
    struct Case
    {
        SetReverbPayload mPayload;
        const char* mLine;
        int mMode;
        int mReturn;
    };
    // The rows build on each other, as the module remembers the last type: the second prints
    // "params only" because the first left type 5. The return volumes match the second payload
    // number times 0x3fff / 100, rounded down: 50 gives 8191 (0x1fff) and 20 gives 3276 (0xccc).
    // Reordering the rows changes the expected lines.
    const Case cases[] = {
        {{5, 50, 3, 4}, "Setting reverb type: 5 (50, 3, 4)\n", 5, 0x1fff},
        {{5, 100, 9, 2}, "Setting reverb params only (100, 9, 2)\n", 5, 0x3fff},
        {{10, 20, 0, 0}, "Setting reverb type: 10 (20, 0, 0)\n", 7, 0xccc},
        // The stored type is 10, not the hardware's 7.
        {{10, 30, 1, 1}, "Setting reverb params only (30, 1, 1)\n", 7, 0x1332},
        {{7, 30, 1, 1}, "Setting reverb type: 7 (30, 1, 1)\n", 7, 0x1332},
        {{0, 0, 0, 0}, "Setting reverb type: 0 (0, 0, 0)\n", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLine);
        ASSERT_TRUE(rig.Batch().Append(SoundCommand::SetReverb, c.mPayload));
        rig.Flush();
        // The whole text is compared, so each flush must print exactly one line.
        EXPECT_EQ(rig.TakeConsole(), c.mLine);
        IopSpuEffect effect = Core1Effect();
        EXPECT_EQ(effect.mode, c.mMode);
        EXPECT_EQ(effect.delay, int32_t(c.mPayload.delay));
        EXPECT_EQ(effect.feedback, int32_t(c.mPayload.feedback));
        EXPECT_EQ(Core1Register(IOP_SPU_CORE_EFFECT_RETURN_LEFT), c.mReturn);
        EXPECT_EQ(Core1Register(IOP_SPU_CORE_EFFECT_RETURN_RIGHT), c.mReturn);
    }
}

TEST_F(ChorlapTest, AnUnknownWordEndsBothPassesOfItsBatch)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    // 280 samples at 28 to a 16-byte block make 10 blocks, the 160 bytes both loads name.
    std::vector<uint8_t> data = EncodeTestAdpcm(std::vector<int16_t>(280, 100));
    uint32_t address = rig.PutInMainMemory(data);
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::LoadSample, LoadPayload{1, 0, address, 160, 48000, 1, 1}));
    // The batch writer refuses words that are no command: a free is put in and its word changed below.
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::FreeSample, HandlePayload{0}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::LoadSample, LoadPayload{2, 0, address, 160, 48000, 1, 1}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::StopInstance, HandlePayload{5}));
    uint32_t size = 0;
    std::vector<uint8_t> batch;
    {
        // The closed batch is read-only here and one word must change, so it is copied. Swap then
        // moves the rig's writer on, as this batch goes out by SendBatchBytes and not by a flush.
        const uint8_t* bytes = rig.Batch().Close(size);
        batch.assign(bytes, bytes + size);
        rig.Batch().Swap();
    }
    // The free (word 0x520 at offset 20) becomes a word without an entry.
    Put32(batch.data(), 20, 0x999);
    // The first load takes a 4-byte word and 16 bytes of payload, which puts the changed word at
    // offset 20. Both passes end there, so neither the load of 2 nor the stop of 5 leaves an
    // event.
    SoundReply reply = rig.SendBatchBytes(batch.data(), uint32_t(batch.size()));
    ASSERT_EQ(reply.CountResourceEvents(), 1u);
    EXPECT_EQ(reply.GetResourceEvent(0).handle, 1) << "only the load before the unknown word ran";
    EXPECT_EQ(reply.GetResourceEvent(0).type, kResourceMemory);
    EXPECT_EQ(reply.CountInstanceEvents(), 0u) << "the stop after it did not run in the first pass";
}

TEST_F(ChorlapTest, CallsWithHandlesOutOfRangeAreRefusedWithTheirHandlersMessage)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    rig.TakeConsole();
    // Handle 0 and the limits themselves, 2048 for resources and 1024 for instances, are out of
    // range. All five bad commands share one batch and each prints its message, so a refused
    // handle does not end the batch as an unknown word does.
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::LoadSample, LoadPayload{2048, 0, 0x100000, 64, 48000, 1, 1}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, PlaySamplePayload{1, 1024}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::PlaySample, PlaySamplePayload{0, 3}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::FreeSample, HandlePayload{0}));
    ASSERT_TRUE(rig.Batch().Append(SoundCommand::SetSampleParams, SetSampleParamsPayload{0, 0, 0, 0}));
    SoundReply reply = rig.Flush();
    std::string console = rig.TakeConsole();
    EXPECT_TRUE(Has(console, "gPS2LoadSampleFromEE: Error: Illegal resource handle:2048\n")) << console;
    EXPECT_TRUE(Has(console, "gPS2PlaySample: Error: Illegal instance handle:1024\n")) << console;
    EXPECT_TRUE(Has(console, "gPS2PlaySample: Error: Illegal resource handle:0\n")) << console;
    EXPECT_TRUE(Has(console, "gPS2FreeSample: Error: Illegal resource handle supplied!! (0, max=2048)")) << console;
    EXPECT_TRUE(Has(console, "gPS2SetActiveSample: Error: sanity check failed. instance:0\n")) << console;
    // The instance that was about to play is reported stopped, so that the main program frees it.
    ASSERT_EQ(reply.CountInstanceEvents(), 1u);
    // Only the play of resource 0 names a usable instance, 3. The play on instance 1024 has none
    // to report, so it adds no event.
    EXPECT_EQ(reply.GetInstanceEvent(0).handle, 3);
    EXPECT_EQ(reply.GetInstanceEvent(0).type, kInstanceStopped);
}

// The module as the game finds it: CHORLAP.IRX in the sample disc's archive, under the binaries device.
class ChorlapDisc : public testing::Test
{
protected:
    // Undoes the whole set-up, roughly in reverse, even when an assertion ended the test halfway.
    // The file systems are unmounted before the IOP stops.
    void TearDown() override
    {
        FileSystem::UnmountAll();
        IopStop();
        IopResetBuiltinModules();
        FileModuleClient::Reset();
        IopModule::Reset();
        HostSpuStop();
        HostCdvdSetDiscFolder(nullptr);
        QuilletUnmapFolders();
    }

    // As members, the guards are destroyed after TearDown, so they act on the state it leaves.
    TimeGuard mTime;
    MountTableGuard mMounts;
};

TEST_F(ChorlapDisc, TheModuleLoadsFromTheSampleDiscAndAnswersItsVersion)
{
    HostCdvdSetDiscFolder(DROVMARK_DISC_DIR);
    ASSERT_TRUE(HostSpuStart(HostSpuSettings{}));
    IopResetBuiltinModules();
    IopStart(HostPtr);
    // This module is loaded straight from the disc, before any device is mounted. The binaries
    // device is an alias into the archive's device, and the sound module is then loaded by its
    // bare name.
    ASSERT_TRUE(FileModuleClient::Load("cdrom0:\\QUILLET.IRX;1"));
    FileSystem::MountDefaultDevices();
    ASSERT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), true));
    ASSERT_TRUE(FileSystem::Mount("binaries:", new AliasDevice("appdir:Binaries/", "binaries:", false), false));

    int id = IopModule::Load("Chorlap", "Chorlap", 0, nullptr);
    EXPECT_GT(id, 0);
    IopRpcClient client;
    // A bind can succeed as a call and still leave the client unbound while the server is not
    // registered yet. Each round polls the host so that the module can get there, for at most 100
    // rounds.
    for (int i = 0; i < 100 && !client.mBound; ++i)
    {
        ASSERT_EQ(IopRpcBind(client, kServerId), 0);
        HostPoll();
    }
    ASSERT_TRUE(client.mBound);
    uint8_t send[kCallBytes] = {};
    uint8_t answer[kCallBytes] = {};
    ASSERT_EQ(IopRpcCall(client, uint32_t(SoundCall::Initialize), 0, send, sizeof(send), answer, sizeof(answer)), 0);
    EXPECT_EQ(Get32(answer, 0), kDriverVersion);
}

// The update thread used to be ended wherever it was: caught inside the voice tick, it kept the sound processor's
// lock for ever, and the next call that needed it never answered. Initialising again runs a shutdown; here it comes
// at every moment of the tick in turn.
TEST_F(ChorlapTest, ShuttingDownAtAnyMomentOfTheTickLeavesNoLockTaken)
{
    ChorlapRig rig;
    ASSERT_TRUE(rig.IsReady());
    // The lower limit makes a call stuck on a lock fail soon instead of holding up the run. The
    // end of the test sets 60000.
    IopSetHangLimit(2000);
    // Each initialisation starts the timer afresh, so the same wait before the next call lands at the same moment of
    // the tick; the waits step through the tick's first moments.
    for (uint64_t wait = 16500; wait < 16800; wait += 4)
    {
        SCOPED_TRACE(wait);
        // The first call starts the timer, the wait picks the moment and the second call brings
        // the shutdown there. Waits from 16500 to 16796 in steps of 4 give 75 moments. The flush
        // then shows that the module still answers with all 24 voices free on core 0.
        ASSERT_EQ(rig.CallWord(SoundCall::Initialize), kDriverVersion);
        rig.Advance(wait);
        ASSERT_EQ(rig.CallWord(SoundCall::Initialize), kDriverVersion);
        ASSERT_EQ(rig.Flush().GetFreeVoicesCore0(), 24);
    }
    IopSetHangLimit(60000);
}
