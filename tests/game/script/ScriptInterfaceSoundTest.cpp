/*
 * Drives the sound, stream and movie calls that scripts make, and reads the results from the
 * application's fade list and subtitle queue, or from a movie function put in place of the real
 * one. No game time passes between the calls, so stream levels stay at their starting values and
 * only the rates show what a cross-fade asked for.
 */
#include "game/script/ScriptInterface.h"
#include "game/text/QJLocalizer.h"
#include "sound/SoundResource.h"
#include "tests/game/PlayersTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The movie hook is a plain function pointer with no object behind it, so the attempts are
// gathered in a global that the test clears first.
std::vector<std::string> gMoviesTried;

bool FailingMovie(const String& movie, const String& subtitles)
{
    gMoviesTried.push_back(std::string(movie.GetText()) + " | " + subtitles.GetText());
    return false;
}

// A started level with three music streams.
class ScriptSoundsTest : public PlayersTestSupport::PlayersTest
{
protected:
    void SetUp() override
    {
        StartGame();
        for (const char* name : {"Music1", "Music2", "Music3"})
        {
            AddToDatabaseInitCallback callback(mApplication->GetWorldDatabase());
            CoreObject* sound = ClassRegistry::CreateObject(&SoundResource::StaticClassDescriptor, callback);
            (void)sound->SetName(String(name));
        }
    }

    std::vector<std::pair<float, float>> Fades() const
    {
        std::vector<std::pair<float, float>> fades;
        for (const GameSystem::SoundFade& fade : mApplication->GetSoundFades())
        {
            fades.emplace_back(fade.mLevel, fade.mRate);
        }
        return fades;
    }
};

// Each cross-fade fades in the new stream and fades out only the one just before it.
TEST_F(ScriptSoundsTest, CrossFadesFadeOutOnlyTheStreamBefore)
{
    mApplication->StartStream(String("Music1"), true);
    mApplication->FadeStreamTo(String("Music2"), true, 2.0f);
    mApplication->FadeStreamTo(String("Music3"), false, 4.0f);
    mApplication->FadeStreamTo(String("Nothing"), false, 4.0f);
    using Fade = std::pair<float, float>;
    // The numbers fit a fade-in rate of 1 / time and a fade-out rate of -level / time. Music1 goes
    // from 1 at -1 / 2 = -0.5. Music2 is still at level 0 when Music3 replaces it, so its rate is
    // 0, and Music3 rises at 1 / 4 = 0.25. The unknown name changes nothing.
    EXPECT_EQ(Fades(), (std::vector<Fade>{{1.0f, -0.5f}, {0.0f, 0.0f}, {0.0f, 0.25f}}));

    // A fade of no time lasts 1e-7 s.
    mApplication->StartStream(String("Music1"), true);
    mApplication->FadeStreamTo(String("Music2"), true, 0.0f);
    // StartStream dropped the three earlier entries, so only its own stream and the one faded in
    // after it remain.
    ASSERT_EQ(Fades().size(), 2u);
    EXPECT_FLOAT_EQ(Fades()[0].second, -1e7f);
    EXPECT_FLOAT_EQ(Fades()[1].second, 1e7f);

    mApplication->StopStream();
    EXPECT_TRUE(Fades().empty());
    mApplication->StartStream(String("Nothing"), true);
    EXPECT_TRUE(Fades().empty());
}

TEST_F(ScriptSoundsTest, AMissingSpeechStillShowsItsSubtitles)
{
    mApplication->PlaySound(String("NoSuchSpeech"), String(), String("Get down@0,3"));
    ASSERT_EQ(mApplication->GetSubtitleQueue().GetCount(), 1);
}

// A movie that fails is tried again as the same directory's "Anim_" movie, each with its language's subtitles.
TEST_F(ScriptSoundsTest, AFailedMovieIsTriedAgainAsItsAnimMovie)
{
    gMoviesTried.clear();
    ScriptInterface::MoviePlayFunction previous = ScriptInterface::SetMoviePlayFunction(&FailingMovie);
    mApplication->PlayMovie(String("movies/Intro.pss"));
    mApplication->PlayMovieNormalAspect(String("End.pss"));
    (void)ScriptInterface::SetMoviePlayFunction(previous);
    // Two calls with two attempts each. The previous movie function is already back in place here,
    // so a failed assertion cannot leave the failing one installed.
    ASSERT_EQ(gMoviesTried.size(), 4u);
    const std::string language =
        mApplication->GetLocalizer() != nullptr ? mApplication->GetLocalizer()->GetLanguageName().GetText() : "";
    EXPECT_EQ(gMoviesTried[0], "movies/Intro.pss | Localized/" + language + "/movies/Intro.pss");
    // The prefix goes before the file name, after the last slash, and the subtitle path follows
    // the changed movie name.
    EXPECT_EQ(gMoviesTried[1], "movies/Anim_Intro.pss | Localized/" + language + "/movies/Anim_Intro.pss");
    EXPECT_EQ(gMoviesTried[3], "Anim_End.pss | Localized/" + language + "/Anim_End.pss");
}

} // namespace
