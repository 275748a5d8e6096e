#include "game/sound/GameSoundPlayer.h"

#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/world/WorldNode.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/RecordingGameSoundPlayer.h"
#include "tests/support/ServiceTranscript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kRate = 22050;

// Sound resources made by name in the test's world. Without a sound device nothing is heard: a started voice stays
// "sounding" (its start is never taken up), and a stopped one keeps the position it was started at.
class SoundWorld : public LumpWorld
{
protected:
    SoundResource* MakeSound(uint32_t samples, bool looping, float maxDistance = 20.0f, uint32_t rate = kRate)
    {
        SendCreateCallback callback(nullptr);
        Counted<SoundResource> resource(
            RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback)));
        resource->mHwSound.mLengthSamples = samples;
        resource->mHwSound.mSampleRate = rate;
        resource->mHwSound.mDefaultLooping = looping;
        resource->SetMaxDist(maxDistance);
        mResources.push_back(resource);
        return resource.Get();
    }

    std::vector<Counted<SoundResource>> mResources;
};

class GameSoundPlayerTest : public SoundWorld
{
protected:
    GameSoundPlayerTest() { mPlayer.SetEnabled(true); }
    ~GameSoundPlayerTest() override { mPlayer.Shutdown(); }

    int Create(SoundResource* resource, int group, bool positional = false, WorldNode* owner = nullptr,
               const Vector3& at = Vector3())
    {
        Matrix4x4 place = Matrix4x4::Identity;
        place.SetTranslation(at);
        return mPlayer.CreateInstance(owner, place, resource, group, positional);
    }

    void Update(float dt) { mPlayer.Update(mListeners, dt, 1.0f); }

    GameSoundPlayer mPlayer;
    Array<Vector3> mListeners;
};

TEST(GameSoundPlayerGroups, NamesAndImportances)
{
    const std::pair<const char*, int> names[] = {
        {"Music", 0},  {"scripted", 1}, {"SPEECH", 2}, {"combat player", 3},   {"Combat", 4},
        {"Effect", 6}, {"Effects", -1}, {"", -1},      {"Combat  Player", -1},
    };
    for (const auto& [name, group] : names)
    {
        EXPECT_EQ(GameSoundPlayer::GetGroupFromName(String(name)), group) << name;
    }
    const uint32_t importances[] = {0x8007, 0x8007, 0x8006, 0x8005, 0x8004, 0x8003, 0x8002};
    for (int group = 0; group < GameSoundPlayer::kGroupCount; ++group)
    {
        EXPECT_EQ(GameSoundPlayer::GetGroupImportance(group), importances[group]) << group;
    }
}

// At most 41 voices: the lower groups first, the newest first within a group; those pushed over the limit go back
// to waiting and run on by arithmetic from where they were.
TEST_F(GameSoundPlayerTest, FortyOneVoicesPlayByGroupAndTheRestWait)
{
    SoundResource* sound = MakeSound(10 * kRate, false);
    std::vector<int> combat;
    for (int i = 0; i < 41; ++i)
    {
        combat.push_back(Create(sound, 4));
    }
    Update(0.1f);
    for (int handle : combat)
    {
        EXPECT_EQ(mPlayer.GetInstanceState(handle), GameSoundPlayer::kPlaying);
    }
    std::vector<int> speech;
    for (int i = 0; i < 4; ++i)
    {
        speech.push_back(Create(sound, 2));
    }
    Update(0.5f);
    for (int handle : speech)
    {
        EXPECT_EQ(mPlayer.GetInstanceState(handle), GameSoundPlayer::kPlaying);
    }
    // The four oldest of the combat group are the 42nd to 45th.
    for (int i = 0; i < 41; ++i)
    {
        SCOPED_TRACE(i);
        const bool waits = i < 4;
        EXPECT_EQ(mPlayer.GetInstanceState(combat[size_t(i)]),
                  waits ? GameSoundPlayer::kStartPending : GameSoundPlayer::kPlaying);
        EXPECT_EQ(mPlayer.GetInstancePosition(combat[size_t(i)]), waits ? 0.5f * float(kRate) : 0.0f);
    }
    // A speech sound stopping no longer counts and a destroyed one is gone: the two newest waiting start where their
    // silent run got to.
    mPlayer.StopInstance(speech[0]);
    mPlayer.DestroyInstance(speech[1]);
    Update(0.5f);
    for (int i : {2, 3})
    {
        EXPECT_EQ(mPlayer.GetInstanceState(combat[size_t(i)]), GameSoundPlayer::kPlaying) << i;
        EXPECT_EQ(mPlayer.GetInstanceSound(combat[size_t(i)])->mVoice.mStartSample, uint32_t(kRate / 2)) << i;
    }
    EXPECT_EQ(mPlayer.GetInstanceState(combat[1]), GameSoundPlayer::kStartPending);
    EXPECT_EQ(mPlayer.GetInstanceState(combat[0]), GameSoundPlayer::kStartPending);
}

// Out of earshot a one-shot never plays: it runs on silently to its length and finishes then, or starts at the
// point it reached when a listener comes near. Without a known length it finishes at once.
TEST_F(GameSoundPlayerTest, AOneShotOutOfEarshotRunsOnByArithmetic)
{
    mListeners.Add(Vector3(100.0f, 0.0f, 0.0f));
    SoundResource* twoSeconds = MakeSound(2 * kRate, false, 10.0f);
    const int far = Create(twoSeconds, 6, true);
    const int heard = Create(twoSeconds, 6, true);
    const int unknown = Create(MakeSound(kRate, false, 10.0f, 0), 6, true);
    Update(0.5f);
    EXPECT_FALSE(mPlayer.IsInstanceActive(unknown));
    for (int step = 1; step < 4; ++step)
    {
        Update(0.5f);
    }
    EXPECT_TRUE(mPlayer.IsInstanceActive(far));
    EXPECT_EQ(mPlayer.GetInstancePosition(far), 2.0f * float(kRate));
    Update(0.5f);
    EXPECT_FALSE(mPlayer.IsInstanceActive(far));
    EXPECT_EQ(mPlayer.GetInstanceState(far), GameSoundPlayer::kFinished);

    // The same sound, a listener arriving after a second.
    mListeners[0] = Vector3(100.0f, 0.0f, 0.0f);
    mPlayer.StartInstance(heard);
    Update(0.5f);
    Update(0.5f);
    mListeners[0] = Vector3(3.0f, 0.0f, 0.0f);
    Update(0.5f);
    EXPECT_EQ(mPlayer.GetInstanceState(heard), GameSoundPlayer::kPlaying);
    EXPECT_EQ(mPlayer.GetInstanceSound(heard)->mVoice.mStartSample, uint32_t(kRate));
}

// A new loop starts at a random point; out of earshot for t seconds it resumes at its position plus rate x t,
// wrapped at its length. StartInstance on a finished one starts it at 0.
TEST_F(GameSoundPlayerTest, ALoopResumesWhereItWouldHaveBeen)
{
    SetRandomSeed(77);
    SoundResource* hum = MakeSound(kRate, true, 10.0f);
    mListeners.Add(Vector3());
    const int handle = Create(hum, 4, true);
    const float start = mPlayer.GetInstancePosition(handle);
    SetRandomSeed(77);
    EXPECT_EQ(start, SoundRandomFloat() * float(kRate));
    Update(0.1f);
    ASSERT_EQ(mPlayer.GetInstanceState(handle), GameSoundPlayer::kPlaying);
    EXPECT_EQ(mPlayer.GetInstanceSound(handle)->mVoice.mStartSample, uint32_t(start));

    mListeners[0] = Vector3(50.0f, 0.0f, 0.0f);
    for (int step = 0; step < 5; ++step)
    {
        Update(0.25f);
    }
    EXPECT_EQ(mPlayer.GetInstanceState(handle), GameSoundPlayer::kStartPending);
    float expected = start + 1.25f * float(kRate);
    while (expected >= float(kRate))
    {
        expected -= float(kRate);
    }
    EXPECT_NEAR(mPlayer.GetInstancePosition(handle), expected, 1.0f);
    mListeners[0] = Vector3(1.0f, 0.0f, 0.0f);
    Update(0.25f);
    EXPECT_EQ(mPlayer.GetInstanceState(handle), GameSoundPlayer::kPlaying);

    mPlayer.StopGroups(4);
    EXPECT_FALSE(mPlayer.IsInstanceActive(handle));
    mPlayer.StartInstance(handle);
    EXPECT_EQ(mPlayer.GetInstancePosition(handle), 0.0f);
    EXPECT_EQ(mPlayer.GetInstanceState(handle), GameSoundPlayer::kStartPending);
}

TEST_F(GameSoundPlayerTest, StoppingGroupsSparesTheMusicAndGroupsChangeOnlyToValidOnes)
{
    SoundResource* sound = MakeSound(kRate, false);
    std::vector<int> handles;
    for (int group = 0; group < GameSoundPlayer::kGroupCount; ++group)
    {
        handles.push_back(Create(sound, group));
    }
    Update(0.1f);
    mPlayer.StopGroups(7);
    for (int group = 0; group < GameSoundPlayer::kGroupCount; ++group)
    {
        EXPECT_EQ(mPlayer.IsInstanceActive(handles[size_t(group)]), group == 0) << group;
    }
    mPlayer.SetInstanceGroup(handles[1], GameSoundPlayer::GetGroupFromName(String("combat player")));
    EXPECT_EQ(mPlayer.GetInstanceGroup(handles[1]), 3);
    mPlayer.SetInstanceGroup(handles[1], GameSoundPlayer::GetGroupFromName(String("Effects")));
    EXPECT_EQ(mPlayer.GetInstanceGroup(handles[1]), 3);
    mPlayer.SetInstanceGroup(handles[1], 7);
    EXPECT_EQ(mPlayer.GetInstanceGroup(handles[1]), 3);
}

// What the climbs do through the service: a finished sound set silent and started again keeps that volume, for its
// caller to fade in.
TEST_F(GameSoundPlayerTest, AVolumeSetThroughTheServiceSurvivesARestart)
{
    SoundResource* sound = MakeSound(10 * kRate, false);
    const int handle = Create(sound, 1);
    GameSoundPlayerService& service = mPlayer;
    EXPECT_EQ(service.GetInstanceVolume(handle), 1.0f);
    Update(0.1f);
    service.StopInstance(handle);
    Update(1.0f);
    Update(1.0f);
    ASSERT_FALSE(service.IsInstanceActive(handle));
    service.SetInstanceVolume(handle, 0.0f);
    service.StartInstance(handle);
    EXPECT_TRUE(service.IsInstanceActive(handle));
    EXPECT_EQ(service.GetInstanceVolume(handle), 0.0f);
    service.SetInstanceVolume(handle, 0.4f);
    Update(0.02f);
    EXPECT_NEAR(service.GetInstanceVolume(handle), 0.4f, 1e-6f);
    EXPECT_EQ(service.GetInstanceVolume(GameSoundPlayerService::kNoHandle), 1.0f);
}

// A stopping voice fades by the elapsed time and is stopped at silence; one nobody holds is freed when it is over.
TEST_F(GameSoundPlayerTest, StoppingFadesOutAndReleasedSoundsAreFreed)
{
    SoundResource* sound = MakeSound(10 * kRate, false);
    const int handle = Create(sound, 1);
    Update(0.1f);
    mPlayer.SetInstanceVolume(handle, 0.8f);
    mPlayer.StopInstance(handle);
    Update(0.5f);
    EXPECT_NEAR(mPlayer.GetInstanceVolume(handle), 0.3f, 1e-6f);
    EXPECT_TRUE(mPlayer.IsInstanceActive(handle));
    Update(0.5f);
    EXPECT_EQ(mPlayer.GetInstanceVolume(handle), 0.0f);
    EXPECT_EQ(mPlayer.GetInstanceState(handle), GameSoundPlayer::kFinished);

    // Given up while finished: freed at once.
    int given = handle;
    mPlayer.ReleaseInstance(&given);
    EXPECT_EQ(given, GameSoundPlayerService::kNoHandle);
    EXPECT_EQ(mPlayer.GetInstanceResource(handle), nullptr);
    Update(0.1f);
    EXPECT_EQ(mPlayer.GetInstanceCount(), 0);
}

// A loop of an entity given up stays where the entity was, no longer loops, and is no longer held.
TEST_F(GameSoundPlayerTest, AReleasedLoopStaysWhereItsOwnerWas)
{
    Counted<WorldNode> owner(new WorldNode());
    owner->SetTranslation(5.0f, 0.0f, 0.0f);
    mListeners.Add(Vector3());
    int handle = Create(MakeSound(kRate, true), 4, true, owner.Get(), Vector3(0.0f, 0.0f, 1.0f));
    Update(0.1f);
    const int kept = handle;
    mPlayer.ReleaseInstance(&handle);
    EXPECT_EQ(handle, GameSoundPlayerService::kNoHandle);
    owner->SetTranslation(9.0f, 0.0f, 0.0f);
    Update(0.1f);
    SoundInstance* sound = mPlayer.GetInstanceSound(kept);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetLocalTransform().GetTranslation(), Vector3(5.0f, 0.0f, 1.0f));
    EXPECT_EQ(sound->GetLooping(), SoundInstance::kLoopOff);
}

// The range of an owner's entry is its first registration's, widened by later ones only; a resource is listed once
// per group; unregistering keeps the entry; removing or replacing the owner moves or drops it.
TEST_F(GameSoundPlayerTest, OwnerRegistrations)
{
    Counted<WorldNode> owner(new WorldNode());
    Counted<WorldNode> heir(new WorldNode());
    SoundResource* near = MakeSound(kRate, false, 10.0f);
    SoundResource* wide = MakeSound(kRate, false, 40.0f);
    mPlayer.RegisterOwnerSound(owner.Get(), near, 3, 2.0f);
    mPlayer.RegisterOwnerSound(owner.Get(), near, 3, 0.5f);
    mPlayer.RegisterOwnerSound(owner.Get(), wide, 9, 1.0f);
    mPlayer.RegisterOwnerSound(owner.Get(), nullptr, 3, 1.0f);
    EXPECT_EQ(mPlayer.GetOwnerRange(owner.Get()), 20.0f);
    EXPECT_EQ(mPlayer.CountOwnerSounds(owner.Get()), 1);
    mPlayer.RegisterOwnerSound(owner.Get(), wide, 6, 1.0f);
    EXPECT_EQ(mPlayer.GetOwnerRange(owner.Get()), 40.0f);
    EXPECT_EQ(mPlayer.CountOwnerSounds(owner.Get()), 2);
    mPlayer.UnregisterOwnerSound(owner.Get(), near);
    EXPECT_EQ(mPlayer.CountOwnerSounds(owner.Get()), 1);
    EXPECT_EQ(mPlayer.GetOwnerRange(owner.Get()), 40.0f);

    mPlayer.ReplaceOwner(owner.Get(), heir.Get());
    EXPECT_EQ(mPlayer.GetOwnerRange(owner.Get()), -1.0f);
    EXPECT_EQ(mPlayer.CountOwnerSounds(heir.Get()), 1);
    mPlayer.ReplaceOwner(heir.Get(), nullptr);
    EXPECT_EQ(mPlayer.GetOwnerRange(heir.Get()), -1.0f);
    mPlayer.RegisterOwnerSound(owner.Get(), near, 0, 1.0f);
    mPlayer.RemoveOwner(owner.Get());
    EXPECT_EQ(mPlayer.GetOwnerRange(owner.Get()), -1.0f);

    // Disabled, it takes nothing.
    mPlayer.SetEnabled(false);
    mPlayer.RegisterOwnerSound(owner.Get(), near, 0, 1.0f);
    EXPECT_EQ(mPlayer.GetOwnerRange(owner.Get()), -1.0f);
    EXPECT_EQ(Create(near, 0), GameSoundPlayerService::kNoHandle);
}

// What the folders beneath the game rely on, the same of the recording fake and of the player.
template <typename Player>
class SoundPlayerContract : public SoundWorld
{
protected:
    SoundPlayerContract()
    {
        if constexpr (std::is_same_v<Player, GameSoundPlayer>)
        {
            mPlayer = std::make_unique<GameSoundPlayer>();
            static_cast<GameSoundPlayer&>(*mPlayer).SetEnabled(true);
        }
        else
        {
            mPlayer = std::make_unique<RecordingGameSoundPlayer>(mTranscript);
        }
    }

    ServiceTranscript mTranscript;
    std::unique_ptr<GameSoundPlayerService> mPlayer;
};

using Players = testing::Types<RecordingGameSoundPlayer, GameSoundPlayer>;
TYPED_TEST_SUITE(SoundPlayerContract, Players);

TYPED_TEST(SoundPlayerContract, HandlesAnswerForTheirInstancesAndNoHandleForNothing)
{
    GameSoundPlayerService& player = *this->mPlayer;
    const int none = GameSoundPlayerService::kNoHandle;
    EXPECT_EQ(player.CreateInstance(nullptr, Matrix4x4::Identity, nullptr, 4, true), none);
    EXPECT_EQ(player.GetInstanceGroup(none), -1);
    EXPECT_EQ(player.GetInstanceResource(none), nullptr);
    EXPECT_FALSE(player.IsInstanceActive(none));
    int handle = none;
    player.ReleaseInstance(&handle);
    EXPECT_EQ(handle, none);
    player.DestroyInstance(none);

    Counted<WorldNode> owner(new WorldNode());
    SoundResource* sound = this->MakeSound(kRate, true);
    const int first = player.CreateInstance(owner.Get(), Matrix4x4::Identity, sound, 4, true);
    const int second = player.CreateInstance(nullptr, Matrix4x4::Identity, sound, 6, false);
    ASSERT_NE(first, none);
    ASSERT_NE(second, none);
    EXPECT_NE(first, second);
    EXPECT_TRUE(player.IsInstanceActive(first));
    EXPECT_EQ(player.GetInstanceGroup(first), 4);
    EXPECT_EQ(player.GetInstanceGroup(second), 6);
    EXPECT_EQ(player.GetInstanceResource(second), sound);
    player.DestroyInstance(first);
    EXPECT_FALSE(player.IsInstanceActive(first));
    EXPECT_EQ(player.GetInstanceResource(first), nullptr);
    handle = second;
    player.ReleaseInstance(&handle);
    EXPECT_EQ(handle, none);
    player.ReplaceOwner(owner.Get(), nullptr);
    player.RemoveOwner(owner.Get());
}

} // namespace
