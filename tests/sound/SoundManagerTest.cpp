/*
 * Drives the sound manager, sound instances, a random resource and an interleaved stream on an
 * initialised device, and judges them by the recorded driver calls and by the objects' own fields.
 * Most tests follow one path: initialise the device, create objects, put a tone into a resource by
 * hand, play it, advance the clock and hand the manager an update message. The frame number and
 * delta in that message decide whether the manager does its work. The tests share the helpers of
 * one fixture, and a derived fixture adds a manager and a five-sample random resource for the
 * rotation tests.
 */
#include "sound/SoundManager.h"

#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/streaming/CoreRegistration.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/WorldNode.h"
#include "sound/InterleavedSoundStream.h"
#include "sound/RandomSoundResource.h"
#include "sound/SoundInstance.h"
#include "sound/SoundRegistration.h"
#include "sound/SoundResource.h"
#include "tests/sound/SoundClassScope.h"
#include "tests/sound/SoundDeviceFixture.h"
#include "tests/support/Held.h"
#include "tests/support/SystemReportCapture.h"

#include <algorithm>
#include <vector>

namespace
{
// The manager and the classes above the hardware voices against the real driver module.
class SoundManagerTest : public SoundDeviceFixture
{
protected:
    // The name argument is ignored: T alone decides which class is made. It lets a call read like
    // creation by name.
    template <typename T>
    static T* Create(const char*)
    {
        return SoundClassScope::Create<T>();
    }

    // Counts over the whole call record, so a test that wants to start from zero clears Calls()
    // first.
    static int BatchCount()
    {
        std::vector<uint32_t> numbers = CallNumbers();
        return int(std::count(numbers.begin(), numbers.end(), uint32_t(SoundProtocol::SoundCall::Batch)));
    }

    // The time is the frame number times this frame's delta, so frame 2 at 0.02 gives 0.04, while
    // a paused frame with delta 0 carries time 0. Times of successive messages only fit together
    // while the delta stays the same.
    static MsgUpdate Update(int32_t frame, float delta)
    {
        MsgUpdate update;
        update.mCounter = frame;
        update.mDelta = delta;
        update.mTime = float(frame) * delta;
        return update;
    }

    // A resource with a loaded tone of that many samples.
    static void LoadTone(SoundResource& resource, size_t samples)
    {
        // Handle and length are set directly, without a file or streaming. The length has to agree
        // with the tone that was loaded; 2400 samples make 50 ms at 48000 samples per second.
        resource.mHwSound.mHandle = LoadSample(Tone(samples));
        resource.mHwSound.mLengthSamples = uint32_t(samples);
    }

    // As a member of the derived fixture it is constructed after the device fixture and destroyed
    // before it. Held objects local to a test body are gone by then.
    SoundClassScope mClasses;
};

TEST_F(SoundManagerTest, EachManagerFlushesOncePerFrameAndAPausedFrameNeitherFlushesNorReaps)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    Held<SoundManager> level(Create<SoundManager>("SoundManager"));
    Held<SoundManager> menu(Create<SoundManager>("SoundManager"));
    // Drops what initialising and creating recorded, so the counts below belong to the updates
    // alone.
    Calls().clear();
    MsgUpdate first = Update(1, 0.02f);
    level->Update(first);
    // The same frame number a second time: the count stays at 1.
    level->Update(first);
    EXPECT_EQ(BatchCount(), 1);
    // A second manager flushes for the same frame, so the last frame seen is kept per manager and
    // not shared.
    menu->Update(first);
    EXPECT_EQ(BatchCount(), 2);
    // The frame number is new, so it is the zero delta alone that holds the flush back.
    MsgUpdate paused = Update(2, 0.0f);
    level->Update(paused);
    EXPECT_EQ(BatchCount(), 2);
    // Frame 2 again, now with time passing. It still flushes, which shows that the paused update
    // did not use up the frame number.
    MsgUpdate second = Update(2, 0.02f);
    level->Update(second);
    EXPECT_EQ(BatchCount(), 3);
    EXPECT_FLOAT_EQ(level->mTime, second.mTime);
}

TEST_F(SoundManagerTest, FinishedVoicesAreReapedTheLastFillingTheGapAndWaitingVoicesStay)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    Held<SoundManager> manager(Create<SoundManager>("SoundManager"));
    Held<SoundResource> shortSound(Create<SoundResource>("SoundResource"));
    Held<SoundResource> longSound(Create<SoundResource>("SoundResource"));
    // The short tone lasts 50 ms and the long one a second, so the frames run below outlast the
    // first but not the second.
    LoadTone(*shortSound.Get(), 2400);
    LoadTone(*longSound.Get(), 48000);
    SoundInstance* voices[3];
    for (int i = 0; i < 3; ++i)
    {
        // No Held here: the manager's entry is what keeps the instance. Once a voice is reaped,
        // its pointer in this array must not be followed any more.
        voices[i] = Create<SoundInstance>("SoundInstance");
        voices[i]->SetResource(i == 0 ? shortSound.Get() : longSound.Get());
        voices[i]->mVoice.mMode = SoundInstance::kNonPositional;
        manager->AddVoice(voices[i]);
    }
    ASSERT_TRUE(voices[0]->Play(0));
    ASSERT_TRUE(voices[2]->Play(0));
    // voices[1] never starts and is not waiting either: it is reaped at the first update.
    int32_t frame = 1;
    MsgUpdate update = Update(frame, 0.0167f);
    manager->Update(update);
    ASSERT_EQ(manager->GetVoices().GetCount(), 2);
    // Entry 1 was reaped and the last entry moved into its index: voices 0, 1, 2 became 0, 2.
    EXPECT_EQ(manager->GetVoices()[0], voices[0]);
    EXPECT_EQ(manager->GetVoices()[1], voices[2]);
    for (int i = 0; i < 20; ++i)
    {
        Advance(kFrameMicroseconds);
        update = Update(++frame, 0.0167f);
        manager->Update(update);
    }
    // The short sound ended; the last entry took its place.
    ASSERT_EQ(manager->GetVoices().GetCount(), 1);
    EXPECT_EQ(manager->GetVoices()[0], voices[2]);
    // Empties the list at once, without waiting for an update, although the long sound has not
    // ended.
    manager->StopAll();
    EXPECT_EQ(manager->GetVoices().GetCount(), 0);
}

TEST_F(SoundManagerTest, AnInstanceMadeByTheResourceIsBoundToItAndInitialised)
{
    // The device is not initialised in this test: making an instance and binding it to its
    // resource does not depend on it.
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    Held<SoundInstance> instance(RttiCast<SoundInstance>(resource->CreateInstance(nullptr, false)));
    ASSERT_NE(instance.Get(), nullptr);
    EXPECT_EQ(instance->mResource, resource.Get());
    // Bound: the instance holds a reference on its resource beside the test's own.
    EXPECT_EQ(resource->GetReferenceCount(), 2);
}

TEST_F(SoundManagerTest, FireAndForgetPlaysAreHeldByTheManagerUntilTheyEnd)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    Held<SoundManager> manager(Create<SoundManager>("SoundManager"));
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    // Ties the resource to a manager, which the three play calls below need; without one they
    // return null.
    manager->AddObject(resource.Get());
    LoadTone(*resource.Get(), 2400);
    Held<WorldNode> feet(Create<WorldNode>("WorldNode"));
    feet->SetTranslation(4.0f, 0.0f, -2.0f);
    // Read after AddObject, so a reference taken by the manager is already part of the number
    // compared at the end.
    const int32_t heldBefore = resource->GetReferenceCount();

    // The test takes no reference on the returned instances. They may be used while the manager
    // lists them, but not after the update loop below.
    SoundInstance* flat = resource->PlayNonPositional();
    SoundInstance* placed = resource->PlayAt(Vector3(1.0f, 2.0f, 3.0f));
    SoundInstance* attached = resource->PlayAttached(feet.Get());
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(flat->GetMode(), SoundInstance::kNonPositional);
    EXPECT_EQ(placed->GetMode(), SoundInstance::k3DPositional);
    // The voice has its position from the start, not from the next update.
    EXPECT_FLOAT_EQ(placed->mVoice.mPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(placed->mVoice.mPosition.z, 3.0f);
    // Attaching makes the node the parent, and with no offset given the voice starts at the node's
    // own translation, x 4 and z -2.
    EXPECT_EQ(attached->GetHierarchyParent(), feet.Get());
    EXPECT_FLOAT_EQ(attached->mVoice.mPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(attached->mVoice.mPosition.z, -2.0f);
    ASSERT_EQ(manager->GetVoices().GetCount(), 3);

    // A 50 ms tone: after a few frames all three have ended and the manager has let them go.
    int32_t frame = 0;
    for (int i = 0; i < 20; ++i)
    {
        // The clock moves first, then the manager looks: an end reached in this step can be seen
        // by the update that follows it.
        Advance(kFrameMicroseconds);
        MsgUpdate update = Update(++frame, 0.0167f);
        manager->Update(update);
    }
    EXPECT_EQ(manager->GetVoices().GetCount(), 0);
    // The reaped instances were destroyed and gave back their references on the resource.
    EXPECT_EQ(resource->GetReferenceCount(), heldBefore);
}

TEST_F(SoundManagerTest, AResourceWithoutAManagerRefusesToPlayAndForget)
{
    // Has to be alive before the refused calls, because the check below searches what was reported
    // while it captures.
    SystemReportCapture reports;
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    EXPECT_EQ(resource->PlayNonPositional(), nullptr);
    EXPECT_EQ(resource->PlayAt(Vector3(0.0f, 0.0f, 0.0f)), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("belongs to no sound manager"));
    // Nothing was made that could outlive the call.
    EXPECT_EQ(resource->GetReferenceCount(), 1);
}

TEST_F(SoundManagerTest, SuspendAndResumeRestartWhereTheSoundsStoppedAtTheScaledVolume)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    ObjectDatabase* database = new ObjectDatabase();
    // SuspendSounds and ResumeSounds receive only the record and flags, so the database they
    // search has to be set in the global context.
    gGlobalContext.mDatabase = database;
    SoundManager* manager = RttiCast<SoundManager>(database->AddManagerOfClass(&SoundManager::StaticClassDescriptor));
    ASSERT_NE(manager, nullptr);
    Held<SoundResource> resource(Create<SoundResource>("SoundResource"));
    // Two seconds of tone, long enough to be still sounding after all the frames this test runs.
    LoadTone(*resource.Get(), 96000);
    Held<SoundInstance> playing(Create<SoundInstance>("SoundInstance"));
    Held<SoundInstance> silent(Create<SoundInstance>("SoundInstance"));
    // Both instances go into the database, but only the playing one also becomes a voice of the
    // manager. The suspend therefore meets one of them by two routes and the other by one.
    for (SoundInstance* instance : {playing.Get(), silent.Get()})
    {
        instance->SetResource(resource.Get());
        instance->mVoice.mMode = SoundInstance::kNonPositional;
        instance->SetVolumeFactor(0.8f);
        database->AddObject(instance);
    }
    manager->AddVoice(playing.Get());
    ASSERT_TRUE(playing->Play(0));
    // Lets the voice really start and move on; with a position of zero, a resume from the
    // beginning could not be told from a correct one.
    Frames(30);
    int32_t position = playing->mVoice.GetPlayPosition();
    ASSERT_GT(position, 0);

    {
        // The inner scope ends the record before the voices are stopped and the database is
        // deleted.
        SuspendedSounds record;
        SuspendSounds(record, kSuspendAll);
        // In the database and among the voices: one entry.
        ASSERT_EQ(record.mInstances.GetCount(), 2);
        // The stop needs frames to take effect before the device is asked whether the voice still
        // plays.
        Frames(3);
        EXPECT_FALSE(GetSoundDevice().IsPlaying(playing->mVoice.mVoice));
        uint32_t playsBefore = resource->mPlayCount;
        Calls().clear();
        ResumeSounds(record, kSuspendAll, 0.5f);
        // The factor given to the resume multiplies the instance's own: 0.8 times 0.5 is 0.4. It
        // reaches the silent instance as well.
        EXPECT_FLOAT_EQ(playing->GetVolumeFactor(), 0.4f);
        EXPECT_FLOAT_EQ(silent->GetVolumeFactor(), 0.4f);
        EXPECT_EQ(playing->mVoice.mState, HwSoundInstance::StartRequested);
        EXPECT_NE(silent->mVoice.mState, HwSoundInstance::StartRequested);
        // Both instances count as a play on the shared resource, although only the one that was
        // sounding requests a start.
        EXPECT_EQ(resource->mPlayCount, playsBefore + 2);
        EXPECT_GE(playing->mVoice.mStartSample, uint32_t(position));
        // The position was read shortly before the suspend, so the start may lie a little later,
        // but by less than 4800 samples or a tenth of a second.
        EXPECT_LT(playing->mVoice.mStartSample, uint32_t(position) + 48000 / 10);
        // StartRequested is only a request; the device reports the voice as playing after further
        // frames.
        Frames(2);
        EXPECT_TRUE(GetSoundDevice().IsPlaying(playing->mVoice.mVoice));
    }
    manager->StopAll();
    // The Held references outlive the database, so the instances are taken out of it before it is
    // deleted.
    database->RemoveObject(playing.Get());
    database->RemoveObject(silent.Get());
    delete database;
}

TEST_F(SoundManagerTest, RandomChoicesAlternateSkipSilentStartsAndUseTheOnlyReadySample)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    // A fixed seed makes the choices the same on each run.
    SetRandomSeed(1234);
    Held<RandomSoundResource> random(Create<RandomSoundResource>("RandomSoundResource"));
    for (int i = 0; i < 2; ++i)
    {
        SoundResource* sample = Create<SoundResource>("SoundResource");
        sample->AddRef();
        LoadTone(*sample, 4800);
        random->mSoundResources.Add(sample);
    }
    // The table takes its entries from the list of sounds, entry i for sound i, so the list has to
    // be complete first.
    random->BuildSampleTable();
    HwSoundResource* previous = nullptr;
    for (int i = 0; i < 8; ++i)
    {
        HwSoundResource* chosen = random->GetHwSound();
        ASSERT_NE(chosen, &random->mHwSound);
        // With two ready samples, never repeating means strict alternation. The first pass
        // compares with null and so only asks for some sound.
        EXPECT_NE(chosen, previous);
        previous = chosen;
    }
    // Each real choice adds one to its sample's count, so eight choices add up to eight.
    EXPECT_EQ(random->mSamples[0].mPickCount + random->mSamples[1].mPickCount, 8u);

    // With one sample left resident, the rule against repeats gives way and the same sample comes
    // three times running.
    random->mSamples[1].mResident = false;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(random->GetHwSound(), random->mSoundResources[0]->GetHwSound());
    }

    random->mSamples[0].mResident = false;
    EXPECT_EQ(random->GetHwSound(), &random->mHwSound);
    // With nothing resident the random resource answers with its own sound and forgets the last
    // choice, so -1 stands for no choice.
    EXPECT_EQ(random->mLastPick, -1);

    random->mSamples[0].mResident = true;
    // The value is a fraction, not a number out of a hundred: 1.0 makes every choice silent even
    // though sample 0 is ready again.
    random->SetDummyPercentage(1.0f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(random->GetHwSound(), &random->mHwSound);
    }
    // Through an instance: a silent choice has no length, so the start fails.
    Held<SoundInstance> instance(Create<SoundInstance>("SoundInstance"));
    instance->SetResource(random.Get());
    EXPECT_FALSE(instance->Play(0));
}
} // namespace

namespace
{
// Five equally loaded samples in a random resource that belongs to a manager. The manager's time
// is the clock for the rotation, so tests set it directly instead of running frames.
class RandomRotationTest : public SoundManagerTest
{
protected:
    void SetUp() override
    {
        SoundManagerTest::SetUp();
        ASSERT_TRUE(GetSoundDevice().Initialize());
        SetRandomSeed(77);
        mManager = Create<SoundManager>("SoundManager");
        // The members are plain pointers, so the fixture takes its references here and gives them
        // back in TearDown.
        mManager->AddRef();
        mRandom = Create<RandomSoundResource>("RandomSoundResource");
        mRandom->AddRef();
        mManager->AddObject(mRandom);
        for (int i = 0; i < kSamples; ++i)
        {
            SoundResource* sample = Create<SoundResource>("SoundResource");
            sample->AddRef();
            LoadTone(*sample, 4800);
            mRandom->mSoundResources.Add(sample);
        }
        mRandom->BuildSampleTable();
    }
    void TearDown() override
    {
        // The manager lets go of the random resource while the fixture still holds both; the
        // releases follow, and the device fixture is taken down last.
        mManager->RemoveAllObjects();
        mRandom->Release();
        mManager->Release();
        SoundManagerTest::TearDown();
    }

    // One streaming submission at a chosen time. Residency and rotation are decided inside the
    // submission, so a test calls this once for each step it wants to see.
    void SubmitAt(float time)
    {
        mManager->mTime = time;
        StreamingRequest request;
        request.Reset();
        mRandom->SubmitStreamingRequest(request);
        // Priority and importance stay the same whatever the time or the state of the rotation.
        EXPECT_EQ(request.mPriority, 0);
        EXPECT_EQ(request.mImportance, 61440u);
    }

    // The indexes come out in ascending order, so they can be compared with a literal list and the
    // first is the lowest.
    std::vector<int> Resident() const
    {
        std::vector<int> resident;
        for (int i = 0; i < mRandom->mSamples.GetCount(); ++i)
        {
            if (mRandom->mSamples[i].mResident)
            {
                resident.push_back(i);
            }
        }
        return resident;
    }

    static constexpr int kSamples = 5;
    SoundManager* mManager = nullptr;
    RandomSoundResource* mRandom = nullptr;
};

TEST_F(RandomRotationTest, AlternatingSamplesRotateOneAtATimeAfterEnoughChoicesAndASecond)
{
    mRandom->mAlternatingSamples = 2;
    // The first submission keeps two: the most chosen go first, the first in order among equals.
    SubmitAt(0.0f);
    // All counts are still zero, so samples 0, 1 and 2 leave in order until two are left.
    EXPECT_EQ(Resident(), (std::vector<int>{3, 4}));
    (void)mRandom->GetHwSound();
    (void)mRandom->GetHwSound();
    // Two choices between two samples without a repeat take each of them once.
    EXPECT_EQ(mRandom->mSamples[3].mPickCount, 1u);
    EXPECT_EQ(mRandom->mSamples[4].mPickCount, 1u);
    // Enough choices, but not a second since the last rotation.
    SubmitAt(0.5f);
    EXPECT_EQ(Resident(), (std::vector<int>{3, 4}));
    EXPECT_EQ(mRandom->mNextSample, -1);
    // Now one comes in (ready at once) and the first most chosen leaves.
    SubmitAt(1.5f);
    std::vector<int> resident = Resident();
    ASSERT_EQ(resident.size(), 2u);
    // The newcomer is one of 0 to 2, drawn at random, so only its range is fixed. Samples 3 and 4
    // both stood at one choice, and 3 comes first, so 3 left.
    EXPECT_LT(resident[0], 3);
    EXPECT_EQ(resident[1], 4);
    EXPECT_EQ(mRandom->mSamples[resident[0]].mPickCount, 0u);
    // A rotation starts both conditions afresh: the choices count from zero and the second runs
    // from 1.5.
    EXPECT_EQ(mRandom->mPicksSinceRotation, 0u);
    EXPECT_FLOAT_EQ(mRandom->mLastRotationTime, 1.5f);
    // One choice is not enough for the next rotation, however much time passes.
    (void)mRandom->GetHwSound();
    SubmitAt(10.0f);
    EXPECT_EQ(Resident(), resident);
}

TEST_F(RandomRotationTest, NoAlternationKeepsEverySampleResident)
{
    // Zero, exactly the number of samples and more than there are: in each case nothing has to
    // wait outside, so all five stay resident.
    for (int alternating : {0, kSamples, kSamples + 3})
    {
        SCOPED_TRACE(alternating);
        mRandom->mAlternatingSamples = alternating;
        SubmitAt(5.0f);
        EXPECT_EQ(Resident().size(), size_t(kSamples));
    }
}

TEST_F(SoundManagerTest, AStreamsEightChannelVolumesReachTheModuleAsOneCommand)
{
    ASSERT_TRUE(GetSoundDevice().Initialize());
    Held<InterleavedSoundStream> stream(Create<InterleavedSoundStream>("InterleavedSoundStream"));
    stream->mHwSound.mHandle = LoadStream("ambient", true);
    // A sound without a length does not start, so it is set by hand before Play.
    stream->mHwSound.mLengthSamples = 2048;
    ASSERT_TRUE(stream->Play(0));
    Frames(4);
    ASSERT_TRUE(GetSoundDevice().IsPlaying(stream->mVoice.mVoice));
    // Start-up commands are dropped here, so the batch read below holds only what follows the
    // volume changes.
    Calls().clear();
    for (uint32_t channel = 0; channel < InterleavedSoundStream::kChannelLimit; ++channel)
    {
        // Each channel gets its own value, 0 to 0.875 in steps of an eighth, so a swapped channel
        // would show. Eighths are exact in binary.
        ASSERT_TRUE(stream->SetChannelVolume(channel, 0.125f * float(channel)));
    }
    Frames(1);
    int commands = 0;
    for (const auto& [word, payload] : BatchCommands())
    {
        // A batch may carry other kinds of command as well; only the stream parameters are counted
        // and read.
        if (word != uint32_t(SoundProtocol::SoundCommand::SetStreamParams))
        {
            continue;
        }
        ++commands;
        for (uint32_t channel = 0; channel < InterleavedSoundStream::kChannelLimit; ++channel)
        {
            SCOPED_TRACE(channel);
            // The channel words follow the first four bytes of the payload: channel 0 at offset 4,
            // channel 1 at 8, channel 7 at 32.
            EXPECT_EQ(SoundProtocol::Get32(payload.data(), 4 + 4 * channel), SoundChannelPair(0.125f * float(channel)));
        }
    }
    EXPECT_EQ(commands, 1);
    EXPECT_FLOAT_EQ(stream->GetChannelVolume(7), 0.875f);
}
} // namespace
