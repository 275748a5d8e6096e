/*
 * Runs the real topic sources through the parser and encoder, starts the application on the result
 * and checks which texts a level's scripts and the free expansion function then see. The edition's
 * language is set before the application is created, the topics are loaded by the level start, and
 * a later change of language loads them again. The scripts report back through the result text,
 * which the test reads after StartLevel.
 */
#include "base/system/ApplicationVersion.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/ScriptInterface.h"
#include "game/system/LumpLoader.h"
#include "game/text/QJLocalizer.h"
#include "tests/game/LumpTestSupport.h"
#include "tools/simpletext/SimpleTextWriter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
// The application with the sample disc's localized topics on an in-memory "appdir:", built from their sources as the
// data build builds them, and a level "T" whose scripts the test writes.
class GameLocalizerTest : public LumpWorld
{
protected:
    GameLocalizerTest()
    {
        // Set before the application starts, because the test expects a French localizer without
        // ever naming the language to it.
        gApplicationVersion.mLanguageName = "French";
        auto* appdir = new MemoryFileDevice("appdir:");
        EXPECT_TRUE(FileSystem::Mount("appdir:", appdir, false));
        const std::string folder = std::string(DROVMARK_TEST_DATA) + "/../../data/localized/";
        for (const char* language : {"English", "French"})
        {
            // Four topics are put on the device but the level start loads only three. Online stays
            // out, which the count of 3 in the test relies on.
            for (const char* topic : {"InGame", "EndGame", "PauseMenu", "Online"})
            {
                std::ifstream file(folder + language + "/" + topic + ".txt");
                EXPECT_TRUE(file.good()) << language << "/" << topic;
                std::stringstream source;
                source << file.rdbuf();
                std::vector<simpletext::Entry> entries;
                std::string error;
                // Each source becomes the binary table the localizer reads, so a mistake in a
                // source file fails here and not as a missing text later.
                EXPECT_TRUE(simpletext::ParseSource(source.str(), entries, error)) << error;
                appdir->SetFile(std::string("Localized/") + language + "/" + topic + "/SimpleText.dat",
                                simpletext::Encode(entries));
            }
        }
        mApplication = Counted<ScriptInterface>(RttiCast<ScriptInterface>(CreateApplication()));
        SetApplication(mApplication.Get());
        mApplication->Start();
        EXPECT_TRUE(mApplication->ReadUserSettings());
        GamePlayInfo* game = mApplication->GetGamePlayInfo();
        (void)game->SetLevelFile(String("T"));
        (void)game->SetModeScript(String("T"));
        (void)game->SetMissionScript(String("T"));
    }
    ~GameLocalizerTest() override
    {
        // The global pointer is cleared before the last handle here lets go of the application,
        // and the version is put back so the French setting does not reach other tests.
        SetApplication(nullptr);
        mApplication = nullptr;
        gApplicationVersion = ApplicationVersion();
    }

    Counted<ScriptInterface> mApplication;
};

TEST_F(GameLocalizerTest, TheLevelStartLoadsItsTopicsInTheEditionsLanguageForTheScripts)
{
    QJLocalizer* localizer = mApplication->GetLocalizer();
    ASSERT_NE(localizer, nullptr);
    EXPECT_STREQ(localizer->GetLanguageName().GetText(), "French");
    // Starting the application sets the language only; no topic is loaded until a level starts.
    EXPECT_EQ(localizer->GetTopics().GetCount(), 0);

    SetLump(kLumpCategoryGameMode, "T", ScriptLump(1, "function OnLoad() end"));
    // The mission script joins both kinds of lookup with a bar: one takes topic and key apart, the
    // other expands every $Topic.Key$ inside a longer text and keeps the rest, here the blank and
    // the brackets.
    SetLump(kLumpCategoryMission, "T",
            ScriptLump(1, "function OnLoad() gGameInterface:SetResultText("
                          "gLocalizer:GetStringByInGameID('InGame', 'Objective Succeeded') .. '|' .. "
                          "gLocalizer:GetStringByInGameID2('$PauseMenu.Quit$ ($PauseMenu.Resume$)')) end"));
    // The scripts must be in their lumps by now, since the level start runs their OnLoad, which
    // already needs the topics.
    mApplication->StartLevel();
    ASSERT_EQ(localizer->GetTopics().GetCount(), 3);
    EXPECT_STREQ(localizer->GetTopics()[0].mTopic.GetText(), "InGame");
    EXPECT_STREQ(localizer->GetTopics()[1].mTopic.GetText(), "EndGame");
    EXPECT_STREQ(localizer->GetTopics()[2].mTopic.GetText(), "PauseMenu");
    EXPECT_EQ(std::string(mApplication->GetResultText().GetText()),
              "Objectif atteint|Retour au menu principal (Reprendre)");

    // A new language reloads the three topics in it.
    localizer->SetLanguageName(String("English"));
    // No localizer is passed, so the application's own one is used; this is why the new language
    // shows up here.
    EXPECT_EQ(std::string(ExpandLocalizedText(String("$InGame.Objective Added$/$EndGame.Statistics$")).GetText()),
              "Objective added/Statisticsof the mission");
}
} // namespace
