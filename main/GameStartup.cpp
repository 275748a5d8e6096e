#include "main/GameStartup.h"

#include "ai/squads/navigation/AINavigationServices.h"
#include "ai/squads/perception/AIViewThreats.h"
#include "base/containers/Counted.h"
#include "base/containers/TextUtilities.h"
#include "base/files/FileSystem.h"
#include "base/files/IniFile.h"
#include "base/math/Random.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/IopModule.h"
#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/script/CoreScript.h"
#include "core/world/GameSoundPlayerService.h"
#include "entity/services/LaserDesignatorService.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/GamePlayInfoObjectives.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameFrameHooks.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "game/system/MenuMessageQueue.h"
#include "game/system/NetworkGameManagerService.h"
#include "game/text/QJLocalizer.h"
#include "host/system/HostOptions.h"
#include "host/system/HostSystem.h"
#include "main/CheckpointRoundTrip.h"
#include "main/LevelFrameObserver.h"
#include "main/LevelHostIo.h"
#include "main/PlayerUseLog.h"
#include "main/ProfileSession.h"
#include "main/StartupTable.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/main/GameMain.h"
#include "online/main/OnlineGameSystemHost.h"
#include "online/main/OnlineNetworkGameManager.h"
#include "online/main/OnlinePlan.h"
#include "online/main/OnlineSessionLoop.h"
#include "online/play/InGameNotifications.h"
#include "online/play/NetLevelObjectType.h"
#include "online/play/NetworkActorTable.h"
#include "online/session/GameSettings.h"
#include "online/session/NetworkSystem.h"
#include "render/RasterizerStartup.h"
#include "ui/menu/InGameMenuMessageQueue.h"
#include "weapons/WeaponLookup.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/MaterialInfoLookup.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/projectiles/ProjectileLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{

constexpr char kReportCategory[] = "GameStartup";

void StartupReport(const char* text)
{
    ReportUnder(kReportCategory, "%s", text);
}

void ReportEdition(const ApplicationVersion& version)
{
    String text;
    if (version.mRegion == 0)
    {
        // Nothing was read from the disc's start-up configuration: the game goes on with the edition unset.
        text.Format("Edition not known: no product code was read from %s (it stays %s)",
                    ApplicationVersion::kSystemConfigPath, version.mProductCode.GetText());
    }
    else
    {
        text.Format("Edition %s: region %d (%c), edition %d, language %d (%s)", version.mProductCode.GetText(),
                    version.mRegion, version.mRegionLetter, version.mEdition, version.mLanguage,
                    version.mLanguageName.GetText());
    }
    StartupReport(text.GetText());
}

// The online game as a game played alone sees it: this console is the authority, and the game is being played. A long
// load keeps the lobby's connections alive (the network system's reduced update, when there is a network system).
class SoloNetworkGameManager : public NetworkGameManagerService
{
public:
    bool IsHost() override { return true; }
    int GetGameLoopState() override { return kLoopStatePlaying; }
    void IdleUpdate() override { NetworkStateMachine::KeepAlive(); }
};

// The network system's steps of the game system's frame, while there is a network system: its update with the game
// time, and its reduced update while PreStream waits for the streaming.
void UpdateNetworkSystem(float time)
{
    if (NetworkSystem* system = NetworkSystem::GetInstance())
    {
        system->Update(time);
    }
}

void KeepNetworkSystemAlive()
{
    NetworkStateMachine::KeepAlive();
}

// The lobby's step while a level streams in: the state machine with the lobby client's idle update.
void UpdateLobbyWhileStreaming()
{
    NetworkStateMachine::GetInstance().Update(true, false);
}

// The late entity pass's copy of the owned actors into their replicated records.
void WriteLocalActorStates()
{
    if (NetworkActorTable* table = GetNetworkActorTable())
    {
        table->WriteLocalStates();
    }
}

// The lobby's start-up (the network game manager has read the title id of the main settings file): its classes, its
// step while a level streams in and the network system's steps of the frame. Gives the frame hooks it replaced.
GameFrameHooks StartOnline()
{
    NetworkStateMachine::Init();
    GameFrameHooks hooks = GetGameFrameHooks();
    hooks.mNetworkStateUpdate = &UpdateLobbyWhileStreaming;
    hooks.mNotificationsUpdate = &UpdateNetworkSystem;
    hooks.mNotificationsIdleUpdate = &KeepNetworkSystemAlive;
    hooks.mWriteLocalStates = &WriteLocalActorStates;
    return SetGameFrameHooks(hooks);
}

// The observer's mark of a frame's point, where there is one.
void MarkFrame(LevelFrameObserver* observer, LevelFrameObserver::FramePoint point, int frame)
{
    if (observer != nullptr)
    {
        observer->Frame(point, frame);
    }
}

// The in-game menus' command queue of one game: made before the level starts, so that its scripts find it, and taken
// away after it. The menus carry their commands out between frames.
class GameMenuQueue
{
public:
    GameMenuQueue()
    {
        SendCreateCallback created(nullptr);
        mQueue.Reset(RttiCast<InGameMenuMessageQueue>(
            ClassRegistry::CreateObjectByName(String("InGameMenuMessageQueue"), created)));
        SetMenuMessageQueue(mQueue.Get());
    }
    ~GameMenuQueue() { SetMenuMessageQueue(nullptr); }
    GameMenuQueue(const GameMenuQueue&) = delete;
    GameMenuQueue& operator=(const GameMenuQueue&) = delete;

    void ProcessCommands(GamePlayInfo* game)
    {
        if (mQueue)
        {
            mQueue->ProcessCommands(game);
        }
    }

private:
    Counted<InGameMenuMessageQueue> mQueue;
};

// Plays the level of the host's options, game after game. False, reported, when a game cannot be played.
bool PlayLevel(GameSystem& application, const HostLevelOptions& options, LevelHostIo& io, LevelFrameObserver* observer)
{
    GamePlayInfo* game = application.GetGamePlayInfo();
    if (game == nullptr)
    {
        StartupReport("No level can be played: the game description was not made");
        return false;
    }
    (void)game->SetLevelFile(String(options.mLevel));
    (void)game->SetModeScript(String(options.mMode));
    (void)game->SetMissionScript(String(options.mMission));
    game->SetGameType(kGameTypeSinglePlayer);

    // A level the disc lacks would be played as an empty world that never ends; it is refused before anything is
    // written to the card.
    if (!LumpExists(String(kLumpCategoryLevel), String(options.mLevel)))
    {
        String text;
        text.Format("The level \"%s\" is not on the disc: it has no lump \"%s.%s\"", options.mLevel, kLumpCategoryLevel,
                    options.mLevel);
        StartupReport(text.GetText());
        return false;
    }

    // Before the level, as the menus will: a profile that cannot be kept ends the run with nothing written.
    bool profileFailed = false;
    std::unique_ptr<ProfileSession> profile = ProfileSession::OpenForGame(application, options.mProfile, profileFailed);
    if (profileFailed)
    {
        return false;
    }

    ScriptInterface* scripts = RttiCast<ScriptInterface>(&application);
    bool roundTripsHeld = true;
    for (int played = 0; played < options.mGames; ++played)
    {
        if (scripts != nullptr)
        {
            scripts->SetResultText(String());
        }
        application.InitTimer();
        if (observer != nullptr)
        {
            observer->LevelStarting(played);
        }
        GameMenuQueue menuQueue;
        application.StartLevel();
        // The level cannot end without its game-mode script, whose absence StartLevel has reported.
        if (application.GetGameModeScript() == nullptr || application.GetMissionScript() == nullptr)
        {
            String text;
            text.Format("The level \"%s\" cannot be played without its two scripts", options.mLevel);
            StartupReport(text.GetText());
            application.EndLevel();
            return false;
        }
        // A refused chunk leaves its script object without a script: every call into it fails, so the level could
        // never end (the refusal was reported with its reason).
        const struct
        {
            CoreScript* mScript;
            const char* mKind;
        } levelScripts[] = {{application.GetGameModeScript(), "game-mode"},
                            {application.GetMissionScript(), "mission"}};
        for (const auto& script : levelScripts)
        {
            if (!script.mScript->GetContext().IsValid())
            {
                String text;
                text.Format("The level \"%s\" cannot be played: its %s script \"%s\" holds no script that can run",
                            options.mLevel, script.mKind, script.mScript->GetName().GetText());
                StartupReport(text.GetText());
                application.EndLevel();
                return false;
            }
        }
        // A damaged lump would leave the level without what it holds (its world, its players): it ends the run before
        // anything is written to the card.
        if (!application.GetUnreadLumps().IsEmpty())
        {
            String text;
            text.Format("The level \"%s\" cannot be played: its lump \"%s\" could not be read", options.mLevel,
                        application.GetUnreadLumps()[0].GetText());
            StartupReport(text.GetText());
            application.EndLevel();
            return false;
        }
        if (profile != nullptr && !profile->BeginLevelInGame(application))
        {
            application.EndLevel();
            return false;
        }
        CheckpointRoundTrip roundTrip(application, options.mCheckpointRoundTrip, options.mCheckpointRoundTripAfter);
        PlayerUseLog useLog(application);
        if (observer != nullptr)
        {
            observer->LevelStarted(played);
        }
        int frames = 0;
        bool over = false;
        bool goOn = true;
        LevelHostIo::Outcome outcome = LevelHostIo::Outcome::Go;
        while (!over && goOn && outcome == LevelHostIo::Outcome::Go && HostEndRequested() == 0 &&
               (options.mFrames == 0 || frames < options.mFrames))
        {
            MarkFrame(observer, LevelFrameObserver::FramePoint::Start, frames);
            io.BeforeFrame(frames);
            application.RunQueuedMenus();
            menuQueue.ProcessCommands(game);
            application.BeginFrame();
            MarkFrame(observer, LevelFrameObserver::FramePoint::Begun, frames);
            over = application.Update(kUpdateEverything);
            MarkFrame(observer, LevelFrameObserver::FramePoint::Updated, frames);
            application.EndFrame();
            MarkFrame(observer, LevelFrameObserver::FramePoint::Ended, frames);
            outcome = io.AfterFrame(frames);
            useLog.AfterFrame(frames);
            ++frames;
            roundTrip.AfterFrame(over);
            goOn = observer == nullptr || observer->GoOn();
        }
        roundTripsHeld = roundTrip.Finish() && roundTripsHeld;
        // The result text is the scripts': printed whole, with what could upset the console escaped.
        String result;
        if (scripts != nullptr)
        {
            EscapePercent(scripts->GetResultText(), result);
        }
        const int signal = HostEndRequested();
        const char* end = over                                      ? "the level ended"
                          : outcome == LevelHostIo::Outcome::Closed ? "its window was closed"
                          : outcome == LevelHostIo::Outcome::Failed ? "a picture was not written"
                          : signal == SIGINT                        ? "the program was interrupted (SIGINT)"
                          : signal == SIGTERM                       ? "the console was switched off (SIGTERM)"
                                                                    : "the frames ran out";
        String text;
        text.Format("Game %d of the level \"%s\": %s after %d frames; result text \"", played + 1, options.mLevel, end,
                    frames);
        text += result;
        text += "\"";
        gSystem->Report(text.GetText(), kReportCategory);
        if (profile != nullptr && !profile->EndLevel(*game, over))
        {
            application.EndLevel();
            return false;
        }
        application.EndLevel();
        // A picture that could not be written fails the run; a closed window ends it.
        if (outcome != LevelHostIo::Outcome::Go)
        {
            return outcome == LevelHostIo::Outcome::Closed && roundTripsHeld;
        }
        if (!goOn || signal != 0)
        {
            break;
        }
    }
    return roundTripsHeld;
}

// The program's own steps of GameMain: the game system's start-up operations, the services the layers beneath reach
// it through, the network game manager and the lobby, then the session loop of the host's options: the level of
// --level, the online games of --online-plan, or none (the disc was read: the program ends).
class ProgramSteps : public GameMainSteps
{
public:
    ProgramSteps(const HostLevelOptions& options, LevelHostIo& io, LevelFrameObserver* observer)
        : mOptions(options), mIo(io), mObserver(observer)
    {
    }

    bool SeedRandom() override
    {
        SetRandomSeed(mOptions.mHasSeed ? mOptions.mSeed : uint32_t(GetTimeMs()));
        return true;
    }
    bool CutInitCommand() override
    {
        // The option is taken off a copy of the command line and otherwise ignored.
        String commandLine = gSystem->GetCommandLine();
        commandLine.HasOption("-init_cmd", true);
        return true;
    }
    // The lumps are found by category and name on this disc: no list is read, so the name has no reader.
    bool SetLumpListName(const char*) override { return true; }
    bool CreateReferenceTracker() override
    {
        RunStartupTable();
        ObjectReferenceTracker::Create();
        return true;
    }
    bool CreateApplication() override
    {
        mApplication.Reset(::CreateApplication());
        if (mApplication == nullptr)
        {
            return false;
        }
        SetApplication(mApplication.Get());
        InstallServices(mApplication.Get());
        return true;
    }
    bool ReadStartupConfig() override { return mApplication->ReadStartupConfig(String()); }
    bool ReadDiscRegion() override
    {
        gApplicationVersion.ReadSystemConfig();
        ReportEdition(gApplicationVersion);
        return true;
    }
    bool StartApplication() override
    {
        if (!mApplication->InitRasterizer())
        {
            return false;
        }
        mApplication->InitInputDevices();
        mApplication->Start();
        return mApplication->ReadUserSettings();
    }
    bool CreateNetworkManager() override
    {
        mNetwork = std::make_unique<InGameNotifications>();
        if (IniFile* settings = mApplication->GetMainSettings())
        {
            // A missing "MultiPlayer" section keeps the manager's own settings.
            (void)mNetwork->ReadSettings(*settings);
            mNetwork->ReadUniverseSettings(*settings);
        }
        return true;
    }
    // The voice chat object comes with the headset: until then its global stays empty.
    bool CreateNetworkActorTable() override
    {
        mActorTable = std::make_unique<NetworkActorTable>(*mNetwork);
        SetNetworkActorTable(mActorTable.get());
        return true;
    }
    // The three network object types live for the program's run, made here in their order and ended with it.
    bool CreateNetObjectTypes() override
    {
        (void)NetPickupHealth::Instance();
        (void)NetPickupAmmo::Instance();
        (void)NetDestructibleObjective::Instance();
        return true;
    }
    bool CreateVoiceChat() override { return true; }
    bool PrepareLobby() override
    {
        NetworkGameManagerService::Install(&mSolo);
        mOfflineHooks = StartOnline();
        mOnlineStarted = true;
        return true;
    }
    void SetReportLevel(int category, int level) override { ::SetReportLevel(category, level); }
    bool RunSessionLoop() override
    {
        // The power-off module follows the network adaptor's driver (resident from the start), so that switching the
        // console off takes the network and the disk down first. The project's modules are on the disc in its
        // archive's "Binaries" folder. A failed load reports itself.
        IopModule::SetBinariesDevice(PathString("appdir:Binaries/"));
        (void)IopModule::Load("Norvane", "Norvane", 0, nullptr);
        if (mOptions.mLevel != nullptr)
        {
            return PlayLevel(*mApplication, mOptions, mIo, mObserver);
        }
        if (const char* plan = HostGetOnlinePlanOption())
        {
            return PlayOnline(plan);
        }
        return true;
    }
    void ShutdownLobby() override
    {
        if (mOnlineStarted)
        {
            NetworkStateMachine::GetInstance().Shutdown();
            SetGameFrameHooks(mOfflineHooks);
            mOnlineStarted = false;
        }
    }
    void UnmountAll() override { FileSystem::UnmountAll(); }

    // No system object is told of the end on this host: the pads, the sound and the window close with their own steps.
    void NotifyShutdown() override {}
    void ShutdownPads() override { ShutdownInputDevices(); }
    bool Exists(GameGlobal global) const override
    {
        switch (global)
        {
            case GameGlobal::Application:
                return mApplication != nullptr;
            // The application owns its world's database, zone manager and sort queue: they go with it.
            case GameGlobal::ZoneManager:
            case GameGlobal::RenderQueue:
            case GameGlobal::ObjectDatabase:
                return false;
            case GameGlobal::Renderer:
                return GetGameRenderer() != nullptr;
            case GameGlobal::NetworkActorTable:
                return mActorTable != nullptr;
            case GameGlobal::NetworkManager:
                return mNetwork != nullptr;
            // The class registry keeps the descriptors the static objects of the layers beneath name until the process
            // ends; the other globals are not made yet (see above).
            default:
                return false;
        }
    }
    void Delete(GameGlobal global) override
    {
        switch (global)
        {
            case GameGlobal::Application:
                NetworkGameManagerService::Install(nullptr);
                InstallServices(nullptr);
                SetApplication(nullptr);
                mApplication = nullptr;
                break;
            case GameGlobal::Renderer:
                StopRasterizer();
                break;
            case GameGlobal::NetworkActorTable:
                SetNetworkActorTable(nullptr);
                mActorTable.reset();
                break;
            case GameGlobal::NetworkManager:
                mNetwork.reset();
                break;
            default:
                break;
        }
    }

private:
    // The online games of the plan file, through the session loop with the plan as its front end.
    bool PlayOnline(const char* file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in.good() && !in.eof())
        {
            ReportUnder(kReportCategory, "The online plan \"%s\" cannot be read: %s",
                        PrintableText(String(file)).GetText(), std::strerror(errno));
            return false;
        }
        OnlinePlan plan;
        String why;
        if (!plan.Parse(String(text.str().c_str()), file, why))
        {
            ReportUnder(kReportCategory, "The online plan cannot be used: %s", why.GetText());
            return false;
        }
        OnlinePlanFrontEnd frontEnd(plan, mNetwork->mGameSettings.Get());
        if (!frontEnd.StartNetwork(*mNetwork))
        {
            return false;
        }
        gSystem->SetFrameLimit(plan.mFrames);
        OnlineGameSystemHost host(*mApplication, *mNetwork);
        host.SetQuitRequest([] { return !gSystem->IsRunning() || HostEndRequested() != 0; });
        OnlineSessionLoop session(host, *mNetwork, frontEnd);
        OnlineNetworkGameManager manager(*mNetwork, session);
        NetworkGameManagerService::Install(&manager);
        InGameNotificationsService* notifications = InGameNotificationsService::Install(mNetwork.get());
        session.Run();
        InGameNotificationsService::Install(notifications);
        NetworkGameManagerService::Install(&mSolo);
        String summary;
        summary.Format("The online session ended after %d turns and %d games", session.GetTurnsPlayed(),
                       session.GetGamesStarted());
        StartupReport(summary.GetText());
        return true;
    }

    // The services the layers beneath reach the game through, with the application or (null) none.
    static void InstallServices(GameSystem* application)
    {
        const bool on = application != nullptr;
        GameSystemService::Install(application);
        GameSoundPlayerService::Install(on ? application->GetSoundPlayer() : nullptr);
        HitQueueService::Install(on ? &HitQueue::Instance() : nullptr);
        BulletTrailsService::Install(on ? &BulletTrails::Service() : nullptr);
        ExplosionBlastService::Install(on ? &GetExplosionBlastService() : nullptr);
        ImpactEffectsService::Install(on ? &ImpactEffects::Instance() : nullptr);
        MaterialInfoService::Install(on ? &MaterialInfoLookup::Instance() : nullptr);
        WeaponLookupService::Install(on ? &WeaponLookup::Instance() : nullptr);
        SpeedMappingService::Install(on ? &WeaponLookup::Instance() : nullptr);
        FireModeLaunchService::Install(on ? &ProjectileLauncher::Instance() : nullptr);
        // The characters reach their laser designators through it.
        LaserDesignatorService::Install(on ? &LaserDesignatorInstance::Service() : nullptr);
        // The objects of play's notices.
        QJLocalizerService::Install(on ? &GetQJLocalizerService() : nullptr);
        // The flags and domination switches score through the game description.
        GamePlayInfoService::Install(on ? &GetGamePlayInfoService() : nullptr);
        // The movers' nearest waypoints and the vehicles' claims, on the running level's navigation.
        AINearestWaypointService::Install(on ? &AINavigationServices::Instance() : nullptr);
        AIWaypointClaimsService::Install(on ? &AINavigationServices::Instance() : nullptr);
        AIThreatService::Install(on ? &AIViewThreats::Instance() : nullptr);
    }

    const HostLevelOptions& mOptions;
    LevelHostIo& mIo;
    LevelFrameObserver* mObserver;
    Counted<GameSystem> mApplication;
    std::unique_ptr<InGameNotifications> mNetwork;
    // Made after the manager and deleted before it: it uses the manager's world.
    std::unique_ptr<NetworkActorTable> mActorTable;
    SoloNetworkGameManager mSolo;
    bool mOnlineStarted = false;
    GameFrameHooks mOfflineHooks;
};

} // namespace

int GameStartup(LevelFrameObserver* observer)
{
    const HostLevelOptions& options = HostGetLevelOptions();
    // A modal menu's frames count against the frame limit too: a set that never finishes ends with it.
    gSystem->SetFrameLimit(options.mFrames);

    const bool playLevel = options.mLevel != nullptr;
    if (playLevel && HostGetOnlinePlanOption() != nullptr)
    {
        StartupReport("A level is played alone or online: --level and --online-plan are not taken together");
        return kExitStatusFailure;
    }
    if (playLevel && (options.mMode == nullptr || options.mMission == nullptr))
    {
        StartupReport("A level is played with its game-mode and mission scripts: --mode=NAME and --mission=NAME are "
                      "needed with --level");
        return kExitStatusFailure;
    }
    // Before the pads open, and before anything is started that a faulty pad script would have started for nothing.
    LevelHostIo io;
    if (playLevel && !io.Open(options))
    {
        return kExitStatusFailure;
    }

    ProgramSteps steps(options, io, observer);
    const bool ran = GameMain(steps);
    // An end asked from outside is told in the status, as the shell tells of a program its signal ended.
    if (const int signal = HostEndRequested())
    {
        return kExitStatusSignalBase + signal;
    }
    return ran ? 0 : kExitStatusFailure;
}
