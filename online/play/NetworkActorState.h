#pragma once

#include "base/containers/String.h"
#include "entity/control/ReplicatedActorInput.h"
#include "host/talvex/TalvexSession.h"

#include <cstddef>
#include <cstdint>

class Actor;

// The replicated record of one player or bot actor, as every console of the world lays it out: the owner writes its
// actor into it each frame and the session component sends what changed; on the other consoles it drives the remote
// copy. Little-endian, 240 bytes, of which the first 212 are sent and the tail stays local. The component owns the
// memory; the game only points into it while the object exists.
struct NetworkActorState
{
    // The button word's bits beyond those the replicated input shares.
    static constexpr uint16_t kGrenadeThrow = 1u << 4;
    static constexpr uint16_t kPostureReset = 1u << 9; // never set by an owner
    static constexpr int kSentBytes = 212;

    float mPosition[3];
    float mYaw; // a bot's includes its aim yaw offset
    float mMuzzlePosition[3];
    uint8_t mGap[4];          // never sent: no field covers it
    float mMuzzleRotation[4]; // x, y, z, w
    float mSpeed;
    float mStrafe;
    float mPitch;
    float mTurn;
    float mLookTurn; // a bot's aim pitch
    float mLookPitch;
    float mStamp; // session seconds of the last sent change of position or heading
    uint16_t mButtons;
    char mName[16];
    char mCharacter[16];
    char mFaction[10];
    char mSpawnPoint[48];
    char mCreateFunction[20];
    char mControllerKind[8]; // "Human" or "AI"
    int32_t mOwnerClient;    // self-reported: trust the owner the server names instead
    int8_t mWeaponIndex;
    uint8_t mPad[3];
    int32_t mShotsPrimary;   // -1 without a first fire mode
    int32_t mShotsSecondary; // -1 without a second fire mode
    uint8_t mLocal[28];
};

static_assert(sizeof(NetworkActorState) == 240);
static_assert(offsetof(NetworkActorState, mPosition) == 0);
static_assert(offsetof(NetworkActorState, mYaw) == 12);
static_assert(offsetof(NetworkActorState, mMuzzlePosition) == 16);
static_assert(offsetof(NetworkActorState, mMuzzleRotation) == 32);
static_assert(offsetof(NetworkActorState, mSpeed) == 48);
static_assert(offsetof(NetworkActorState, mStrafe) == 52);
static_assert(offsetof(NetworkActorState, mPitch) == 56);
static_assert(offsetof(NetworkActorState, mTurn) == 60);
static_assert(offsetof(NetworkActorState, mLookTurn) == 64);
static_assert(offsetof(NetworkActorState, mLookPitch) == 68);
static_assert(offsetof(NetworkActorState, mStamp) == 72);
static_assert(offsetof(NetworkActorState, mButtons) == 76);
static_assert(offsetof(NetworkActorState, mName) == 78);
static_assert(offsetof(NetworkActorState, mCharacter) == 94);
static_assert(offsetof(NetworkActorState, mFaction) == 110);
static_assert(offsetof(NetworkActorState, mSpawnPoint) == 120);
static_assert(offsetof(NetworkActorState, mCreateFunction) == 168);
static_assert(offsetof(NetworkActorState, mControllerKind) == 188);
static_assert(offsetof(NetworkActorState, mOwnerClient) == 196);
static_assert(offsetof(NetworkActorState, mWeaponIndex) == 200);
static_assert(offsetof(NetworkActorState, mShotsPrimary) == 204);
static_assert(offsetof(NetworkActorState, mShotsSecondary) == 208);
static_assert(offsetof(NetworkActorState, mLocal) == NetworkActorState::kSentBytes);

// What the class registration keeps: the class id (-1 until registered) and the ids of the fields whose changes the
// table's callback tells apart.
struct NetworkActorStateIds
{
    int32_t mClassId = -1;
    int32_t mPosition = -1;
    int32_t mYaw = -1;
    int32_t mStamp = -1;
    int32_t mName = -1;
    int32_t mFaction = -1;
};

// The session component's question to a mode-5 field.
using NetFieldChangeRequest = TalvexFieldChangeRequest;

using ActorStateCreatedCallback = int32_t (*)(int32_t clientId, int32_t handle);
using ActorStateChangedCallback = int32_t (*)(int32_t clientId, int32_t handle, int32_t field);
using ActorStateDestroyedCallback = int32_t (*)(int32_t clientId, int32_t handle);

// Defines the 22 fields with their policies and registers the class with the given callbacks; true on success.
bool RegisterNetworkActorState(ActorStateCreatedCallback created, ActorStateChangedCallback changed,
                               ActorStateDestroyedCallback destroyed);
const NetworkActorStateIds& GetNetworkActorStateIds();

// A fresh record for a local actor: identity from the player entry's texts (each cut to its field), the actor's
// position and plain heading, the identity muzzle rotation, the owner's client id.
struct ActorStateIdentity
{
    const char* mName = "";
    const char* mCharacter = "";
    const char* mFaction = "";
    const char* mSpawnPoint = "";
    const char* mCreateFunction = "";
    const char* mControllerKind = "";
    int32_t mOwnerClient = 0;
};
void InitActorNetworkState(NetworkActorState& record, const ActorStateIdentity& identity, Actor& actor);

bool IsBotActorState(const NetworkActorState& record);
// Copies the text into the field, cut to one byte less than its width and always terminated inside it.
void CopyActorStateText(char* field, size_t width, const char* text);

// The owner's per-frame copy of its actor.
void WriteActorNetworkState(NetworkActorState& record, Actor& actor);
// The receiver's mapping of the record onto the replicated input the network controller applies.
ReplicatedActorInput ToReplicatedInput(const NetworkActorState& record);
// The receiver's per-frame copy into the remote actor: the input into its top controller's state, then the owner's
// muzzle transform for the fire mode being fired.
void ApplyActorNetworkState(const NetworkActorState& record, Actor& actor);

// The mode-5 tests of the position and the heading: 1 (and the current value written, mStamp moved on) when the
// actor of the network actor table's local entry of the handle moved at least 0.01 units or turned at least 0.001
// radians since the last sent value; 0 without such an actor.
int32_t PositionChangeTest(NetFieldChangeRequest* request);
int32_t YawChangeTest(NetFieldChangeRequest* request);

// What a record from another console must name: a character the level's lumps define and a spawn point of the level.
class RemoteActorLevel
{
public:
    virtual ~RemoteActorLevel() = default;
    virtual bool HasCharacter(const char* name) const = 0;
    virtual bool HasSpawnPoint(const char* name) const = 0;
};

// Checks a record that came from another console before anything acts on it. Every text field is terminated in its
// last byte first; then the creation function must be "AddNetPlayer" or "AddMultiplayerBot", the character and the
// spawn point the level's (the spawn point without ':', '/', '\\' or ".."). The faction's flags come back, read
// through the relation words with the faction bits kept only. False with the reason otherwise.
bool CheckRemoteActorState(NetworkActorState& record, const RemoteActorLevel& level, uint32_t& factionFlags,
                           String& reason);
// Whether the position and heading the record holds are usable samples (every float finite).
bool HasFiniteSample(const NetworkActorState& record);
