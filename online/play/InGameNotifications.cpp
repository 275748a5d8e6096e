/*
 * Turns local play into network messages and applies those that other consoles send. Update polls
 * with queueing on, so DispatchMessage only stores what arrives; after the poll the queue runs
 * through it again and each payload goes to the method for its code. Messages name actors by
 * network handle and level objects by index, so PrepareNetworkedObjects must run before world
 * events can apply. Pickups taken ahead of the host's word wait as delayed records until its event
 * confirms them or they are undone. Received changes to the world run under the remote-event flag.
 */
#include "online/play/InGameNotifications.h"

#include "base/files/IniFile.h"
#include "base/system/ApplicationVersion.h"
#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/control/ControlState.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/GameSystemService.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/talvex/TalvexSession.h"
#include "online/play/ActorHealthReport.h"
#include "online/play/DelayedPickupEvent.h"
#include "online/play/GameEvent.h"
#include "online/play/NetCreatedPickup.h"
#include "online/play/NetLevelObjectType.h"
#include "online/play/NetworkActorState.h"
#include "online/play/NetworkActorTable.h"
#include "online/play/ReplicatedGamePhase.h"
#include "weapons/objects/DestructibleObjective.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/objects/ObjectiveNotice.h"
#include "weapons/objects/QJLocalizerService.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Sets the remote-event flag for as long as one received change is applied.
class RemoteEventScope
{
public:
    // The earlier value is restored rather than false, so scopes nest: when an inner one ends, the
    // flag is still true for the outer one.
    explicit RemoteEventScope(bool& flag) : mFlag(flag), mSaved(flag) { mFlag = true; }
    ~RemoteEventScope() { mFlag = mSaved; }
    RemoteEventScope(const RemoteEventScope&) = delete;
    RemoteEventScope& operator=(const RemoteEventScope&) = delete;

private:
    bool& mFlag;
    bool mSaved;
};

constexpr const char* kDefaultUniverseAddress = "127.0.0.1";
constexpr const char* kDefaultUniverseName = "localhost";
constexpr float kSwitchFadeIn = 0.2f;
constexpr float kSwitchDisplay = 1.0f;
constexpr float kSwitchFadeOut = 0.02f;
constexpr float kChatFadeIn = 0.0f;
constexpr float kChatDisplay = 2.0f;
constexpr float kChatFadeOut = 1.0f;
constexpr float kDeathFadeIn = 0.0f;
constexpr float kDeathDisplay = 2.0f;
constexpr float kDeathFadeOut = 1.0f;

int32_t OnHealthReportReceived(int32_t sender, const uint8_t* bytes, int32_t size, void* user)
{
    // The user pointer is the object that RegisterMessageHandler passed as this, so the cast gives
    // back exactly that object. It has to outlive the registration.
    return static_cast<InGameNotifications*>(user)->OnActorHealthReport(sender, bytes, size);
}

// The notice of a switch changing side, by the new and the present owner; empty for any other change.
const char* SwitchNoticeKey(uint32_t newOwner, uint32_t presentOwner)
{
    if (newOwner == kEntityUCF)
    {
        return DominationSwitchInstance::kUcfWonNotice;
    }
    if (newOwner == kEntityDraskari)
    {
        return DominationSwitchInstance::kDraskariWonNotice;
    }
    // A loss is told only when a switch goes neutral, because the present owner is then the side
    // that lost it. A change straight from UCF to Draskari gives just the Draskari win, and
    // neutral to neutral gives null.
    if (newOwner == DominationSwitchInstance::kNeutral)
    {
        if (presentOwner == kEntityUCF)
        {
            return DominationSwitchInstance::kUcfLostNotice;
        }
        if (presentOwner == kEntityDraskari)
        {
            return DominationSwitchInstance::kDraskariLostNotice;
        }
    }
    return nullptr;
}
} // namespace

InGameNotifications::InGameNotifications()
{
    // ReadUniverseSettings passes these values as the defaults of its lookups, so they have to be
    // in place before it runs. The four places follow the rows of the table in UniverseSlot.
    mUniverseHosts[0] = String(kDefaultUniverseAddress);
    mUniverseHosts[1] = String(kDefaultUniverseName);
    mUniverseHosts[2] = String(kDefaultUniverseAddress);
    mUniverseHosts[3] = String(kDefaultUniverseName);
}

InGameNotifications::~InGameNotifications() = default;

InGameNotifications* GetInGameNotifications()
{
    // The cast asks for this very type, so an instance that is a different kind of NetworkSystem
    // does not count, and a new object is made just as when there is none.
    if (auto* existing = dynamic_cast<InGameNotifications*>(NetworkSystem::GetInstance()))
    {
        return existing;
    }
    return new InGameNotifications();
}

// Takes the object back to where it stood before PrepareNetworkedObjects. With the state idle,
// world events are passed over until the next level is prepared. The networked kinds, the object
// index and the delayed records are emptied because they refer to objects of the level that ended.
void InGameNotifications::Reset()
{
    mApplyingRemoteEvent = false;
    if (NetworkActorTable* table = GetNetworkActorTable())
    {
        table->Reset();
    }
    NetPickupHealth::Instance().Clear();
    NetPickupAmmo::Instance().Clear();
    NetDestructibleObjective::Instance().Clear();
    // The predictions of the game that ended are moot; their pickups go with the level.
    mDelayedActions.Clear();
    mObjects.Clear();
    mDatabase = nullptr;
    NetworkSystem::Reset();
    mGameState = kGameStateIdle;
    mUpdating = false;
    mQueueing = false;
    mQueuedMessages.clear();
    // True makes the next component text start a new message instead of extending one left from
    // the ended session.
    mSystemMessageComplete = true;
    mLastPeriodicUpdate = kNoPeriodicUpdate;
    mChatLines.Clear(false);
    mNotices.Clear(false);
}

bool InGameNotifications::Leave()
{
    // The records are emptied before the base class leaves, so a world event delivered during the
    // leaving meets the idle state and is passed over.
    Reset();
    return NetworkSystem::Leave();
}

// Gives the seconds since the phase went in-game, on the session clock: with the clock at 125 s
// and a start of 120000 ms the result is 5. A start of 0, before play begins, gives the session
// time itself, and without a phase object the result is 0.
float InGameNotifications::GetSessionGameTime()
{
    const ReplicatedGamePhase* phase = ReplicatedGamePhase::GetCurrent();
    if (phase == nullptr || !phase->HasPhaseObject())
    {
        return 0.0f;
    }
    return GetSessionTimeSeconds() - float(phase->GetGameStartMs()) * 0.001f;
}

void InGameNotifications::ResetTimers()
{
    mLastPeriodicUpdate = kNoPeriodicUpdate;
    NetworkSystem::ResetTimers();
}

void InGameNotifications::Update(float gameTime)
{
    // A wait or load loop that the update itself runs may come back here: the poll and the events are not run twice.
    if (!mUpdating)
    {
        mUpdating = true;
        // While this is set DispatchMessage only stores messages, so no event changes the world in
        // the middle of the poll. It has to be cleared before ApplyQueuedMessages, or that call
        // would put every message back into the queue.
        mQueueing = true;
        NetworkSystem::Update(gameTime);
        mQueueing = false;
        ApplyQueuedMessages();
        // What the component's callbacks marked in this poll enters the rings in this frame.
        if (NetworkActorTable* table = GetNetworkActorTable())
        {
            table->UpdateRemoteSamples();
        }
        // Expiry is checked once per interval, not in every frame. With the last pass at 100 and
        // an interval of 5, the next one runs in the first update later than 105.
        if (mLastPeriodicUpdate + mPeriodicInterval < gameTime)
        {
            NetCreatablePickupHealth::ExpireOld(gameTime);
            NetCreatableWeaponPickup::ExpireOld(gameTime);
            mLastPeriodicUpdate = gameTime;
        }
        mUpdating = false;
    }
    // This stands outside the guard, so a nested call from a wait loop still sends the pending
    // event although it skips the poll.
    if (NetworkActorTable* table = GetNetworkActorTable())
    {
        table->SendPendingEvent();
    }
}

bool InGameNotifications::RegisterReplicatedClasses()
{
    // The voice object's class and the score replicators come with their own parts; the others keep their places in
    // the order.
    bool ok = RegisterNetworkActorStateClass();
    // Each call stands to the left of && so that it is made even after an earlier one failed.
    // Every class thus keeps its place in the order, and the result is true only when all of them
    // registered.
    ok = RegisterPreInPostGameState() && ok;
    ok = RegisterPlayerReadyFlag() && ok;
    ok = NetPickupHealth::Instance().RegisterClass() && ok;
    ok = NetPickupAmmo::Instance().RegisterClass() && ok;
    ok = NetDestructibleObjective::Instance().RegisterClass() && ok;
    ok = NetCreatablePickupHealth::RegisterClass() && ok;
    ok = NetCreatableWeaponPickup::RegisterClass() && ok;
    return ok;
}

void InGameNotifications::ReadUniverseSettings(IniFile& settings)
{
    // Without the section the hosts and the port stay as they are.
    if (!settings.SetSection(String("MultiPlayer"), true))
    {
        return;
    }
    static constexpr const char* kKeys[4] = {"UniverseHostA", "UniverseHostB", "UniverseHostC", "UniverseHostD"};
    for (int i = 0; i < 4; ++i)
    {
        mUniverseHosts[i] = settings.GetString(String(kKeys[i]), mUniverseHosts[i], false);
    }
    // A port of 0 means that none is configured; GetUniverseServerPort then uses the one from the
    // edition's row.
    mUniversePort = settings.GetInt(String("UniversePort"), 0, false);
}

namespace
{
// The slot of the edition's universe server in the four hosts and its port; -1 for an unknown edition.
int UniverseSlot(int32_t& port)
{
    const int32_t variant = gApplicationVersion.mEdition;
    const int32_t region = gApplicationVersion.mRegion;
    static constexpr struct
    {
        int32_t mVariant;
        int32_t mRegion;
        int32_t mPort;
    } kServers[4] = {{1, 1, 10080}, {1, 2, 11080}, {2, 1, 10080}, {2, 2, 10071}};
    // Edition and region must both match. Edition 2 with region 1 matches the third row and gives
    // slot 2, the host read from UniverseHostC. Edition 3 matches no row and gives slot -1 with
    // port 0.
    for (int i = 0; i < 4; ++i)
    {
        if (kServers[i].mVariant == variant && kServers[i].mRegion == region)
        {
            port = kServers[i].mPort;
            return i;
        }
    }
    port = 0;
    return -1;
}
} // namespace

String InGameNotifications::GetUniverseServerHost() const
{
    int32_t port = 0;
    const int slot = UniverseSlot(port);
    return slot >= 0 ? mUniverseHosts[slot] : String();
}

int32_t InGameNotifications::GetUniverseServerPort() const
{
    int32_t port = 0;
    const int slot = UniverseSlot(port);
    // A configured port counts only for a known edition. For an unknown one the result is 0
    // whatever the settings hold, in step with the empty host name.
    return slot >= 0 && mUniversePort != 0 ? mUniversePort : port;
}

void InGameNotifications::OnClientJoinedWorld(int32_t)
{
    // The request stays set until TakeLobbyRefreshRequest collects it, so several joins and leaves
    // in between lead to one refresh. A client does not raise it.
    mLobbyRefreshRequested = mLobbyRefreshRequested || mIsHost;
}

void InGameNotifications::OnClientLeftWorld(int32_t clientId)
{
    // Its bots stay until the host takes them over.
    if (NetworkActorTable* table = GetNetworkActorTable())
    {
        table->RemoveClientHumans(clientId);
    }
    mLobbyRefreshRequested = mLobbyRefreshRequested || mIsHost;
}

bool InGameNotifications::TakeLobbyRefreshRequest()
{
    return std::exchange(mLobbyRefreshRequested, false);
}

namespace
{
uint64_t sLastKeepAliveMs = 0;
} // namespace

void KeepNetworkAliveDuringLoad(int flag)
{
    // Flag 0 rearms the limit instead of updating. With the stored time back at 0, the next call
    // with another flag is normally past the 1000 ms and updates at once. After an update at 5000
    // ms, a call at 5900 does nothing and one at 6001 updates again.
    if (flag == 0)
    {
        sLastKeepAliveMs = 0;
        return;
    }
    auto* manager = dynamic_cast<InGameNotifications*>(NetworkSystem::GetInstance());
    const uint64_t now = GetTimeMs();
    if (manager != nullptr && now - sLastKeepAliveMs > 1000)
    {
        manager->UpdateWhileLoading();
        // The time from before the update is stored, so the 1000 ms run from start to start and a
        // slow update does not stretch the gap.
        sLastKeepAliveMs = now;
    }
}

// Has no time limit of its own: a loop that calls this updates the network in each pass, and the
// stored time of the limited version is not touched.
void KeepNetworkAlive()
{
    if (auto* manager = dynamic_cast<InGameNotifications*>(NetworkSystem::GetInstance()))
    {
        manager->UpdateWhileLoading();
    }
}

void InGameNotifications::AnnounceLocalPlayers()
{
    // A client's request for its players' places comes with the joining exchange.
    if (mIsHost)
    {
        // These work on the instances that PrepareNetworkedObjects collected, so that call has to
        // come first.
        NetPickupHealth::Instance().CreateAll();
        NetPickupAmmo::Instance().CreateAll();
        NetDestructibleObjective::Instance().CreateAll();
    }
}

namespace
{
float CurrentGameTime()
{
    // Without a game service the time counts as 0, and a record queued then falls due at the
    // prediction delay alone.
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetTime() : 0.0f;
}
} // namespace

// Records a health pickup taken ahead of the host's word. It falls due at the present time plus
// mPredictionDelay: queued at 40 s with a delay of 2, it is due at 42 s unless the host's event
// takes it out first. A toucher that is not an Actor queues nothing.
void InGameNotifications::QueueHealthPickupEvent(Entity* pickup, Entity* actor, float amount)
{
    if (auto* typed = RttiCast<Actor>(actor); typed != nullptr && pickup != nullptr)
    {
        AddDelayedAction(
            std::make_unique<DelayedHealthPickup>(CurrentGameTime() + mPredictionDelay, pickup, typed, amount));
    }
}

void InGameNotifications::QueueAmmoPickupEvent(Entity* pickup, Entity* actor, int amount)
{
    if (auto* typed = RttiCast<Actor>(actor); typed != nullptr && pickup != nullptr)
    {
        AddDelayedAction(
            std::make_unique<DelayedAmmoPickup>(CurrentGameTime() + mPredictionDelay, pickup, typed, amount));
    }
}

void InGameNotifications::QueueGrenadePickupEvent(Entity* pickup, Entity* actor, int amount)
{
    if (auto* typed = RttiCast<Actor>(actor); typed != nullptr && pickup != nullptr)
    {
        AddDelayedAction(
            std::make_unique<DelayedGrenadePickup>(CurrentGameTime() + mPredictionDelay, pickup, typed, amount));
    }
}

void InGameNotifications::QueueWeaponPickupEvent(Entity* pickup, Entity* actor, int mode)
{
    auto* typed = RttiCast<Actor>(actor);
    auto* weaponPickup = RttiCast<WeaponPickupInstance>(pickup);
    // The record's constructor reads the resource and the rounds from the weapon pickup. It must
    // therefore be queued while the pickup still holds what it offered, or the undo would bring
    // back an already changed offer.
    if (typed != nullptr && weaponPickup != nullptr)
    {
        AddDelayedAction(
            std::make_unique<DelayedWeaponPickup>(CurrentGameTime() + mPredictionDelay, weaponPickup, typed, mode));
    }
}

void InGameNotifications::SetHealthPickupAmount(int networkIndex, float amount)
{
    NetPickupHealth::Instance().SetValue(networkIndex, amount);
}

// Grants a predicted pickup. True tells ApplyPickupTaken that the record has given the effect, so
// the pickup must not be given a second time. False means that no pickup record was found under
// this object; a queued action of another type stays where it is.
bool InGameNotifications::ConfirmDelayedEvent(const CoreObject* pickup)
{
    const int index = FindDelayedAction(pickup);
    if (index < 0 || dynamic_cast<const DelayedPickupEvent*>(mDelayedActions.At(index)) == nullptr)
    {
        return false;
    }
    // Taken out before Apply runs, so the effect does not meet its own record in the queue. The
    // record is freed when this method returns.
    std::unique_ptr<DelayedAction> action = mDelayedActions.Take(index);
    static_cast<DelayedPickupEvent&>(*action).Apply();
    return true;
}

// Undoes the predictions that match both filters, where a null filter matches everything. With
// both null it would undo every pickup record, so the null checks in the two wrappers below keep a
// missing actor or pickup from flushing them all.
void InGameNotifications::FlushDelayedEvents(const Entity* actor, const Entity* pickup)
{
    // The walk starts at the end, so taking out record i leaves the lower indices, which are still
    // to be visited, as they were.
    for (int i = mDelayedActions.GetCount() - 1; i >= 0; --i)
    {
        const auto* record = dynamic_cast<const DelayedPickupEvent*>(mDelayedActions.At(i));
        if (record == nullptr || (actor != nullptr && record->GetActor() != actor) ||
            (pickup != nullptr && record->GetPickup() != pickup))
        {
            continue;
        }
        std::unique_ptr<DelayedAction> taken = mDelayedActions.Take(i, true);
        taken->Execute();
        // An undo that flushed records itself leaves fewer behind than this walk expects.
        if (i > mDelayedActions.GetCount())
        {
            // If i is 5 and the undo leaves 3 records, i becomes 3 and the loop's decrement goes
            // on with record 2, the last one there.
            i = mDelayedActions.GetCount();
        }
    }
}

void InGameNotifications::FlushDelayedEventsOfActor(const Entity* actor)
{
    if (actor != nullptr)
    {
        FlushDelayedEvents(actor, nullptr);
    }
}

void InGameNotifications::FlushDelayedEventsOfObject(const Entity* pickup)
{
    if (pickup != nullptr)
    {
        FlushDelayedEvents(nullptr, pickup);
    }
}

void InGameNotifications::ApplyQueuedMessages()
{
    // In arrival order: a flag taken, dropped and returned in one poll ends at home, as it did on the sender.
    std::vector<QueuedMessage> queued = std::move(mQueuedMessages);
    // The messages now belong to the local list, so a handler that resets the game or polls again
    // can change the member without disturbing the loop. The clear is needed because a move does
    // not promise to leave the vector empty.
    mQueuedMessages.clear();
    for (QueuedMessage& message : queued)
    {
        (void)DispatchMessage(message.mSender, message.mStream);
    }
}

// Joins a message that comes in pieces: "Server " and then "full" with final set give "Server
// full". The finished message is kept until the next piece arrives, which starts a new one. A null
// text with final set closes an open message.
void InGameNotifications::OnComponentText(const char* text, bool final)
{
    if (mSystemMessageComplete)
    {
        mSystemMessage = String();
        mSystemMessageComplete = false;
    }
    if (text != nullptr)
    {
        mSystemMessage.Append(text, int(std::strlen(text)));
    }
    if (final)
    {
        mSystemMessageComplete = true;
    }
}

bool InGameNotifications::FindReplicatedInput(Entity* actor, ReplicatedActorInput& input)
{
    NetworkActorTable* table = GetNetworkActorTable();
    RemoteActorEntry* entry = table ? table->FindRemoteEntryByActor(actor) : nullptr;
    // An entry can exist without a state to read, so both are tested. On false the caller's input
    // is left as it was.
    if (entry == nullptr || entry->mState == nullptr)
    {
        return false;
    }
    input = ToReplicatedInput(*entry->mState);
    return true;
}

void InGameNotifications::OnPlayerNameChanged(int32_t netId, const char* name)
{
    if (NetworkActorTable* table = GetNetworkActorTable())
    {
        // A failed write of the name is noted as an error and not tried again here. Without an
        // actor table the change is passed over.
        if (const int32_t result = SetReplicatedName(*table, netId, String(name)); result != kTalvexOk)
        {
            NoteError(result);
        }
    }
}

void InGameNotifications::OnPlayerFactionChanged(int32_t netId, const char* faction)
{
    if (NetworkActorTable* table = GetNetworkActorTable())
    {
        if (const int32_t result = SetReplicatedFaction(*table, netId, String(faction)); result != kTalvexOk)
        {
            NoteError(result);
        }
    }
}

void InGameNotifications::ForgetEntity(Entity* entity)
{
    mObjects.Remove(entity);
    // A record of an entity that left the world is dropped, not undone: what the undo would touch may be gone with it,
    // and the host's state brings the pickup back in time.
    for (int i = mDelayedActions.GetCount() - 1; i >= 0; --i)
    {
        const auto* record = dynamic_cast<const DelayedPickupEvent*>(mDelayedActions.At(i));
        // The null test on the entity matters because a record's own pickup or actor may read as
        // null, and it would then equal a null entity.
        if (record != nullptr && entity != nullptr && (record->GetPickup() == entity || record->GetActor() == entity))
        {
            (void)mDelayedActions.Take(i);
        }
    }
}

// Builds the index of the level's objects and sorts three classes of them into their networked
// kinds. Messages carry an object's place in this index and the receiver looks it up in its own,
// so all consoles have to build it from the same level in the same order.
void InGameNotifications::PrepareNetworkedObjects(ObjectDatabase& database)
{
    mObjects.Build(database);
    // AddInstance only adds, so without these clears a second level would be prepared on top of
    // the first one's instances.
    NetPickupHealth::Instance().Clear();
    NetPickupAmmo::Instance().Clear();
    NetDestructibleObjective::Instance().Clear();
    const std::pair<NetLevelObjectType*, ClassDescriptor*> kinds[] = {
        {&NetPickupHealth::Instance(), &PickupHealth::StaticClassDescriptor},
        {&NetPickupAmmo::Instance(), &PickupAmmo::StaticClassDescriptor},
        {&NetDestructibleObjective::Instance(), &DestructibleObjectiveInstance::StaticClassDescriptor}};
    for (const auto& [type, objectClass] : kinds)
    {
        Array<CoreObject*> found;
        database.FindAllObjectsOfClass(objectClass, found);
        for (CoreObject* object : found)
        {
            type->AddInstance(object);
        }
    }
    mDatabase = &database;
    // Set last, because from here on Apply lets world events through, and they look up their
    // objects in the index built above.
    mGameState = kGameStatePrepared;
}

GamePlayInfo* InGameNotifications::GetPlayers() const
{
    // A list set on this object takes precedence. Otherwise the application is asked at each call
    // and the answer is not kept.
    if (mPlayers != nullptr)
    {
        return mPlayers;
    }
    GameSystem* application = GetApplication();
    return application != nullptr ? application->GetGamePlayInfo() : nullptr;
}

int32_t InGameNotifications::FindPlayerIndexByNetHandle(int32_t handle) const
{
    GamePlayInfo* players = GetPlayers();
    // A handle of -1 stands for nobody in the messages, so it is answered with index -1 and not
    // looked up among the players.
    return handle == -1 || players == nullptr ? -1 : players->GetPlayerIndexByNetId(handle);
}

Actor* InGameNotifications::FindActorByHandle(int32_t handle) const
{
    GamePlayInfo* players = GetPlayers();
    const int32_t index = FindPlayerIndexByNetHandle(handle);
    PlayerEntry* entry = players != nullptr ? players->GetPlayer(index) : nullptr;
    // Null also covers a player who is known here but has no actor at the moment, so callers need
    // only this one test.
    return entry != nullptr ? entry->mActor.Get() : nullptr;
}

int32_t InGameNotifications::FindHandleByActor(Entity* actor) const
{
    GamePlayInfo* players = GetPlayers();
    auto* typed = RttiCast<Actor>(actor);
    return players != nullptr && typed != nullptr ? players->GetNetIdOfActor(typed) : -1;
}

CoreObject* InGameNotifications::FindIndexedObject(uint32_t index) const
{
    // The index comes unsigned from a payload, and 0xFFFFFFFF would turn into -1 in the
    // conversion. Anything above INT32_MAX therefore gives null before the lookup.
    return index <= uint32_t(INT32_MAX) ? mObjects.GetObject(int(index)) : nullptr;
}

void InGameNotifications::ReportBadMessage(int32_t sender, int32_t code, const char* why)
{
    ReportUnder("online", "A game event %d from client %d is dropped: %s", code, sender, why);
}

bool InGameNotifications::IsPermitted(int32_t sender, int32_t code)
{
    // A host-only event from another sender is reported, while a joining event on a console that
    // is not the host is passed over without a word. Apply treats both as handled, so neither is
    // also called malformed.
    if (IsHostOnlyGameEvent(code) && sender != mHostClientId)
    {
        ReportBadMessage(sender, code, "only the host sends it");
        return false;
    }
    if (code == PlayersJoiningEvent && !mIsHost)
    {
        return false;
    }
    return true;
}

// Sees a message from the poll twice: first it only stores it, with nothing checked, and then
// ApplyQueuedMessages hands it in again with queueing off. False means that it is no game event,
// being shorter than the header or of an unknown code. A malformed payload is reported and still
// returns true.
bool InGameNotifications::DispatchMessage(int32_t sender, MessageStream& stream)
{
    if (mQueueing)
    {
        QueuedMessage& queued = mQueuedMessages.emplace_back();
        queued.mStream = stream;
        queued.mSender = sender;
        return true;
    }
    if (stream.GetCount() < kMessageHeaderBytes)
    {
        return false;
    }
    int32_t code = 0;
    std::memcpy(&code, stream.GetBytes() + 4, 4);
    if (!IsKnownGameEvent(code))
    {
        return false;
    }
    stream.SetReadPosition(kMessageHeaderBytes);
    GameEventReader reader(stream);
    if (!Apply(sender, code, reader))
    {
        ReportBadMessage(sender, code, "its payload is malformed");
    }
    return true;
}

// False only for a malformed payload; an event the state or the side excludes, or one naming what is not here, is
// passed over as handled.
bool InGameNotifications::Apply(int32_t sender, int32_t code, GameEventReader& reader)
{
    // Chat lines and weapon states name no object of the level's index, so they pass in any state.
    // Any other event that comes before the level is prepared is dropped, not kept for later.
    const bool anyState = code == ChatLineEvent || code == WeaponStateRequestEvent || code == WeaponStateEvent;
    if (!anyState && mGameState != kGameStatePrepared)
    {
        return true;
    }
    if (!IsPermitted(sender, code))
    {
        return true;
    }
    switch (code)
    {
        case HealthPickupTakenEvent:
        case AmmoPickupTakenEvent:
        case GrenadePickupTakenEvent:
        case WeaponPickupTakenEvent:
            ApplyPickupTaken(sender, code, reader);
            break;
        case ObjectRespawnedEvent:
            ApplyRespawn(reader);
            break;
        case DominationSwitchChangedEvent:
            ApplyDominationSwitch(reader);
            break;
        case FlagTakenEvent:
        case FlagDroppedEvent:
        case FlagSecuredEvent:
        case FlagReturnedEvent:
            ApplyFlagEvent(code, reader);
            break;
        case ChatLineEvent:
            ApplyChatLine(reader);
            break;
        case WeaponStateEvent:
            ApplyWeaponState(sender, reader);
            break;
        case PlayerRespawnedEvent:
            ApplyPlayerRespawned(sender, reader);
            break;
        case RespawnRequestEvent:
            ApplyRespawnRequest(reader);
            break;
        case WorldSnapshotEvent:
            // Only a client reads a snapshot, and here the reading method's own result decides
            // whether the payload counts as malformed.
            if (!mIsHost)
            {
                return ReadWorldSnapshot(sender, reader);
            }
            break;
        default:
            // The joining exchange, the pulse and the weapon-state request come with the joining; their messages are
            // known and passed over until then.
            break;
    }
    // The apply methods return nothing. A bad read inside them still shows here, because the
    // reader stays failed after the first one.
    return !reader.Failed();
}

void InGameNotifications::ApplyPickupTaken(int32_t sender, int32_t code, GameEventReader& reader)
{
    // The payload is the actor's handle and the pickup's index, followed by a float for a health
    // pickup or a mode for a weapon. A touch predicted here is granted from its record; otherwise
    // the pickup is respawned if it stands empty and is then given afresh.
    uint32_t handle = 0;
    uint32_t index = 0;
    float health = 0.0f;
    uint32_t mode = 0;
    if (!reader.ReadU32(handle) || !reader.ReadU32(index))
    {
        return;
    }
    if ((code == HealthPickupTakenEvent && !reader.ReadFloat(health)) ||
        (code == WeaponPickupTakenEvent && !reader.ReadU32(mode)))
    {
        return;
    }
    if (code == WeaponPickupTakenEvent && (mIsHost || mode > 2))
    {
        // A mode above 2 is a well-formed number, so the reader does not fail and the report has
        // to be made here.
        if (mode > 2)
        {
            ReportBadMessage(sender, code, "its pickup mode is unknown");
        }
        return;
    }
    Actor* actor = FindActorByHandle(int32_t(handle));
    if (actor == nullptr)
    {
        return;
    }
    // Health pickups are numbered by their networked kind and all others by the level's index, so
    // the same number can name two different objects depending on the code.
    CoreObject* object =
        code == HealthPickupTakenEvent
            ? (index <= uint32_t(INT32_MAX) ? NetPickupHealth::Instance().GetObject(int(index)) : nullptr)
            : FindIndexedObject(index);
    RemoteEventScope remote(mApplyingRemoteEvent);
    if (!ConfirmDelayedEvent(object))
    {
        if (auto* weaponPickup = RttiCast<WeaponPickupInstance>(object))
        {
            if (code == WeaponPickupTakenEvent)
            {
                // The host has given the weapon away, yet here the pickup may still be empty from
                // an earlier touch. Respawn brings an offer back for GiveTo; if there is still
                // none, the actor gets nothing.
                if (weaponPickup->GetResource() == nullptr && weaponPickup->CanRespawn())
                {
                    weaponPickup->Respawn();
                }
                if (weaponPickup->GetResource() != nullptr)
                {
                    weaponPickup->GiveTo(actor, int(mode));
                }
            }
        }
        else if (auto* pickup = RttiCast<Pickup>(object); pickup != nullptr && code != WeaponPickupTakenEvent)
        {
            if (pickup->IsEmpty() && pickup->CanRespawn())
            {
                pickup->Respawn();
            }
            pickup->GiveTo(actor);
        }
    }
    if (code == HealthPickupTakenEvent)
    {
        // The host's value holds, whatever this console predicted.
        actor->SetHealth(health);
    }
}

void InGameNotifications::ApplyRespawn(GameEventReader& reader)
{
    uint32_t index = 0;
    if (!reader.ReadU32(index))
    {
        return;
    }
    CoreObject* object = FindIndexedObject(index);
    RemoteEventScope remote(mApplyingRemoteEvent);
    if (auto* weaponPickup = RttiCast<WeaponPickupInstance>(object))
    {
        weaponPickup->Respawn();
    }
    else if (auto* pickup = RttiCast<Pickup>(object))
    {
        pickup->Respawn();
    }
}

void InGameNotifications::ApplyDominationSwitch(GameEventReader& reader)
{
    uint32_t index = 0;
    uint8_t faction = 0;
    if (!reader.ReadU32(index) || !reader.ReadU8(faction))
    {
        return;
    }
    auto* dominationSwitch = RttiCast<DominationSwitchInstance>(FindIndexedObject(index));
    if (dominationSwitch == nullptr)
    {
        return;
    }
    // The message carries the faction as one byte, which belongs in bits 8 to 15 of the side: 2
    // becomes 0x200. This reverses the shift in SendDominationSwitchEvent.
    const uint32_t owner = uint32_t(faction) << 8;
    String text;
    const QJLocalizerService* localizer = QJLocalizerService::Get();
    // The notice is chosen before ChangeSide, because the side the switch still has tells who is
    // losing it.
    if (const char* key = SwitchNoticeKey(owner, dominationSwitch->GetSide()); key != nullptr && localizer != nullptr)
    {
        text = FormatObjectiveNotice(localizer->GetStringByInGameID(String("Online"), String(key)),
                                     localizer->GetStringByInGameID2(dominationSwitch->GetDescription()));
    }
    AddNotice(text.GetText(), kSwitchFadeIn, kSwitchDisplay, kSwitchFadeOut);
    RemoteEventScope remote(mApplyingRemoteEvent);
    (void)dominationSwitch->ChangeSide(owner);
}

void InGameNotifications::ApplyFlagEvent(int32_t code, GameEventReader& reader)
{
    uint32_t index = 0;
    if (!reader.ReadU32(index))
    {
        return;
    }
    Vector3 position;
    Quaternion orientation;
    // Holds the actor's handle for a taken flag and the home base's index for a secured one, where
    // it follows the position and the orientation. The other two events leave it at 0.
    uint32_t second = 0;
    if (code == FlagTakenEvent && !reader.ReadU32(second))
    {
        return;
    }
    if ((code == FlagDroppedEvent || code == FlagSecuredEvent) &&
        (!reader.ReadPosition(position) || !reader.ReadOrientation(orientation)))
    {
        return;
    }
    if (code == FlagSecuredEvent && !reader.ReadU32(second))
    {
        return;
    }
    // The flag is looked up only after the whole payload is read, so a message cut short counts as
    // malformed even when the flag is not here.
    auto* flag = RttiCast<FlagInstance>(FindIndexedObject(index));
    if (flag == nullptr)
    {
        return;
    }
    // The flag shows its own notices as it changes.
    RemoteEventScope remote(mApplyingRemoteEvent);
    switch (code)
    {
        case FlagTakenEvent:
            if (Actor* actor = FindActorByHandle(int32_t(second)))
            {
                // The message brings no input of the actor's, so an untouched control state goes
                // with the interaction.
                ControlState control;
                (void)flag->InteractionHook5(actor, 0, control);
            }
            break;
        case FlagDroppedEvent:
            flag->OnRemoteDrop(position, orientation);
            break;
        case FlagSecuredEvent:
            if (auto* base = RttiCast<HomeBaseInstance>(FindIndexedObject(second)))
            {
                flag->OnRemoteCapture(base, position, orientation);
            }
            break;
        default:
            flag->ReturnHome();
            break;
    }
}

void InGameNotifications::ApplyChatLine(GameEventReader& reader)
{
    uint32_t handle = 0;
    String text;
    if (!reader.ReadU32(handle) || !reader.ReadString(text))
    {
        return;
    }
    // The log keeps the text as it came. Only the copies for the notice are escaped, so
    // GetChatLine returns the plain text.
    ChatLine line;
    line.mSender = int32_t(handle);
    line.mText = text;
    mChatLines.Add(line);
    // A sender without a player entry here is shown as "?", never under another player's name.
    String name("?");
    GamePlayInfo* players = GetPlayers();
    if (const PlayerEntry* entry =
            players != nullptr ? players->GetPlayer(FindPlayerIndexByNetHandle(int32_t(handle))) : nullptr)
    {
        name = entry->mName;
    }
    String notice = EscapeMenuText(name);
    notice.Append(": ", 2);
    const String escaped = EscapeMenuText(text);
    notice.Append(escaped.GetText(), escaped.GetLength());
    AddNotice(notice.GetText(), kChatFadeIn, kChatDisplay, kChatFadeOut);
}

bool InGameNotifications::IsRemoteOwner(int32_t sender, int32_t code, uint32_t handle)
{
    NetworkActorTable* table = GetNetworkActorTable();
    TalvexObjectInfo* info = nullptr;
    // A player without a remote entry is passed over without a report. One that has an entry but
    // whose session object belongs to another client is reported, since a sender may speak only
    // for players it owns.
    if (table == nullptr || table->FindRemoteEntryByHandle(int32_t(handle)) == nullptr)
    {
        return false;
    }
    if (TalvexSessionGetObjectInfo(int32_t(handle), &info) != kTalvexOk || info->mOwner != sender)
    {
        ReportBadMessage(sender, code, "it names a player its sender does not own");
        return false;
    }
    return true;
}

void InGameNotifications::ApplyPlayerRespawned(int32_t sender, GameEventReader& reader)
{
    uint32_t handle = 0;
    String spawnPoint;
    String character;
    if (!reader.ReadU32(handle) || !reader.ReadString(spawnPoint) || !reader.ReadString(character))
    {
        return;
    }
    GamePlayInfo* players = GetPlayers();
    const int32_t index = FindPlayerIndexByNetHandle(int32_t(handle));
    if (players == nullptr || index == -1 || !IsRemoteOwner(sender, PlayerRespawnedEvent, handle))
    {
        return;
    }
    RemoteEventScope remote(mApplyingRemoteEvent);
    // The character goes in before CreatePlayer, which is given only the index and the spawn
    // point.
    players->SetPlayerCharacter(index, character);
    // Not null here, because IsRemoteOwner returns true only when there is a table.
    NetworkActorTable& table = *GetNetworkActorTable();
    // The old actor is held across CreatePlayer, because its predictions are recorded under that
    // pointer and are undone by it afterwards.
    Counted<Actor> previous = table.FindRemoteEntryByHandle(int32_t(handle))->mActor;
    players->CreatePlayer(index, spawnPoint, false);
    PlayerEntry* entry = players->GetPlayer(index);
    if (entry != nullptr)
    {
        entry->mRespawning = false;
    }
    FlushDelayedEventsOfActor(previous.Get());
    // Looked up again instead of being kept from before, so that it does not matter whether
    // creating the player changed the table.
    if (RemoteActorEntry* remoteEntry = table.FindRemoteEntryByHandle(int32_t(handle)))
    {
        table.AttachRemoteActor(*remoteEntry, entry != nullptr ? entry->mActor.Get() : nullptr);
    }
}

void InGameNotifications::ApplyRespawnRequest(GameEventReader& reader)
{
    uint32_t handle = 0;
    String spawnPoint;
    if (!reader.ReadU32(handle) || !reader.ReadString(spawnPoint))
    {
        return;
    }
    GamePlayInfo* players = GetPlayers();
    NetworkActorTable* table = GetNetworkActorTable();
    const int32_t index = FindPlayerIndexByNetHandle(int32_t(handle));
    // Only a player whose record this console writes is made again here.
    if (players == nullptr || index == -1 || table == nullptr ||
        table->FindLocalEntryByHandle(int32_t(handle)) == nullptr)
    {
        return;
    }
    // The request brings only a handle and a spawn point, so the player keeps the character it
    // has.
    table->SetupLocalPlayer(index, spawnPoint, players->GetPlayerCharacter(index));
}

void InGameNotifications::ApplyWeaponState(int32_t sender, GameEventReader& reader)
{
    // The smallest triple takes 9 bytes: 1 for the NUL of an empty name and 4 for each value. With
    // 30 bytes left three fit, so a count of 4 is refused before any triple is read.
    uint32_t handle = 0;
    uint32_t count = 0;
    // A triple is at least an empty name and two values.
    if (!reader.ReadU32(handle) || !reader.ReadCount(count, kMaxEventWeapons, 9))
    {
        return;
    }
    // Everything is read into these two lists, matched by position, before the actor is touched. A
    // message cut off in its fifth weapon leaves the actor's weapons as they were.
    Array<String> names;
    std::vector<std::pair<int32_t, int32_t>> values;
    for (uint32_t i = 0; i < count; ++i)
    {
        String name;
        int32_t first = 0;
        int32_t second = 0;
        if (!reader.ReadString(name) || !reader.ReadI32(first) || !reader.ReadI32(second))
        {
            return;
        }
        names.Add(name);
        values.emplace_back(first, second);
    }
    NetworkActorTable* table = GetNetworkActorTable();
    RemoteActorEntry* entry = table ? table->FindRemoteEntryByHandle(int32_t(handle)) : nullptr;
    if (entry == nullptr || !IsRemoteOwner(sender, WeaponStateEvent, handle) || !entry->mActor)
    {
        return;
    }
    Actor& actor = *entry->mActor;
    // The selected place has to be read before the weapons are dropped, to be chosen again once
    // the new ones are in.
    const int remembered = actor.GetCurrentWeaponIndex();
    actor.DropAllWeapons();
    actor.ProcessDroppedWeapons();
    for (int i = 0; i < names.GetCount(); ++i)
    {
        const auto [first, second] = values[size_t(i)];
        (void)actor.AddWeapon(names[i], first, second == -1 ? 0 : second);
    }
    // A remembered place of 0 or less becomes 1, and one beyond the new list falls back to the
    // last: 4 with a new count of 3 selects 2.
    actor.SelectWeapon(remembered <= 0 ? 1 : std::min(remembered, actor.GetWeaponCount() - 1));
}

bool InGameNotifications::GetChatLine(int index, int32_t& sender, String& text) const
{
    if (index < 0 || index >= mChatLines.GetCount())
    {
        return false;
    }
    sender = mChatLines[index].mSender;
    text = mChatLines[index].mText;
    return true;
}

void InGameNotifications::AddNotice(const char* text, float fadeIn, float display, float fadeOut)
{
    // GameNotice takes the display time first and the fade-in second, the other way round from
    // this method's parameters. A switch notice comes in as 0.2, 1.0, 0.02 and is passed on as
    // 1.0, 0.2, 0.02.
    const GameNotice notice(String(text != nullptr ? text : ""), display, fadeIn, fadeOut, 0);
    // A notice with the same text is replaced where it stands and starts its times over, so a
    // repeated message takes up one place instead of several.
    for (GameNotice& shown : mNotices)
    {
        if (shown.mText == notice.mText)
        {
            shown = notice;
            return;
        }
    }
    mNotices.Add(notice);
}

void InGameNotifications::UpdateNotices(float dt)
{
    // The index moves on only past a notice that stays, because after RemoveAt the next one stands
    // at the same index.
    for (int i = 0; i < mNotices.GetCount();)
    {
        if (mNotices[i].Update(dt))
        {
            ++i;
        }
        else
        {
            mNotices.RemoveAt(i);
        }
    }
    if (mNotices.GetCount() == 0)
    {
        mNotices.Clear(false);
    }
}

void InGameNotifications::Send(MessageStream& stream)
{
    (void)SendToAll(uint8_t(kApplicationMessageType), stream);
}

// The order of handle, index and optional mode is the one ApplyPickupTaken reads. Ammunition and
// grenade events pass no mode and send 8 payload bytes, weapon events 12. Nothing is sent when the
// actor has no handle or the object is not in the index.
void InGameNotifications::SendObjectEvent(int32_t code, Entity* actor, CoreObject* object, const int32_t* mode)
{
    const int32_t handle = FindHandleByActor(actor);
    const int index = mObjects.GetIndex(object);
    if (handle == -1 || index == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, code);
    stream.AppendInt32(handle);
    stream.AppendInt32(index);
    if (mode != nullptr)
    {
        stream.AppendInt32(*mode);
    }
    Send(stream);
}

void InGameNotifications::SendHealthPickupEvent(Entity* actor, Entity* pickup)
{
    const int32_t handle = FindHandleByActor(actor);
    auto* healthPickup = RttiCast<PickupHealth>(pickup);
    auto* typed = RttiCast<Actor>(actor);
    // A health pickup is named by its network index and not by its place in the level's index.
    // Without one the receivers could not find it, so nothing is sent.
    if (handle == -1 || healthPickup == nullptr || healthPickup->GetNetworkIndex() == -1 || typed == nullptr)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, HealthPickupTakenEvent);
    stream.AppendInt32(handle);
    stream.AppendInt32(healthPickup->GetNetworkIndex());
    // Sends the health the actor has now, not the pickup's amount, and the receiver sets exactly
    // this value. The event must therefore be sent after the pickup has taken effect.
    stream.AppendFloat(typed->GetHealth());
    Send(stream);
}

void InGameNotifications::SendAmmoPickupEvent(Entity* actor, Entity* pickup)
{
    SendObjectEvent(AmmoPickupTakenEvent, actor, pickup, nullptr);
}

void InGameNotifications::SendGrenadePickupEvent(Entity* actor, Entity* pickup)
{
    SendObjectEvent(GrenadePickupTakenEvent, actor, pickup, nullptr);
}

void InGameNotifications::SendWeaponPickupEvent(Entity* actor, Entity* pickup, int mode)
{
    const int32_t sent = mode;
    SendObjectEvent(WeaponPickupTakenEvent, actor, pickup, &sent);
}

void InGameNotifications::SendSpawnEvent(Entity* object)
{
    const int index = mObjects.GetIndex(object);
    // Only the host announces a respawn, and only in a prepared level. Health pickups are left out
    // of this event; their amount is set through NetPickupHealth.
    if (!mIsHost || mGameState != kGameStatePrepared || RttiCast<PickupHealth>(object) != nullptr || index == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, ObjectRespawnedEvent);
    stream.AppendInt32(index);
    Send(stream);
}

void InGameNotifications::SendDominationSwitchEvent(CoreObject* dominationSwitch)
{
    auto* typed = RttiCast<DominationSwitchInstance>(dominationSwitch);
    const int index = mObjects.GetIndex(dominationSwitch);
    if (typed == nullptr || index == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, DominationSwitchChangedEvent);
    stream.AppendInt32(index);
    // Only bits 8 to 15 travel, so a side arrives whole only if it has no other bits set. The side
    // is read at the call, which has to follow the change.
    const uint8_t owner = uint8_t(typed->GetSide() >> 8);
    stream.AppendBytes(&owner, 1);
    Send(stream);
}

void InGameNotifications::SendFlagTakenEvent(Entity* flag, Entity* actor)
{
    const int index = mObjects.GetIndex(flag);
    const int32_t handle = FindHandleByActor(actor);
    if (index == -1 || handle == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, FlagTakenEvent);
    // The flag's index comes before the actor's handle, the reverse of the pickup events, because
    // ApplyFlagEvent begins every flag event with the index.
    stream.AppendInt32(index);
    stream.AppendInt32(handle);
    Send(stream);
}

void InGameNotifications::SendFlagDroppedEvent(Entity* flag)
{
    const int index = mObjects.GetIndex(flag);
    if (index == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, FlagDroppedEvent);
    // The payload is 32 bytes: 4 for the index, 12 for the position and 16 for the orientation.
    // Both are read from the flag now, so it must already lie where it was dropped.
    stream.AppendInt32(index);
    AppendPosition(stream, flag->GetPosition());
    AppendOrientation(stream, flag->GetRotation());
    Send(stream);
}

void InGameNotifications::SendFlagCapturedEvent(Entity* flag, CoreObject* base)
{
    const int index = mObjects.GetIndex(flag);
    const int baseIndex = mObjects.GetIndex(base);
    if (index == -1 || baseIndex == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, FlagSecuredEvent);
    stream.AppendInt32(index);
    AppendPosition(stream, flag->GetPosition());
    AppendOrientation(stream, flag->GetRotation());
    // The base comes last, after the same 32 bytes that a dropped flag sends, as ApplyFlagEvent
    // reads it.
    stream.AppendInt32(baseIndex);
    Send(stream);
}

void InGameNotifications::SendFlagReturnedEvent(Entity* flag)
{
    const int index = mObjects.GetIndex(flag);
    if (index == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, FlagReturnedEvent);
    // The index is enough, since the receiver answers with ReturnHome, which needs no position.
    stream.AppendInt32(index);
    Send(stream);
}

void InGameNotifications::SendActorButtonPulseEvent(Entity* actor)
{
    const int32_t handle = FindHandleByActor(actor);
    if (handle == -1)
    {
        return;
    }
    MessageStream stream;
    BeginGameEvent(stream, ActorButtonPulseEvent);
    stream.AppendInt32(handle);
    Send(stream);
}

void InGameNotifications::SendChatEvent(const char* text)
{
    GamePlayInfo* players = GetPlayers();
    const PlayerEntry* first = players != nullptr ? players->GetPlayer(0) : nullptr;
    MessageStream stream;
    BeginGameEvent(stream, ChatLineEvent);
    // The line is sent in the name of the first player in the list. When that player has no actor
    // the sender is -1, and the line goes out all the same.
    stream.AppendInt32(first != nullptr && first->mActor ? players->GetNetIdOfActor(first->mActor.Get()) : -1);
    stream.AppendString(text != nullptr ? text : "");
    Send(stream);
}

bool InGameNotifications::RegisterMessageHandler()
{
    if (!NetworkSystem::RegisterMessageHandler())
    {
        return false;
    }
    // Health reports need a handler of their own because they lack the header that DispatchMessage
    // expects. The value stored in mHealthReportHandler is the one OnActorKilled sends to, so this
    // must succeed before a report can go out.
    if (const int32_t error = TalvexSessionSetMessageHandler(&OnHealthReportReceived, this, &mHealthReportHandler))
    {
        NoteError(error);
        return false;
    }
    return true;
}

// Receivers treat the report as a death only if the dynamic health passed in is -1. With any other
// value they take over just the static health.
void InGameNotifications::OnActorKilled(Entity* victim, Entity* attacker, float staticHealth, float dynamicHealth)
{
    ActorHealthReport report;
    report.mActor = FindHandleByActor(victim);
    if (report.mActor == -1)
    {
        return;
    }
    // An attacker without a handle is also sent as -1, and the receivers then say only that the
    // victim died.
    report.mAttacker = attacker != nullptr ? FindHandleByActor(attacker) : -1;
    report.mDynamicHealth = dynamicHealth;
    report.mStaticHealth = staticHealth;
    uint8_t bytes[ActorHealthReport::kBytes];
    report.Write(bytes);
    (void)SendRaw(uint8_t(kApplicationMessageType), bytes, ActorHealthReport::kBytes, mHealthReportHandler);
}

int32_t InGameNotifications::OnActorHealthReport(int32_t sender, const uint8_t* bytes, int32_t size)
{
    ActorHealthReport report;
    if (!report.Read(bytes, size))
    {
        ReportUnder("online", "A health report of %d bytes from client %d is dropped", size, sender);
        // A report that cannot be read returns its whole received size, or 0 for a negative one.
        // Every other path returns 16, whether the report was applied or not.
        return size > 0 ? size : 0;
    }
    if (sender != mHostClientId)
    {
        ReportUnder("online", "A health report from client %d is dropped: only the host sends it", sender);
        return ActorHealthReport::kBytes;
    }
    Actor* actor = FindActorByHandle(report.mActor);
    // An actor that is already dead ends here, so a death reported again brings no second notice.
    if (actor == nullptr || !actor->IsAlive())
    {
        return ActorHealthReport::kBytes;
    }
    // The exact comparison holds because -1 has an exact float form and its bytes travel
    // unchanged.
    if (report.mDynamicHealth != ActorHealthReport::kDied)
    {
        // The dynamic part follows with the actor table's replicated state; the static part is the host's.
        actor->SetStaticHealth(report.mStaticHealth);
        return ActorHealthReport::kBytes;
    }
    GamePlayInfo* players = GetPlayers();
    const PlayerEntry* victim =
        players != nullptr ? players->GetPlayer(FindPlayerIndexByNetHandle(report.mActor)) : nullptr;
    const String victimName = EscapeMenuText(victim != nullptr ? victim->mName : String());
    {
        // The flag covers the kill alone; the notice is put together after it has been restored.
        RemoteEventScope remote(mApplyingRemoteEvent);
        actor->Kill();
    }
    const PlayerEntry* killer = players != nullptr && report.mAttacker != -1
                                    ? players->GetPlayer(FindPlayerIndexByNetHandle(report.mAttacker))
                                    : nullptr;
    // Names come from other consoles: they are joined into the line, never used as a format.
    String text;
    // Covers a report without an attacker as well as an attacker who has no player entry here.
    if (killer == nullptr)
    {
        text = victimName;
        text.Append(" died", 5);
    }
    else
    {
        const String killerName = EscapeMenuText(killer->mName);
        text = killerName;
        if (killer->mName == (victim != nullptr ? victim->mName : String()))
        {
            text.Append(" killed himself", 15);
        }
        else
        {
            text.Append(" killed ", 8);
            text.Append(victimName.GetText(), victimName.GetLength());
        }
    }
    AddNotice(text.GetText(), kDeathFadeIn, kDeathDisplay, kDeathFadeOut);
    return ActorHealthReport::kBytes;
}
