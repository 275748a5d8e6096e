// The test level's radio chain, music and intro movie, from the sample disc's text sources: the mission plays its
// intro movie, then the chain to its player once he is made, and starts the looping music stream.

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/RadioMessage.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/DrovMarkScript.h"
#include "game/script/ScriptInterface.h"
#include "sound/SoundInstance.h"
#include "sound/SoundResource.h"
#include "tests/game/LumpTestSupport.h"
#include "tools/corefile/CoreFileText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A sound player whose instances play until the test ends their speech.
class SpeechPlayer : public GameSoundPlayerService
{
public:
    int CreateInstance(WorldNode*, const Matrix4x4&, SoundResource* resource, int group, bool) override
    {
        if (resource == nullptr)
        {
            return kNoHandle;
        }
        const int handle = int(mSounds.size());
        mSounds.push_back(Sound{resource, group, true});
        return handle;
    }
    void DestroyInstance(int handle) override
    {
        if (Sound* sound = Find(handle))
        {
            sound->mActive = false;
        }
    }
    int GetInstanceGroup(int handle) override { return Find(handle) != nullptr ? Find(handle)->mGroup : -1; }
    SoundResource* GetInstanceResource(int handle) override
    {
        return Find(handle) != nullptr ? Find(handle)->mResource : nullptr;
    }
    bool IsInstanceActive(int handle) override { return Find(handle) != nullptr && Find(handle)->mActive; }
    void ReleaseInstance(int* handle) override { *handle = kNoHandle; }
    void RemoveOwner(CoreObject*) override {}
    void ReplaceOwner(CoreObject*, CoreObject*) override {}

    // The speech of the resource of that name ends.
    void End(const char* name)
    {
        for (Sound& sound : mSounds)
        {
            if (sound.mResource->GetName() == name)
            {
                sound.mActive = false;
            }
        }
    }
    // The names of the resources started, in order.
    std::vector<std::string> Started() const
    {
        std::vector<std::string> names;
        for (const Sound& sound : mSounds)
        {
            names.push_back(sound.mResource->GetName().GetText());
        }
        return names;
    }

private:
    struct Sound
    {
        SoundResource* mResource;
        int mGroup;
        bool mActive;
    };
    Sound* Find(int handle) { return handle >= 0 && handle < int(mSounds.size()) ? &mSounds[size_t(handle)] : nullptr; }
    std::vector<Sound> mSounds;
};

// The movies the scripts asked for, each "movie | subtitles"; every one plays.
std::vector<std::string> gMoviesPlayed;
bool RecordMovie(const String& movie, const String& subtitles)
{
    gMoviesPlayed.push_back(std::string(movie.GetText()) + " | " + subtitles.GetText());
    return true;
}

class SampleRadio : public LumpWorld
{
protected:
    void AddSampleLump(const std::string& category)
    {
        std::string bytes;
        Build("lumps", category + ".Test", bytes);
        SetLump(category, "Test", bytes);
    }

    // What the level's objects name beside the lumps: the particle systems, the pickups' kinds and their meshes; and
    // the radio lines' lump the mission loads, as the data build made it (its sound resources carry their samples).
    void AddLevelNeighbours()
    {
        std::ifstream radio(std::string(DROVMARK_SAMPLE_CACHE) + "/Lumps/Entity.Radio.core", std::ios::binary);
        ASSERT_TRUE(radio.good());
        std::stringstream radioBytes;
        radioBytes << radio.rdbuf();
        SetLump("Entity", "Radio", radioBytes.str());
        std::string bytes;
        Build("effects", "particles", bytes);
        mDevice->SetFile("effects/particles.Core", bytes);
        AddSamplePickups();
    }

    void SetUp() override
    {
        AddSampleLump("GameMode");
        AddSampleLump("Mission");
        AddSampleLump("Level");
        AddLevelNeighbours();
        AddSampleScenery();
        mApplication = Counted<ScriptInterface>(RttiCast<ScriptInterface>(CreateApplication()));
        SetApplication(mApplication.Get());
        mPreviousGame = GameSystemService::Install(mApplication.Get());
        mApplication->Start();
        ASSERT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        (void)game->SetLevelFile(String("Test"));
        (void)game->SetModeScript(String("Test"));
        (void)game->SetMissionScript(String("Test"));
        mPreviousSounds = GameSoundPlayerService::Install(&mSpeech);
        gMoviesPlayed.clear();
        mPreviousMovies = ScriptInterface::SetMoviePlayFunction(&RecordMovie);
        mApplication->StartLevel();
        ASSERT_NE(game->GetPlayer(0), nullptr);
        mView = game->GetPlayer(0)->mView.Get();
        ASSERT_NE(mView, nullptr);
    }

    void TearDown() override
    {
        if (mApplication.Get() == nullptr)
        {
            return;
        }
        mApplication->SetLevelFinished(true);
        mApplication->EndLevel();
        GameSoundPlayerService::Install(mPreviousSounds);
        (void)ScriptInterface::SetMoviePlayFunction(mPreviousMovies);
        GameSystemService::Install(mPreviousGame);
        SetApplication(nullptr);
    }

    // One frame as far as the radio goes: the script messages become ready, the scripts read them, the view's radio
    // plays on.
    void Frame()
    {
        const float dt = 1.0f / 30.0f;
        mApplication->GetClock().mTime += dt;
        mApplication->GetScriptMessageQueue()->Update(dt);
        mApplication->UpdateLevelScripts();
        mApplication->GetScriptMessageQueue()->ClearReadyMessages();
        mView->GetRadio().Update(mView);
    }

    std::string Heard()
    {
        const char* heard = nullptr;
        EXPECT_TRUE(
            mApplication->GetMissionScript()->GetContext().CallFunctionWithResult("GetRadioHeard", 's', &heard));
        return heard != nullptr ? heard : "";
    }

    std::string CurrentMessage()
    {
        RadioMessage* current = mView->GetRadio().GetCurrent();
        return current != nullptr ? current->GetName().GetText() : "";
    }

    Counted<ScriptInterface> mApplication;
    GameSystemService* mPreviousGame = nullptr;
    GameSoundPlayerService* mPreviousSounds = nullptr;
    ScriptInterface::MoviePlayFunction mPreviousMovies = nullptr;
    SpeechPlayer mSpeech;
    FirstPerson* mView = nullptr;
};

// Each voiced message waits for its speech and posts its name when the speech ends; the middle one, whose sound the
// level lacks, shows its subtitle and passes on in the same frame.
TEST_F(SampleRadio, TheMissionsRadioChainPostsEachMessageWhenItsSpeechEnds)
{
    EXPECT_EQ(CurrentMessage(), "Radio_Contact");
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame();
    }
    EXPECT_EQ(mSpeech.Started(), (std::vector<std::string>{"radio_contact"}));
    EXPECT_STREQ(mApplication->GetSubtitleQueue()[0].mText.GetText(), "Contact at the crossing. Move up.");
    EXPECT_EQ(Heard(), "") << "nothing posted while the speech plays";

    mSpeech.End("radio_contact");
    Frame();
    EXPECT_EQ(CurrentMessage(), "Radio_Static");
    Frame();
    EXPECT_EQ(Heard(), "Radio_Contact;");
    EXPECT_EQ(CurrentMessage(), "Radio_Moving") << "the message without its sound passed on at once";
    ASSERT_FALSE(mApplication->GetSubtitleQueue().IsEmpty());
    EXPECT_STREQ(mApplication->GetSubtitleQueue()[0].mText.GetText(), "(static)");

    Frame();
    EXPECT_EQ(Heard(), "Radio_Contact;Radio_Static;");
    EXPECT_EQ(mSpeech.Started(), (std::vector<std::string>{"radio_contact", "radio_moving"}));
    EXPECT_STREQ(mApplication->GetSubtitleQueue()[0].mText.GetText(), "Bridge ahead. Go.");
    Frame();
    EXPECT_EQ(Heard(), "Radio_Contact;Radio_Static;");

    mSpeech.End("radio_moving");
    Frame();
    Frame();
    EXPECT_EQ(Heard(), "Radio_Contact;Radio_Static;Radio_Moving;");
    EXPECT_EQ(CurrentMessage(), "") << "the chain ends with the last";
}

// The mission's intro plays the disc's sample movie once, before the level's lumps load.
TEST_F(SampleRadio, TheMissionsIntroPlaysTheDiscsMovie)
{
    ASSERT_EQ(gMoviesPlayed.size(), 1u);
    EXPECT_EQ(gMoviesPlayed[0].rfind("MOVIE/INTRO | Localized/", 0), 0u) << gMoviesPlayed[0];
    EXPECT_NE(gMoviesPlayed[0].find("/MOVIE/INTRO", 24), std::string::npos) << gMoviesPlayed[0];
}

TEST_F(SampleRadio, TheMissionStartsTheMusicStreamLooping)
{
    const auto& streams = mApplication->GetSoundFades();
    ASSERT_EQ(streams.GetCount(), 1);
    auto* music = RttiCast<SoundInstance>(streams[0].mInstance.Get());
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(music->GetResourceAttribute()->GetName().GetText(), "Music");
    EXPECT_TRUE(music->IsLooping());
    EXPECT_EQ(music->GetResourceAttribute()->GetType(), HwSoundResource::kPrebuffer) << "a stream from the disc";
}
} // namespace
