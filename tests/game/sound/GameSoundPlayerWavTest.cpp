/*
 * Plays a generated tone through the player on a WorldNode at a fixed position, then measures the
 * pitch in the WAV file that was mixed. The fixture swaps in a fresh class registry and object
 * tracker around the test and puts the saved global context back afterwards. The test runs player
 * updates in step with device frames, shuts the player down, stops the device, and only then reads
 * the file for analysis.
 */
#include "game/sound/GameSoundPlayer.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/world/WorldNode.h"
#include "sound/SoundLibrary.h"
#include "sound/SoundResource.h"
#include "tests/sound/SoundDeviceFixture.h"

#include <gtest/gtest.h>

namespace
{

// The player on the sound device and the real driver module, mixing in virtual time into a WAV file.
class GameSoundPlayerWavTest : public SoundDeviceFixture
{
protected:
    GameSoundPlayerWavTest() : mSaved(gGlobalContext)
    {
        // mSaved is initialised before this body runs, so it holds the context as it stood before
        // the registry is torn down here.
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterSound();
    }
    ~GameSoundPlayerWavTest() override
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        // Comes last, so that the two Destroy calls above act on the test's own context and not on
        // the restored one.
        gGlobalContext.Assign(mSaved);
    }

    GlobalContext mSaved;
};

// A 1 kHz tone that an entity starts through the player is heard in the mix at 1 kHz, and nothing at another pitch.
TEST_F(GameSoundPlayerWavTest, AnEntitysToneIsHeardAtItsFrequency)
{
    HostTemporaryFolder folder;
    const std::string wav = StartWithWav(folder);
    HwSoundDevice& device = GetSoundDevice();
    ASSERT_TRUE(device.Initialize());
    device.SetListener(Vector4(0, 0, 0, 1), Vector4(), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0));
    // Half a second at the 48000 Hz set below.
    constexpr size_t kSamples = 24000;
    SendCreateCallback create(nullptr);
    Counted<SoundResource> tone(
        RttiCast<SoundResource>(ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, create)));
    tone->mHwSound.mHandle = LoadSample(Tone(kSamples));
    tone->mHwSound.mLengthSamples = kSamples;
    tone->mHwSound.mSampleRate = 48000;
    tone->SetMinDist(1.0f);
    tone->SetMaxDist(30.0f);

    Counted<WorldNode> entity(new WorldNode());
    entity->SetTranslation(0.0f, 2.0f, 0.0f);
    {
        GameSoundPlayer player;
        player.SetEnabled(true);
        int handle = player.CreateInstance(entity.Get(), Matrix4x4::Identity, tone.Get(), 4, true);
        ASSERT_NE(handle, GameSoundPlayerService::kNoHandle);
        Array<Vector3> listeners;
        listeners.Add(Vector3());
        // 45 frames of 1/60 s make 0.75 s, longer than the 0.5 s tone, so the instance has run out
        // when its state is checked.
        for (int frame = 0; frame < 45; ++frame)
        {
            player.Update(listeners, 1.0f / 60.0f, 1.0f);
            Frames(1);
        }
        EXPECT_EQ(player.GetInstanceState(handle), GameSoundPlayer::kFinished);
        player.DestroyInstance(handle);
        player.Shutdown();
        Frames(2);
    }
    tone->mHwSound.mHandle = 0;
    Stop();

    SpuWavData data;
    AudioChannel left = ReadLeft(wav, data);
    const size_t onset = AudioOnset(left, 0, 100);
    ASSERT_LT(onset + 10000, left.GetFrames());
    // The window starts 500 frames after the onset and is 9600 frames long. At 48000 Hz that is
    // 0.2 s: 200 whole cycles of 1000 Hz or 300 of 1500 Hz, so the tone does not leak into the
    // second measurement.
    const double heard = AudioToneAmplitude(left, onset + 500, 9600, 48000, 1000);
    const double other = AudioToneAmplitude(left, onset + 500, 9600, 48000, 1500);
    EXPECT_GT(heard, 500.0);
    EXPECT_LT(other, heard / 20.0);
}

} // namespace
