#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "online/play/RemoteActorMotion.h"
#include "online/session/MessageStream.h"

#include <cstdint>
#include <vector>

class Actor;
class Entity;
class GamePlayInfo;
class InGameNotifications;
class RemoteActorLevel;
struct NetworkActorState;

// An actor whose replicated record this console writes: its own player and, on the host, the bots.
struct LocalActorEntry
{
    Counted<Actor> mActor;
    NetworkActorState* mState = nullptr; // the component's record, null until made or once destroyed
    int32_t mHandle = -1;
};

// An actor whose record another console writes, with the headings and positions received, stamped with the owner's
// session clock, and the estimated delay the remote mover shows it behind by.
struct RemoteActorEntry
{
    static constexpr uint32_t kYawReceived = 1;
    static constexpr uint32_t kPositionReceived = 2;
    static constexpr uint32_t kStampReceived = 4;

    Counted<Actor> mActor;
    NetworkActorState* mState = nullptr;
    int32_t mHandle = -1;
    RemoteActorSamples mSamples;
    uint32_t mChanged = 0;
    float mDelaySum = 0.0f;
    int32_t mDelayCount = 0;
};

// The one table that ties the online game's actors to their replicated NetworkActorState objects: a local entry for
// each actor this console owns, a remote entry for each another console owns. It makes the local player's actor when
// the game is ready for it, announces a re-created actor 3 s of game time later, takes over a departed console's bots
// and answers the class's three callbacks. A record that comes from another console is checked before the table acts
// on it; a record pointer is dropped as soon as its object is destroyed. Main thread only.
class NetworkActorTable
{
public:
    static constexpr float kNoPendingEvent = 3.40282347e38f;
    static constexpr float kAnnouncementDelay = 3.0f;
    static constexpr int kDelayWindow = 10;

    using ClockFunction = float (*)();

    // The manager whose world, flags and notices the table uses.
    explicit NetworkActorTable(InGameNotifications& manager);
    ~NetworkActorTable();
    NetworkActorTable(const NetworkActorTable&) = delete;
    NetworkActorTable& operator=(const NetworkActorTable&) = delete;

    // The level a remote record's character and spawn point must belong to (null: the running one, its lumps and its
    // database's spawn points).
    void SetRemoteLevel(const RemoteActorLevel* level) { mLevel = level; }
    // The game time in seconds (null: the application's).
    void SetGameClock(ClockFunction clock) { mGameClock = clock; }

    void SetupLocalPlayer(int32_t player, const String& spawnPoint, const String& character);
    bool IsLocalPlayerPending() const { return mCreatePending; }
    void CreateLocalPlayer();
    void SendCreateRequest(int32_t player, const String& spawnPoint);
    // Broadcasts the pending announcement once the game time is past its time.
    void SendPendingEvent();
    float GetPendingEventTime() const { return mPendingEventTime; }
    // False, with a report, when the table holds as many entries as the world may have objects.
    bool AddRemoteActor(Actor* actor, NetworkActorState* state, int32_t handle);
    void UpdateRemoteSamples();
    void WriteLocalStates();
    void TakeOverRemoteActor(int32_t handle);
    void RemoveRemoteActor(int32_t handle);
    void RemoveClientHumans(int32_t clientId);
    void DestroyLocalHumanStates();
    void Reset();

    Actor* FindActorByHandle(int32_t handle) const;
    int32_t FindHandleByActor(const Entity* actor) const;
    LocalActorEntry* FindLocalEntryByHandle(int32_t handle);
    LocalActorEntry* FindLocalEntryByActor(const Entity* actor);
    RemoteActorEntry* FindRemoteEntryByHandle(int32_t handle);
    RemoteActorEntry* FindRemoteEntryByActor(const Entity* actor);
    int GetLocalCount() const { return int(mLocal.size()); }
    int GetRemoteCount() const { return int(mRemote.size()); }
    LocalActorEntry& GetLocal(int index) { return mLocal[size_t(index)]; }
    RemoteActorEntry& GetRemote(int index) { return mRemote[size_t(index)]; }
    // The entry's new actor, its rings restarted with one sample each of the actor's heading and position now.
    void AttachRemoteActor(RemoteActorEntry& entry, Actor* actor);
    // Appends a local entry for an actor whose record is yet to be made; its index.
    int AddLocalActor(Actor* actor);
    // The world's client limit times its per-client object limit.
    int GetEntryLimit() const;

    // The class's callbacks.
    void OnActorStateCreated(int32_t creator, int32_t handle);
    void OnActorStateChanged(int32_t handle, int32_t field);
    void OnActorStateDestroyed(int32_t client, int32_t handle);

private:
    float GameTime() const;
    GamePlayInfo* Players() const;
    void RemoveRemoteAt(size_t index);

    InGameNotifications& mManager;
    const RemoteActorLevel* mLevel = nullptr;
    ClockFunction mGameClock = nullptr;
    std::vector<LocalActorEntry> mLocal;
    std::vector<RemoteActorEntry> mRemote;
    MessageStream mPendingEvent;
    float mPendingEventTime = kNoPendingEvent;
    int32_t mPendingPlayer = -1;
    String mPendingSpawnPoint;
    String mPendingCharacter;
    bool mCreatePending = false;
};

// The program's table (null before start-up makes it and after teardown).
NetworkActorTable* GetNetworkActorTable();
void SetNetworkActorTable(NetworkActorTable* table);

// Makes the replicated object of the table's local entry from its actor and player entry and fills the entry's record
// and handle; false, with the session's result reported, when a session call fails.
bool CreateActorNetworkState(NetworkActorTable& table, int entryIndex);
// Copy the text into the owned record's name or faction, mark the field dirty and send the object now; the first
// session error (0 when the handle has no local entry).
int32_t SetReplicatedName(NetworkActorTable& table, int32_t handle, const String& name);
int32_t SetReplicatedFaction(NetworkActorTable& table, int32_t handle, const String& faction);

// Registers NetworkActorState with the callbacks that reach the program's table.
bool RegisterNetworkActorStateClass();
