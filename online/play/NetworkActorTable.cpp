/*
 * Ties actors to replicated session objects by keeping two lists, one for actors this console
 * writes and one for those it receives. Session callbacks reach the registered table through a
 * file-level pointer; a created record is checked, given a player and, if the game is ready, an
 * actor, and then joins the remote list. Changed motion fields only set bits, which the next
 * sample update turns into samples, while an ownership change can move an entry to the local list.
 * Both lists can reallocate, so a pointer to an entry is good only until the next add or removal.
 */
#include "online/play/NetworkActorTable.h"

#include "base/math/Quaternion.h"
#include "base/system/Report.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/system/GameSystem.h"
#include "host/talvex/TalvexSession.h"
#include "host/talvex/wire/TalvexMessages.h"
#include "online/play/GameEvent.h"
#include "online/play/InGameNotifications.h"
#include "online/play/NetworkActorState.h"
#include "online/session/GameSettings.h"
#include "online/session/NetObjectType.h"
#include "weapons/SpawnPoint.h"

#include <strings.h>
#include <utility>

namespace
{

// Not owned. The session callbacks below take no context argument, so this is how they find the
// table; while it is null they do nothing and still return 0.
NetworkActorTable* sTable = nullptr;

// Shared by the joined and the left notice, so both run for the same 0.2 + 1.0 + 0.2 = 1.4.
constexpr float kNoticeFadeIn = 0.2f;
constexpr float kNoticeDisplay = 1.0f;
constexpr float kNoticeFadeOut = 0.2f;

int32_t OnCreated(int32_t creator, int32_t handle)
{
    if (sTable)
    {
        sTable->OnActorStateCreated(creator, handle);
    }
    return 0;
}

int32_t OnChanged(int32_t, int32_t handle, int32_t field)
{
    if (sTable)
    {
        sTable->OnActorStateChanged(handle, field);
    }
    return 0;
}

int32_t OnDestroyed(int32_t client, int32_t handle)
{
    if (sTable)
    {
        sTable->OnActorStateDestroyed(client, handle);
    }
    return 0;
}

Vector3 PositionOf(const NetworkActorState& record)
{
    return Vector3(record.mPosition[0], record.mPosition[1], record.mPosition[2]);
}

// Linear search in which the first match wins. It gives -1 no special meaning, so callers must
// filter it out: an entry whose object is not made yet also holds -1 and would match.
template <typename Entry>
Entry* FindByHandle(std::vector<Entry>& entries, int32_t handle)
{
    for (Entry& entry : entries)
    {
        if (entry.mHandle == handle)
        {
            return &entry;
        }
    }
    return nullptr;
}

template <typename Entry>
Entry* FindByActor(std::vector<Entry>& entries, const Entity* actor)
{
    for (Entry& entry : entries)
    {
        // Without the null test, a null actor would match an entry that has no actor yet, such as
        // a remote one added before the game was prepared.
        if (actor != nullptr && entry.mActor.Get() == actor)
        {
            return &entry;
        }
    }
    return nullptr;
}

// The entry's actor's present heading and position as its rings' first samples.
void RestartSamples(RemoteActorEntry& entry, float now)
{
    // Both counts go back to -1 before anything is added, so samples of a former actor do not mix
    // with the new one's. With no actor the rings simply stay in this state.
    entry.mSamples.mYawCount = -1;
    entry.mSamples.mPositionCount = -1;
    if (entry.mActor)
    {
        entry.mSamples.AddYaw(now, entry.mActor->GetYaw());
        entry.mSamples.AddPosition(now, entry.mActor->GetPosition());
    }
}

// Removal from the middle moves the last entry into the gap; order is not kept.
template <typename Entry>
void RemoveAt(std::vector<Entry>& entries, size_t index)
{
    // The index must be below the size. Removing index 1 of 4 puts the old entry 3 at index 1;
    // when the index is already the last one, the test avoids moving an entry onto itself.
    if (index + 1 != entries.size())
    {
        entries[index] = std::move(entries.back());
    }
    entries.pop_back();
    if (entries.empty())
    {
        entries.shrink_to_fit();
    }
}

// The session hands out records untyped, so the cast holds only for objects of the class
// registered at the end of the file.
NetworkActorState* RecordOf(TalvexObjectInfo* info)
{
    return info ? static_cast<NetworkActorState*>(info->mRecord) : nullptr;
}

// The running level as a remote record must name it: a character one of its lumps loads, a spawn point of its
// database.
class RunningLevel : public RemoteActorLevel
{
public:
    explicit RunningLevel(GamePlayInfo* players) : mPlayers(players) {}
    bool HasCharacter(const char* name) const override
    {
        if (mPlayers == nullptr)
        {
            return false;
        }
        for (const LumpRequest& lump : mPlayers->GetLumps())
        {
            // Case is ignored, so a record that names "HERO" matches a lump called "Hero".
            if (strcasecmp(lump.mName.GetText(), name) == 0)
            {
                return true;
            }
        }
        return false;
    }
    bool HasSpawnPoint(const char* name) const override
    {
        ObjectDatabase* database = gGlobalContext.mDatabase;
        return database != nullptr &&
               database->FindObject(&SpawnPoint::StaticClassDescriptor, String(name), String::Empty, true) != nullptr;
    }

private:
    GamePlayInfo* mPlayers;
};

} // namespace

NetworkActorTable* GetNetworkActorTable()
{
    return sTable;
}

void SetNetworkActorTable(NetworkActorTable* table)
{
    sTable = table;
}

NetworkActorTable::NetworkActorTable(InGameNotifications& manager) : mManager(manager) {}

NetworkActorTable::~NetworkActorTable()
{
    // Only the registered table clears the pointer, so destroying another instance does not cut
    // the callbacks off from the one in use.
    if (sTable == this)
    {
        sTable = nullptr;
    }
}

// Clock for the delayed announcement. Without a clock or an application it stays at 0, so an
// announcement set for 3 is not sent until a real time is available.
float NetworkActorTable::GameTime() const
{
    if (mGameClock)
    {
        return mGameClock();
    }
    GameSystem* application = GetApplication();
    return application ? application->GetTime() : 0.0f;
}

GamePlayInfo* NetworkActorTable::Players() const
{
    return mManager.GetPlayers();
}

int NetworkActorTable::GetEntryLimit() const
{
    // A limit the world does not name is the component's: every client id, one object each.
    int clients = mManager.mGameSettings ? mManager.mGameSettings->GetMaxPlayers() : 0;
    // A count of 0, a negative one or one above the component's maximum is replaced by that
    // maximum. With 8 players and 2 objects per client the limit is 16; with 8 players and no
    // object limit set it is 8.
    if (clients <= 0 || clients > kTalvexMaxClients)
    {
        clients = kTalvexMaxClients;
    }
    const int objects = mManager.mMaxObjectsPerClient > 0 ? mManager.mMaxObjectsPerClient : 1;
    return clients * objects;
}

// Stores the request in members because the creation may run later, and CreateLocalPlayer reads it
// from there. A second call before that happens replaces the first request.
void NetworkActorTable::SetupLocalPlayer(int32_t player, const String& spawnPoint, const String& character)
{
    mPendingPlayer = player;
    mPendingSpawnPoint = spawnPoint;
    mPendingCharacter = character;
    GamePlayInfo* players = Players();
    const PlayerEntry* entry = players ? players->GetPlayer(player) : nullptr;
    if (entry != nullptr && entry->mProfile)
    {
        // The local human's actor waits for the online game loop's next frame.
        mCreatePending = true;
        return;
    }
    CreateLocalPlayer();
}

// The returned index is the new entry's position, ready for CreateActorNetworkState. The append
// may reallocate the list, so pointers to local entries must be looked up again afterwards.
int NetworkActorTable::AddLocalActor(Actor* actor)
{
    LocalActorEntry entry;
    entry.mActor = Counted<Actor>(actor);
    mLocal.push_back(std::move(entry));
    return int(mLocal.size()) - 1;
}

// Serves both the first creation and a respawn, told apart by whether the player already had an
// actor. The first makes a new entry and its object; a respawn puts the new actor into the
// existing entry and schedules an announcement.
void NetworkActorTable::CreateLocalPlayer()
{
    mCreatePending = false;
    GamePlayInfo* players = Players();
    PlayerEntry* player = players ? players->GetPlayer(mPendingPlayer) : nullptr;
    if (player == nullptr)
    {
        return;
    }
    // The counted reference keeps the old actor alive after the player gets a new one, so it can
    // still be used to find the entry, its handle and its delayed events.
    Counted<Actor> previous = player->mActor;
    LocalActorEntry* entry = FindLocalEntryByActor(previous.Get());
    player->mSpawnPoint = mPendingSpawnPoint;
    players->SetPlayerCharacter(mPendingPlayer, mPendingCharacter);
    players->CreatePlayer(mPendingPlayer, mPendingSpawnPoint, true);
    // The creation may have moved the entries.
    player = players->GetPlayer(mPendingPlayer);
    entry = FindLocalEntryByActor(previous.Get());
    Actor* created = player ? player->mActor.Get() : nullptr;
    if (!previous)
    {
        if (created != nullptr)
        {
            (void)CreateActorNetworkState(*this, AddLocalActor(created));
        }
        return;
    }
    // The message is built now but sent later. The handle is looked up through the old actor, so
    // this must come before the entry is given the new one, or the lookup would return -1.
    mPendingEvent = MessageStream();
    BeginGameEvent(mPendingEvent, PlayerRespawnedEvent);
    mPendingEvent.AppendInt32(FindHandleByActor(previous.Get()));
    mPendingEvent.AppendString(mPendingSpawnPoint.GetText());
    mPendingEvent.AppendString(mPendingCharacter.GetText());
    // Created at game time 100, the announcement goes out on the first SendPendingEvent call after
    // 103. Another respawn before then replaces both message and time.
    mPendingEventTime = GameTime() + kAnnouncementDelay;
    mManager.FlushDelayedEventsOfActor(previous.Get());
    if (entry != nullptr)
    {
        // The replicated object and its handle stay the entry's.
        entry->mActor = Counted<Actor>(created);
    }
}

void NetworkActorTable::SendPendingEvent()
{
    // With nothing pending the time is the largest float, which no game time exceeds, so no
    // separate flag is needed.
    if (!(GameTime() > mPendingEventTime))
    {
        return;
    }
    (void)mManager.SendToAll(uint8_t(kApplicationMessageType), mPendingEvent);
    mPendingEventTime = kNoPendingEvent;
}

// Asks the console that owns a remote player's object to respawn it at the given point. It does
// nothing if the player, its entry, its record or an owner is missing.
void NetworkActorTable::SendCreateRequest(int32_t player, const String& spawnPoint)
{
    GamePlayInfo* players = Players();
    PlayerEntry* entry = players ? players->GetPlayer(player) : nullptr;
    RemoteActorEntry* remote = entry ? FindRemoteEntryByActor(entry->mActor.Get()) : nullptr;
    if (remote == nullptr || remote->mState == nullptr)
    {
        return;
    }
    // The owner the server names, not the one the record claims.
    TalvexObjectInfo* info = nullptr;
    if (TalvexSessionGetObjectInfo(remote->mHandle, &info) != kTalvexOk || info->mOwner < 0)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, RespawnRequestEvent);
    stream.AppendInt32(remote->mHandle);
    stream.AppendString(spawnPoint.GetText());
    (void)mManager.SendToClient(uint8_t(kApplicationMessageType), info->mOwner, stream);
    // Set only once a request has been handed over, so the early returns above leave the player's
    // state unchanged.
    entry->mRespawning = true;
}

bool NetworkActorTable::AddRemoteActor(Actor* actor, NetworkActorState* state, int32_t handle)
{
    // Local and remote entries count together against the limit, so bots this console runs also
    // use up room.
    if (int(mLocal.size() + mRemote.size()) >= GetEntryLimit())
    {
        ReportUnder("online", "The actor record %d is ignored: the table holds the %d actors the world allows", handle,
                    GetEntryLimit());
        return false;
    }
    RemoteActorEntry entry;
    entry.mActor = Counted<Actor>(actor);
    entry.mState = state;
    entry.mHandle = handle;
    RestartSamples(entry, mManager.GetSessionTimeSeconds());
    mRemote.push_back(std::move(entry));
    return true;
}

// Gives an existing entry an actor made later or anew; its record and handle stay as they are. The
// old samples go, since they would place the new actor on the former one's path.
void NetworkActorTable::AttachRemoteActor(RemoteActorEntry& entry, Actor* actor)
{
    entry.mActor = Counted<Actor>(actor);
    RestartSamples(entry, mManager.GetSessionTimeSeconds());
}

// Turns the fields received since the last call into samples. Changes are not queued: several
// updates of one field between two calls yield one sample with the latest value.
void NetworkActorTable::UpdateRemoteSamples()
{
    const float now = mManager.GetSessionTimeSeconds();
    for (RemoteActorEntry& entry : mRemote)
    {
        // The bits are taken and cleared before the checks, so an update that arrived with a
        // non-finite position is dropped and not applied later with other data.
        const uint32_t changed = std::exchange(entry.mChanged, 0u);
        if (entry.mState == nullptr || !HasFiniteSample(*entry.mState))
        {
            continue;
        }
        float stamp = entry.mState->mStamp;
        if ((changed & RemoteActorEntry::kStampReceived) != 0)
        {
            float delay = now - stamp;
            if (delay < 0.0f)
            {
                // The owner's clock runs ahead: the sample is taken as of now.
                stamp = now;
                delay = 0.0f;
            }
            // The delay used for display changes once per ten stamps, to their mean, so one late
            // packet moves it little. Nine delays of 0.1 and one of 0.3 sum to 1.2 and give 0.12.
            entry.mDelaySum += delay;
            if (++entry.mDelayCount == kDelayWindow)
            {
                entry.mSamples.mDelay = entry.mDelaySum / float(kDelayWindow);
                entry.mDelaySum = 0.0f;
                entry.mDelayCount = 0;
            }
        }
        if ((changed & RemoteActorEntry::kYawReceived) != 0)
        {
            entry.mSamples.AddYaw(stamp, entry.mState->mYaw);
        }
        if ((changed & RemoteActorEntry::kPositionReceived) != 0)
        {
            entry.mSamples.AddPosition(stamp, PositionOf(*entry.mState));
        }
    }
}

// Copies each local actor's present state into its record. Entries without an object, or whose
// record was dropped after its destruction, are skipped.
void NetworkActorTable::WriteLocalStates()
{
    for (LocalActorEntry& entry : mLocal)
    {
        if (entry.mActor && entry.mState != nullptr)
        {
            WriteActorNetworkState(*entry.mState, *entry.mActor);
        }
    }
}

// Moves a remote entry to the local list and turns its actor into an AI-controlled one. It does
// nothing for a handle not in the remote list, so a repeated ownership notice has no further
// effect.
void NetworkActorTable::TakeOverRemoteActor(int32_t handle)
{
    RemoteActorEntry* remote = FindRemoteEntryByHandle(handle);
    if (remote == nullptr)
    {
        return;
    }
    // The fields are copied out before the removal, because that may move another entry into the
    // place the pointer refers to.
    LocalActorEntry local;
    local.mActor = remote->mActor;
    local.mState = remote->mState;
    local.mHandle = remote->mHandle;
    RemoveRemoteAt(size_t(remote - mRemote.data()));
    mLocal.push_back(local);
    Actor* actor = local.mActor.Get();
    if (actor == nullptr)
    {
        return;
    }
    // The flags first: the default controller the stack sets up follows them, so the bot gets its AI again.
    actor->SetFlags((actor->GetFlags() & ~kEntityRemote) | kEntityAI);
    // The controllers set up while the actor was remote are all removed first, so none of them
    // stays on the stack beneath the default and AI ones.
    actor->GetControllers().PopAll();
    actor->GetControllers().PushDefault(actor->GetClassDescriptor()->GetName());
    actor->UseAIController(String("Bot1"));
    // The mover is released before a new one is ensured, so the one that followed the received
    // samples does not stay in use.
    actor->ReleaseMover();
    actor->EnsureMover();
    Array<String> names;
    Array<Array<int32_t>> ammunition;
    // Names and ammunition are read before the drop, as nothing could be read back after it. The
    // drop is processed at once so that the old weapons are gone before the same set is given
    // again.
    actor->GetWeaponState(names, ammunition);
    actor->DropAllWeapons();
    actor->ProcessDroppedWeapons();
    (void)actor->SetWeaponState(names, ammunition);
}

void NetworkActorTable::RemoveRemoteAt(size_t index)
{
    RemoveAt(mRemote, index);
}

// Removes the player, the entry and the actor, in that order. The player goes even if no entry has
// the handle, which covers a player whose entry is already gone.
void NetworkActorTable::RemoveRemoteActor(int32_t handle)
{
    GamePlayInfo* players = Players();
    if (players != nullptr)
    {
        const int32_t index = players->GetPlayerIndexByNetId(handle);
        if (index >= 0)
        {
            players->RemovePlayer(index);
        }
    }
    RemoteActorEntry* entry = FindRemoteEntryByHandle(handle);
    if (entry == nullptr)
    {
        return;
    }
    // This reference keeps the actor alive once the entry is removed; the event flush and the
    // database removal still need it.
    Counted<Actor> actor = entry->mActor;
    mManager.FlushDelayedEventsOfActor(actor.Get());
    RemoveRemoteAt(size_t(entry - mRemote.data()));
    if (actor && gGlobalContext.mDatabase != nullptr)
    {
        gGlobalContext.mDatabase->RemoveObject(actor.Get());
    }
}

void NetworkActorTable::RemoveClientHumans(int32_t clientId)
{
    // Runs backwards because a removal moves the last entry into the gap. Removing index 1 of 4
    // brings down entry 3, which has already been checked; a forward loop would skip it.
    for (size_t i = mRemote.size(); i-- > 0;)
    {
        const RemoteActorEntry& entry = mRemote[i];
        if (entry.mState == nullptr || IsBotActorState(*entry.mState))
        {
            continue;
        }
        // Whose the object is, the server says: the record's own word is only what its sender claims.
        TalvexObjectInfo* info = nullptr;
        const bool known = TalvexSessionGetObjectInfo(entry.mHandle, &info) == kTalvexOk;
        const int32_t creator = known ? info->mCreator : entry.mState->mOwnerClient;
        if (creator == clientId)
        {
            RemoveRemoteActor(entry.mHandle);
        }
    }
}

// Destroys the session objects of this console's human players but keeps their entries and actors,
// so the actors can still be found while they no longer replicate.
void NetworkActorTable::DestroyLocalHumanStates()
{
    for (LocalActorEntry& entry : mLocal)
    {
        // The comparison is bounded by the array size, so it does not read past the field even if
        // the text fills it without a terminator.
        if (entry.mState == nullptr || entry.mState->mOwnerClient != mManager.mLocalClientId ||
            strncasecmp(entry.mState->mControllerKind, "Human", sizeof(entry.mState->mControllerKind)) != 0)
        {
            continue;
        }
        if (TalvexSessionDestroyObject(entry.mHandle) == kTalvexOk)
        {
            // The record goes with its object.
            entry.mState = nullptr;
        }
    }
}

// Drops the table's references and any pending creation or announcement. It destroys no session
// objects and removes no actors from the database; that must be done beforehand where it is
// wanted.
void NetworkActorTable::Reset()
{
    mLocal.clear();
    mLocal.shrink_to_fit();
    mRemote.clear();
    mRemote.shrink_to_fit();
    mCreatePending = false;
    mPendingEventTime = kNoPendingEvent;
}

Actor* NetworkActorTable::FindActorByHandle(int32_t handle) const
{
    // The cast lets this const method reuse the lookups, which return mutable entries; nothing is
    // changed through them.
    auto& self = const_cast<NetworkActorTable&>(*this);
    if (LocalActorEntry* local = self.FindLocalEntryByHandle(handle))
    {
        return local->mActor.Get();
    }
    RemoteActorEntry* remote = self.FindRemoteEntryByHandle(handle);
    return remote ? remote->mActor.Get() : nullptr;
}

// Returns -1 both for an actor without an entry and for a local one whose object is not made yet,
// so callers cannot tell the two apart.
int32_t NetworkActorTable::FindHandleByActor(const Entity* actor) const
{
    auto& self = const_cast<NetworkActorTable&>(*this);
    if (LocalActorEntry* local = self.FindLocalEntryByActor(actor))
    {
        return local->mHandle;
    }
    RemoteActorEntry* remote = self.FindRemoteEntryByActor(actor);
    return remote ? remote->mHandle : -1;
}

LocalActorEntry* NetworkActorTable::FindLocalEntryByHandle(int32_t handle)
{
    // An entry waiting for its object holds -1 as well, so a search for -1 would return an
    // unrelated one.
    return handle == -1 ? nullptr : FindByHandle(mLocal, handle);
}

LocalActorEntry* NetworkActorTable::FindLocalEntryByActor(const Entity* actor)
{
    return FindByActor(mLocal, actor);
}

RemoteActorEntry* NetworkActorTable::FindRemoteEntryByHandle(int32_t handle)
{
    return handle == -1 ? nullptr : FindByHandle(mRemote, handle);
}

RemoteActorEntry* NetworkActorTable::FindRemoteEntryByActor(const Entity* actor)
{
    return FindByActor(mRemote, actor);
}

// Brings in an actor announced by another console. All checks come before anything is created, so
// a refused record leaves neither a player nor an entry behind.
void NetworkActorTable::OnActorStateCreated(int32_t creator, int32_t handle)
{
    TalvexObjectInfo* info = nullptr;
    // The duplicate test covers both lists, so a repeated notice, or one for an object already
    // held locally, creates no second player.
    if (TalvexSessionGetObjectInfo(handle, &info) != kTalvexOk || RecordOf(info) == nullptr ||
        FindRemoteEntryByHandle(handle) != nullptr || FindLocalEntryByHandle(handle) != nullptr)
    {
        return;
    }
    NetworkActorState& record = *RecordOf(info);
    uint32_t factionFlags = 0;
    String reason;
    const RunningLevel running(Players());
    const RemoteActorLevel& level = mLevel != nullptr ? *mLevel : running;
    // The finite check runs only after the record has passed the others. An empty reason therefore
    // means that it was the one that failed, which the report below relies on.
    if (!CheckRemoteActorState(record, level, factionFlags, reason) || !HasFiniteSample(record))
    {
        ReportUnder("online", "The actor record %d from client %d is ignored: %s", handle, creator,
                    reason.GetLength() == 0 ? "its position is not finite" : reason.GetText());
        return;
    }
    if (int(mLocal.size() + mRemote.size()) >= GetEntryLimit())
    {
        ReportUnder("online",
                    "The actor record %d from client %d is ignored: the table holds the %d actors the world "
                    "allows",
                    handle, creator, GetEntryLimit());
        return;
    }
    Actor* actor = nullptr;
    GamePlayInfo* players = Players();
    if (players != nullptr)
    {
        // Marks the player changes below as coming from another console. The flag is cleared at
        // the end of this block, so no early return may be added in between.
        mManager.SetApplyingRemoteEvent(true);
        const int32_t index = players->AddPlayer(String(record.mCharacter), String(record.mFaction),
                                                 String(record.mControllerKind), nullptr, nullptr, -1);
        players->SetPlayerName(index, String(record.mName));
        players->SetPlayerCreationFunction(index, String(record.mCreateFunction));
        if (PlayerEntry* entry = players->GetPlayer(index))
        {
            // The handle links the player to the object; later changes, the leaving notice and the
            // removal all find the player through it.
            entry->mNetId = handle;
        }
        // Before the game is prepared only the player is added, and the entry is stored with a
        // null actor that AttachRemoteActor can fill in later.
        if (mManager.GetGameState() == InGameNotifications::kGameStatePrepared)
        {
            players->CreatePlayer(index, String(record.mSpawnPoint), false);
            PlayerEntry* entry = players->GetPlayer(index);
            actor = entry ? entry->mActor.Get() : nullptr;
            if (actor != nullptr)
            {
                Quaternion rotation;
                rotation.FromEuler(0.0f, 0.0f, record.mYaw);
                (void)actor->Teleport(PositionOf(record), rotation, true);
                // The creator is asked for the weapon state only if there is an actor to receive
                // it.
                MessageStream request;
                BeginGameEvent(request, WeaponStateRequestEvent);
                request.AppendInt32(handle);
                (void)mManager.SendToClient(uint8_t(kApplicationMessageType), creator, request);
            }
        }
        mManager.SetApplyingRemoteEvent(false);
    }
    (void)AddRemoteActor(actor, &record, handle);
    const String notice = String(record.mName) + " has joined the game";
    mManager.AddNotice(notice.GetText(), kNoticeFadeIn, kNoticeDisplay, kNoticeFadeOut);
}

void NetworkActorTable::OnActorStateChanged(int32_t handle, int32_t field)
{
    const NetworkActorStateIds& ids = GetNetworkActorStateIds();
    // Ownership is handled before the remote entry is looked up, because the host may have to
    // claim an object whatever its own table holds.
    if (field == kTalvexOwnerChangedField)
    {
        TalvexObjectInfo* info = nullptr;
        if (TalvexSessionGetObjectInfo(handle, &info) != kTalvexOk)
        {
            return;
        }
        // The two cases follow one another on the host: it first requests an object without an
        // owner, and takes the actor over only when a change names it as the owner.
        if (info->mOwner == mManager.mLocalClientId)
        {
            TakeOverRemoteActor(handle);
        }
        else if (info->mOwner == kTalvexNoOwner && mManager.mIsHost)
        {
            // The host adopts the bots of a console that left.
            (void)TalvexSessionRequestOwnership(handle);
        }
        return;
    }
    RemoteActorEntry* entry = FindRemoteEntryByHandle(handle);
    if (entry == nullptr || entry->mState == nullptr)
    {
        return;
    }
    // Motion fields are only marked here. Position, yaw and stamp arrive as separate calls, and
    // UpdateRemoteSamples pairs them once per pass.
    if (field == ids.mPosition)
    {
        entry->mChanged |= RemoteActorEntry::kPositionReceived;
    }
    else if (field == ids.mYaw)
    {
        entry->mChanged |= RemoteActorEntry::kYawReceived;
    }
    else if (field == ids.mStamp)
    {
        entry->mChanged |= RemoteActorEntry::kStampReceived;
    }
    else if (field == ids.mFaction || field == ids.mName)
    {
        GamePlayInfo* players = Players();
        const int32_t index = players ? players->GetPlayerIndexByNetId(handle) : -1;
        if (index < 0)
        {
            return;
        }
        NetworkActorState& record = *entry->mState;
        // The text was written by another console and may lack a terminator, so one is forced
        // before a String reads it.
        record.mName[sizeof(record.mName) - 1] = '\0';
        record.mFaction[sizeof(record.mFaction) - 1] = '\0';
        mManager.SetApplyingRemoteEvent(true);
        // Each test excludes the other field, so normally one value is applied; if both fields had
        // the same id, both would be.
        if (field != ids.mName)
        {
            players->SetPlayerFaction(index, String(record.mFaction));
        }
        if (field != ids.mFaction)
        {
            players->SetPlayerName(index, String(record.mName));
        }
        mManager.SetApplyingRemoteEvent(false);
    }
}

void NetworkActorTable::OnActorStateDestroyed(int32_t client, int32_t handle)
{
    // Objects this console destroyed are left alone here; DestroyLocalHumanStates clears its own
    // record pointers.
    if (client == mManager.mLocalClientId)
    {
        return;
    }
    GamePlayInfo* players = Players();
    const int32_t index = players ? players->GetPlayerIndexByNetId(handle) : -1;
    if (index >= 0)
    {
        // The name is read before the removal below, which also removes the player that holds it.
        const String notice = players->GetPlayerName(index) + " has left the game";
        mManager.AddNotice(notice.GetText(), kNoticeFadeIn, kNoticeDisplay, kNoticeFadeOut);
    }
    // The record goes with the object: no entry may keep pointing at it.
    RemoveRemoteActor(handle);
}

bool CreateActorNetworkState(NetworkActorTable& table, int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= table.GetLocalCount())
    {
        return false;
    }
    LocalActorEntry& entry = table.GetLocal(entryIndex);
    InGameNotifications* manager = GetInGameNotifications();
    GamePlayInfo* players = manager ? manager->GetPlayers() : nullptr;
    // The player is found through the entry's actor, so the actor must already be assigned to a
    // player when this is called.
    const int32_t index = players && entry.mActor ? players->GetPlayerIndexOfActor(entry.mActor.Get()) : -1;
    const PlayerEntry* player = players ? players->GetPlayer(index) : nullptr;
    if (player == nullptr)
    {
        return false;
    }
    ActorStateIdentity identity;
    identity.mName = player->mName.GetText();
    identity.mCharacter = player->mCharacter.GetText();
    identity.mFaction = player->mFaction.GetText();
    identity.mSpawnPoint = player->mSpawnPoint.GetText();
    identity.mCreateFunction = player->mCreationFunction.GetText();
    identity.mControllerKind = player->mControlType.GetText();
    identity.mOwnerClient = manager->mLocalClientId;
    // This local record only supplies the initial values. The entry must end up pointing at the
    // session's own record, fetched through the object info, since this one ends with the
    // function.
    NetworkActorState record;
    InitActorNetworkState(record, identity, *entry.mActor);
    int32_t handle = -1;
    const int32_t kind = IsBotActorState(record) ? 3 : 2;
    int32_t result = TalvexSessionCreateObject(&handle, kTalvexOwnedByCreator, kind, 0, 0, 0, 1, &record,
                                               "ActorNetworkState", GetNetworkActorStateIds().mClassId);
    TalvexObjectInfo* info = nullptr;
    if (result == kTalvexOk)
    {
        result = TalvexSessionGetObjectInfo(handle, &info);
    }
    if (result != kTalvexOk)
    {
        manager->NoteError(result);
        return false;
    }
    // The player entry is fetched again by index, this time writable, to store the handle by which
    // it is later found.
    if (PlayerEntry* owned = players->GetPlayer(index))
    {
        owned->mNetId = handle;
    }
    entry.mHandle = handle;
    entry.mState = RecordOf(info);
    return true;
}

namespace
{
// The array size is a template parameter, so name and faction can differ in length while each copy
// stays within its own field.
template <size_t N>
int32_t SetReplicatedText(NetworkActorTable& table, int32_t handle, char (NetworkActorState::*field)[N],
                          int32_t fieldId, const String& text)
{
    LocalActorEntry* entry = table.FindLocalEntryByHandle(handle);
    if (entry == nullptr || entry->mState == nullptr)
    {
        return kTalvexOk;
    }
    CopyActorStateText(entry->mState->*field, N, text.GetText());
    // The field is marked before the flush so that the new text is part of what is sent; if
    // marking fails, nothing is flushed and that error is returned.
    const int32_t result = TalvexSessionMarkFieldDirty(handle, fieldId);
    return result != kTalvexOk ? result : TalvexSessionFlushObject(handle);
}
} // namespace

int32_t SetReplicatedName(NetworkActorTable& table, int32_t handle, const String& name)
{
    return SetReplicatedText(table, handle, &NetworkActorState::mName, GetNetworkActorStateIds().mName, name);
}

int32_t SetReplicatedFaction(NetworkActorTable& table, int32_t handle, const String& faction)
{
    return SetReplicatedText(table, handle, &NetworkActorState::mFaction, GetNetworkActorStateIds().mFaction, faction);
}

// The callbacks look the table up on each call, so the class can be registered before a table is
// set.
bool RegisterNetworkActorStateClass()
{
    return RegisterNetworkActorState(&OnCreated, &OnChanged, &OnDestroyed);
}
