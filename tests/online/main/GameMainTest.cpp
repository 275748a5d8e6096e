/*
 * Runs GameMain and its teardown against a recorder and checks the exact order of steps for a full
 * run, for start-ups that stop part way and for a failing session loop. Creation steps raise a
 * flag for each global they make, Exists reports the flags back to the code under test, and Delete
 * lowers them. What the teardown deletes thus follows from how far the start-up came. The rule
 * behind the tests is that a run ends with no global left, whatever its result.
 */
#include "online/main/GameMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records every step by name; the globals are flags that the creation steps set and Delete clears. A step named in
// mFailAt answers false.
class RecordingSteps : public GameMainSteps
{
public:
    std::vector<std::string> mLog;
    // Indexed by the GameGlobal value; all false at first, as nothing has been made yet.
    bool mExists[kGameGlobalCount] = {};
    // A prefix of the step's logged name. It needs its trailing space: "1 " names the seed step
    // alone, while "1" would also hit "10 actor table" and the others in the tens.
    std::string mFailAt;
    bool mSessionLoopResult = true;

    bool SeedRandom() override { return Step("1 seed"); }
    bool CutInitCommand() override { return Step("2 init_cmd"); }
    // The name is logged with the step, so the tests also pin which lump list is asked for.
    bool SetLumpListName(const char* name) override { return Step(std::string("3 lumps ") + name); }
    bool CreateReferenceTracker() override { return Step("4 tracker"); }
    // As in the other creating steps, the flags are raised before the step answers. A step told to
    // fail still leaves its globals behind, and the teardown has to find them.
    bool CreateApplication() override
    {
        // Made on demand by the application's creation.
        Make(GameGlobal::ClassRegistry);
        Make(GameGlobal::Application);
        return Step("5 application");
    }
    bool ReadStartupConfig() override { return Step("6 startup config"); }
    bool ReadDiscRegion() override { return Step("7 disc region"); }
    bool StartApplication() override
    {
        Make(GameGlobal::Renderer);
        Make(GameGlobal::ObjectDatabase);
        Make(GameGlobal::ZoneManager);
        Make(GameGlobal::RenderQueue);
        return Step("8 start");
    }
    bool CreateNetworkManager() override
    {
        Make(GameGlobal::NetworkManager);
        return Step("9 network manager");
    }
    bool CreateNetworkActorTable() override
    {
        Make(GameGlobal::NetworkActorTable);
        return Step("10 actor table");
    }
    bool CreateNetObjectTypes() override
    {
        Make(GameGlobal::NetPickupHealthType);
        Make(GameGlobal::NetPickupAmmoType);
        Make(GameGlobal::NetDestructibleObjectiveType);
        return Step("11 object types");
    }
    bool CreateVoiceChat() override
    {
        Make(GameGlobal::VoiceChat);
        return Step("12 voice chat");
    }
    bool PrepareLobby() override { return Step("13 lobby"); }
    // Has no result, so a report level cannot stop the start-up.
    void SetReportLevel(int category, int level) override
    {
        mLog.push_back("14 report " + std::to_string(category) + "=" + std::to_string(level));
    }
    // Step comes first so that the loop is logged even when mSessionLoopResult makes it fail.
    bool RunSessionLoop() override { return Step("15 session loop") && mSessionLoopResult; }
    void ShutdownLobby() override { mLog.push_back("16 lobby shutdown"); }
    void UnmountAll() override { mLog.push_back("18 unmount"); }
    void NotifyShutdown() override { mLog.push_back("T1 shutdown notice"); }
    void ShutdownPads() override { mLog.push_back("T2 pads"); }
    // This answer is how the teardown learns what to delete; a global without a flag must not turn
    // up in the log as deleted.
    bool Exists(GameGlobal global) const override { return mExists[int(global)]; }
    void Delete(GameGlobal global) override
    {
        // Logged without looking at the flag, so deleting a global twice, or one that was never
        // made, would show up in the compared log.
        mLog.push_back(std::string("delete ") + GetGameGlobalName(global));
        mExists[int(global)] = false;
    }

    bool AnyExists() const
    {
        for (bool exists : mExists)
        {
            if (exists)
            {
                return true;
            }
        }
        return false;
    }

private:
    bool Step(const std::string& name)
    {
        mLog.push_back(name);
        // rfind with position 0 tests for a prefix. An empty mFailAt is a prefix of every name, so
        // the second half is needed to make empty mean that no step fails.
        return name.rfind(mFailAt, 0) != 0 || mFailAt.empty();
    }
    void Make(GameGlobal global) { mExists[int(global)] = true; }
};

// The teardown of a complete start-up. It is not the creation order reversed: the application goes
// first although the zone manager, the render queue and the object database were made after it,
// and the renderer goes after all of these and the class registry.
const std::vector<std::string> kTeardown = {
    "T1 shutdown notice",
    "T2 pads",
    "delete application",
    "delete zone manager",
    "delete render sort queue",
    "delete object database",
    "delete class registry",
    "delete renderer",
    "delete NetPickupHealth type",
    "delete NetPickupAmmo type",
    "delete NetDestructibleObjective type",
    "delete network actor table",
    "delete network game manager",
    "delete voice chat object",
};

TEST(GameMain, RunsTheStartUpStepsTheSessionLoopAndTheTeardownInTheirOrder)
{
    RecordingSteps steps;
    EXPECT_TRUE(GameMain(steps));
    std::vector<std::string> expected = {"1 seed",           "2 init_cmd",       "3 lumps QJ-Net-YLTW-Beta-1-Lumps.txt",
                                         "4 tracker",        "5 application",    "6 startup config",
                                         "7 disc region",    "8 start",          "9 network manager",
                                         "10 actor table",   "11 object types",  "12 voice chat",
                                         "13 lobby",         "14 report 1000=2", "14 report 2=2",
                                         "14 report 3=1",    "14 report 4=1",    "15 session loop",
                                         "16 lobby shutdown"};
    // The globals go after the lobby has shut down and before the unmount, so the shared list is
    // placed between steps 16 and 18.
    expected.insert(expected.end(), kTeardown.begin(), kTeardown.end());
    expected.push_back("18 unmount");
    EXPECT_EQ(steps.mLog, expected);
    EXPECT_FALSE(steps.AnyExists());
}

// Steps 10 to 13 are never reached, yet the lobby shutdown, the pads and the unmount still run;
// they do not depend on how far the start-up came.
TEST(GameMain, AStartUpStoppedAtTheNetworkManagerDeletesOnlyWhatExists)
{
    RecordingSteps steps;
    steps.mFailAt = "9 ";
    EXPECT_FALSE(GameMain(steps));
    // The manager was made by its step, which then failed; nothing after it ran, and the report levels and the
    // session loop were not reached.
    const std::vector<std::string> expected = {"1 seed",
                                               "2 init_cmd",
                                               "3 lumps QJ-Net-YLTW-Beta-1-Lumps.txt",
                                               "4 tracker",
                                               "5 application",
                                               "6 startup config",
                                               "7 disc region",
                                               "8 start",
                                               "9 network manager",
                                               "16 lobby shutdown",
                                               "T1 shutdown notice",
                                               "T2 pads",
                                               "delete application",
                                               "delete zone manager",
                                               "delete render sort queue",
                                               "delete object database",
                                               "delete class registry",
                                               "delete renderer",
                                               "delete network game manager",
                                               "18 unmount"};
    // The actor table, the three object types and the voice chat have no delete entry, because
    // their flags were never raised.
    EXPECT_EQ(steps.mLog, expected);
    EXPECT_FALSE(steps.AnyExists());
}

TEST(GameMain, ATeardownWithoutARendererSendsNoShutdownNoticeAndASecondOneDeletesNothing)
{
    RecordingSteps steps;
    // Stops before step 8 makes the renderer, so the application and the class registry are the
    // only globals in existence.
    steps.mFailAt = "6 ";
    EXPECT_FALSE(GameMain(steps));
    EXPECT_FALSE(steps.AnyExists());
    // The log holds eleven entries: six steps and five from the end of the run. The last six
    // therefore begin at the failing step and leave no room for a shutdown notice.
    const std::vector<std::string> tail(steps.mLog.end() - 6, steps.mLog.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"6 startup config", "16 lobby shutdown", "T2 pads", "delete application",
                                              "delete class registry", "18 unmount"}));

    steps.mLog.clear();
    // Called directly and with every flag already down. The pads step does not ask for a global
    // and runs again; steps 16 and 18 are missing because GameMain issues them, not this function.
    DestroyGlobalObjects(steps);
    EXPECT_EQ(steps.mLog, (std::vector<std::string>{"T2 pads"}));
}

TEST(GameMain, ASessionLoopThatFailsStillTearsEverythingDown)
{
    RecordingSteps steps;
    // The start-up is complete here, so all globals exist when the loop fails; its false becomes
    // GameMain's result after the teardown has run.
    steps.mSessionLoopResult = false;
    EXPECT_FALSE(GameMain(steps));
    EXPECT_FALSE(steps.AnyExists());
    EXPECT_EQ(steps.mLog.back(), "18 unmount");
}

} // namespace
