#include "online/main/GameMain.h"

#include "base/system/Report.h"

namespace
{

constexpr const char* kGlobalNames[kGameGlobalCount] = {
    "application",          "zone manager",         "render sort queue",
    "object database",      "class registry",       "renderer",
    "NetPickupHealth type", "NetPickupAmmo type",   "NetDestructibleObjective type",
    "network actor table",  "network game manager", "voice chat object",
};

// The report levels of step 14: set after every object exists, so that the start-up's own messages keep the defaults.
constexpr struct
{
    int mCategory;
    int mLevel;
} kReportLevels[] = {{1000, 2}, {2, 2}, {3, 1}, {4, 1}};

} // namespace

const char* GetGameGlobalName(GameGlobal global)
{
    const int index = int(global);
    return index >= 0 && index < kGameGlobalCount ? kGlobalNames[index] : "?";
}

bool GameMain(GameMainSteps& steps)
{
    // Steps 1 to 13 in their order; the first that fails ends the start-up there.
    bool started = steps.SeedRandom() && steps.CutInitCommand() && steps.SetLumpListName(kLumpListName) &&
                   steps.CreateReferenceTracker() && steps.CreateApplication() && steps.ReadStartupConfig() &&
                   steps.ReadDiscRegion() && steps.StartApplication() && steps.CreateNetworkManager() &&
                   steps.CreateNetworkActorTable() && steps.CreateNetObjectTypes() && steps.CreateVoiceChat() &&
                   steps.PrepareLobby();
    bool played = false;
    if (started)
    {
        for (const auto& level : kReportLevels)
        {
            steps.SetReportLevel(level.mCategory, level.mLevel);
        }
        played = steps.RunSessionLoop();
    }
    // The lobby's requests are deleted whether or not it was prepared: an empty queue deletes nothing.
    steps.ShutdownLobby();
    DestroyGlobalObjects(steps);
    steps.UnmountAll();
    return started && played;
}

void DestroyGlobalObjects(GameMainSteps& steps)
{
    if (steps.Exists(GameGlobal::Renderer))
    {
        steps.NotifyShutdown();
    }
    steps.ShutdownPads();
    for (int index = 0; index < kGameGlobalCount; ++index)
    {
        const GameGlobal global = GameGlobal(index);
        if (steps.Exists(global))
        {
            steps.Delete(global);
        }
        // A global that stays after its deletion would be deleted twice by a later teardown.
        if (steps.Exists(global))
        {
            ReportUnder("GameMain", "The %s still exists after its teardown step", GetGameGlobalName(global));
        }
    }
}
