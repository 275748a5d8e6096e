/*
 * Shares a game's phase and its players' ready votes through two replicated classes of the session
 * component. The classes must be registered before objects are created, because registration fills
 * the class and field ids used later. The component's static callbacks are passed on to the
 * current instance, which keeps pointers into the component's records and drops them when the
 * objects are destroyed. Phase writes go out only while this console owns the phase object;
 * otherwise the phase is remembered and written when ownership arrives.
 */
#include "online/play/ReplicatedGamePhase.h"

#include "base/system/Report.h"
#include "host/talvex/TalvexSession.h"
#include "online/session/NetworkSystem.h"
#include "online/session/OnlineBuild.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kIntType = 4;
constexpr uint8_t kFieldFlag = 64;
constexpr int32_t kPhaseObjectKind = 3;
constexpr int32_t kReadyObjectKind = 2;
// Ownership refused this many times turns the negotiation into "unavailable" for good.
constexpr int32_t kMaxOwnershipAttempts = 11;

// The alternate build sends at most every half second and creates the objects with a second's interval.
constexpr int32_t kPolicyIntervalMs = kOnlineAlternateBuild ? 500 : 0;
constexpr int32_t kCreateIntervalMs = kOnlineAlternateBuild ? 1000 : 0;

// Filled by the registration functions and shared by every instance; -1 until then. The phase's
// field ids are kept because WritePhase names the changed field by them.
int32_t sPhaseClassId = -1;
int32_t sPhaseFields[2] = {-1, -1};
int32_t sReadyClassId = -1;

// Zero means success and is not recorded. Without a network system the error is dropped.
void Note(int32_t error)
{
    if (error == 0)
    {
        return;
    }
    if (NetworkSystem* system = NetworkSystem::GetInstance())
    {
        system->NoteError(error);
    }
}

TalvexFieldPolicy Policy()
{
    return TalvexFieldPolicy{kPolicyIntervalMs, 1, 0.0f, kFieldFlag};
}

// A call that succeeds but yields no info is noted as a bad argument, so callers need only test
// for null.
TalvexObjectInfo* QueryObject(int32_t handle)
{
    TalvexObjectInfo* info = nullptr;
    const int32_t error = TalvexSessionGetObjectInfo(handle, &info);
    if (error != 0 || info == nullptr)
    {
        Note(error != 0 ? error : kTalvexBadArgument);
        return nullptr;
    }
    return info;
}

bool IsPhase(int32_t phase)
{
    return phase == GamePhaseProvider::kPhasePreGame || phase == GamePhaseProvider::kPhaseInGame ||
           phase == GamePhaseProvider::kPhasePostGame;
}
} // namespace

bool RegisterPreInPostGameState()
{
    (void)TalvexSessionBeginClassDefinition();
    // Both fields share one policy. Their offsets 0 and 4 have to match the layout of
    // PreInPostGameState.
    const TalvexFieldPolicy policy = Policy();
    (void)TalvexSessionAddClassField(&sPhaseFields[0], 0, 4, kIntType, 1, &policy);
    (void)TalvexSessionAddClassField(&sPhaseFields[1], 4, 4, kIntType, 1, &policy);
    // A refused registration leaves no class: the callbacks are then refused as well.
    sPhaseClassId = -1;
    Note(TalvexSessionRegisterClass(&sPhaseClassId, "PreInPostGameState", int32_t(sizeof(PreInPostGameState))));
    // The callbacks are set even when the registration failed: their result is the answer.
    const int32_t error = TalvexSessionSetClassCallbacks(sPhaseClassId, &ReplicatedGamePhase::OnPhaseObjectCreated,
                                                         &ReplicatedGamePhase::OnPhaseObjectChanged,
                                                         &ReplicatedGamePhase::OnPhaseObjectDestroyed);
    Note(error);
    return error == 0;
}

bool RegisterPlayerReadyFlag()
{
    (void)TalvexSessionBeginClassDefinition();
    const TalvexFieldPolicy policy = Policy();
    // The field's id is not kept: PublishReady announces a change through the object's scope, not
    // by field.
    int32_t field = -1;
    (void)TalvexSessionAddClassField(&field, 0, 4, kIntType, 1, &policy);
    sReadyClassId = -1;
    if (const int32_t error =
            TalvexSessionRegisterClass(&sReadyClassId, "PlayerReadyFlag", int32_t(sizeof(PlayerReadyFlag))))
    {
        Note(error);
        return false;
    }
    const int32_t error = TalvexSessionSetClassCallbacks(sReadyClassId, &ReplicatedGamePhase::OnReadyFlagCreated,
                                                         &ReplicatedGamePhase::OnReadyFlagChanged,
                                                         &ReplicatedGamePhase::OnReadyFlagDestroyed);
    Note(error);
    return error == 0;
}

ReplicatedGamePhase::ReplicatedGamePhase()
{
    sCurrent = this;
}

ReplicatedGamePhase::~ReplicatedGamePhase()
{
    // Only the current instance clears the pointer, so destroying an older one does not cut a
    // newer one off from the callbacks.
    if (sCurrent == this)
    {
        sCurrent = nullptr;
    }
}

bool ReplicatedGamePhase::CreatePhaseObject()
{
    const PreInPostGameState initial{};
    int32_t handle = -1;
    const int32_t error =
        TalvexSessionCreateObject(&handle, kTalvexOwnedByCreator, kPhaseObjectKind, 0, 0, kCreateIntervalMs, 1,
                                  &initial, "PreInPostGameState", sPhaseClassId);
    if (error != 0)
    {
        Note(error);
        return false;
    }
    // The creator owns the object at once, without negotiating, and is the only console that
    // stamps the game's start. If the query below fails the object still counts as created, but
    // WritePhase does nothing while the record is null.
    mPhaseOwned = true;
    mStampStart = true;
    mPhaseHandle = handle;
    if (TalvexObjectInfo* info = QueryObject(handle))
    {
        mPhaseRecord = static_cast<PreInPostGameState*>(info->mRecord);
    }
    return true;
}

bool ReplicatedGamePhase::CreateReadyObject(const char* playerName)
{
    const PlayerReadyFlag initial{};
    int32_t handle = -1;
    const int32_t error =
        TalvexSessionCreateObject(&handle, kTalvexOwnedByCreator, kReadyObjectKind, 0, 0, kCreateIntervalMs, 1,
                                  &initial, playerName != nullptr ? playerName : "", sReadyClassId);
    if (error != 0)
    {
        Note(error);
        return false;
    }
    // ReadyFlagCreated and ReadyFlagDestroyed tell this console's flag from the others by this
    // handle.
    mReadyHandle = handle;
    if (TalvexObjectInfo* info = QueryObject(handle))
    {
        mReadyRecord = static_cast<PlayerReadyFlag*>(info->mRecord);
    }
    return true;
}

// Reading also stores the phase in mPhaseToWrite, so a console that later gains ownership carries
// on the phase last read or requested. Without a record the phase is 0.
int32_t ReplicatedGamePhase::GetPhase()
{
    int32_t phase = 0;
    if (mPhaseRecord != nullptr)
    {
        phase = mPhaseRecord->mPhase;
        if (!IsPhase(phase))
        {
            // Another console's record: the phase stays what it was.
            if (phase != mRefusedPhase)
            {
                ReportUnder("online", "The game's phase %d is not a phase; it stays %d", phase, mPhaseToWrite);
                mRefusedPhase = phase;
            }
            return mPhaseToWrite;
        }
    }
    mPhaseToWrite = phase;
    return phase;
}

void ReplicatedGamePhase::RequestPhase(int32_t phase)
{
    if (mPhaseOwned)
    {
        WritePhase(phase);
    }
    mPhaseToWrite = phase;
}

void ReplicatedGamePhase::WritePhase(int32_t phase)
{
    if (mPhaseRecord == nullptr)
    {
        return;
    }
    // The record is changed in place; marking the field is what tells the component of it.
    mPhaseRecord->mPhase = phase;
    Note(TalvexSessionMarkFieldDirty(mPhaseHandle, sPhaseFields[0]));
    // The start is stamped once. If the clock cannot be read the start is 0 and mStampStart stays
    // set, so the next in-game write tries again.
    if (mStampStart && phase == kPhaseInGame)
    {
        uint32_t now = 0;
        if (const int32_t error = TalvexSessionGetClockMs(&now))
        {
            Note(error);
            mPhaseRecord->mGameStart = 0;
        }
        else
        {
            // Copies the bits of the unsigned clock into the signed field, and GetGameStartMs
            // casts them back: 3000000000 is held as -1294967296 and read as 3000000000.
            std::memcpy(&mPhaseRecord->mGameStart, &now, 4);
            mStampStart = false;
        }
        Note(TalvexSessionMarkFieldDirty(mPhaseHandle, sPhaseFields[1]));
    }
}

// The order of the tests matters: a console without the record or without the host role never
// sends a request, and an owner does not ask again.
int32_t ReplicatedGamePhase::NegotiatePhaseOwnership()
{
    const NetworkSystem* system = NetworkSystem::GetInstance();
    if (mPhaseRecord == nullptr)
    {
        mNegotiation = kNegotiationUnavailable;
    }
    else if (system == nullptr || !system->mIsHost)
    {
        mNegotiation = kNegotiationClient;
    }
    else if (mPhaseOwned)
    {
        mNegotiation = kNegotiationOwner;
    }
    else if (mOwnershipRequested || mOwnershipAttempts >= kMaxOwnershipAttempts)
    {
        mNegotiation = kNegotiationUnavailable;
    }
    else
    {
        // Set before the call, so that if an owner change is reported from inside it, the cleared
        // flag stands.
        mOwnershipRequested = true;
        if (const int32_t error = TalvexSessionRequestOwnership(mPhaseHandle))
        {
            Note(error);
            mOwnershipRequested = false;
            ++mOwnershipAttempts;
            // The first ten refusals answer "refused" and leave the next call free to ask again;
            // the eleventh answers "unavailable", and no further request is sent from here.
            mNegotiation = mOwnershipAttempts < kMaxOwnershipAttempts ? kNegotiationRefused : kNegotiationUnavailable;
        }
        else
        {
            mNegotiation = kNegotiationRequested;
        }
    }
    return mNegotiation;
}

bool ReplicatedGamePhase::HasGivenUp(int32_t negotiation, float gameTime)
{
    if (negotiation != kNegotiationUnavailable)
    {
        return false;
    }
    // A negative timer has not started. It starts at the first unavailable answer, and other
    // answers in between do not restart it.
    if (mGiveUpTimer < 0.0f)
    {
        mGiveUpTimer = gameTime;
    }
    return gameTime - mGiveUpTimer > kGiveUpSeconds;
}

void ReplicatedGamePhase::PublishReady(bool ready)
{
    if (mReadyRecord == nullptr)
    {
        return;
    }
    const int32_t value = ready ? 1 : 0;
    if constexpr (kOnlineAlternateBuild)
    {
        mReadyRecord->mReady = value;
        return;
    }
    // Only a change is announced, so calling this every frame with the same value costs no scope
    // call.
    if (mReadyRecord->mReady != value)
    {
        mReadyRecord->mReady = value;
        Note(TalvexSessionSetObjectScope(-1, mReadyHandle));
    }
}

bool ReplicatedGamePhase::IsReadyToStart() const
{
    // One vote per console: a console's flags count once, ready when any of them is.
    std::vector<int32_t> clients;
    std::vector<int32_t> readyClients;
    for (const RemoteReady& remote : mRemoteReady)
    {
        if (std::find(clients.begin(), clients.end(), remote.mClient) == clients.end())
        {
            clients.push_back(remote.mClient);
        }
        // The record is not null here: ReadyFlagCreated refuses flags without one, and
        // ReadyFlagDestroyed removes the entry with its object.
        if (remote.mRecord->mReady != 0 &&
            std::find(readyClients.begin(), readyClients.end(), remote.mClient) == readyClients.end())
        {
            readyClients.push_back(remote.mClient);
        }
    }
    // The added one is this console, which counts even before it has a ready flag.
    const int total = int(clients.size()) + 1;
    const int ready = int(readyClients.size()) + (mReadyRecord != nullptr && mReadyRecord->mReady != 0 ? 1 : 0);
    // One or two consoles must all be ready. From three on, three quarters rounded down are
    // enough: 2 of 3, 3 of 5, 6 of 8.
    return total < 3 ? ready == total : ready >= (3 * total) / 4;
}

uint32_t ReplicatedGamePhase::GetGameStartMs() const
{
    return mPhaseRecord != nullptr ? uint32_t(mPhaseRecord->mGameStart) : 0u;
}

void ReplicatedGamePhase::ReleasePhaseOwnership()
{
    if (mPhaseOwned)
    {
        // Ownership is given up locally even when the component reports an error, so no further
        // phase is written from here.
        Note(TalvexSessionReleaseOwnership(mPhaseHandle));
        mPhaseOwned = false;
    }
}

// This is how a console that did not create the phase object gets its handle and record. It grants
// no ownership.
void ReplicatedGamePhase::PhaseObjectCreated(int32_t handle)
{
    mPhaseHandle = handle;
    if (TalvexObjectInfo* info = QueryObject(handle))
    {
        mPhaseRecord = static_cast<PreInPostGameState*>(info->mRecord);
    }
}

void ReplicatedGamePhase::PhaseObjectChanged(int32_t handle, int32_t field)
{
    // Changes of the values need no handling, since GetPhase reads the record itself. Only a new
    // owner matters.
    if (field != kTalvexOwnerChangedField || handle != mPhaseHandle)
    {
        return;
    }
    TalvexObjectInfo* info = QueryObject(handle);
    NetworkSystem* system = NetworkSystem::GetInstance();
    if (info == nullptr || system == nullptr)
    {
        return;
    }
    // An owner of -1 means nobody, so it must not match a local client id that is itself -1.
    if (info->mOwner != -1 && info->mOwner == system->mLocalClientId)
    {
        mOwnershipRequested = false;
        mPhaseOwned = true;
        // Sends the phase that was requested or last read while this console could not write.
        WritePhase(mPhaseToWrite);
    }
    else if (info->mOwner == -1 && system->mIsHost)
    {
        // The host has gone and this console hosts now: it carries the phase on.
        Note(TalvexSessionRequestOwnership(handle));
    }
}

void ReplicatedGamePhase::ReadyFlagCreated(int32_t handle)
{
    TalvexObjectInfo* info = QueryObject(handle);
    if (info == nullptr || info->mRecord == nullptr)
    {
        return;
    }
    const NetworkSystem* system = NetworkSystem::GetInstance();
    // The creator is compared too, which recognises this console's flag even if the callback runs
    // before CreateReadyObject has stored the handle.
    if (handle == mReadyHandle || (system != nullptr && info->mCreator == system->mLocalClientId))
    {
        // This console's own flag is counted through its own record.
        return;
    }
    mRemoteReady.push_back(RemoteReady{handle, info->mCreator, static_cast<PlayerReadyFlag*>(info->mRecord)});
}

void ReplicatedGamePhase::ReadyFlagDestroyed(int32_t handle)
{
    // The record goes with its object even when the component cannot say more of it: it is never read again.
    (void)QueryObject(handle);
    if (handle == mReadyHandle)
    {
        mReadyRecord = nullptr;
    }
    std::erase_if(mRemoteReady, [handle](const RemoteReady& remote) { return remote.mHandle == handle; });
}

// The callbacks always answer 0, and an event arriving while no instance exists is ignored.
int32_t ReplicatedGamePhase::OnPhaseObjectCreated(int32_t, int32_t handle)
{
    if (sCurrent != nullptr)
    {
        sCurrent->PhaseObjectCreated(handle);
    }
    return 0;
}

int32_t ReplicatedGamePhase::OnPhaseObjectChanged(int32_t, int32_t handle, int32_t field)
{
    if (sCurrent != nullptr)
    {
        sCurrent->PhaseObjectChanged(handle, field);
    }
    return 0;
}

int32_t ReplicatedGamePhase::OnPhaseObjectDestroyed(int32_t, int32_t handle)
{
    // The record is the component's and goes with the object: it is not read again.
    if (sCurrent != nullptr && handle == sCurrent->mPhaseHandle)
    {
        // From here GetPhase gives 0 and NegotiatePhaseOwnership answers "unavailable" until
        // another phase object is created.
        sCurrent->mPhaseRecord = nullptr;
        sCurrent->mPhaseOwned = false;
    }
    return 0;
}

int32_t ReplicatedGamePhase::OnReadyFlagCreated(int32_t, int32_t handle)
{
    if (sCurrent != nullptr)
    {
        sCurrent->ReadyFlagCreated(handle);
    }
    return 0;
}

int32_t ReplicatedGamePhase::OnReadyFlagDestroyed(int32_t, int32_t handle)
{
    if (sCurrent != nullptr)
    {
        sCurrent->ReadyFlagDestroyed(handle);
    }
    return 0;
}
