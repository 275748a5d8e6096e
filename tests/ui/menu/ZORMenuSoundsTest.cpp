#include "ui/menu/ZORMenu.h"

#include "core/object/ObjectDatabase.h"
#include "game/system/LumpLoader.h"
#include "sound/HwSoundInstance.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "ui/UILibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A running set whose database holds the sounds "A", "B" and "C"; frames are stepped by hand.
class ZORMenuSoundsTest : public LumpWorld
{
protected:
    ZORMenuSoundsTest()
    {
        RegisterUI();
        ZORMenu::SetInputDevices(&mPad, nullptr);
        SetLump(kLumpCategoryMenuScript, "T", ScriptLump(1, "function IsFinished() return false end"));
        mMenu = Counted<ZORMenu>(new ZORMenu);
        EXPECT_TRUE(mMenu->Begin(nullptr, String("T")));
        for (const char* name : {"A", "B", "C"})
        {
            SoundResource* sound = new SoundResource();
            (void)sound->SetName(String(name));
            gGlobalContext.mDatabase->AddObject(sound);
            mSounds.push_back(sound);
        }
    }
    ~ZORMenuSoundsTest() override
    {
        mMenu->End();
        ZORMenu::SetInputDevices(nullptr, nullptr);
    }

    // The streams' volumes in their order.
    std::vector<float> Volumes() const
    {
        std::vector<float> volumes;
        for (const ZORMenu::StreamFade& stream : mMenu->mStreams)
        {
            volumes.push_back(stream.mVolume);
            EXPECT_FLOAT_EQ(stream.mInstance->GetVolumeFactor(), stream.mVolume);
        }
        return volumes;
    }
    // The resource each stream plays, by name.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const ZORMenu::StreamFade& stream : mMenu->mStreams)
        {
            names.push_back(stream.mInstance->GetResourceAttribute()->GetName().GetText());
        }
        return names;
    }
    void Steps(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
        {
            mMenu->UpdateStreams(dt);
        }
    }

    SystemObjectGuard mSystem;
    ScriptedPad mPad;
    Counted<ZORMenu> mMenu;
    std::vector<SoundResource*> mSounds;
};

// Over 2 s both streams are at half after 1 s; after 2 s the old one has gone and the new one is at full volume.
TEST_F(ZORMenuSoundsTest, ACrossFadeMeetsAtHalfAndLetsTheOldStreamGo)
{
    mMenu->StartStream(String("A"), true);
    ASSERT_EQ(Names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(mMenu->mStreams[0].mInstance->GetLooping(), SoundInstance::kLoopOn);
    mMenu->FadeStreamTo(String("B"), false, 2.0f);
    EXPECT_EQ(mMenu->mStreams[1].mInstance->GetLooping(), SoundInstance::kLoopOff);
    Steps(4, 0.25f);
    const std::vector<float> half = Volumes();
    ASSERT_EQ(half.size(), 2u);
    EXPECT_FLOAT_EQ(half[0], 0.5f);
    EXPECT_FLOAT_EQ(half[1], 0.5f);
    Steps(4, 0.25f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Volumes(), (std::vector<float>{1.0f}));
}

// A fade over no time (or less) completes in the next frame; a frame of no time keeps the rising stream.
TEST_F(ZORMenuSoundsTest, AFadeOverNoTimeSwitchesInTheNextFrame)
{
    for (float seconds : {0.0f, -1.0f})
    {
        SCOPED_TRACE(seconds);
        mMenu->StartStream(String("A"), true);
        mMenu->FadeStreamTo(String("B"), true, seconds);
        Steps(1, 0.0f);
        EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
        Steps(1, 0.02f);
        EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
        EXPECT_EQ(Volumes(), (std::vector<float>{1.0f}));
    }
}

// Only the stream started last falls: a third fade leaves the first where it was.
TEST_F(ZORMenuSoundsTest, AFadeLowersOnlyTheStreamStartedLast)
{
    mMenu->StartStream(String("A"), true);
    mMenu->FadeStreamTo(String("B"), true, 1.0f);
    Steps(1, 0.5f);
    mMenu->FadeStreamTo(String("C"), true, 1.0f);
    Steps(1, 0.25f);
    const std::vector<float> volumes = Volumes();
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_FLOAT_EQ(volumes[0], 0.25f);
    // B fell from its 0.5 at 0.5 a second, C rose at 1.
    EXPECT_FLOAT_EQ(volumes[1], 0.375f);
    EXPECT_FLOAT_EQ(volumes[2], 0.25f);
}

// Starting a stream stops every other, those fading out too; an unknown name stops them and starts none; stopping
// with none and fading to an unknown name do nothing.
TEST_F(ZORMenuSoundsTest, StartingAndStoppingStreams)
{
    mMenu->StopStream();
    EXPECT_TRUE(mMenu->mStreams.empty());
    mMenu->StartStream(String("A"), true);
    mMenu->FadeStreamTo(String("B"), true, 2.0f);
    Steps(1, 0.5f);
    const Counted<SoundInstance> fading = mMenu->mStreams[0].mInstance;
    mMenu->FadeStreamTo(String("Missing"), true, 2.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    mMenu->StartStream(String("C"), false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(fading->mVoice.mState, HwSoundInstance::StopRequested);
    mMenu->StartStream(String("Missing"), false);
    EXPECT_TRUE(mMenu->mStreams.empty());
}

// The move sound is found once by name; unknown names, for it and for effects, play nothing and report nothing.
TEST_F(ZORMenuSoundsTest, UnknownSoundNamesDoNothing)
{
    mMenu->SetMoveSound(String("A"));
    EXPECT_EQ(mMenu->mMoveSound, mSounds[0]);
    mMenu->SetMoveSound(String("Missing"));
    EXPECT_EQ(mMenu->mMoveSound, nullptr);
    const int requests = mMenu->mMoveSoundRequests;
    mMenu->PlayMoveSound();
    mMenu->PlaySound(String("Missing"));
    EXPECT_EQ(mMenu->mMoveSoundRequests, requests + 1);
}

} // namespace
