/*
 * Builds lumps from the sample disc's text sources and checks what they load as and what their
 * scripts do. A test first calls AddSampleLump, which parses a source file and stores the built
 * bytes in the fixture's world; LoadScript or LoadLumpObjects then finds the lump by category and
 * name. The script test publishes one application to both scripts, sets its clock by hand and
 * reads the order of the callbacks from its result text.
 */
#include "game/DrovMarkScript.h"
#include "game/LumpLoader.h"
#include "game/ScriptInterface.h"

#include "render/texture/Texture.h"
#include "tests/game/LumpTestSupport.h"
#include "tools/corefile/CoreFileText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
// The sample disc's lumps, built from their text sources as the data build builds them, and played through the level
// callbacks in the order the level start and the frames call them.
class SampleLumps : public LumpWorld
{
protected:
    // The category and name join with a dot to give the file name, so "Background" and "Load.Test"
    // read "Background.Load.Test.txt". A failed ASSERT leaves this helper but not the test that
    // called it; the lump is then not set.
    void AddSampleLump(const std::string& category, const std::string& name)
    {
        const std::string folder = std::string(DROVMARK_TEST_DATA) + "/../../data/lumps";
        std::ifstream file(folder + "/" + category + "." + name + ".txt");
        ASSERT_TRUE(file.good());
        std::stringstream text;
        text << file.rdbuf();
        CoreFileWriter writer;
        std::string error;
        ASSERT_TRUE(ParseCoreFileText(text.str(), writer, error, folder)) << error;
        std::string bytes;
        ASSERT_TRUE(writer.Build(bytes, error)) << error;
        SetLump(category, name, bytes);
    }

    // The one script object of the lump, as the level start requires.
    DrovMarkScript* LoadScript(const char* category)
    {
        Array<Counted<CoreObject>> objects;
        LoadLumpObjects(String(category), String("Test"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
        EXPECT_EQ(objects.GetCount(), 1);
        // The count is tested again because a failed EXPECT does not stop the function, and
        // objects[0] must not be read from an empty array. The caller gets null instead.
        return objects.GetCount() == 1 ? RttiCast<DrovMarkScript>(objects[0].Get()) : nullptr;
    }

    static void Call(DrovMarkScript* script, const char* function)
    {
        EXPECT_TRUE(script->GetContext().CallFunction(function))
            << function << ": " << script->GetContext().GetLastError().GetText();
    }

    static bool IsFinished(DrovMarkScript* script)
    {
        // Starts as true so that a call that writes no result cannot pass for a game that is still
        // running.
        bool finished = true;
        EXPECT_TRUE(script->GetContext().CallFunctionWithResult("IsFinished", 'b', &finished));
        return finished;
    }
};

TEST_F(SampleLumps, TheTestLevelsScriptsTraceTheirCallbacksAndTheGameModeEndsAfterTwoSeconds)
{
    AddSampleLump("GameMode", "Test");
    AddSampleLump("Mission", "Test");
    DrovMarkScript* gameMode = LoadScript("GameMode");
    DrovMarkScript* mission = LoadScript("Mission");
    ASSERT_NE(gameMode, nullptr);
    ASSERT_NE(mission, nullptr);
    Counted<ScriptInterface> application(new ScriptInterface());
    ScriptGlobalObjects objects;
    objects.mGameInterface = application.Get();
    // Both scripts get the same application, so their traces run together in one text and share
    // one clock.
    PublishScriptGlobals(mission, objects);
    PublishScriptGlobals(gameMode, objects);

    // The clock stands at 10 for the intro, load and initialise callbacks, so the two seconds end
    // at 12: 11.9 is still running and exactly 12.0 is finished.
    application->GetClock().mTime = 10.0f;
    Call(mission, "OnIntro");
    Call(mission, "OnLoad");
    Call(gameMode, "OnLoad");
    Call(mission, "OnInitialize");
    Call(gameMode, "OnInitialize");
    EXPECT_FALSE(mission->GetContext().HasFunction("OnCheckPoint"));
    for (float time : {10.0f, 11.9f})
    {
        application->GetClock().mTime = time;
        Call(gameMode, "OnUpdate");
        Call(mission, "OnUpdate");
        EXPECT_FALSE(IsFinished(gameMode));
    }
    application->GetClock().mTime = 12.0f;
    EXPECT_TRUE(IsFinished(gameMode));
    Call(gameMode, "OnFinish");
    Call(mission, "OnFinish");
    // The two pairs of OnUpdate come from the times 10.0 and 11.9. The IsFinished calls leave no
    // entry.
    EXPECT_STREQ(
        application->GetResultText().GetText(),
        "M:OnIntro;M:OnLoad;G:OnLoad;M:OnInitialize;G:OnInitialize;G:OnUpdate;M:OnUpdate;G:OnUpdate;M:OnUpdate;"
        "G:OnFinish;M:OnFinish;");
}

TEST_F(SampleLumps, TheLevelBuildsAndTheBackgroundIsOneTexture)
{
    // The level's pickups link to the disc's "weapons/pickups", which this world does not have: the level is loaded
    // from the disc itself by the pickups' on-disc test.
    AddSampleLump("Level", "Test");
    AddSampleLump("Background", "Load.Test");
    EXPECT_GT(GetLumpSize(String("Level"), String("Test")), 32);
    Array<Counted<CoreObject>> objects;
    LoadLumpObjects(String("Background"), String("Load.Test"), false, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_NE(RttiCast<Texture>(objects[0].Get()), nullptr);
}
} // namespace
