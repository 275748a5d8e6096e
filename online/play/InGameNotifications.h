#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "entity/services/InGameNotificationsService.h"
#include "online/play/NetworkedObjectTable.h"
#include "online/session/MessageStream.h"
#include "online/session/NetworkSystem.h"
#include "ui/hud/GameNotice.h"

#include <cstdint>
#include <vector>

class Actor;
class GamePlayInfo;
class IniFile;
class GameEventReader;
class ObjectDatabase;

// A chat line as it arrived: the handle of the sender's first local player and the text.
struct ChatLine
{
    int32_t mSender = -1;
    String mText;
};

// The network game manager: the network system of the one game world this console plays in, with the game events the
// consoles send one another, the notices on screen, the chat lines and the level objects the events name by index.
// The gameplay objects reach it through InGameNotificationsService; a change received from another console is applied
// with the remote-event flag set, so that the objects do not announce it again. Everything another console sends is
// read whole and checked before any of it is applied; a bad message is dropped with a report naming the sender and
// the code. Main thread only.
class InGameNotifications : public NetworkSystem, public InGameNotificationsService
{
public:
    static constexpr int32_t kGameStateIdle = 0;
    static constexpr int32_t kGameStatePrepared = 2;
    static constexpr int32_t kGameStateEnding = 3;
    // The smallest normal float: before any periodic update.
    static constexpr float kNoPeriodicUpdate = 1.17549435e-38f;

    InGameNotifications();
    ~InGameNotifications() override;

    // The network system's operations.
    void Reset() override;
    void ResetTimers() override;
    // The end-of-game reset first, then the world left.
    bool Leave() override;
    // The session's poll, the messages it brought, the periodic update of the network-created pickups (at most once
    // per periodic interval of game time); entered again from inside itself only the last step runs.
    void Update(float gameTime) override;
    // Every console registers the same classes in the same order, so the server's class digest matches.
    bool RegisterReplicatedClasses() override;
    void OnComponentText(const char* text, bool final) override;
    void OnMessage(int32_t sender, MessageStream& stream) override { (void)DispatchMessage(sender, stream); }
    // On the host, a client coming or going asks the game loop to refresh the game's lobby record at once.
    void OnClientJoinedWorld(int32_t clientId) override;
    void OnClientLeftWorld(int32_t clientId) override;
    // The game loop's refresh request, taken (and cleared) by the loop.
    bool TakeLobbyRefreshRequest();

    // The receive entry: false for a code the dispatcher does not know, true otherwise (also when the event is then
    // ignored or refused). Inside the session poll the message is queued and applied after it, in arrival order.
    bool DispatchMessage(int32_t sender, MessageStream& stream);

    // The level: builds the networked-object table from the world's objects and enters the prepared state.
    void PrepareNetworkedObjects(ObjectDatabase& database);
    int GetObjectIndex(const CoreObject* object) const { return mObjects.GetIndex(object); }
    CoreObject* GetObjectByIndex(int index) const { return mObjects.GetObject(index); }
    // On the host, the network objects of the level's pickups and objectives; the level is set up.
    void AnnounceLocalPlayers();
    void MarkGameEnding() { mGameState = kGameStateEnding; }
    // Seconds of the session clock since the running game's start on its phase object; 0 without a phase object.
    float GetSessionGameTime();
    int32_t GetGameState() const { return mGameState; }
    // The players the events' handles name; the application's when none is given.
    void SetGamePlayInfo(GamePlayInfo* players) { mPlayers = players; }
    // The player entries: those given, else the application's (null without either).
    GamePlayInfo* GetPlayers() const;
    // The network actor table applies what another console's record says with the remote-event flag set.
    void SetApplyingRemoteEvent(bool applying) { mApplyingRemoteEvent = applying; }
    // -1 for handle -1 or one no player entry holds.
    int32_t FindPlayerIndexByNetHandle(int32_t handle) const;

    // The snapshot of the objects' states the host sends a joining client; the reader applies it in step and stops
    // at the first index this console does not hold (with a report). False for a malformed snapshot.
    void WriteWorldSnapshot(MessageStream& stream) const;
    bool ReadWorldSnapshot(int32_t sender, GameEventReader& reader);
    // "UCF" or "DRASKARI" for a joining player: the smaller side, else (and in Deathmatch) a random one.
    String PickStartingFaction() const;

    // The notices on screen.
    void UpdateNotices(float dt);
    const Array<GameNotice>& GetNotices() const { return mNotices; }
    // The chat lines received, in order, until cleared.
    int GetChatLineCount() const { return mChatLines.GetCount(); }
    bool GetChatLine(int index, int32_t& sender, String& text) const;
    void ClearChatLines() { mChatLines.Clear(false); }
    // The text the component reported, gathered from its pieces; complete once its last piece came.
    const String& GetSystemMessage() const { return mSystemMessage; }
    bool IsSystemMessageComplete() const { return mSystemMessageComplete; }

    // The pickups this console predicted: each record waits for the host's event until the prediction delay passes.
    // A flush undoes every record of the actor (a player's actor replaced) or of the pickup (one that goes).
    void FlushDelayedEventsOfActor(const Entity* actor);
    void FlushDelayedEventsOfObject(const Entity* pickup);
    float GetPredictionDelay() const { return mPredictionDelay; }
    float GetPeriodicInterval() const { return mPeriodicInterval; }
    float GetLastPeriodicUpdate() const { return mLastPeriodicUpdate; }

    // The lobby's universe-information server for the running edition: the four hosts of the "MultiPlayer" settings
    // ("UniverseHostA" to "UniverseHostD") and a "UniversePort" other than 0 in place of the edition's port. An
    // edition of neither known product code gives an empty host and port 0.
    void ReadUniverseSettings(IniFile& settings);
    String GetUniverseServerHost() const;
    int32_t GetUniverseServerPort() const;

    // InGameNotificationsService.
    void ForgetEntity(Entity* entity) override;
    // The record of the network actor table's remote entry of the actor.
    bool FindReplicatedInput(Entity* actor, ReplicatedActorInput& input) override;
    // Into the owned record of the network actor table's local entry of the handle, sent at once.
    void OnPlayerNameChanged(int32_t netId, const char* name) override;
    void OnPlayerFactionChanged(int32_t netId, const char* faction) override;
    bool IsActive() override { return mGameState == kGameStatePrepared; }
    bool IsApplyingRemoteEvent() override { return mApplyingRemoteEvent; }
    void AddNotice(const char* text, float fadeIn, float display, float fadeOut) override;
    void OnActorKilled(Entity* victim, Entity* attacker, float staticHealth, float dynamicHealth) override;
    // The health reports' handler: the bytes consumed. A delivery under 16 bytes, a report not from the host or one
    // whose health is not finite is dropped with a report.
    int32_t OnActorHealthReport(int32_t sender, const uint8_t* bytes, int32_t size);
    bool RegisterMessageHandler() override;
    void SendHealthPickupEvent(Entity* actor, Entity* pickup) override;
    void SendAmmoPickupEvent(Entity* actor, Entity* pickup) override;
    void SendGrenadePickupEvent(Entity* actor, Entity* pickup) override;
    void SendWeaponPickupEvent(Entity* actor, Entity* pickup, int mode) override;
    void QueueHealthPickupEvent(Entity* pickup, Entity* actor, float amount) override;
    void QueueAmmoPickupEvent(Entity* pickup, Entity* actor, int amount) override;
    void QueueGrenadePickupEvent(Entity* pickup, Entity* actor, int amount) override;
    void QueueWeaponPickupEvent(Entity* pickup, Entity* actor, int mode) override;
    void SetHealthPickupAmount(int networkIndex, float amount) override;
    void SendSpawnEvent(Entity* object) override;
    void SendDominationSwitchEvent(CoreObject* dominationSwitch) override;
    void SendFlagTakenEvent(Entity* flag, Entity* actor) override;
    void SendFlagDroppedEvent(Entity* flag) override;
    void SendFlagCapturedEvent(Entity* flag, CoreObject* base) override;
    void SendFlagReturnedEvent(Entity* flag) override;
    void SendActorButtonPulseEvent(Entity* actor);
    void SendChatEvent(const char* text);

    // What the events apply, for the tests and the snapshot.
    const NetworkedObjectTable& GetObjectTable() const { return mObjects; }
    int GetQueuedMessageCount() const { return int(mQueuedMessages.size()); }

private:
    struct QueuedMessage
    {
        MessageStream mStream;
        int32_t mSender = 0;
    };

    Actor* FindActorByHandle(int32_t handle) const;
    int32_t FindHandleByActor(Entity* actor) const;
    CoreObject* FindIndexedObject(uint32_t index) const;
    void WriteObjectState(CoreObject* object, MessageStream& stream) const;
    bool ReadObjectState(CoreObject* object, GameEventReader& reader);
    // Whether the sender may send the code; a refused one is reported.
    bool IsPermitted(int32_t sender, int32_t code);
    void Send(MessageStream& stream);
    void SendObjectEvent(int32_t code, Entity* actor, CoreObject* object, const int32_t* mode);
    void ReportBadMessage(int32_t sender, int32_t code, const char* why);
    void ApplyQueuedMessages();
    bool Apply(int32_t sender, int32_t code, GameEventReader& reader);
    void ApplyPickupTaken(int32_t sender, int32_t code, GameEventReader& reader);
    // The host's event for a pickup this console predicted: the record's effect, then the record gone. False when no
    // record is about the pickup.
    bool ConfirmDelayedEvent(const CoreObject* pickup);
    void FlushDelayedEvents(const Entity* actor, const Entity* pickup);
    void ApplyRespawn(GameEventReader& reader);
    void ApplyDominationSwitch(GameEventReader& reader);
    void ApplyFlagEvent(int32_t code, GameEventReader& reader);
    void ApplyChatLine(GameEventReader& reader);
    // A re-created player's new actor (15) and an actor's weapons (19): only from the console the server names as the
    // owner of the player's replicated object, and only for a player the network actor table knows as remote.
    void ApplyPlayerRespawned(int32_t sender, GameEventReader& reader);
    // The host's request to re-create a player this console owns.
    void ApplyRespawnRequest(GameEventReader& reader);
    void ApplyWeaponState(int32_t sender, GameEventReader& reader);
    bool IsRemoteOwner(int32_t sender, int32_t code, uint32_t handle);

    int32_t mGameState = kGameStateIdle;
    NetworkedObjectTable mObjects;
    // The level's database the table was built from.
    ObjectDatabase* mDatabase = nullptr;
    bool mApplyingRemoteEvent = false;
    GamePlayInfo* mPlayers = nullptr;
    Array<GameNotice> mNotices;
    bool mUpdating = false;
    std::vector<QueuedMessage> mQueuedMessages;
    int32_t mHealthReportHandler = -1;
    bool mQueueing = false;
    String mSystemMessage;
    bool mSystemMessageComplete = true;
    Array<ChatLine> mChatLines;
    float mPredictionDelay = 5.0f;
    float mPeriodicInterval = 1.0f;
    float mLastPeriodicUpdate = kNoPeriodicUpdate;
    bool mLobbyRefreshRequested = false;
    String mUniverseHosts[4];
    int32_t mUniversePort = 0;
};

// While a level's resources load: with a flag other than 0, the manager's update while loading when more than a second
// of the system's time passed since the last one; flag 0 forgets the last one.
void KeepNetworkAliveDuringLoad(int flag);
// A wait of the system object: the manager's update while loading, when there is a manager.
void KeepNetworkAlive();

// The program's network game manager: made on the first call, the same one afterwards (until the program's teardown
// deletes it).
InGameNotifications* GetInGameNotifications();
