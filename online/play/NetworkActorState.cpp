/*
 * Moves an actor's state between consoles through one fixed-layout record. Registration describes
 * the record's bytes to the session component and keeps the ids in sIds. On the owner,
 * InitActorNetworkState must run before WriteActorNetworkState, because the write reads the
 * controller kind stored by the first; the two change tests then compare the live actor, not the
 * record, with what was last sent. On a receiver, CheckRemoteActorState terminates and checks the
 * texts, HasFiniteSample tests the movement sample, and ApplyActorNetworkState turns the record
 * into controller input and a muzzle transform.
 */
#include "online/play/NetworkActorState.h"

#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "entity/actor/Actor.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "host/talvex/TalvexSession.h"
#include "online/play/NetworkActorTable.h"
#include "online/session/NetObjectType.h"
#include "online/session/NetworkSystem.h"
#include "online/session/OnlineBuild.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{

// Type codes handed over with each field. Texts and the weapon index both go as kInt8Type, and the
// muzzle quaternion goes as kFloatType with a size of 16 bytes.
constexpr int32_t kInt8Type = 0;
constexpr int32_t kUInt16Type = 3;
constexpr int32_t kInt32Type = 4;
constexpr int32_t kFloatType = 6;
constexpr int32_t kVectorType = 13;
constexpr int32_t kIntervalMs = 50;
constexpr uint8_t kMarkedFlag = 64;
// Compared with a squared length, so 0.0001 here is a distance of 0.01.
constexpr float kPositionEpsilonSquared = 0.0001f;
constexpr float kYawEpsilon = 0.001f;

const TalvexFieldPolicy kPlain{kIntervalMs, 1, 0.0f, 0};
const TalvexFieldPolicy kMarked{kIntervalMs, 1, 0.0f, kMarkedFlag};
const TalvexFieldPolicy kOnDemand{kIntervalMs, 0, 0.0f, kMarkedFlag};
const TalvexFieldPolicy kDeadBand{kIntervalMs, 2, 0.05f, 0};
// The session component asks the change tests for the two mode-5 fields.
const TalvexFieldPolicy kPositionTested{kIntervalMs, 5, 0.0f, 0, &PositionChangeTest};
const TalvexFieldPolicy kYawTested{kIntervalMs, 5, 0.0f, 0, &YawChangeTest};
// Used by both look fields, so the two switch policy together.
const TalvexFieldPolicy& kLook = kOnlineAlternateBuild ? kPlain : kDeadBand;

// Shared by the whole program: RegisterNetworkActorState fills it, and until then every id reads
// -1.
NetworkActorStateIds sIds;

// Gives 0 while no network system exists, so a stamp taken then is 0 and not an error.
float SessionSeconds()
{
    NetworkSystem* system = NetworkSystem::GetInstance();
    return system ? system->GetSessionTimeSeconds() : 0.0f;
}

// Null in three cases: no table, no local entry for the handle, or an entry whose actor reference
// no longer yields an actor. Only local entries are searched, so the change tests report no change
// for a remote copy.
Actor* LocalActorOfHandle(int32_t handle)
{
    NetworkActorTable* table = GetNetworkActorTable();
    LocalActorEntry* entry = table ? table->FindLocalEntryByHandle(handle) : nullptr;
    return entry ? entry->mActor.Get() : nullptr;
}

// The heading an owner sends: a bot aims with an offset from its body, which the remote copy has to show.
float SentYaw(const NetworkActorState& record, Actor& actor)
{
    return IsBotActorState(record) ? actor.GetYaw() + actor.GetAimHeading() : actor.GetYaw();
}

// Null when the actor has no top controller; the receiving side then skips the whole update.
ControlState* TopControlState(Actor& actor)
{
    ActorControllerImp* top = actor.GetControllers().GetTop();
    return top ? &top->GetControlState() : nullptr;
}

uint16_t Bit(bool set, int bit)
{
    return set ? static_cast<uint16_t>(1u << bit) : uint16_t(0);
}

// Packs the held controls into the layout that ToReplicatedInput reads back. Primary fire plus
// sprint, for example, gives 1 + 8192 = 8193. Bit 9 is left out on purpose: it is kPostureReset,
// which an owner does not send.
uint16_t ButtonsOf(const ControlState& state)
{
    uint16_t buttons = 0;
    buttons |= Bit(state.mPrimaryFire.IsHeld(), 0);
    buttons |= Bit(state.mSecondaryFire.IsHeld(), 1);
    buttons |= Bit(state.mReload.IsHeld(), 2);
    buttons |= Bit(state.mSecondaryReload.IsHeld(), 3);
    buttons |= Bit(state.mGrenadeThrow.IsHeld(), 4);
    // Bit 5 needs the stance to be exactly 1, while bits 6 and 7 test single bits of it. A stance
    // of 6 sets both 6 and 7; a stance of 3 sets 6 but not 5.
    buttons |= Bit(state.mWantedStance == 1, 5);
    buttons |= Bit((state.mWantedStance & 2) != 0, 6);
    buttons |= Bit((state.mWantedStance & 4) != 0, 7);
    buttons |= Bit(state.mMoving.IsHeld(), 8);
    buttons |= Bit((state.mPosture & 1) != 0, 10);
    buttons |= Bit((state.mPosture & 2) != 0, 11);
    buttons |= Bit(state.mAbsoluteAim != 0, 12);
    buttons |= Bit(state.mSprint.IsHeld(), 13);
    buttons |= Bit(state.mUseButton.IsHeld(), 14);
    buttons |= Bit(state.mSelectHeld.IsHeld(), 15);
    return buttons;
}

// 1 primary, 2 secondary, 3 both: the fire mode (index - 1) whose muzzle travels with the record.
int FireIndex(bool primary, bool secondary)
{
    return (primary ? 1 : 0) + (secondary ? 2 : 0);
}

// Null when no trigger is held, no weapon is in hand, or the weapon has too few modes. With both
// triggers held the index is 3, so a weapon with two modes gives null and the muzzle is left as it
// was.
WeaponFunctionService* FiredMode(Actor& actor, int fireIndex)
{
    WeaponInstanceService* weapon = actor.GetCurrentWeapon();
    if (fireIndex <= 0 || !weapon || weapon->GetFireModeCount() < fireIndex)
    {
        return nullptr;
    }
    return weapon->GetFireMode(fireIndex - 1);
}

// Rejects NaN as well as both infinities, so one bad component refuses the whole vector or
// quaternion.
bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
        {
            return false;
        }
    }
    return true;
}

// Takes the array by reference so that N is the field's real width. A text that fills all 16 bytes
// of a name loses its last character.
template <size_t N>
void Terminate(char (&field)[N])
{
    field[N - 1] = '\0';
}

// Also refuses the empty name. Single dots pass: "spawn.1" is accepted, "a..b" is not.
bool IsSafeSpawnName(const char* name)
{
    return name[0] != '\0' && std::strpbrk(name, ":/\\") == nullptr && std::strstr(name, "..") == nullptr;
}

} // namespace

bool RegisterNetworkActorState(ActorStateCreatedCallback created, ActorStateChangedCallback changed,
                               ActorStateDestroyedCallback destroyed)
{
    (void)NetObjectType::BeginClassDefinition();
    // Receives the ids that no one asks for later; each such field overwrites the one before.
    int32_t scratch = -1;
    struct FieldDefinition
    {
        int32_t* mId;
        int32_t mOffset;
        int32_t mSize;
        int32_t mType;
        const TalvexFieldPolicy* mPolicy;
    };
    using S = NetworkActorState;
    // Offsets and sizes must follow the struct, since the component sees only bytes. The sizes add
    // up to 205: the 212 sent bytes less the 4 of mGap and the 3 of mPad, which no field covers.
    const FieldDefinition fields[] = {
        {&sIds.mPosition, offsetof(S, mPosition), 12, kVectorType, &kPositionTested},
        {&sIds.mYaw, offsetof(S, mYaw), 4, kFloatType, &kYawTested},
        {&scratch, offsetof(S, mMuzzlePosition), 12, kVectorType, &kPlain},
        {&scratch, offsetof(S, mMuzzleRotation), 16, kFloatType, &kPlain},
        {&scratch, offsetof(S, mSpeed), 4, kFloatType, &kPlain},
        {&scratch, offsetof(S, mStrafe), 4, kFloatType, &kPlain},
        {&scratch, offsetof(S, mPitch), 4, kFloatType, &kPlain},
        {&scratch, offsetof(S, mTurn), 4, kFloatType, &kPlain},
        {&scratch, offsetof(S, mLookTurn), 4, kFloatType, &kLook},
        {&scratch, offsetof(S, mLookPitch), 4, kFloatType, &kLook},
        {&sIds.mStamp, offsetof(S, mStamp), 4, kFloatType, &kPlain},
        {&scratch, offsetof(S, mButtons), 2, kUInt16Type, &kMarked},
        {&sIds.mName, offsetof(S, mName), 16, kInt8Type, &kOnDemand},
        {&scratch, offsetof(S, mCharacter), 16, kInt8Type, &kOnDemand},
        {&sIds.mFaction, offsetof(S, mFaction), 10, kInt8Type, &kOnDemand},
        {&scratch, offsetof(S, mSpawnPoint), 48, kInt8Type, &kOnDemand},
        {&scratch, offsetof(S, mCreateFunction), 20, kInt8Type, &kOnDemand},
        {&scratch, offsetof(S, mControllerKind), 8, kInt8Type, &kOnDemand},
        {&scratch, offsetof(S, mOwnerClient), 4, kInt32Type, &kOnDemand},
        {&scratch, offsetof(S, mWeaponIndex), 1, kInt8Type, &kMarked},
        {&scratch, offsetof(S, mShotsPrimary), 4, kInt32Type, &kMarked},
        {&scratch, offsetof(S, mShotsSecondary), 4, kInt32Type, &kMarked},
    };
    static_assert(std::size(fields) == 22);
    for (const FieldDefinition& field : fields)
    {
        (void)TalvexSessionAddClassField(field.mId, field.mOffset, field.mSize, field.mType, 1, field.mPolicy);
    }
    // Comes after the fields have been added, as it closes the definition begun above. Its result
    // alone decides what the caller gets.
    return NetObjectType::RegisterClass(sIds.mClassId, "NetworkActorState", int32_t(sizeof(NetworkActorState)), created,
                                        changed, destroyed);
}

const NetworkActorStateIds& GetNetworkActorStateIds()
{
    return sIds;
}

// Zeroes the full width first, so a shorter text leaves no remains of a longer one and the last
// byte stays zero. The 10-byte faction field holds 9 characters. A null text gives an empty field;
// width must be at least 1.
void CopyActorStateText(char* field, size_t width, const char* text)
{
    std::memset(field, 0, width);
    if (text)
    {
        std::strncpy(field, text, width - 1);
    }
}

void InitActorNetworkState(NetworkActorState& record, const ActorStateIdentity& identity, Actor& actor)
{
    record = NetworkActorState{};
    const Vector3 position = actor.GetPosition();
    record.mPosition[0] = position.x;
    record.mPosition[1] = position.y;
    record.mPosition[2] = position.z;
    record.mYaw = actor.GetYaw();
    // Makes the rotation (0, 0, 0, 1). Left all zero, it would fail the length test in
    // ApplyActorNetworkState.
    record.mMuzzleRotation[3] = 1.0f;
    CopyActorStateText(record.mName, sizeof(record.mName), identity.mName);
    CopyActorStateText(record.mCharacter, sizeof(record.mCharacter), identity.mCharacter);
    CopyActorStateText(record.mFaction, sizeof(record.mFaction), identity.mFaction);
    CopyActorStateText(record.mSpawnPoint, sizeof(record.mSpawnPoint), identity.mSpawnPoint);
    CopyActorStateText(record.mCreateFunction, sizeof(record.mCreateFunction), identity.mCreateFunction);
    CopyActorStateText(record.mControllerKind, sizeof(record.mControllerKind), identity.mControllerKind);
    record.mOwnerClient = identity.mOwnerClient;
}

bool IsBotActorState(const NetworkActorState& record)
{
    // Ignores case, and the bound keeps the read inside the field even without a terminator. The
    // terminator takes part in the comparison, so "AI" and "ai" match but "AIR" does not.
    return strncasecmp(record.mControllerKind, "AI", sizeof(record.mControllerKind)) == 0;
}

// Changes the movement, aim, muzzle, weapon and shot fields only. The identity texts, the owner
// and mStamp are left alone; the change tests set the stamp.
void WriteActorNetworkState(NetworkActorState& record, Actor& actor)
{
    const ControlState& state = actor.GetControllers().GetTopControlState();
    record.mButtons = ButtonsOf(state);
    Vector3* velocity = actor.GetVelocity();
    // A length, so never negative. The receiver feeds it in as the forward input.
    record.mSpeed = velocity ? velocity->Length() : 0.0f;
    record.mStrafe = state.mStrafe;
    record.mPitch = state.mMoveAux;
    record.mTurn = state.mTurn;
    const Vector3 position = actor.GetPosition();
    record.mPosition[0] = position.x;
    record.mPosition[1] = position.y;
    record.mPosition[2] = position.z;
    record.mYaw = SentYaw(record, actor);
    // The field carries two meanings: a bot's aim pitch or a human's yaw input. ToReplicatedInput
    // passes either one on as the yaw input.
    record.mLookTurn = IsBotActorState(record) ? actor.GetAimPitch() : state.mYawInput;
    record.mLookPitch = state.mPitchInput;
    const int weaponIndex = actor.GetCurrentWeaponIndex();
    // An index equal to the weapon count names no weapon, so it goes out as 0: with 3 weapons, 3
    // becomes 0 while 2 stays 2.
    record.mWeaponIndex = weaponIndex == actor.GetWeaponCount() ? int8_t(0) : static_cast<int8_t>(weaponIndex);

    Matrix4x4 muzzle;
    WeaponFunctionService* fired =
        FiredMode(actor, FireIndex(state.mPrimaryFire.IsHeld(), state.mSecondaryFire.IsHeld()));
    // Without a fired mode or a matrix from it, the record keeps the muzzle of the last shot.
    if (fired && fired->GetMuzzleMatrix(muzzle))
    {
        const Vector3 at = muzzle.GetTranslation();
        record.mMuzzlePosition[0] = at.x;
        record.mMuzzlePosition[1] = at.y;
        record.mMuzzlePosition[2] = at.z;
        Quaternion rotation;
        rotation.FromMatrix4x4(muzzle);
        record.mMuzzleRotation[0] = rotation.x;
        record.mMuzzleRotation[1] = rotation.y;
        record.mMuzzleRotation[2] = rotation.z;
        record.mMuzzleRotation[3] = rotation.w;
    }
    WeaponInstanceService* weapon = actor.GetCurrentWeapon();
    WeaponFunctionService* first = weapon ? weapon->FindFireMode(0) : nullptr;
    WeaponFunctionService* second = weapon ? weapon->FindFireMode(1) : nullptr;
    // The counts belong to the weapon now in hand, so a weapon change can move them in either
    // direction.
    record.mShotsPrimary = first ? first->GetShotCount() : -1;
    record.mShotsSecondary = second ? second->GetShotCount() : -1;
}

ReplicatedActorInput ToReplicatedInput(const NetworkActorState& record)
{
    ReplicatedActorInput input;
    // The grenade button stays with its owner: a remote copy would throw a second, unreplicated grenade.
    input.mButtons = record.mButtons & ~uint32_t(NetworkActorState::kGrenadeThrow);
    // Clears the three-bit posture group and then puts the reset bit back, so a reset arrives
    // without any other posture request beside it.
    if ((input.mButtons & NetworkActorState::kPostureReset) != 0)
    {
        input.mButtons &= ~(7u << ReplicatedActorInput::kPostureShift);
        input.mButtons |= NetworkActorState::kPostureReset;
    }
    input.mForward = record.mSpeed;
    input.mStrafe = record.mStrafe;
    input.mMoveAux = record.mPitch;
    input.mTurn = record.mTurn;
    input.mYawInput = record.mLookTurn;
    input.mPitchInput = record.mLookPitch;
    input.mWeaponIndex = record.mWeaponIndex;
    return input;
}

void ApplyActorNetworkState(const NetworkActorState& record, Actor& actor)
{
    ControlState* state = TopControlState(actor);
    if (!state)
    {
        return;
    }
    // Must come before the fire mode is chosen: the held buttons read below are the ones this call
    // has just written. Every early return after it skips the muzzle only and keeps the input.
    ToReplicatedInput(record).ApplyTo(*state);
    WeaponFunctionService* fired =
        FiredMode(actor, FireIndex(state->mPrimaryFire.IsHeld(), state->mSecondaryFire.IsHeld()));
    if (!fired || !AllFinite(record.mMuzzlePosition, 3) || !AllFinite(record.mMuzzleRotation, 4))
    {
        return;
    }
    Quaternion rotation(record.mMuzzleRotation[0], record.mMuzzleRotation[1], record.mMuzzleRotation[2],
                        record.mMuzzleRotation[3]);
    // A quaternion of almost no length describes no rotation. A unit one has a dot product of 1,
    // far above the limit.
    if (Quaternion::Dot(rotation, rotation) < 1e-6f)
    {
        return;
    }
    Matrix4x4 muzzle = Matrix4x4::Identity;
    muzzle.FromQuaternion(rotation);
    muzzle.SetTranslation(Vector3(record.mMuzzlePosition[0], record.mMuzzlePosition[1], record.mMuzzlePosition[2]));
    fired->SetMuzzleMatrix(muzzle);
}

int32_t PositionChangeTest(NetFieldChangeRequest* request)
{
    Actor* actor = request ? LocalActorOfHandle(request->mHandle) : nullptr;
    if (!actor)
    {
        return 0;
    }
    const Vector3 position = actor->GetPosition();
    float sent[3];
    std::memcpy(sent, request->mLastSent, sizeof(sent));
    const Vector3 moved(position.x - sent[0], position.y - sent[1], position.z - sent[2]);
    // Written as a negated comparison so that a NaN position counts as not moved. The distance is
    // from the last sent value, so slow movement adds up: one step of 0.006 gives 0.000036 and
    // waits, a second in the same direction gives 0.000144 and is sent.
    if (!(moved.LengthSquared() >= kPositionEpsilonSquared))
    {
        return 0;
    }
    const float now[3] = {position.x, position.y, position.z};
    std::memcpy(request->mCurrent, now, sizeof(now));
    // Moves the stamp in the record along with the new position, so a receiver can tell when the
    // sample was taken. Without a record the position is still reported as changed.
    if (void* data = NetObjectType::GetObjectData(request->mHandle))
    {
        static_cast<NetworkActorState*>(data)->mStamp = SessionSeconds();
    }
    return 1;
}

int32_t YawChangeTest(NetFieldChangeRequest* request)
{
    Actor* actor = request ? LocalActorOfHandle(request->mHandle) : nullptr;
    // The record is needed before the comparison, because its controller kind decides whether the
    // aim offset counts in the heading.
    void* data = actor ? NetObjectType::GetObjectData(request->mHandle) : nullptr;
    if (!data)
    {
        return 0;
    }
    auto* record = static_cast<NetworkActorState*>(data);
    const float yaw = SentYaw(*record, *actor);
    float sent = 0.0f;
    std::memcpy(&sent, request->mLastSent, sizeof(sent));
    // Compares plain values without wrapping, so a heading that jumps by a full turn counts as
    // changed. NaN counts as unchanged.
    if (!(std::fabs(yaw - sent) >= kYawEpsilon))
    {
        return 0;
    }
    std::memcpy(request->mCurrent, &yaw, sizeof(yaw));
    record->mStamp = SessionSeconds();
    return 1;
}

bool CheckRemoteActorState(NetworkActorState& record, const RemoteActorLevel& level, uint32_t& factionFlags,
                           String& reason)
{
    // Has to precede every check, since the string calls below read up to a terminator. This is
    // why the record is not const.
    Terminate(record.mName);
    Terminate(record.mCharacter);
    Terminate(record.mFaction);
    Terminate(record.mSpawnPoint);
    Terminate(record.mCreateFunction);
    Terminate(record.mControllerKind);
    // The receiver calls the script function the record names: only the two that make players may be named.
    if (std::strcmp(record.mCreateFunction, "AddNetPlayer") != 0 &&
        std::strcmp(record.mCreateFunction, "AddMultiplayerBot") != 0)
    {
        reason = "it names no player creation function";
        return false;
    }
    if (!level.HasCharacter(record.mCharacter))
    {
        reason = "it names no character of the level";
        return false;
    }
    // The name test runs first, so the level is never asked about a name holding a separator or
    // "..".
    if (!IsSafeSpawnName(record.mSpawnPoint) || !level.HasSpawnPoint(record.mSpawnPoint))
    {
        reason = "it names no spawn point of the level";
        return false;
    }
    // Only the faction is taken from the word: a kind or class word in it must not make the actor a player or an
    // object here.
    uint32_t flags = 0;
    (void)ParseRelationFlags(String(record.mFaction), flags);
    // Written only on success; a refused record leaves the caller's flags untouched. A text with
    // no faction word does not refuse the record, it just yields no faction bits.
    factionFlags = flags & (kEntityDraskari | kEntityUCF | kEntityFriend | kEntityEnemy);
    return true;
}

bool HasFiniteSample(const NetworkActorState& record)
{
    // Covers the stamp as well as position and heading. The muzzle is not tested here, as
    // ApplyActorNetworkState does that itself.
    return AllFinite(record.mPosition, 3) && std::isfinite(record.mYaw) && std::isfinite(record.mStamp);
}
