/*
 * Keeps the list of player entries, addressed by index, and ties each entry to its actor, view,
 * camera, statistics and profile. Most access goes through GetPlayer, so an index out of range
 * ends in a neutral result instead of a bad access. SetPlayerActor binds and unbinds views
 * together with their cameras, which is why removal and re-creation pass through it first.
 * CreatePlayer lets the game-mode script make the actor, and UpdateProfiles later copies a
 * finished level's statistics into the profiles. Adding or removing entries can move the others in
 * memory, so pointers to them must not be kept across such a change.
 */
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/InGameNotificationsService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "game/description/ActorStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/input/PadManager.h"
#include "game/profile/PlayerProfile.h"
#include "game/system/GameSystem.h"
#include "game/system/MenuHooks.h"
#include "game/system/SettingTypes.h"
#include "level/cameras/Camera.h"
#include "level/cameras/CameraManager.h"

#include <algorithm>

// The player entries of the game description and the creation of their actors.

namespace
{
constexpr char kReportCategory[] = "GamePlayInfo";
constexpr int32_t kProfileKind = 1;

// The player's camera is made by class name: it comes with the level objects, and until then a viewed player has
// no camera object (its view is drawn from the view's own matrix).
Counted<CoreObject> CreateCamera()
{
    ClassDescriptor* descriptor = ClassRegistry::FindClass(String("Camera"));
    if (descriptor == nullptr)
    {
        return nullptr;
    }
    SendCreateCallback callback(nullptr);
    return Counted<CoreObject>(ClassRegistry::CreateObject(descriptor, callback));
}
} // namespace

PlayerEntry* GamePlayInfo::GetPlayer(int32_t index)
{
    // A -1 from one of the index searches below is refused here too, so their results can be
    // passed on unchecked. The pointer returned holds only until the list grows or shrinks.
    if (index < 0 || index >= GetNrOfPlayers())
    {
        return nullptr;
    }
    return &mPlayers[static_cast<size_t>(index)];
}

const PlayerEntry* GamePlayInfo::GetPlayer(int32_t index) const
{
    if (index < 0 || index >= GetNrOfPlayers())
    {
        return nullptr;
    }
    return &mPlayers[static_cast<size_t>(index)];
}

int32_t GamePlayInfo::GetNrOfPlayers() const
{
    return static_cast<int32_t>(mPlayers.size());
}

void GamePlayInfo::SetNrOfPlayers(int32_t count)
{
    // A negative count is taken as 0 and empties the list.
    count = std::max(count, 0);
    // Entries go from the end, so the players that remain keep their indexes.
    while (GetNrOfPlayers() > count)
    {
        // Unbound first: an entry destroyed with its view bound would leave its camera in the level.
        SetPlayerActor(GetNrOfPlayers() - 1, nullptr, nullptr);
        mPlayers.pop_back();
    }
    if (mPlayers.empty())
    {
        // pop_back keeps the vector's memory; swapping with an empty temporary gives it back.
        std::vector<PlayerEntry>().swap(mPlayers);
    }
    while (GetNrOfPlayers() < count)
    {
        // Growing from 2 to 4 adds two human UCF entries and leaves the first two as they are.
        PlayerEntry& entry = mPlayers.emplace_back();
        entry.mFaction = "UCF";
        entry.mControlType = "Human";
    }
}

String GamePlayInfo::GetPlayerName(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mName : String();
}

int32_t GamePlayInfo::GetNetId(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mNetId : -1;
}

void GamePlayInfo::SwitchTeam(int32_t index, const String& character)
{
    PlayerEntry* entry = GetPlayer(index);
    // Asking for the character the entry already has does nothing, so the faction is not flipped
    // either.
    if (entry == nullptr || character == entry->mCharacter)
    {
        return;
    }
    // In deathmatch the faction stays. In the other modes it toggles, and a faction other than UCF
    // becomes UCF.
    if (mGameMode != kGameModeDeathmatch)
    {
        SetPlayerFaction(index, String(entry->mFaction == "UCF" ? "DRASKARI" : "UCF"));
    }
    // The respawn as the new character is the online play code's; offline the request is only remembered.
    Respawn(index, entry->mSpawnPoint);
}

int32_t GamePlayInfo::AddPlayerConfiguration(const String& name, const String& character, const String& faction,
                                             const String& creationFunction, const String& controlType,
                                             int32_t joystick)
{
    PlayerEntry& entry = mPlayers.emplace_back();
    entry.mName = name;
    entry.mCharacter = character;
    entry.mFaction = faction;
    entry.mCreationFunction = creationFunction;
    entry.mControlType = controlType;
    entry.mJoystick = joystick;
    // The new entry is the last one. Its index can change later, because RemovePlayer moves the
    // last entry into the slot it frees.
    return GetNrOfPlayers() - 1;
}

void GamePlayInfo::SetPlayerCharacter(int32_t index, const String& character)
{
    if (PlayerEntry* entry = GetPlayer(index))
    {
        entry->mCharacter = character;
    }
}

String GamePlayInfo::GetPlayerCharacter(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mCharacter : String();
}

void GamePlayInfo::SetPlayerFaction(int32_t index, const String& faction)
{
    PlayerEntry* entry = GetPlayer(index);
    if (entry == nullptr)
    {
        return;
    }
    entry->mFaction = faction;
    // Only the success of the parse matters, not the bits. A name that does not parse is still
    // stored in the entry but never reaches the actor.
    uint32_t bits = 0;
    if (entry->mActor.Get() != nullptr && ParseRelationFlags(faction, bits))
    {
        entry->mActor->SetFaction(faction.GetText());
    }
    // Nothing is reported while a remote event is being applied, so a change that came in from
    // outside is not announced back. SetPlayerName follows the same rule.
    InGameNotificationsService* online = InGameNotificationsService::Get();
    if (online != nullptr && !online->IsApplyingRemoteEvent())
    {
        online->OnPlayerFactionChanged(entry->mNetId, faction.GetText());
    }
}

String GamePlayInfo::GetPlayerFaction(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mFaction : String();
}

void GamePlayInfo::SetPlayerControlType(int32_t index, const String& controlType)
{
    if (PlayerEntry* entry = GetPlayer(index))
    {
        entry->mControlType = controlType;
    }
}

String GamePlayInfo::GetPlayerControlType(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mControlType : String();
}

void GamePlayInfo::SetPlayerCreationFunction(int32_t index, const String& name)
{
    if (PlayerEntry* entry = GetPlayer(index))
    {
        entry->mCreationFunction = name;
    }
}

void GamePlayInfo::SetPlayerJoystick(int32_t index, int32_t joystick)
{
    if (PlayerEntry* entry = GetPlayer(index))
    {
        entry->mJoystick = joystick;
    }
}

bool GamePlayInfo::IsJoystickConnected(int32_t port) const
{
    return PadManager::GetInstance().IsPadConnected(port);
}

bool GamePlayInfo::IsLocalControlled(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    if (entry == nullptr)
    {
        return false;
    }
    // A joystick other than -1 makes the player local whatever the control type says. A human
    // without one is not local, even on the authoritative console.
    if (entry->mJoystick != -1)
    {
        return true;
    }
    // Bots are run by the authoritative console.
    return entry->mControlType.EqualsNoCase("AI") && IsAuthoritative();
}

bool GamePlayInfo::IsHumanControlled(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr && entry->mControlType.EqualsNoCase("Human");
}

bool GamePlayInfo::IsAIControlled(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr && entry->mControlType.EqualsNoCase("AI");
}

bool GamePlayInfo::IsLocalHumanControlled(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    // Goes by the joystick alone, so the control type has no say here, unlike in
    // IsHumanControlled.
    return entry != nullptr && entry->mJoystick != -1;
}

bool GamePlayInfo::IsRespawning(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr && entry->mRespawning;
}

void GamePlayInfo::Respawn(int32_t index, const String& spawnPoint)
{
    if (PlayerEntry* entry = GetPlayer(index))
    {
        // Only the spawn point is stored. The actor itself is made by CreatePlayer, which is given
        // its spawn point as an argument and does not read this one.
        entry->mSpawnPoint = spawnPoint;
    }
}

int32_t GamePlayInfo::GetPlayerSpawnCount(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mSpawnCount : -1;
}

CoreObject* GamePlayInfo::GetPlayerStatistics(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mStatistics.Get() : nullptr;
}

void GamePlayInfo::CreatePlayerProfile(int32_t index, const String& name, const String& password,
                                       const String& universe, const String& server, int32_t port)
{
    PlayerEntry* entry = GetPlayer(index);
    if (entry == nullptr)
    {
        return;
    }
    SendCreateCallback callback(nullptr);
    // The cast needs no check because the object is created from PlayerProfile's own descriptor.
    // The new profile stays local until it is filled in, so a failed creation leaves the entry's
    // previous profile in place.
    Counted<PlayerProfile> profile(
        static_cast<PlayerProfile*>(ClassRegistry::CreateObject(&PlayerProfile::StaticClassDescriptor, callback)));
    if (profile.Get() == nullptr)
    {
        return;
    }
    profile->Initialize(name, kProfileKind);
    // A profile without a record is still given to the entry, just without the password, universe
    // and server data.
    if (PlayerProfileRecord* record = profile->GetRecord())
    {
        record->SetPassword(password);
        record->SetUniverseName(universe);
        record->SetServer(server);
        record->SetInt(ProfileRecordLayout::kServerPort, port);
    }
    entry->mProfile = std::move(profile);
}

CoreObject* GamePlayInfo::GetPlayerProfile(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mProfile.Get() : nullptr;
}

CoreObject* GamePlayInfo::GetPlayerActor(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr ? entry->mActor.Get() : nullptr;
}

int32_t GamePlayInfo::GetPlayerKills(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    // The -1 covers both an index out of range and an entry without statistics, which keeps either
    // apart from a true count of 0. Deaths, points and headshots follow the same convention.
    return entry != nullptr && entry->mStatistics.Get() != nullptr ? entry->mStatistics->GetKills() : -1;
}

int32_t GamePlayInfo::GetPlayerDeaths(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr && entry->mStatistics.Get() != nullptr ? entry->mStatistics->GetDeaths() : -1;
}

int32_t GamePlayInfo::GetPlayerPoints(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr && entry->mStatistics.Get() != nullptr ? entry->mStatistics->mPoints : -1;
}

int32_t GamePlayInfo::GetPlayerHeadshots(int32_t index) const
{
    const PlayerEntry* entry = GetPlayer(index);
    return entry != nullptr && entry->mStatistics.Get() != nullptr ? entry->mStatistics->GetHeadshots() : -1;
}

int32_t GamePlayInfo::AddPlayer(const String& character, const String& faction, const String& controlType, Actor* actor,
                                FirstPerson* view, int32_t joystick)
{
    PlayerEntry& entry = mPlayers.emplace_back();
    entry.mCharacter = character;
    entry.mFaction = faction;
    entry.mControlType = controlType;
    entry.mJoystick = joystick;
    const int32_t index = GetNrOfPlayers() - 1;
    // The entry must already be in the list, since SetPlayerActor finds it by index.
    SetPlayerActor(index, actor, view);
    return index;
}

// Binds an actor and a view to an entry. A null view unbinds instead: the camera leaves the level
// and the frustum is freed. The actor is replaced in both cases, so a caller that wants to drop
// only the view passes the current actor again, as CreatePlayer does.
void GamePlayInfo::SetPlayerActor(int32_t index, Actor* actor, FirstPerson* view)
{
    PlayerEntry* entry = GetPlayer(index);
    if (entry == nullptr)
    {
        return;
    }
    entry->mActor.Reset(actor);
    // This has to come before mView changes, so that the entry still holds the old view while its
    // HUD is released.
    if (entry->mView.Get() != view)
    {
        entry->ReleasePlayerHud();
    }
    entry->mView.Reset(view);
    // The view's HUD, made as the entry receives it; the same view again keeps its HUD.
    if (const PlayerHudHooks& hud = GetPlayerHudHooks(); view != nullptr && hud.mCreate != nullptr)
    {
        entry->mPlayerHud.Reset(hud.mCreate(index, *view));
        view->SetPlayerHud(entry->mPlayerHud.Get());
    }
    GameSystem* application = GetApplication();
    if (view != nullptr)
    {
        // An entry that has a camera keeps it, so binding again does not put a second one into the
        // level. If creation failed earlier, the next bind tries again.
        if (entry->mCamera.Get() == nullptr)
        {
            entry->mCamera = CreateCamera();
            if (entry->mCamera.Get() != nullptr && application != nullptr)
            {
                application->AddSpawnedObject(entry->mCamera.Get());
                // The entry's camera is in use from now: the entities' view updates see it. Its removal from the
                // database takes it off the list again.
                CameraManager* cameras = application->GetCameraManager();
                if (auto* camera = RttiCast<Camera>(entry->mCamera.Get()); camera != nullptr && cameras != nullptr)
                {
                    cameras->AddCamera(camera);
                }
            }
        }
        // Anything other than 16:9, a missing application included, is treated as 4:3, which is
        // about 1.33 against 1.78.
        const float aspect =
            application != nullptr && application->GetAspect() == kAspect16By9 ? 16.0f / 9.0f : 4.0f / 3.0f;
        // The camera can still be null at this point; the view is given the field of view and
        // aspect all the same.
        view->SetCamera(entry->mCamera.Get(), GameViewCamera().mFieldOfView, aspect);
        if (entry->mViewFrustum == nullptr)
        {
            entry->mViewFrustum = std::make_unique<ViewFrustum>();
        }
        return;
    }
    // Reached only with a null view. The camera is removed from the database while the entry still
    // holds its reference, and only then let go.
    if (entry->mCamera.Get() != nullptr)
    {
        RemoveFromDatabase(entry->mCamera.Get());
        entry->mCamera = nullptr;
    }
    entry->mViewFrustum.reset();
}

// Replaces a player's actor through the game-mode script. The order matters: the preset is saved
// and the old actor cut off from the statistics, then the view is unbound, and only then does the
// script run. What the script made is stored in the entry afterwards.
void GamePlayInfo::CreatePlayer(int32_t index, const String& spawnPoint, bool keepPostProcess)
{
    PlayerEntry* entry = GetPlayer(index);
    if (entry == nullptr)
    {
        return;
    }
    GameSystem* application = GetApplication();
    // The counted reference keeps the preset alive across the unbinding and the script call, even
    // if the view's own post-process state is replaced meanwhile.
    Counted<PostProcessPreset> preset;
    if (keepPostProcess && application != nullptr)
    {
        if (GameSystem::PlayerView* view = application->GetPlayerView(index);
            view != nullptr && view->mPostProcess != nullptr)
        {
            preset.Reset(view->mPostProcess->GetBasePreset());
        }
    }
    // The old actor reports nothing more into the player's statistics: a corpse still in the level would go on
    // counting deaths and kills that are not the player's.
    if (entry->mActor.Get() != nullptr && entry->mActor->GetStatistics() == entry->mStatistics.Get())
    {
        entry->mActor->SetStatistics(nullptr);
    }
    // The link runs both ways, so the owner is cleared as well, but only when it is the old actor;
    // statistics that already belong to another actor are left alone.
    if (entry->mStatistics.Get() != nullptr && entry->mStatistics->GetOwner() == entry->mActor.Get())
    {
        entry->mStatistics->SetOwner(nullptr);
    }
    // Passing the current actor back unbinds the view alone. Its HUD, camera and frustum are gone
    // before the script runs.
    SetPlayerActor(index, entry->mActor.Get(), nullptr);

    CoreObject* created = nullptr;
    CoreScript* script = application != nullptr ? application->GetGameModeScript() : nullptr;
    // The entry names the script function to call. It receives the spawn point's name and the
    // player's index and hands back an object. A missing script and a failed call end in the same
    // report.
    if (script == nullptr || !script->GetContext().CallFunctionWithArgsAndResult(
                                 entry->mCreationFunction.GetText(), 'o', &created, "si", spawnPoint.GetText(), index))
    {
        ReportUnder(kReportCategory, "The game-mode script made no actor for player %d through \"%s\"", index,
                    entry->mCreationFunction.GetText());
        // Clears whatever a failed call may have written. The method goes on regardless: the entry
        // ends up without an actor, yet its respawning mark is cleared and its spawn count rises.
        created = nullptr;
    }
    // The script may have changed the list; the entry is looked up again.
    entry = GetPlayer(index);
    if (entry == nullptr)
    {
        return;
    }
    entry->mRespawning = false;
    if (preset.Get() != nullptr && application != nullptr)
    {
        // The view is fetched again rather than kept from before the script call, and gets a
        // post-process state first if it has none.
        if (GameSystem::PlayerView* view = application->GetPlayerView(index))
        {
            if (view->mPostProcess == nullptr)
            {
                view->mPostProcess = std::make_unique<PostProcessState>();
            }
            view->mPostProcess->SetPreset(preset.Get(), 0.0f);
        }
    }
    // An object of another class becomes null here and is handled like a failed creation.
    Actor* actor = RttiCast<Actor>(created);
    if (entry->mControlType == "Human" && actor != nullptr)
    {
        // The flag is added to those the actor already has, so flags set during its creation
        // survive.
        actor->SetFlags(actor->GetFlags() | kEntityPlayer);
    }
    // Stored directly and not through SetPlayerActor, because the null view passed there would
    // tear down any view and camera bound to the entry during the script call.
    entry->mActor.Reset(actor);
    ++entry->mSpawnCount;
}

void GamePlayInfo::RemovePlayer(int32_t index)
{
    if (GetPlayer(index) == nullptr)
    {
        return;
    }
    // The view is unbound while the index still names this player; after the move below it would
    // name another one.
    SetPlayerActor(index, nullptr, nullptr);
    const size_t slot = static_cast<size_t>(index);
    // The last entry fills the gap, so only that player's index changes. Removing index 1 of four
    // moves player 3 to index 1, while 0 and 2 stay. Code that holds indexes must look them up
    // again. The test keeps the last entry from being moved onto itself.
    if (slot + 1 != mPlayers.size())
    {
        mPlayers[slot] = std::move(mPlayers.back());
    }
    mPlayers.pop_back();
    if (mPlayers.empty())
    {
        std::vector<PlayerEntry>().swap(mPlayers);
    }
}

void GamePlayInfo::SetPlayerName(int32_t index, const String& name)
{
    PlayerEntry* entry = GetPlayer(index);
    if (entry == nullptr)
    {
        return;
    }
    entry->mName = name;
    // The result of SetName is ignored, so the entry and the statistics take the new name whatever
    // the actor makes of it.
    if (entry->mActor.Get() != nullptr)
    {
        (void)entry->mActor->SetName(name);
    }
    if (entry->mStatistics.Get() != nullptr)
    {
        entry->mStatistics->SetPlayerName(name);
    }
    InGameNotificationsService* online = InGameNotificationsService::Get();
    if (online != nullptr && !online->IsApplyingRemoteEvent())
    {
        online->OnPlayerNameChanged(entry->mNetId, name.GetText());
    }
}

int32_t GamePlayInfo::GetPlayerIndexOfActor(const Actor* actor) const
{
    for (int32_t i = 0; i < GetNrOfPlayers(); ++i)
    {
        // The first match wins. A null actor is compared like any other and finds the first entry
        // without one.
        if (mPlayers[static_cast<size_t>(i)].mActor.Get() == actor)
        {
            return i;
        }
    }
    return -1;
}

int32_t GamePlayInfo::GetPlayerIndexByNetId(int32_t netId) const
{
    for (int32_t i = 0; i < GetNrOfPlayers(); ++i)
    {
        // If several entries share a net id, the lowest index is returned.
        if (mPlayers[static_cast<size_t>(i)].mNetId == netId)
        {
            return i;
        }
    }
    return -1;
}

int32_t GamePlayInfo::GetPlayerIndexOfFirstPerson(const FirstPerson* view) const
{
    for (int32_t i = 0; i < GetNrOfPlayers(); ++i)
    {
        if (mPlayers[static_cast<size_t>(i)].mView.Get() == view)
        {
            return i;
        }
    }
    return -1;
}

int32_t GamePlayInfo::GetNetIdOfActor(const Actor* actor) const
{
    const int32_t index = GetPlayerIndexOfActor(actor);
    return index >= 0 ? mPlayers[static_cast<size_t>(index)].mNetId : -1;
}

int32_t GamePlayInfo::GetPlayerSlot(const FirstPerson* view) const
{
    // Without this check, null would match the first entry that has no view and return that
    // player's joystick.
    if (view == nullptr)
    {
        return -1;
    }
    const int32_t index = GetPlayerIndexOfFirstPerson(view);
    // The result is the entry's joystick, not its place in the list. It is -1 both for an unknown
    // view and for a player without a joystick.
    return index >= 0 ? mPlayers[static_cast<size_t>(index)].mJoystick : -1;
}

void GamePlayInfo::UpdateProfiles()
{
    // Only level and previousLevel are used below; the others are there because the call fills all
    // six. Starting at 0 gives them a defined value if the call leaves them alone.
    int32_t level = 0;
    int32_t mainLevel = 0;
    int32_t subLevel = 0;
    int32_t previousLevel = 0;
    int32_t previousMainLevel = 0;
    int32_t previousSubLevel = 0;
    (void)GetLevelIndexes(level, mainLevel, subLevel, previousLevel, previousMainLevel, previousSubLevel);
    for (PlayerEntry& entry : mPlayers)
    {
        FirstPerson* view = entry.mView.Get();
        const ActorStatistics* statistics = entry.mStatistics.Get();
        // A result needs all three: the profile to receive it, the view for character and weapons,
        // and the statistics for the counts. Players lacking one are passed over without stopping
        // the rest.
        if (entry.mProfile.Get() == nullptr || view == nullptr || statistics == nullptr)
        {
            continue;
        }
        LevelResult result;
        // The level just played is the previous level file by now; the current one is the level that follows.
        result.mLevelPlayed = previousLevel;
        result.mNextLevel = level;
        result.mWon = mGameStatus != 0;
        result.mDifficulty = mDifficulty;
        result.mTimePlayed = statistics->mTimePlayed;
        result.mDistanceMoved = statistics->mDistance;
        result.mShots = statistics->mBulletsFired;
        result.mHits = statistics->mEnemyHits;
        result.mKills = statistics->mKills;
        result.mHeadshots = statistics->mHeadShots;
        result.mDeaths = statistics->mDeaths;
        result.mCharacter = view->GetOwnerCharacterId();
        Actor* actor = view->GetOwner();
        // A view without an owner records a health of 0.
        result.mHealth = actor != nullptr ? actor->GetHealth() : 0.0f;
        // At most four weapons are recorded, which also bounds the index into the result's arrays:
        // a view with six yields the first four.
        result.mWeaponCount = std::min(view->GetWeaponCount(), 4);
        for (int w = 0; w < result.mWeaponCount; ++w)
        {
            WeaponInstanceService* weapon = view->GetWeapon(w);
            // An empty slot is skipped but keeps its place, so later weapons are not moved up and
            // the slot still counts in mWeaponCount.
            if (weapon == nullptr)
            {
                continue;
            }
            result.mWeaponTypes[w] = weapon->GetWeaponType();
            // Takes up to two fire modes, or fewer if the weapon has fewer.
            for (int mode = 0; mode < 2 && mode < weapon->GetFireModeCount(); ++mode)
            {
                if (WeaponFunctionService* fireMode = weapon->GetFireMode(mode))
                {
                    // Clip and spare rounds are stored as one sum: 12 in the clip and 48 spare
                    // give 60.
                    result.mAmmunition[w][mode] = fireMode->GetClipCount() + fireMode->GetSpareAmmo();
                }
            }
        }
        entry.mProfile->RecordLevelResult(result);
    }
}

int32_t GamePlayInfo::CountLocalPlayers() const
{
    int32_t count = 0;
    for (const PlayerEntry& entry : mPlayers)
    {
        // A bound view is what counts as local here; joystick and control type are not asked.
        count += entry.mView.Get() != nullptr ? 1 : 0;
    }
    return count;
}
