#pragma once

// The program's life in two fixed orders: GameMain runs the eighteen start-up steps, the session loop among them, and
// then DestroyGlobalObjects, whose twelve steps each delete a global object only when it exists. What a step does is
// the GameMainSteps implementation's (main/ for the program, a recording fake in the tests); the orders, which step
// runs when an earlier one failed, and that every global is gone at the end are GameMain's. Main thread, once.

// The program's global objects, in the order of their deletion steps.
enum class GameGlobal
{
    Application,
    ZoneManager,
    RenderQueue,
    ObjectDatabase,
    ClassRegistry,
    Renderer,
    NetPickupHealthType,
    NetPickupAmmoType,
    NetDestructibleObjectiveType,
    NetworkActorTable,
    NetworkManager,
    VoiceChat,
};
constexpr int kGameGlobalCount = int(GameGlobal::VoiceChat) + 1;

// The name of a global in logs and reports ("application", "zone manager", ...).
const char* GetGameGlobalName(GameGlobal global);

// What each step does. A start-up step that answers false has reported why; the start-up then goes on with the
// teardown, so that a disc that cannot be read ends the program with everything it made deleted.
class GameMainSteps
{
public:
    virtual ~GameMainSteps() = default;

    // Start-up, in their order.
    virtual bool SeedRandom() = 0;                            // 1
    virtual bool CutInitCommand() = 0;                        // 2: "-init_cmd" off the command line's copy
    virtual bool SetLumpListName(const char* name) = 0;       // 3
    virtual bool CreateReferenceTracker() = 0;                // 4
    virtual bool CreateApplication() = 0;                     // 5
    virtual bool ReadStartupConfig() = 0;                     // 6
    virtual bool ReadDiscRegion() = 0;                        // 7
    virtual bool StartApplication() = 0;                      // 8: rasterizer, input devices, start, user settings
    virtual bool CreateNetworkManager() = 0;                  // 9: with the "MultiPlayer" settings read
    virtual bool CreateNetworkActorTable() = 0;               // 10
    virtual bool CreateNetObjectTypes() = 0;                  // 11
    virtual bool CreateVoiceChat() = 0;                       // 12
    virtual bool PrepareLobby() = 0;                          // 13
    virtual void SetReportLevel(int category, int level) = 0; // 14, once per category
    virtual bool RunSessionLoop() = 0;                        // 15: until the player quits
    virtual void ShutdownLobby() = 0;                         // 16: the lobby's queued requests deleted
    virtual void UnmountAll() = 0;                            // 18, after DestroyGlobalObjects (17)

    // Teardown.
    virtual void NotifyShutdown() = 0; // 1, only while the renderer exists
    virtual void ShutdownPads() = 0;   // 2
    virtual bool Exists(GameGlobal global) const = 0;
    // Deletes the global, which exists; afterwards it no longer does.
    virtual void Delete(GameGlobal global) = 0;
};

// The lump list the start-up names in step 3.
constexpr char kLumpListName[] = "QJ-Net-YLTW-Beta-1-Lumps.txt";

// The start-up, the session loop and the teardown. False when a start-up step failed (the teardown has run all the
// same) or the session loop ended in a failure.
[[nodiscard]] bool GameMain(GameMainSteps& steps);

// The teardown: safe on any mixture of existing and deleted globals; none exists afterwards.
void DestroyGlobalObjects(GameMainSteps& steps);
