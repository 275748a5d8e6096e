/*
 * Tests the script-facing sound handle and the ambient stream against the sound player of a
 * running level. The fixture starts an application with small mode and mission scripts and makes
 * one sound resource; Make then wraps a new player instance in a ScriptSound. The tests act
 * through the wrapper or the ambient stream and check the effect in the player, in the mission
 * script or in a checkpoint record. Time advances only where a test calls Update itself, so
 * positions and remaining fade times can be compared exactly.
 */
#include "game/sound/ScriptSound.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/services/GameSystemService.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/sound/GameSoundPlayer.h"
#include "game/sound/ScriptAmbientStream.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "sound/InterleavedSoundStream.h"
#include "sound/SoundResource.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// A running level (its mission script can tell whether it still holds "gSound") with the application's sound player
// and one sound resource named "Siren".
class ScriptSoundTest : public LumpWorld
{
protected:
    ScriptSoundTest() : mApplication(RttiCast<ScriptInterface>(CreateApplication()))
    {
        SetApplication(mApplication.Get());
        // The service installed before is kept, so the destructor can put it back.
        mPrevious = GameSystemService::Install(mApplication.Get());
        mApplication->Start();
        EXPECT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        (void)game->SetLevelFile(String("T"));
        (void)game->SetModeScript(String("T"));
        (void)game->SetMissionScript(String("T"));
        // Both script lumps must be in place before StartLevel, since the level is started with
        // the names set above.
        SetLump(kLumpCategoryGameMode, "T", ScriptLump(1, ""));
        SetLump(kLumpCategoryMission, "T", ScriptLump(1, "function HasSound() return gSound ~= nil end\n"));
        mApplication->StartLevel();
        mPlayer = mApplication->GetGameSoundPlayer();

        SendCreateCallback callback(nullptr);
        mResource.Reset(
            RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback)));
        (void)mResource->SetName(String("Siren"));
        // 22050 samples at 22050 Hz last one second, so a sound updated by half a second is still
        // partway through.
        mResource->mHwSound.mLengthSamples = 22050;
        mResource->mHwSound.mSampleRate = 22050;
    }
    ~ScriptSoundTest() override
    {
        // The level ends while the application is still installed. Both global pointers to the
        // application are replaced before the last line drops the fixture's reference to it.
        mApplication->EndLevel();
        GameSystemService::Install(mPrevious);
        SetApplication(nullptr);
        mApplication = nullptr;
    }

    // Creates a player instance of the fixture's resource, with no entity and an identity matrix,
    // and gives its handle to a new wrapper. The instance itself lives in mPlayer and is reached
    // through that handle.
    Counted<ScriptSound> Make(int group, bool positional)
    {
        Counted<ScriptSound> sound(new ScriptSound());
        sound->SetHandle(mPlayer->CreateInstance(nullptr, Matrix4x4::Identity, mResource.Get(), group, positional));
        return sound;
    }

    Counted<ScriptInterface> mApplication;
    GameSystemService* mPrevious = nullptr;
    // Plain pointer obtained from mApplication once the level has started; it must not be used
    // after the application is released.
    GameSoundPlayer* mPlayer = nullptr;
    Counted<SoundResource> mResource;
};

TEST_F(ScriptSoundTest, WithoutAnInstanceEveryMethodDoesNothing)
{
    SendCreateCallback callback(nullptr);
    // Created by name through the class registry, so this also checks that the class is registered
    // under "ScriptSound". No handle is set on it, which is the state under test.
    Counted<ScriptSound> sound(
        RttiCast<ScriptSound>(ClassRegistry::CreateObjectByName(String("ScriptSound"), callback)));
    ASSERT_NE(sound.Get(), nullptr);
    EXPECT_EQ(sound->GetHandle(), GameSoundPlayerService::kNoHandle);
    EXPECT_EQ(sound->GetSoundName().GetLength(), 0);
    sound->SetGroup(String("Speech"));
    sound->Stop();
    EXPECT_EQ(mPlayer->GetInstanceCount(), 0);
}

TEST_F(ScriptSoundTest, NameGroupAndStop)
{
    Counted<ScriptSound> sound = Make(6, false);
    EXPECT_STREQ(sound->GetSoundName().GetText(), "Siren");
    // The instance starts in group 6 and this name moves it to 3. The next call is expected to
    // leave it at 3.
    sound->SetGroup(String("combat player"));
    EXPECT_EQ(mPlayer->GetInstanceGroup(sound->GetHandle()), 3);
    sound->SetGroup(String("Effects"));
    EXPECT_EQ(mPlayer->GetInstanceGroup(sound->GetHandle()), 3);

    CoreScript* mission = mApplication->GetMissionScript();
    // The mission script now holds the sound in the global "gSound", which HasSound reports. Stop
    // is expected to clear that global as well as end the instance.
    mission->SetGlobalObject(String("gSound"), sound.Get());
    bool held = false;
    ASSERT_TRUE(mission->GetContext().CallFunctionWithResult("HasSound", 'b', &held));
    EXPECT_TRUE(held);
    // Stop resets the wrapper's handle, so the old value is kept here to ask the player about the
    // ended instance.
    const int handle = sound->GetHandle();
    sound->Stop();
    EXPECT_EQ(mPlayer->GetInstanceResource(handle), nullptr);
    EXPECT_EQ(sound->GetHandle(), GameSoundPlayerService::kNoHandle);
    ASSERT_TRUE(mission->GetContext().CallFunctionWithResult("HasSound", 'b', &held));
    EXPECT_FALSE(held);
}

// The record is the resource and three bytes; a restore makes a new instance that starts from its beginning. A
// record naming something other than a sound fails the stream and makes nothing.
TEST_F(ScriptSoundTest, TheCheckpointRecordRestartsTheSound)
{
    Counted<ScriptSound> sound = Make(3, true);
    // Moves time on by half a second before saving, so that the restored position of 0 below shows
    // a restart and not a resumed position.
    mPlayer->Update(Array<Vector3>(), 0.5f, 1.0f);
    CheckpointStream stream;
    sound->SaveState(stream);
    // Four bytes refer to the resource and three more follow; the last of the three equals the
    // group, 3, passed to Make.
    ASSERT_EQ(stream.GetSize(), 7);
    const uint8_t bytes[3] = {1, 1, 3};
    EXPECT_EQ(std::memcmp(stream.GetBytes() + 4, bytes, 3), 0);

    Counted<ScriptSound> restored(new ScriptSound());
    restored->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    const int handle = restored->GetHandle();
    // The first sound still has its instance, so the restored one must have a handle of its own.
    EXPECT_NE(handle, sound->GetHandle());
    EXPECT_EQ(mPlayer->GetInstanceResource(handle), mResource.Get());
    EXPECT_EQ(mPlayer->GetInstanceGroup(handle), 3);
    EXPECT_TRUE(mPlayer->IsInstancePositional(handle));
    EXPECT_EQ(mPlayer->GetInstanceState(handle), GameSoundPlayer::kStartPending);
    EXPECT_EQ(mPlayer->GetInstancePosition(handle), 0.0f);

    CheckpointStream wrong;
    // Refers to the ScriptSound where the sound resource belongs. The three bytes after it are the
    // valid ones from above, so the refusal can come only from the kind of object.
    wrong.WriteObjectId(sound.Get());
    wrong.WriteBytes(bytes, 3);
    Counted<ScriptSound> refused(new ScriptSound());
    // The two sounds made earlier still count, so the check compares with this number and not with
    // zero.
    const int before = mPlayer->GetInstanceCount();
    refused->LoadState(wrong);
    EXPECT_TRUE(wrong.HasReadFailed());
    EXPECT_EQ(refused->GetHandle(), GameSoundPlayerService::kNoHandle);
    EXPECT_EQ(mPlayer->GetInstanceCount(), before);
}

// Fades by channel name; a name the stream does not have is ignored rather than written before the first channel.
TEST_F(ScriptSoundTest, AmbientFadesByChannelAndIgnoresUnknownChannels)
{
    Counted<InterleavedSoundStream> stream(new InterleavedSoundStream());
    for (const char* name : {"Wind", "Birds"})
    {
        stream->mChannelNames.Add(String(name));
        stream->mResourceNames.Add(String(name));
    }
    Counted<ScriptAmbientStream> ambient(new ScriptAmbientStream());
    // With no stream set there are no channels to match, so the call leaves the fade list empty.
    // SetStream then creates one entry per channel, in channel order.
    ambient->FadeTo(String("Wind"), 0.5f, 1.0f);
    EXPECT_EQ(ambient->GetFades().GetCount(), 0);
    ambient->SetStream(stream.Get());
    ASSERT_EQ(ambient->GetFades().GetCount(), 2);

    ambient->FadeTo(String("Birds"), 0.5f, 2.0f);
    // A time of zero is stored as it is: the target becomes 0.25 with nothing remaining.
    ambient->FadeTo(String("Wind"), 0.25f, 0.0f);
    ambient->FadeTo(String("Rain"), 0.9f, 1.0f);
    // Channel names are matched with their case, so "wind" is as unknown as "Rain" and the first
    // channel keeps its 0.25.
    ambient->FadeTo(String("wind"), 0.9f, 1.0f);
    EXPECT_EQ(ambient->GetFades()[0].mTarget, 0.25f);
    EXPECT_EQ(ambient->GetFades()[0].mRemaining, 0.0f);
    EXPECT_EQ(ambient->GetFades()[1].mTarget, 0.5f);
    EXPECT_EQ(ambient->GetFades()[1].mRemaining, 2.0f);
    // Half a second off the second channel's 2.0 leaves 1.5.
    ambient->Update(0.5f);
    EXPECT_EQ(ambient->GetFades()[1].mRemaining, 1.5f);
    // Replaces the target and time of both channels, including the first, whose fade had no time
    // left.
    ambient->FadeOutAll(3.0f);
    for (const ScriptAmbientStream::ChannelFade& fade : ambient->GetFades())
    {
        EXPECT_EQ(fade.mTarget, 0.0f);
        EXPECT_EQ(fade.mRemaining, 3.0f);
    }

    // The record: the stream, then each channel's fade; read back whole.
    CheckpointStream checkpoint;
    ambient->SaveState(checkpoint);
    ASSERT_EQ(checkpoint.GetSize(), 4 + 2 * 8);
    Counted<ScriptAmbientStream> restored(new ScriptAmbientStream());
    restored->LoadState(checkpoint);
    ASSERT_FALSE(checkpoint.HasReadFailed());
    EXPECT_EQ(restored->GetStream(), stream.Get());
    ASSERT_EQ(restored->GetFades().GetCount(), 2);
    EXPECT_EQ(restored->GetFades()[1].mRemaining, 3.0f);

    // Twelve bytes hold the stream reference and the first channel's fade (4 + 8) but nothing of
    // the second. The load must fail without applying the part that could be read.
    std::unique_ptr<CheckpointStream> cut = checkpoint.CopyWithBytes(checkpoint.GetBytes(), 12);
    Counted<ScriptAmbientStream> untouched(new ScriptAmbientStream());
    untouched->LoadState(*cut);
    EXPECT_TRUE(cut->HasReadFailed());
    EXPECT_EQ(untouched->GetStream(), nullptr);
    EXPECT_EQ(untouched->GetFades().GetCount(), 0);
}

} // namespace

namespace
{
// The sound player's update ends with its ambient stream's fade step; without one set it steps nothing.
TEST_F(ScriptSoundTest, ThePlayersUpdateStepsItsAmbientStreamsFades)
{
    Counted<InterleavedSoundStream> stream(new InterleavedSoundStream());
    for (const char* name : {"Wind", "Birds"})
    {
        stream->mChannelNames.Add(String(name));
        stream->mResourceNames.Add(String(name));
    }
    Counted<ScriptAmbientStream> ambient(new ScriptAmbientStream());
    ambient->SetStream(stream.Get());
    ambient->FadeTo(String("Birds"), 0.5f, 2.0f);
    const Array<Vector3> listeners;
    // The ambient is not attached to the player yet, so this quarter second must not reach its
    // fades.
    mPlayer->Update(listeners, 0.25f, 1.0f);
    EXPECT_EQ(ambient->GetFades()[1].mRemaining, 2.0f) << "not the player's stream yet";

    mPlayer->SetAmbientStream(ambient.Get());
    EXPECT_EQ(mPlayer->GetAmbientStream(), ambient.Get());
    // Each update now takes 0.25 off the remaining time: 2.0 becomes 1.75, then 1.5.
    mPlayer->Update(listeners, 0.25f, 1.0f);
    EXPECT_EQ(ambient->GetFades()[1].mRemaining, 1.75f);
    mPlayer->Update(listeners, 0.25f, 1.0f);
    EXPECT_EQ(ambient->GetFades()[1].mRemaining, 1.5f);

    // Once detached, the ambient keeps its fades but is no longer stepped, so the time stays at
    // 1.5.
    mPlayer->SetAmbientStream(nullptr);
    mPlayer->Update(listeners, 0.25f, 1.0f);
    EXPECT_EQ(ambient->GetFades()[1].mRemaining, 1.5f);
}
} // namespace
