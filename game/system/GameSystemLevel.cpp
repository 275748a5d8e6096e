#include "ai/agents/AIAgent.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "base/containers/HashBytes.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/StateObject.h"
#include "core/script/ScriptMessage.h"
#include "core/streaming/BlockPool.h"
#include "core/streaming/SoundPool.h"
#include "core/streaming/StreamingManager.h"
#include "effects/game/AmbientSoundZone.h"
#include "effects/game/Fade.h"
#include "effects/game/GameEffect.h"
#include "effects/sky/SkyScene.h"
#include "entity/animated/AnimatedEntity.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "game/description/ActorStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/DrovMarkScript.h"
#include "game/system/DeadObject.h"
#include "game/system/GameFrameHooks.h"
#include "game/system/GameSystem.h"
#include "game/system/LoadingScreen.h"
#include "game/system/LumpLoader.h"
#include "game/system/MenuHooks.h"
#include "game/system/MenuMessageQueue.h"
#include "game/system/NetworkGameManagerService.h"
#include "game/system/SpawnPointSelection.h"
#include "game/text/QJLocalizer.h"
#include "level/objects/CountdownTimer.h"
#include "level/objects/ToggleObject.h"
#include "lighting/zones/Zone.h"
#include "lighting/zones/ZoneDistanceTable.h"
#include "lighting/zones/ZoneManager.h"
#include "render/RasterizerStartup.h"
#include "render/core/HwRenderer.h"
#include "sound/HwSoundDevice.h"
#include "sound/InterleavedSoundStream.h"
#include "sound/SoundManager.h"
#include "sound/SoundResource.h"
#include "weapons/SpawnPoint.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/triggers/TriggerManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{

constexpr char kReportCategory[] = "GameSystem";
constexpr int kRunning = 1;
// The share of the loading bar that the level's lumps fill; the preload of the first frame fills the rest.
constexpr float kLumpShareOfBar = 0.3f;
const Vector3 kLevelGravity(0.0f, 0.0f, -14.715f);
// The pools' shares of the free memory.
constexpr int64_t kMemoryLeftOver = 0x400000;
constexpr int64_t kMinimumResourcePool = 0x100000;
constexpr int64_t kSoundPoolBytes = 1835008;
constexpr uint32_t kResourcePoolReserve = 0x20000;
constexpr int64_t kHostHeapMargin = int64_t(64) << 20;
constexpr uint64_t kKeepAliveIntervalMs = 1000;
// When the keep-alive callback's second began.
uint64_t gKeepAliveStart = 0;

// The level's two scripts: calls into them are made by name, and only when the script defines the function.
bool Defines(DrovMarkScript* script, const char* function)
{
    return script != nullptr && script->GetContext().HasFunction(function);
}

// A callback that raises an error costs only itself: it is reported and the level goes on.
void Call(DrovMarkScript* script, const char* function)
{
    if (Defines(script, function) && !script->GetContext().CallFunction(function))
    {
        ReportUnder(kReportCategory, "The script \"%s\" failed in \"%s\": %s", script->GetName().GetText(), function,
                    script->GetContext().GetLastError().GetText());
    }
}

// The one script a lump must hold; null, after the report of the count, when it holds another number of objects.
DrovMarkScript* LoadLevelScript(const char* category, const PathString& name, const char* countMessage)
{
    Array<Counted<CoreObject>> objects;
    LoadLumpObjects(String(category), String(name), false, kLoadProgressNone, nullptr, &objects, nullptr, 0.0f, 0.0f);
    DrovMarkScript* script = objects.GetCount() == 1 ? RttiCast<DrovMarkScript>(objects[0].Get()) : nullptr;
    if (script == nullptr)
    {
        String text;
        text.Format(countMessage, objects.GetCount());
        if (gSystem != nullptr)
        {
            gSystem->ErrorMessage(text.GetText(), "Error");
        }
        else
        {
            ReportUnder(kReportCategory, "%s", text.GetText());
        }
    }
    // The object stays in the world database, which holds it for the level.
    return script;
}

// "Load." and the number a level file name begins with ("12.Town": the number 12, decimal or "0x" hexadecimal, then a
// point), else "Load." and the whole name.
String BackgroundName(const String& levelFile)
{
    const char* text = levelFile.GetText();
    const char* point = std::strchr(text, '.');
    if (point != nullptr && point != text)
    {
        String head(text, int(point - text));
        const char* digits = head.GetText();
        int base = 10;
        if (head.GetLength() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        {
            base = 16;
            digits += 2;
        }
        char* end = nullptr;
        const long number = std::strtol(digits, &end, base);
        if (end != digits && *end == 0 && digits[0] != '-' && digits[0] != '+' && digits[0] != ' ')
        {
            String name;
            name.Format("Load.%ld", number);
            return name;
        }
    }
    return String("Load.") + levelFile;
}

} // namespace

GameSystem::LoadingBarRange GameSystem::GetLumpBarRange(int64_t sizesBefore, int64_t size, int64_t total)
{
    // Without a total (every lump missing or empty) the bar has nothing to show and stays where it is.
    if (total <= 0)
    {
        return {0.0f, 0.0f};
    }
    return {kLumpShareOfBar * float(double(sizesBefore) / double(total)),
            kLumpShareOfBar * float(double(sizesBefore + size) / double(total))};
}

int64_t GameSystem::GetResourcePoolBytes(int64_t freeBytes)
{
    const int64_t bytes = freeBytes - kMemoryLeftOver;
    if (bytes < kMinimumResourcePool)
    {
        ReportUnder(kReportCategory,
                    "Only %lld bytes are free: the resource pool is given %lld bytes, not the free memory less %lld",
                    static_cast<long long>(freeBytes), static_cast<long long>(kMinimumResourcePool),
                    static_cast<long long>(kMemoryLeftOver));
        return kMinimumResourcePool;
    }
    return bytes;
}

String GameSystem::GetBackgroundName(const String& levelFile)
{
    return BackgroundName(levelFile);
}

void GameSystem::PublishGlobals(DrovMarkScript* script)
{
    if (script == nullptr)
    {
        return;
    }
    ScriptGlobalObjects objects;
    objects.mGameInterface = this;
    objects.mGamePlayInfo = mGamePlayInfo.Get();
    objects.mMemoryCardInterface = mMemoryCardInterface.Get();
    objects.mMessageQueue = mScriptMessageQueue.Get();
    objects.mLocalizer = mLocalizer.Get();
    objects.mAIManager = mAIManager.Get();
    objects.mMenuMessageQueue = GetMenuMessageQueue();
    PublishScriptGlobals(script, objects);
}

void GameSystem::StartLevelAI(ObjectDatabase* database)
{
    ReleaseLevelAI();
    SendCreateCallback created(database);
    mAIManager.Reset(RttiCast<AIManager>(ClassRegistry::CreateObjectByName(String(kAIManagerClass), created)));
    if (!mAIManager)
    {
        // The registry has said which class it lacks; the level plays without AI.
        return;
    }
    AIManager::SetCurrent(mAIManager.Get());
    // The entities reach the level's AI through it; what was installed before comes back with the level's end.
    mPreviousAIService = AIManagerService::Install(mAIManager.Get());
    MsgInit init(nullptr, database);
    (void)mAIManager->SendMessage(init);
    mAIManager->ResetClocks(GetTime());
}

void GameSystem::ReleaseLevelAI()
{
    if (!mAIManager)
    {
        return;
    }
    if (AIManager::Get() == mAIManager.Get())
    {
        AIManager::SetCurrent(nullptr);
    }
    if (AIManagerService::Get() == mAIManager.Get())
    {
        (void)AIManagerService::Install(mPreviousAIService);
    }
    mPreviousAIService = nullptr;
    // Its destructor removes the squads, then the individuals.
    mAIManager = nullptr;
}

void GameSystem::StartLevel()
{
    ObjectDatabase* database = mWorldDatabase.get();
    GamePlayInfo* game = mGamePlayInfo.Get();
    if (database == nullptr || game == nullptr)
    {
        ReportUnder(kReportCategory, "No level can start before the world and the game description exist");
        return;
    }

    SetLevelFinished(false);
    mUnreadLumps.Clear(true);
    if (mEntityManager != nullptr)
    {
        mEntityManager->ClearTree();
    }
    AddToDatabaseCallback addToWorld(database);
    (void)ClassRegistry::CreateObject(&PhysicsWorld::StaticClassDescriptor, addToWorld);
    if (QJLocalizer* localizer = GetLocalizer())
    {
        // A topic the disc lacks has said so; its texts answer "ERROR!".
        for (const char* topic : {"InGame", "EndGame", "PauseMenu"})
        {
            (void)localizer->LoadStrings(String(topic));
        }
    }

    mGameModeScript =
        LoadLevelScript(kLumpCategoryGameMode, game->GetModeScript(), "1 Gameplay-mode script needed, %i found..!");
    mMissionScript =
        LoadLevelScript(kLumpCategoryMission, game->GetMissionScript(), "1 Gameplay-script needed, %i found..!");
    PublishGlobals(mMissionScript);
    PublishGlobals(mGameModeScript);
    Call(mMissionScript, "OnIntro");

    const bool showfloor = IsShowfloor();
    game->ClearLumps();
    game->AddLump(String(kLumpCategoryCustom), String("Default"), 0);
    game->AddLump(String(kLumpCategoryAllWeapons), String("Default"), 0);
    game->AddLump(String(kLumpCategoryCustom), String("MaterialEffects"), 0);
    game->AddLump(String(kLumpCategoryLevel), String(game->GetLevelFile()), 0);
    for (const char* menu : {"PauseOnline", "IngameLobby", "InGameNetworkError"})
    {
        game->AddLump(String(kLumpCategoryMenu), showfloor ? String(menu) + "Showfloor" : String(menu), 0);
    }

    Call(mMissionScript, "OnLoad");
    Call(mGameModeScript, "OnLoad");

    // The list is copied: a lump's objects may queue further lumps while it loads.
    const Array<LumpRequest> lumps = game->SortLumps();
    // A lump that is not there loads nothing and counts 0; most levels lack some of the usual ones.
    Array<int64_t> sizes;
    int64_t total = 0;
    for (const LumpRequest& lump : lumps)
    {
        const bool present = LumpExists(lump.mCategory, String(lump.mName));
        const int32_t size = present ? GetLumpSize(lump.mCategory, String(lump.mName)) : -1;
        sizes.Add(present ? (size > 0 ? size : 0) : -1);
        total += size > 0 ? size : 0;
    }

    SetLoadingScreenDisplay(mAspect, mVideoMode, showfloor);
    LoadBackgroundLump(BackgroundName(String(game->GetLevelFile())));
    int64_t before = 0;
    bool first = true;
    for (int i = 0; i < lumps.GetCount(); ++i)
    {
        const LumpRequest& lump = lumps[i];
        if (sizes[i] < 0)
        {
            continue;
        }
        const LoadingBarRange range = GetLumpBarRange(before, sizes[i], total);
        before += sizes[i];
        Array<Counted<CoreObject>> objects;
        // A lump that is on the disc but cannot be read leaves the level without what it holds: the reader has said
        // why, and the lump is kept for the caller, which must not play such a level as if it were whole.
        if (!LoadLumpObjects(lump.mCategory, String(lump.mName), false,
                             first ? kLoadProgressFresh : kLoadProgressContinue, nullptr, &objects, nullptr,
                             range.mStart, range.mEnd))
        {
            String unread(lump.mCategory);
            unread += ".";
            unread += String(lump.mName);
            mUnreadLumps.Add(unread);
        }
        first = false;
        if (lump.mCategory == kLumpCategoryMenu)
        {
            LumpGroup group;
            group.mName = String(lump.mName);
            group.mObjects = std::move(objects);
            mLumpGroups.Add(std::move(group));
        }
    }
    ObjectReferenceTracker::Reset();
    LinkWeaponModelSets(database);
    ReleaseBackgroundLump();
    // The bar goes on at vertical blank through the level's start, until its last step.
    InstallLoadingBarDrawer();

    mSoundPlayer->SetEnabled(true);
    if (mSoundManager != nullptr)
    {
        mSoundManager->StopVoices();
    }
    MsgInit init(nullptr, database);
    database->BroadcastMessage(init);
    // Only the material infos the level's collision uses stay, with what they reference.
    ImpactEffects::Instance().PrepareLevel(database);
    mSkyScene = RttiCast<SkyScene>(database->FindFirstObjectOfClass(&SkyScene::StaticClassDescriptor));
    if (mSkyScene != nullptr)
    {
        mSkyScene->Initialize();
    }

    if (mZoneManager != nullptr)
    {
        mZoneManager->Rebuild(*database);
        // The old level's zone list goes; the new one measures the rebuilt zones.
        mLevelZoneList = std::make_unique<ZoneDistanceTable>();
        mLevelZoneList->Init(mZoneManager.get());
    }
    if (mSoundManager != nullptr)
    {
        GetSoundDevice().SetReverb(0, 0, 0, 0.0f);
    }

    StartLevelAI(database);

    mSpawnPoints.Clear(true);
    {
        Array<CoreObject*> points;
        database->FindAllObjectsOfClass(&SpawnPoint::StaticClassDescriptor, points);
        for (CoreObject* point : points)
        {
            mSpawnPoints.Add(static_cast<SpawnPoint*>(point));
        }
    }

    PublishGlobals(mMissionScript);
    PublishGlobals(mGameModeScript);
    BulletTrails::CreateForLevel();
    if (mScriptMessageQueue)
    {
        mScriptMessageQueue->ClearReadyMessages();
    }
    // The level's ambience, when its lumps brought one: a level without keeps the stream the manager held.
    if (mAmbientSoundZoneManager != nullptr)
    {
        if (auto* ambient = RttiCast<InterleavedSoundStream>(database->FindObject(
                &InterleavedSoundStream::StaticClassDescriptor, String("Ambient"), String(), true)))
        {
            mAmbientSoundZoneManager->Initialize(ambient);
        }
    }
    SetFading(nullptr);

    Call(mMissionScript, "OnInitialize");
    Call(mGameModeScript, "OnInitialize");

    game->SetAbortGame(false);
    if (game->GetGameType() == kGameTypeSinglePlayer)
    {
        TakeCheckpoint(mCurrentCheckpoint.Get());
    }
    game->SetGameStatus(kRunning);
    game->ResetFactionStatistics();

    CreateResourcePools();
    if (mEntityManager != nullptr)
    {
        mEntityManager->RebuildTree();
    }
    if (PhysicsWorld* physics = RttiCast<PhysicsWorld>(database->LookupIdEntry(&PhysicsWorld::StaticClassDescriptor)))
    {
        physics->SetGravity(kLevelGravity);
    }
    RemoveLoadingBarDrawer();
}

void GameSystem::UpdateLevelScripts()
{
    const bool authoritative = IsAuthoritative();
    if (authoritative)
    {
        Call(mGameModeScript, "OnUpdate");
        Call(mMissionScript, "OnUpdate");
    }
    if (mGameModeScript == nullptr || mLevelFinished)
    {
        return;
    }
    // Without an online game loop the level is played as in a running online game: the game-mode script decides.
    NetworkGameManagerService* network = NetworkGameManagerService::Get();
    const int state = network != nullptr ? network->GetGameLoopState() : NetworkGameManagerService::kLoopStatePlaying;
    if (authoritative && state != NetworkGameManagerService::kLoopStateNone)
    {
        uint8_t finished = 0;
        if (Defines(mGameModeScript, "IsFinished") &&
            !mGameModeScript->GetContext().CallFunctionWithResult("IsFinished", 'b', &finished))
        {
            ReportUnder(kReportCategory, "The script \"%s\" failed in \"IsFinished\": %s",
                        mGameModeScript->GetName().GetText(), mGameModeScript->GetContext().GetLastError().GetText());
            finished = 0;
        }
        SetLevelFinished(finished != 0);
    }
    else
    {
        SetLevelFinished(state == NetworkGameManagerService::kLoopStateOver);
    }
}

void GameSystem::SetLevelFinished(bool finished)
{
    if (finished && !mLevelFinished)
    {
        SetFading(nullptr);
        // Set first: a script that ends the level again from its "OnFinish" does not run it twice.
        mLevelFinished = true;
        Call(mGameModeScript, "OnFinish");
        Call(mMissionScript, "OnFinish");
        // After the callbacks, which may name the level that follows: the profiles record the level just played.
        if (mGamePlayInfo.Get() != nullptr)
        {
            mGamePlayInfo->UpdateProfiles();
        }
    }
    mLevelFinished = finished;
}

void GameSystem::EndLevel()
{
    if (HwRenderer* renderer = GetGameRenderer())
    {
        renderer->WaitForVSyncs();
    }
    if (mSkyScene != nullptr)
    {
        mSkyScene->Clear();
    }
    mSkyScene = nullptr;
    mSpawnPoints.Clear(true);
    mPendingSpawns.Clear(true);
    mSubtitleQueue.Clear(true);
    mSubtitleDirty = true;
    Start();
}

void GameSystem::QueueMenu(int player, int menuSet, int argument)
{
    for (MenuRequest& request : mMenuRequests)
    {
        if (request.mPlayer == player)
        {
            request.mMenuSet = menuSet;
            return;
        }
    }
    mMenuRequests.Add(MenuRequest{player, menuSet, argument});
}

void GameSystem::RunQueuedMenus()
{
    // Only the first request of a player entry with a pad runs; the others are dropped with it when the list is
    // emptied. Without the menus' library (the tools, most tests) nothing runs. The list is taken first: a menu's
    // script may queue the next request while its set runs.
    Array<MenuRequest> requests(std::move(mMenuRequests));
    const MenuHooks& hooks = GetMenuHooks();
    GamePlayInfo* info = mGamePlayInfo.Get();
    if (hooks.mRunMenu == nullptr || info == nullptr)
    {
        return;
    }
    for (const MenuRequest& request : requests)
    {
        const PlayerEntry* entry = info->GetPlayer(request.mPlayer);
        if (entry == nullptr || entry->mJoystick == -1)
        {
            continue;
        }
        if (hooks.mCanRunMenu != nullptr && !hooks.mCanRunMenu(request.mMenuSet))
        {
            break;
        }
        // The level's sounds wait, where they were, while the set runs.
        SuspendedSounds suspended;
        SuspendSounds(suspended, kSuspendAll);
        if (request.mMenuSet == kEndGameMenuSet && info->GetGameStatus() == 1)
        {
            Call(mMissionScript, "OnOutro");
        }
        hooks.mRunMenu(request.mPlayer, request.mMenuSet, request.mArgument, true, true);
        // A game that ends from the menu leaves its sounds stopped.
        if (!info->GetAbortGame() && !(request.mMenuSet == kEndGameMenuSet && info->GetEndGameOption() != 0))
        {
            PreStream(0.0f, 0.0f);
            ResumeSounds(suspended, kSuspendAll, 1.0f);
        }
        break;
    }
}

void GameSystem::SetFading(CoreObject* fade)
{
    mLevelFade = nullptr;
    if (fade == nullptr)
    {
        mMusicVolume = 1.0f;
        mEffectsVolume = 1.0f;
        mSpeechVolume = 1.0f;
        mHudFade = 0.0f;
        mFilterFade = 0.0f;
        // The fade slot is the fade's alone: left as the last fade wrote it, a level that ended in a fade to black
        // would start the next one black.
        for (PlayerView& view : mPlayerViews)
        {
            if (view.mPostProcess != nullptr)
            {
                PostProcessSlot& slot = view.mPostProcess->GetSlot(PostProcessState::kSlotFade);
                slot.mKind = 0;
                slot.mPreset = nullptr;
                slot.mValue = 0.0f;
            }
        }
        return;
    }
    auto* resource = RttiCast<FadeResource>(fade);
    if (resource == nullptr)
    {
        ReportUnder(kReportCategory, "\"%s\" is no fade", fade->GetName().GetText());
        return;
    }
    // Made for the level's database but not held by it: the game system's reference is the only one.
    Counted<CoreObject> instance(resource->CreateInstance(gGlobalContext.mDatabase, false));
    if (auto* started = RttiCast<FadeInstance>(instance.Get()))
    {
        started->Reset();
        mLevelFade = instance;
    }
}

void GameSystem::SetFadingByName(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    CoreObject* fade = database != nullptr
                           ? database->FindObject(&FadeResource::StaticClassDescriptor, name, String(), true)
                           : nullptr;
    // An unknown name keeps the fade that plays.
    if (fade != nullptr)
    {
        SetFading(fade);
    }
}

void GameSystem::PlayAmbientSound(const String& name, float time)
{
    if (mAmbientSoundZoneManager != nullptr)
    {
        (void)mAmbientSoundZoneManager->PlayAmbientSound(name, time);
    }
}

void GameSystem::UpdateFading(float unscaledDt)
{
    auto* fade = RttiCast<FadeInstance>(mLevelFade.Get());
    if (fade == nullptr || fade->GetResource() == nullptr)
    {
        return;
    }
    // The values of the time the previous frame reached: a fade's first frame shows time 0.
    const FadeResource* resource = fade->GetResource();
    const float t = fade->GetTime();
    const int faders = resource->GetFaderCount();
    mMusicVolume = faders >= 1 ? resource->EvaluateFader(FadeResource::kMusicFader, t) : 1.0f;
    mEffectsVolume = faders >= 2 ? resource->EvaluateFader(FadeResource::kOtherSoundsFader, t) : 1.0f;
    mSpeechVolume = faders >= 3 ? resource->EvaluateFader(FadeResource::kSpeechFader, t) : 1.0f;
    mHudFade = faders >= 4 ? resource->EvaluateFader(FadeResource::kHudFader, t) : 1.0f;
    mFilterFade = resource->EvaluateFilterFader(t);
    for (PlayerView& view : mPlayerViews)
    {
        if (view.mPostProcess != nullptr)
        {
            fade->ApplyFilter(*view.mPostProcess);
        }
    }
    (void)fade->Advance(unscaledDt);
}

bool GameSystem::IsFadingDone() const
{
    const auto* fade = RttiCast<FadeInstance>(mLevelFade.Get());
    return fade == nullptr || fade->IsFinished();
}

void GameSystem::NetworkKeepAlive(int flag)
{
    const uint64_t now = GetTimeMs();
    if (flag == 0)
    {
        gKeepAliveStart = now;
        return;
    }
    if (now - gKeepAliveStart < kKeepAliveIntervalMs)
    {
        return;
    }
    gKeepAliveStart = now;
    if (NetworkGameManagerService* network = NetworkGameManagerService::Get())
    {
        network->IdleUpdate();
    }
}

void GameSystem::CreateResourcePools()
{
    StreamingManager* streaming = gGlobalContext.mStreamingManager;
    if (streaming == nullptr)
    {
        return;
    }
    streaming->SetKeepAliveCallback(&NetworkKeepAlive);
    NetworkKeepAlive(0);
    streaming->SetDatabase(mWorldDatabase.get());
    // The pools go with the game system's own streaming manager (Reset deletes them together); a manager someone
    // else made keeps its own providers, which would otherwise outlive the pools they name.
    if (streaming != mStreamingManager.get())
    {
        return;
    }
    if (mResourcePool == nullptr)
    {
        // The guest heap also gives each host thread's allocator whole 32 MB segments as the level runs: two of them
        // stay out of the pool's reach, besides the 4 MB the pool leaves.
        const int64_t heapFree = gSystem != nullptr ? int64_t(gSystem->GetFreeMemory()) : 0;
        const int64_t freeBytes = std::max<int64_t>(heapFree - kHostHeapMargin, 0);
        mResourcePoolBytes = std::min<int64_t>(GetResourcePoolBytes(freeBytes), UINT32_MAX);
        mSoundPoolBytes = kSoundPoolBytes;
        mResourcePool = std::make_unique<BlockPool>();
        mResourcePool->Initialize(uint32_t(mResourcePoolBytes));
        mSoundPool = std::make_unique<SoundPool>();
        mSoundPool->Initialize(uint32_t(mSoundPoolBytes));
    }
    // Each takes its class from the default heap.
    streaming->SetClassProvider(&Resource::StaticClassDescriptor, mResourcePool.get(), kResourcePoolReserve);
    streaming->SetClassProvider(&SoundResource::StaticClassDescriptor, mSoundPool.get(), 0);
}

void GameSystem::AddSpawnedObject(CoreObject* object)
{
    if (object == nullptr || mWorldDatabase == nullptr)
    {
        return;
    }
    mWorldDatabase->AddObject(object);
    // An animated entity waits, not updated, until the next frame's activation step; the caching pass asks for its
    // resources meanwhile.
    if (auto* animated = RttiCast<AnimatedEntity>(object))
    {
        PendingSpawn pending;
        pending.mEntity.Reset(animated);
        pending.mTime = GetTime();
        mPendingSpawns.Add(std::move(pending));
        if (mEntityManager != nullptr)
        {
            mEntityManager->SetUpdated(animated, false);
        }
    }
}

void GameSystem::RemoveSpawnedObject(Entity* entity)
{
    for (int i = mPendingSpawns.GetCount() - 1; i >= 0; --i)
    {
        if (mPendingSpawns[i].mEntity.Get() == entity)
        {
            mPendingSpawns.RemoveAt(i);
            return;
        }
    }
}

void GameSystem::ActivateSpawnedObjects()
{
    const GameFrameHooks& hooks = GetGameFrameHooks();
    for (int i = mPendingSpawns.GetCount() - 1; i >= 0; --i)
    {
        if (hooks.mNetworkStateUpdate != nullptr)
        {
            hooks.mNetworkStateUpdate();
        }
        if (hooks.mNotificationsIdleUpdate != nullptr)
        {
            hooks.mNotificationsIdleUpdate();
        }
        // A spawn waits, not updated, until its animations are in memory; it then starts them from the beginning.
        if (auto* animated = RttiCast<AnimatedEntity>(mPendingSpawns[i].mEntity.Get()))
        {
            if (!animated->IsAnimationResident())
            {
                continue;
            }
            if (ModelSetBinding* binding = animated->GetBinding(); binding != nullptr)
            {
                if (AnimationStateMachine* machine = binding->GetStateMachine())
                {
                    machine->SetTime(0.0f);
                }
            }
            if (mEntityManager != nullptr)
            {
                mEntityManager->SetUpdated(animated, true);
            }
        }
        mPendingSpawns.RemoveAt(i);
    }
    if (mPendingSpawns.GetCount() == 0)
    {
        mPendingSpawns.Clear(true);
    }
}

String GameSystem::FindRandomSpawnPoint(bool ucf, bool draskari)
{
    SpawnPoint* point = ChooseRandomSpawnPoint(mSpawnPoints, ucf, draskari);
    return point != nullptr ? point->GetName() : String();
}

String GameSystem::FindNextFreeSpawnPoint(bool ucf, bool draskari)
{
    Array<Vector3> players;
    for (int i = 0; i < GetPlayerCount(); ++i)
    {
        if (Entity* actor = GetPlayerEntry(i).mActor)
        {
            players.Add(actor->GetWorldTransform().GetTranslation());
        }
    }
    SpawnPoint* point = ChooseNextFreeSpawnPoint(mSpawnPoints, ucf, draskari, mNextSpawnPoint, players);
    return point != nullptr ? point->GetName() : String();
}

void GameSystem::CacheResourceNamed(ClassDescriptor* resourceClass, const String& name)
{
    if (mWorldDatabase == nullptr)
    {
        return;
    }
    CoreObject* resource = mWorldDatabase->FindObject(resourceClass, name, String(), false);
    if (resource == nullptr)
    {
        return;
    }
    for (const Counted<CoreObject>& cached : mCachedResources)
    {
        if (cached.Get() == resource)
        {
            return;
        }
    }
    mCachedResources.Add(Counted<CoreObject>(resource));
}

void GameSystem::CacheActor(const String& name)
{
    CacheResourceNamed(&EntityResource::StaticClassDescriptor, name);
}

void GameSystem::CacheWeapon(const String& name)
{
    CacheResourceNamed(&WeaponResource::StaticClassDescriptor, name);
}

void GameSystem::TakeCheckpoint(CoreObject* checkpoint)
{
    if (checkpoint == nullptr)
    {
        return;
    }
    mLastCheckpoint.Reset(checkpoint);
    mCheckpointFlags[0] = 1;
    // Every local player's HUD shows the checkpoint notice this frame.
    for (int i = 0; i < GetPlayerCount(); ++i)
    {
        if (auto* view = RttiCast<FirstPerson>(GetPlayerEntry(i).mView);
            view != nullptr && view->GetHudState() != nullptr)
        {
            view->GetHudState()->mFrameFlag = 1;
        }
    }
    if (Defines(mMissionScript, "OnCheckPoint") &&
        !mMissionScript->GetContext().CallFunctionWithArgs("OnCheckPoint", "so", checkpoint->GetName().GetText(),
                                                           checkpoint))
    {
        ReportUnder(kReportCategory, "The script \"%s\" failed in \"OnCheckPoint\": %s",
                    mMissionScript->GetName().GetText(), mMissionScript->GetContext().GetLastError().GetText());
    }
    const bool hadStream = mCheckpointStream != nullptr;
    mCheckpointStream = std::make_unique<CheckpointStream>();
    if (hadStream && mEntityManager != nullptr)
    {
        PruneForCheckpoint(checkpoint);
        mEntityManager->RemoveFinished(true, false);
    }

    const uint32_t none = 0;
    CheckpointStream& stream = *mCheckpointStream;
    const uint32_t spawnCount = uint32_t(mPendingSpawns.GetCount());
    stream.MarkSection("pending spawns");
    stream.WriteBytes(&spawnCount, int(sizeof(spawnCount)));
    for (const PendingSpawn& spawn : mPendingSpawns)
    {
        stream.WriteObjectId(spawn.mEntity.Get());
    }
    stream.MarkSection("toggle objects");
    ToggleObject::SaveAll(stream);
    stream.MarkSection("countdown timers");
    CountdownTimer::SaveAll(stream);
    if (GamePlayInfo* game = mGamePlayInfo.Get())
    {
        stream.MarkSection("game");
        game->WriteCheckpoint(stream);
    }
    if (mEntityManager != nullptr)
    {
        stream.MarkSection("entities");
        mEntityManager->SaveCheckpoint(stream);
    }
    stream.MarkSection("triggers");
    if (mTriggerManager != nullptr)
    {
        mTriggerManager->SaveState(stream);
    }
    else
    {
        stream.WriteBytes(&none, 4); // no triggered functions
    }
    if (mGameEffectManager != nullptr)
    {
        stream.MarkSection("game effects");
        mGameEffectManager->SaveCheckpoint(stream);
    }
    // The players' first-person views, in the order of the player entries, each followed by the player's statistics:
    // the shots, hits and kills since the start come back with a restore.
    Array<const PlayerEntry*> viewed;
    for (int i = 0; mGamePlayInfo.Get() != nullptr && i < mGamePlayInfo->GetNrOfPlayers(); ++i)
    {
        const PlayerEntry* entry = mGamePlayInfo->GetPlayer(i);
        if (entry->mView.Get() != nullptr)
        {
            viewed.Add(entry);
        }
    }
    const uint32_t viewCount = uint32_t(viewed.GetCount());
    stream.MarkSection("player views");
    stream.WriteBytes(&viewCount, int(sizeof(viewCount)));
    for (const PlayerEntry* entry : viewed)
    {
        stream.RegisterObject(entry->mView.Get());
        if (ActorStatistics* statistics = entry->mStatistics.Get())
        {
            statistics->SaveState(stream);
        }
        else
        {
            const uint8_t none[ActorStatistics::kRecordSize] = {};
            stream.WriteBytes(none, ActorStatistics::kRecordSize);
        }
    }
    // The AI's agents, each with its own state, once those that nothing keeps have left.
    PruneAIObjects(checkpoint, stream);
    Array<AIAgent*> agents;
    if (mAIManager)
    {
        mAIManager->CollectObjects(agents);
    }
    const uint32_t agentCount = uint32_t(agents.GetCount());
    stream.MarkSection("AI objects");
    stream.WriteBytes(&agentCount, int(sizeof(agentCount)));
    for (AIAgent* agent : agents)
    {
        stream.RegisterObject(agent);
    }
    if (mGameModeScript != nullptr)
    {
        stream.MarkSection("game-mode script's globals");
        mGameModeScript->SaveGlobals(stream);
    }
    if (mMissionScript != nullptr)
    {
        stream.MarkSection("mission script's globals");
        mMissionScript->SaveGlobals(stream);
    }
    mCheckpointFlags[0] = 0;
}

bool GameSystem::IsInCheckpoint(CoreObject* object)
{
    if (mCheckpointStream == nullptr || object == nullptr)
    {
        return false;
    }
    const StateObject* state = RttiCast<StateObject>(object);
    return state != nullptr && mCheckpointStream->ContainsObject(state);
}

bool GameSystem::IsCheckpointClass(CoreObject* object)
{
    if (object == nullptr)
    {
        return false;
    }
    ClassDescriptor* descriptor = object->GetClassDescriptor();
    const uint32_t key = HashBytes(&descriptor, int(sizeof(descriptor)), 0);
    ClassDescriptor** found = mCheckpointClasses.Find(key);
    return found != nullptr && *found == descriptor;
}

void GameSystem::ForgetParkedEntity(Entity* entity)
{
    RemoveSpawnedObject(entity);
}

CoreScript* GameSystem::GetGameModeScript()
{
    return mGameModeScript;
}

CoreScript* GameSystem::GetMissionScript()
{
    return mMissionScript;
}

int GameSystem::GetGameType() const
{
    return mGamePlayInfo ? mGamePlayInfo->GetGameType() : kGameTypeSinglePlayer;
}

void RemoveFromDatabase(CoreObject* object)
{
    GameSystem* application = GetApplication();
    ObjectDatabase* database = application != nullptr ? application->GetWorldDatabase() : nullptr;
    if (object != nullptr && database != nullptr && !database->IsClearing())
    {
        database->RemoveObject(object);
    }
}
