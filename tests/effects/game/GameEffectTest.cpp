/*
 * Drives game effect instances through fixed time steps against fake sound and rumble services,
 * then checks which parts started, which were let go and what state is left. The first fixture
 * installs the fakes, owns one effect resource and makes instances from it. A test fills the
 * resource with entries, makes an instance, calls Trigger and then Update, and reads the result
 * from the instance and from the lists kept by the fakes. The second fixture builds an object file
 * from text, serves it from memory and checks the entry that the loader produces.
 */
#include "effects/game/GameEffect.h"

#include "base/files/FileSystem.h"
#include "core/object/CheckpointStream.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/world/GameSoundPlayerService.h"
#include "core/world/RumbleManagerService.h"
#include "effects/game/FunctionResource.h"
#include "effects/game/LightResource.h"
#include "effects/game/RumbleResource.h"
#include "lighting/DynamicOmniLight.h"
#include "sound/SoundResource.h"
#include "tests/effects/particles/ParticleTestWorld.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <cstring>
#include <string>

#include <map>
#include <vector>

namespace
{

// Handles from 1; an instance plays until the test stops it.
class FakeSoundPlayer : public GameSoundPlayerService
{
public:
    // Handles count up and are not reused within a test, so the first sound started is known to be
    // handle 1. The group and the resource are logged in call order; the node, the matrix and the
    // last flag are ignored.
    int CreateInstance(WorldNode*, const Matrix4x4&, SoundResource* resource, int group, bool) override
    {
        const int handle = ++mLastHandle;
        mGroups.push_back(group);
        mStarted.push_back(resource);
        mPlaying[handle] = true;
        return handle;
    }
    // Destroying forgets the handle, after which IsInstanceActive answers false. ReleaseInstance
    // differs: it only logs the handle and clears the caller's copy, leaving the sound playing.
    // Separate lists let a test tell a sound that was cut off from one that was let go.
    void DestroyInstance(int handle) override
    {
        mDestroyed.push_back(handle);
        mPlaying.erase(handle);
    }
    int GetInstanceGroup(int) override { return -1; }
    SoundResource* GetInstanceResource(int) override { return nullptr; }
    // The count test comes first because operator[] on a map inserts a missing key, so asking
    // about an unknown handle would otherwise add an entry.
    bool IsInstanceActive(int handle) override { return mPlaying.count(handle) != 0 && mPlaying[handle]; }
    void ReleaseInstance(int* handle) override
    {
        // Logged before the next line overwrites the caller's handle; the other way round the list
        // would hold only kNoHandle.
        mReleased.push_back(*handle);
        *handle = kNoHandle;
    }
    void RemoveOwner(CoreObject*) override { ++mOwnersRemoved; }
    void ReplaceOwner(CoreObject*, CoreObject*) override {}

    int mLastHandle = 0;
    std::vector<int> mGroups;
    std::vector<SoundResource*> mStarted;
    std::vector<int> mReleased;
    std::vector<int> mDestroyed;
    std::map<int, bool> mPlaying;
    int mOwnersRemoved = 0;
};

class FakeRumble : public RumbleManagerService
{
public:
    int AddRumble(uint8_t, WorldNode*, float, float, float, float) override { return kNoHandle; }
    // Returns a fixed handle, 7, which a test can look for again in mDetached. A null resource
    // still counts as a call in mPlayed but yields kNoHandle.
    int PlayRumble(uint8_t tag, WorldNode*, RumbleResource* resource) override
    {
        ++mPlayed;
        mMode = tag;
        return resource != nullptr ? 7 : kNoHandle;
    }
    bool IsRumblePlaying(int) override { return mPlaying; }
    void StartRumble(int) override { ++mRestarted; }
    void ReleaseRumble(int* handle) override
    {
        mDetached.push_back(*handle);
        *handle = kNoHandle;
    }
    void StopRumble(int) override {}
    void SetPortVibration(int, bool) override {}
    bool IsPortVibrationEnabled(int) override { return false; }

    int mPlayed = 0;
    int mMode = 0;
    // The same answer is given for whatever handle is asked about, so a rumble never ends by
    // itself here.
    bool mPlaying = true;
    int mRestarted = 0;
    std::vector<int> mDetached;
};

class GameEffectTest : public ParticleTestWorld
{
protected:
    GameEffectTest()
    {
        // Install hands back the service that was in place before; it is kept so that the
        // destructor can put it back for tests that follow.
        mSavedSound = GameSoundPlayerService::Install(&mSound);
        mSavedRumble = RumbleManagerService::Install(&mRumble);
        mResource = Counted<GameEffectResource>(new GameEffectResource());
    }
    ~GameEffectTest() override
    {
        // The instances are let go while the fakes are still installed, so a service call made
        // during their teardown reaches the fakes and not the services restored below.
        mInstances.clear();
        GameSoundPlayerService::Install(mSavedSound);
        RumbleManagerService::Install(mSavedRumble);
    }

    // Gives back the element stored in the resource and not the local entry, so that a caller can
    // fill in the sound, particles or triggers in place. Use the reference at once: changing the
    // list again may leave it pointing at nothing.
    GameEffectEntry& AddEntry(float particleTime, float soundTime)
    {
        GameEffectEntry entry;
        entry.mParticleTime = particleTime;
        entry.mSoundTime = soundTime;
        mResource->mEffects.Add(entry);
        return mResource->mEffects[mResource->mEffects.GetCount() - 1];
    }

    // Each instance plays the one shared mResource, so entries and settings are normally put there
    // first. The reference held in mInstances keeps the object alive to the end of the test, and
    // the returned pointer stays good when the vector grows because it points at the object and
    // not at the vector's slot.
    GameEffectInstance* MakeInstance()
    {
        mInstances.emplace_back(RttiCast<GameEffectInstance>(mResource->CreateInstance(mDatabase, true)));
        return mInstances.back().Get();
    }

    FakeSoundPlayer mSound;
    FakeRumble mRumble;
    GameSoundPlayerService* mSavedSound = nullptr;
    RumbleManagerService* mSavedRumble = nullptr;
    Counted<GameEffectResource> mResource;
    std::vector<Counted<GameEffectInstance>> mInstances;
};

TEST_F(GameEffectTest, APartFiresInTheStepWhoseWindowHoldsItsTime)
{
    struct Case
    {
        float mTime;
        // Both counts are running totals: {1, 1} means that the second step started nothing more.
        int mStartedAfterStep1;
        int mStartedAfterStep2;
    };
    // Steps of 0.25 s: windows [0, 0.25) and [0.25, 0.5).
    const Case cases[] = {{0.0f, 1, 1}, {0.1f, 1, 1}, {0.25f, 0, 1}, {0.5f, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mTime);
        mSound.mStarted.clear();
        // The resource is shared by all cases, so the previous entry has to go or its sound would
        // be counted as well.
        mResource->mEffects.Clear(false);
        Counted<SoundResource> sound(new SoundResource());
        AddEntry(c.mTime, c.mTime).mSound = sound;
        GameEffectInstance* instance = MakeInstance();
        instance->Trigger(true);
        instance->Update(0.25f);
        EXPECT_EQ(int(mSound.mStarted.size()), c.mStartedAfterStep1);
        instance->Update(0.25f);
        EXPECT_EQ(int(mSound.mStarted.size()), c.mStartedAfterStep2);
    }
    // Effect sounds go to the "Effect" group, and without "keep sound" are let go at once.
    ASSERT_FALSE(mSound.mGroups.empty());
    EXPECT_EQ(mSound.mGroups[0], 6);
    // Unlike mStarted, these two lists are not cleared between cases. They cover all three sounds
    // started by the loop, one each for 0, 0.1 and 0.25, and each start must have its release.
    EXPECT_EQ(mSound.mReleased.size(), mSound.mGroups.size());
}

// Trigger leads to kDelayed even when the delay is zero; it is the next Update that goes on to run
// the effect. Code that reads the state straight after Trigger must therefore not expect kRunning.
TEST_F(GameEffectTest, TheDelayRunsOutBeforeTheFirstStepAndZeroRunsItInTheSameUpdate)
{
    Counted<SoundResource> sound(new SoundResource());
    AddEntry(0.0f, 0.0f).mSound = sound;
    for (float delay : {0.0f, 0.3f})
    {
        SCOPED_TRACE(delay);
        mSound.mStarted.clear();
        mResource->mDelay = delay;
        GameEffectInstance* instance = MakeInstance();
        instance->Trigger(true);
        EXPECT_EQ(instance->GetState(), GameEffectInstance::kDelayed);
        instance->Update(0.2f);
        if (delay == 0.0f)
        {
            // The whole step goes to the effect's clock and none is spent on the empty delay,
            // which is why an exact comparison with 0.2 holds.
            EXPECT_EQ(instance->GetCurrentTime(), 0.2f);
            EXPECT_EQ(mSound.mStarted.size(), 1u);
        }
        else
        {
            EXPECT_EQ(instance->GetState(), GameEffectInstance::kDelayed);
            EXPECT_TRUE(mSound.mStarted.empty());
            instance->Update(0.2f); // 0.1 left
            instance->Update(0.2f); // below 0: running, first step
            EXPECT_EQ(mSound.mStarted.size(), 1u);
        }
    }
}

// Three updates cover two passes. The first starts the burst and the sound, the second finds the
// burst inactive and closes the pass, and the third runs the second pass from start to end. The
// sound therefore starts twice while the particle list stays empty after the first pass.
TEST_F(GameEffectTest, ALoopingEffectShowsFiniteParticlesOnItsFirstPassOnly)
{
    mResource->mLoop = true;
    mResource->mPause = 0.0f;
    Counted<ParticleSystemResource> burst = MakeBurst();
    Counted<SoundResource> sound(new SoundResource());
    GameEffectEntry& entry = AddEntry(0.0f, 0.0f);
    entry.mParticleSystem = burst;
    entry.mSound = sound;
    GameEffectInstance* instance = MakeInstance();
    instance->Trigger(true);
    instance->Update(0.1f);
    ASSERT_EQ(instance->GetParticles().GetCount(), 1);
    // The burst has played out.
    instance->GetParticles()[0]->SetActive(false);
    // With the particles inactive nothing keeps the pass open, so this update drops them and
    // counts the pass. A looping effect goes back to kDelayed here instead of kStopped, and the
    // zero pause lets the next update begin again.
    instance->Update(0.1f);
    EXPECT_TRUE(instance->GetParticles().IsEmpty());
    EXPECT_EQ(instance->GetState(), GameEffectInstance::kDelayed);
    EXPECT_EQ(instance->GetPassCount(), 1);
    // The second pass replays the sound, shows no particles, and having nothing left ends at once.
    instance->Update(0.1f);
    EXPECT_TRUE(instance->GetParticles().IsEmpty());
    EXPECT_EQ(mSound.mStarted.size(), 2u);
    EXPECT_EQ(instance->GetPassCount(), 2);
}

TEST_F(GameEffectTest, TheLightFadesForASecondAfterEverythingElseHasEnded)
{
    Counted<LightResource> pulse(new LightResource());
    // Much longer than the four steps of the test, so the end seen below comes from the fade and
    // not from the light's own duration.
    pulse->mDuration = 10.0f;
    pulse->mVisibleThreshold = 0.0f;
    pulse->mLightRange = FloatRange(2.0f, 6.0f);
    mResource->mLightResource = pulse;
    AddEntry(0.0f, 0.0f).mLightTrigger = true;
    GameEffectInstance* instance = MakeInstance();
    instance->Trigger(true);
    // The only entry fires in the first step and leaves nothing else running, so the fade begins
    // in that same step: 0.75, 0.5, 0.25. The fourth step brings it to 0, which stops the effect
    // and drops the light. Quarters are exact in binary, so the floats can be compared for
    // equality.
    for (int step = 1; step <= 3; ++step)
    {
        instance->Update(0.25f);
        ASSERT_EQ(instance->GetState(), GameEffectInstance::kRunning) << step;
        ASSERT_NE(instance->GetLight(), nullptr);
        EXPECT_EQ(instance->GetLightFade(), 1.0f - 0.25f * float(step));
        EXPECT_TRUE(instance->GetLight()->IsVisible());
    }
    instance->Update(0.25f);
    EXPECT_EQ(instance->GetState(), GameEffectInstance::kStopped);
    EXPECT_EQ(instance->GetLight(), nullptr);
}

// Trigger(false) only marks the instance as kStopping; the particles and the sound are cleaned up
// by the next Update. An instance that is no longer updated would keep them.
TEST_F(GameEffectTest, StoppingEndsThePartsAtTheNextStepAndLetsTheRumblePlayOn)
{
    mResource->mRumbleResource = Counted<RumbleResource>(new RumbleResource());
    Counted<ParticleSystemResource> fountain = MakeFountain(10.0f, 1.0f);
    Counted<SoundResource> sound(new SoundResource());
    GameEffectEntry& entry = AddEntry(0.0f, 0.0f);
    entry.mParticleSystem = fountain;
    entry.mSound = sound;
    // Makes the instance hold on to the sound handle. Otherwise the handle is released as soon as
    // the sound starts and there would be nothing to destroy on stopping.
    entry.mKeepSound = true;
    entry.mRumbleTrigger = true;
    GameEffectInstance* instance = MakeInstance();
    instance->Trigger(true);
    instance->Update(0.1f);
    ASSERT_EQ(instance->GetSounds().GetCount(), 1);
    ASSERT_EQ(instance->GetParticles().GetCount(), 1);
    EXPECT_EQ(instance->GetRumbleHandle(), 7);
    EXPECT_EQ(mRumble.mMode, 3);
    instance->Trigger(false);
    EXPECT_EQ(instance->GetState(), GameEffectInstance::kStopping);
    instance->Update(0.1f);
    EXPECT_EQ(instance->GetState(), GameEffectInstance::kStopped);
    EXPECT_TRUE(instance->GetParticles().IsEmpty());
    EXPECT_TRUE(instance->GetSounds().IsEmpty());
    // The kept sound is destroyed by its handle, while the rumble's handle is merely released,
    // which lets it play to its end.
    EXPECT_EQ(mSound.mDestroyed, std::vector<int>{1});
    EXPECT_EQ(mRumble.mDetached, std::vector<int>{7});
    EXPECT_EQ(instance->GetRumbleHandle(), -1);
    // Triggered again it keeps its clock: parts whose times have passed do not fire again.
    instance->Trigger(true);
    instance->Update(0.1f);
    instance->Update(0.1f);
    EXPECT_EQ(mSound.mStarted.size(), 1u);
}

// Saves a running effect, loads the record into a second instance of the same resource and
// compares the two. State, clock and transform travel in the record. The light does not, so code
// that runs after a load has to cope with a running effect whose GetLight is null.
TEST_F(GameEffectTest, TheCheckpointRecordIs96BytesAndRestoresARunningEffectWithoutItsLight)
{
    Counted<LightResource> pulse(new LightResource());
    pulse->mDuration = 10.0f;
    mResource->mLightResource = pulse;
    AddEntry(0.0f, 5.0f).mLightTrigger = true;
    GameEffectInstance* instance = MakeInstance();
    instance->SetTranslation(1.0f, 2.0f, 3.0f);
    instance->Trigger(true);
    instance->Update(0.5f);
    ASSERT_NE(instance->GetLight(), nullptr);

    CheckpointStream stream;
    instance->SaveState(stream);
    EXPECT_EQ(stream.GetSize(), GameEffectInstance::kRecordSize);

    GameEffectInstance* restored = MakeInstance();
    restored->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(restored->GetState(), GameEffectInstance::kRunning);
    EXPECT_EQ(restored->GetCurrentTime(), 0.5f);
    EXPECT_EQ(restored->GetLight(), nullptr);
    EXPECT_EQ(restored->GetLocalTransform().GetTranslation().z, 3.0f);

    // A record cut short changes nothing.
    CheckpointStream cut;
    // Forty bytes are less than one record, so the read fails part of the way through. The target
    // must still be idle at time 0, which means that LoadState may not apply fields until the
    // whole record has been read.
    cut.WriteBytes(stream.GetBytes(), 40);
    GameEffectInstance* untouched = MakeInstance();
    untouched->LoadState(cut);
    EXPECT_TRUE(cut.HasReadFailed());
    EXPECT_EQ(untouched->GetState(), GameEffectInstance::kIdle);
    EXPECT_EQ(untouched->GetCurrentTime(), 0.0f);
}

// ForEachEffect passes its step to the triggered instance and leaves the idle one idle. Saving
// makes no such difference: both get a record, so the stream holds two and the manager's
// checkpoint list has two entries.
TEST_F(GameEffectTest, TheManagerStepsEveryInstanceAndKeepsTheOnesItSaved)
{
    AddEntry(0.0f, 10.0f);
    GameEffectInstance* first = MakeInstance();
    GameEffectInstance* second = MakeInstance();
    first->Trigger(true);
    auto* manager = RttiCast<GameEffectManager>(mDatabase->GetClassManager(&GameEffectInstance::StaticClassDescriptor));
    ASSERT_NE(manager, nullptr);
    manager->ForEachEffect(0.25f);
    EXPECT_EQ(first->GetCurrentTime(), 0.25f);
    EXPECT_EQ(second->GetState(), GameEffectInstance::kIdle);
    CheckpointStream stream;
    manager->SaveCheckpoint(stream);
    EXPECT_EQ(stream.GetSize(), 2 * GameEffectInstance::kRecordSize);
    EXPECT_EQ(manager->GetCheckpointList().GetCount(), 2);
}

} // namespace

namespace
{

// The effects of a game effect resource read from an object file in memory.
class GameEffectFileTest : public ParticleTestWorld
{
protected:
    // Points the resource locator at a device held in memory, so that a load by name reads the
    // bytes given to SetFile. The old cache root is read first because SetCacheRoot replaces it.
    GameEffectFileTest()
    {
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("effects:");
        EXPECT_TRUE(FileSystem::Mount("effects:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("effects:");
    }
    ~GameEffectFileTest() override
    {
        // The loaded objects are let go before the database is emptied, and the old cache root
        // comes back only when nothing loaded is left.
        ReleaseAll(mLoaded);
        mDatabase->RemoveAllObjects();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    // Turns the text into a binary object file, stores it on the memory device and loads it
    // through the normal loader. The result is the first GameEffectResource among the loaded
    // objects, or null if loading fails or none is there. It remains in mLoaded, which the
    // destructor releases, so the caller must not release it.
    GameEffectResource* Load(const std::string& description)
    {
        CoreFileWriter writer;
        std::string error;
        // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(ParseCoreFileText(description, writer, error)) << error;
        std::string bytes;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("effect.core", bytes);
        if (!LoadBinaryFile("effect", mDatabase, nullptr, &mLoaded, nullptr, nullptr))
        {
            return nullptr;
        }
        for (CoreObject* object : mLoaded)
        {
            if (auto* resource = RttiCast<GameEffectResource>(object))
            {
                return resource;
            }
        }
        return nullptr;
    }

    // As a member it is constructed before the constructor body mounts the device and destroyed
    // after the destructor body has run, so it spans the whole life of the mount.
    MountTableGuard mMounts;
    PathString mSavedRoot;
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};

// The stored transform is 16 bytes: the first row only, the others staying the identity's.
TEST_F(GameEffectFileTest, AnEntrysStoredTransformIsItsFirstRow)
{
    // The 36 bytes of an entry are packed in this order: two floats (8), two flags (2), four
    // floats for the row (16), two flags (2) and two references (8). No padding follows the first
    // pair of flags, so the row starts at offset 10. The flag pairs are 1, 0 and 0, 1, which would
    // reveal two flags read in the wrong order.
    GameEffectResource* resource = Load("record \"GameEffectResource\"\n"
                                        "entry \"General.Effects\" structlist 36\n"
                                        "object 1\n"
                                        "set \"General.Effects\" { f32 0.5 f32 0.25 u8 1 u8 0 f32 2 f32 3 f32 4 f32 5 "
                                        "u8 0 u8 1 align 4 ref none ref none }\n");
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->mEffects.GetCount(), 1);
    const GameEffectEntry& entry = resource->mEffects[0];
    EXPECT_EQ(entry.mParticleTime, 0.5f);
    EXPECT_EQ(entry.mSoundTime, 0.25f);
    EXPECT_TRUE(entry.mAttach);
    EXPECT_FALSE(entry.mKeepSound);
    EXPECT_FALSE(entry.mRumbleTrigger);
    EXPECT_TRUE(entry.mLightTrigger);
    Matrix4x4 expected = Matrix4x4::Identity;
    expected.SetRow(0, Vector4(2.0f, 3.0f, 4.0f, 5.0f));
    // Comparing all the bytes also covers the three rows that are not in the file.
    EXPECT_EQ(std::memcmp(&entry.mTransform, &expected, sizeof(expected)), 0);
    EXPECT_EQ(entry.mParticleSystem, nullptr);
}

} // namespace
