/*
 * Carries one console through a session: ReadSettings, StartSessionComponent, Connect,
 * PollConnect, JoinWorld, then Update until Leave. The component calls back into the plain
 * functions below, which turn the user pointer back into the NetworkSystem and forward to it, so
 * the object must stay in place while those callbacks are installed. mClients and mClientLatency
 * are parallel arrays, and mLatencyIndex walks them to pick the next latency target. Errors are
 * kept in two ways: NoteError holds the first code of a single call, while RunComponentUpdate
 * counts failing updates as a run.
 */
#include "online/session/NetworkSystem.h"

#include "base/files/IniFile.h"
#include "base/system/Report.h"
#include "host/talvex/TalvexLobby.h"
#include "host/talvex/TalvexSession.h"
#include "online/session/OnlineBuild.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The handler id of the game's messages, which every send uses.
int32_t gMessageHandlerId = 0;

void* AllocateForComponent(size_t size)
{
    return std::malloc(size);
}

void FreeForComponent(void* block)
{
    std::free(block);
}

// A record without text is dropped here, so OnComponentText is not handed a null pointer.
void OnText(const TalvexTextRecord* record, void* user)
{
    if (record && record->mText)
    {
        static_cast<NetworkSystem*>(user)->OnComponentText(record->mText, record->mFinal != 0);
    }
}

void OnClientJoined(int32_t, int32_t clientId, void* user)
{
    static_cast<NetworkSystem*>(user)->OnClientJoined(clientId);
}

void OnClientLeft(int32_t, int32_t clientId, void* user)
{
    static_cast<NetworkSystem*>(user)->OnClientLeft(clientId);
}

// Connect installs this for a callback whose events the game ignores.
void OnThird(int32_t, int32_t, void*) {}

void OnWorld(const TalvexMembershipRecord* record, void* user)
{
    if (record)
    {
        static_cast<NetworkSystem*>(user)->OnWorldMembership(record->mEvent, record->mClientId);
    }
}

// The old host id is read before SetHost overwrites it. The base SetHost ignores it, but an
// override can still tell who handed over.
void OnHost(int32_t newHost, void* user)
{
    auto* system = static_cast<NetworkSystem*>(user);
    system->SetHost(system->mHostClientId, newHost);
}

void OnLatency(int32_t error, int32_t milliseconds, void* user)
{
    static_cast<NetworkSystem*>(user)->OnLatencySample(error, milliseconds);
}

int32_t OnReceived(int32_t sender, const uint8_t* bytes, int32_t size, void* user)
{
    return static_cast<NetworkSystem*>(user)->ReceiveMessage(sender, bytes, size);
}

// Moves the last entry into the freed place; an array that becomes empty gives its buffer back.
template <typename T>
void RemoveByMovingLast(Array<T>& array, int index)
{
    const int last = array.GetCount() - 1;
    if (index != last)
    {
        array[index] = array[last];
    }
    array.RemoveAt(last);
    if (array.GetCount() == 0)
    {
        array.Clear(false);
    }
}
} // namespace

void LatencyStats::Add(int32_t sample)
{
    if (sample < mSmallest)
    {
        mSmallest = sample;
    }
    if (sample > mLargest)
    {
        mLargest = sample;
    }
    mSum += static_cast<float>(sample);
    // The product is formed in 64 bits because a sample of 50000 squares to 2,500,000,000, which
    // no longer fits an int32_t.
    mSumOfSquares += static_cast<float>(static_cast<int64_t>(sample) * sample);
    ++mCount;
}

namespace
{
NetworkSystem* gInstance = nullptr;
} // namespace

// The settings object exists from the start, so Connect has one to read even when neither
// ReadSettings nor its caller supplied any.
NetworkSystem::NetworkSystem() : mGameSettings(new GameSettings())
{
    gInstance = this;
}

NetworkSystem::~NetworkSystem()
{
    // Only the instance that is registered clears the pointer; a later one that has taken its
    // place stays registered.
    if (gInstance == this)
    {
        gInstance = nullptr;
    }
    TalvexSessionClose();
}

NetworkSystem* NetworkSystem::GetInstance()
{
    return gInstance;
}

// Forgets the clients, latencies and errors of a session but keeps the connection handle, the
// client ids and the settings. mErrorRunCode stays too, and the next successful update clears it
// because the run is 0 again.
void NetworkSystem::Reset()
{
    mIsHost = false;
    mClients.Clear(false);
    mClientLatency.Clear(false);
    mServerLatency = LatencyStats{};
    mFirstError = 0;
    mLatencyIndex = 0;
    mLatencyPending = false;
    mErrorRun = 0;
}

// Update is virtual, so an override runs here as well. Time 0 starts no latency sample as long as
// the last sample time is not negative.
void NetworkSystem::UpdateWhileLoading()
{
    // The lobby client's idle update comes with the lobby client; the session component's reduced update runs here.
    const int32_t full = mFullUpdate;
    mFullUpdate = 0;
    Update(0.0f);
    mFullUpdate = full;
}

void NetworkSystem::ResetTimers()
{
    mLastLatencySample = 0.0f;
}

// Both calls are made even when the first fails, and the handle is dropped either way; the result
// is true only when both gave 0. The client list and host flag stay until Reset.
bool NetworkSystem::Leave()
{
    const int32_t left = TalvexSessionLeaveWorld(mConnection);
    const int32_t disconnected = TalvexSessionDisconnect(mConnection);
    mConnection = -1;
    return left == 0 && disconnected == 0;
}

// The run goes up by one for a failing update and down by one for a good one, so occasional
// failures cancel out. The code is that of the failure that started the run: after two failures,
// two good updates bring the run to 0 and the third clears the code.
void NetworkSystem::RunComponentUpdate()
{
    const int32_t result = mFullUpdate == 1 ? TalvexSessionUpdate() : TalvexSessionUpdateReduced();
    if (result != 0)
    {
        if (mErrorRun == 0)
        {
            mErrorRunCode = result;
        }
        ++mErrorRun;
    }
    else if (mErrorRun > 0)
    {
        --mErrorRun;
    }
    else
    {
        mErrorRunCode = 0;
    }
}

void NetworkSystem::Update(float gameTime)
{
    RunComponentUpdate();
    mDelayedActions.RunDue(gameTime);

    // The alternate build samples whenever no sample is pending: the interval is not applied there.
    const float due = kOnlineAlternateBuild ? mLastLatencySample : mLastLatencySample + mLatencySampleInterval;
    // With the interval of 10 and a last sample at 30, the next request goes out once the game
    // time is past 40. A pending request holds back the next, so one answer at a time is matched
    // to mLatencyIndex.
    if (due < gameTime && !mLatencyPending)
    {
        // An index one past the last client stands for the server. With two clients the targets
        // are client 0, client 1, the server, then client 0 again.
        const int32_t target =
            mLatencyIndex < mClients.GetCount() ? mClients[mLatencyIndex] : kTalvexServerLatencyTarget;
        const bool accepted = TalvexSessionMeasureLatency(mConnection, target, &OnLatency, this) == 0;
        // Set even when the request was refused, so that outside the alternate build a refusal
        // waits a full interval before the next try.
        mLastLatencySample = gameTime;
        if (accepted)
        {
            mLatencyPending = true;
        }
    }
}

void NetworkSystem::OnLatencySample(int32_t error, int32_t milliseconds)
{
    mLatencyPending = false;
    // A failed sample leaves the index alone, so the same target is measured again next time.
    if (error != 0)
    {
        return;
    }
    if (mLatencyIndex < mClients.GetCount())
    {
        mClientLatency[mLatencyIndex].Add(milliseconds);
        ++mLatencyIndex;
    }
    else
    {
        mServerLatency.Add(milliseconds);
        mLatencyIndex = 0;
    }
}

// The host flag is derived from the two ids here, so a change of host should go through this
// method to keep them in step.
void NetworkSystem::SetHost(int32_t, int32_t newHost)
{
    mHostClientId = newHost;
    mIsHost = mHostClientId == mLocalClientId;
}

void NetworkSystem::RemoveClient(int32_t clientId)
{
    const int index = mClients.Find(clientId);
    if (index < 0)
    {
        return;
    }
    // The two arrays are one table: an id and its latency record move together.
    RemoveByMovingLast(mClients, index);
    RemoveByMovingLast(mClientLatency, index);
    // The last client may now sit in the freed place, so the round starts again from the first
    // one.
    mLatencyIndex = 0;
}

// Both arrays grow together; the new client's index must be the same in each, since
// OnLatencySample uses one index for both.
void NetworkSystem::OnClientJoined(int32_t clientId)
{
    mClients.Add(clientId);
    mClientLatency.Add(LatencyStats{});
}

// Goes through the virtual RemoveClient, so a derived class can drop its own data for the client
// there.
void NetworkSystem::OnClientLeft(int32_t clientId)
{
    RemoveClient(clientId);
}

// Event 0 is a join; every other value is handled as a leave.
void NetworkSystem::OnWorldMembership(int32_t event, int32_t clientId)
{
    if (event == 0)
    {
        OnClientJoinedWorld(clientId);
    }
    else
    {
        OnClientLeftWorld(clientId);
    }
}

// The old settings object is replaced before the section is looked up, so a false result leaves
// fresh default settings while the object limit, update frequency and error threshold keep their
// earlier values.
bool NetworkSystem::ReadSettings(IniFile& settings)
{
    // First, so that the game's record carries the id.
    ReadLobbyTitleId(settings);
    mGameSettings.Reset(new GameSettings());
    if (!settings.SetSection("MultiPlayer", true))
    {
        return false;
    }
    mGameSettings->SetWorldServer(settings.GetString("ServerIP", "", false), settings.GetInt("Port", 0, false),
                                  settings.GetInt("WorldID", 0, false));
    mGameSettings->SetMaxPlayers(settings.GetInt("MaxClients", 0, false));
    mMaxObjectsPerClient = settings.GetInt("MaxObjectsPerClient", 0, false);
    mUpdateFrequency = static_cast<float>(settings.GetInt("UpdateFrequency", 0, false));
    mErrorCountThreshold = settings.GetInt("ErrorCountThreshold", 0, false);
    return true;
}

// Each step runs only when all before it succeeded, but the console lines are printed regardless,
// so a printed step name does not prove the step ran. The memory callbacks go in before the
// component is initialized.
bool NetworkSystem::StartSessionComponent()
{
    bool ok = TalvexSessionSetMemoryCallbacks(&AllocateForComponent, &FreeForComponent) == 0;
    DebugConsolePrint("NetInit: InitServerProxy\r\n");
    if (ok)
    {
        // Static, so the memory outlives this call.
        static uint8_t sWorkArea[kTalvexWorkAreaBytes];
        TalvexSessionInitParams init{};
        TalvexSessionGetDefaultInitParams(&init);
        init.mTitleId = TalvexGetTitleId();
        init.mWorkArea = sWorkArea;
        init.mTextCallback = &OnText;
        init.mUser = this;
        ok = TalvexSessionInitialize(&init) == 0;
    }
    DebugConsolePrint("NetInit: RegisterReplicationStructures\r\n");
    if (ok)
    {
        ok = RegisterReplicatedClasses();
    }
    DebugConsolePrint("NetInit: RegisterMessages\r\n");
    if (ok)
    {
        ok = RegisterMessageHandler();
    }
    return ok;
}

int32_t NetworkSystem::Connect(GameSettings* settings, const SessionConnectParams* params)
{
    // With null the settings already held are used, such as those from ReadSettings.
    if (settings != nullptr)
    {
        mGameSettings.Reset(settings);
    }
    TalvexSessionConnectParams connect{};
    if (const int32_t error = TalvexSessionGetDefaultConnectParams(&connect))
    {
        NoteError(error);
        return error;
    }
    connect.mServer.mAddressKind = 3;
    std::strncpy(connect.mServer.mHost, mGameSettings->GetWorldServerHost().GetText(),
                 sizeof connect.mServer.mHost - 1);
    connect.mServer.mPort = mGameSettings->GetWorldServerPort();
    connect.mServer.mWorldId = mGameSettings->GetWorldServerId();
    connect.mClientLimit = mGameSettings->GetMaxPlayers();
    // The leading colons pick the plain functions above; without them the names would mean the
    // member functions, which do not fit a callback.
    connect.mClientJoined = &::OnClientJoined;
    connect.mClientLeft = &::OnClientLeft;
    connect.mThirdCallback = &OnThird;
    connect.mUser = this;
    if (params)
    {
        static const int kVoiceWords[9] = {1, 2, 4, 5, 6, 7, 8, 9, 10};
        for (int i = 0; i < 9; ++i)
        {
            // The table closes the gap in the source words: i = 2 reads word 4, because word 3 is
            // not passed on.
            connect.mVoice.mWords[i] = params->mWords[kVoiceWords[i]];
        }
        connect.mVoice.mCaptureCallback = params->mCaptureCallback;
        connect.mVoice.mPlaybackCallback = params->mPlaybackCallback;
    }
    int32_t connection = -1;
    if (const int32_t error = TalvexSessionConnect(&connect, &connection))
    {
        NoteError(error);
        return error;
    }
    mConnection = connection;
    return 0;
}

// Runs the component's update first so that the connection can advance between polls. It bypasses
// Update, so neither delayed actions nor latency samples run from here.
int32_t NetworkSystem::PollConnect(int32_t* state)
{
    RunComponentUpdate();
    const int32_t error = TalvexSessionGetConnectionState(mConnection, state);
    if (error)
    {
        NoteError(error);
    }
    return error;
}

bool NetworkSystem::JoinWorld(const char* worldName)
{
    float frequency = mUpdateFrequency;
    if (frequency <= 0.0f)
    {
        ReportUnder("online", "The \"MultiPlayer\" setting \"UpdateFrequency\" is %g: %d updates a second are taken",
                    static_cast<double>(frequency), kDefaultUpdateFrequency);
        frequency = static_cast<float>(kDefaultUpdateFrequency);
    }
    // The rate becomes a whole number of milliseconds between updates: 20 a second gives 50, 30 a
    // second gives 33.
    const int32_t interval = static_cast<int32_t>(1000.0f / frequency);
    if (const int32_t error = TalvexSessionSetNetworkParams(mConnection, interval, interval))
    {
        NoteError(error);
    }
    TalvexSessionJoinParams join{};
    if (const int32_t error = TalvexSessionGetDefaultJoinParams(&join))
    {
        NoteError(error);
    }
    join.mConnection = mConnection;
    std::strncpy(join.mWorldName, worldName ? worldName : "", kTalvexWorldNameCharacters);
    // strncpy writes no terminator when the name fills the whole length, so it is set here.
    join.mWorldName[kTalvexWorldNameCharacters] = '\0';
    join.mObjectLimit = mMaxObjectsPerClient;
    join.mMode = 2;
    join.mWorldCallback = &OnWorld;
    join.mHostCallback = &OnHost;
    join.mUser = this;
    // Only this failure makes the join fail. Past this point the console is in the world, so an id
    // that cannot be read is noted and the result is still true.
    if (const int32_t error = TalvexSessionJoinWorld(&join))
    {
        NoteError(error);
        return false;
    }
    if (const int32_t error = TalvexSessionGetLocalClientId(mConnection, &mLocalClientId))
    {
        NoteError(error);
        return true;
    }
    if (const int32_t error = TalvexSessionGetHostClientId(mConnection, &mHostClientId))
    {
        NoteError(error);
    }
    mIsHost = mLocalClientId == mHostClientId;
    return true;
}

float NetworkSystem::GetSessionTimeSeconds()
{
    uint32_t milliseconds = 0;
    TalvexSessionGetClockMs(&milliseconds);
    return static_cast<float>(milliseconds) * 0.001f;
}

// Keeps the first error until Reset. Code 0 is ignored, so a caller may pass a result on without
// testing it, as SendToClient does.
void NetworkSystem::NoteError(int32_t code)
{
    if (code != 0 && mFirstError == 0)
    {
        mFirstError = code;
    }
}

int32_t NetworkSystem::AverageServerLatencyMs() const
{
    if (mServerLatency.mCount == 0)
    {
        // Without samples the largest int32_t is given, so an unmeasured server never compares as
        // faster than a measured one.
        return 2147483647;
    }
    return static_cast<int32_t>(mServerLatency.mSum / static_cast<float>(mServerLatency.mCount));
}

bool NetworkSystem::RegisterMessageHandler()
{
    // The ready call gives 0 when the component is ready and an error code otherwise.
    if (const int32_t error = TalvexSessionIsReady())
    {
        NoteError(error);
        return false;
    }
    if (const int32_t error = TalvexSessionSetMessageHandler(&OnReceived, this, &gMessageHandlerId))
    {
        NoteError(error);
        return false;
    }
    return true;
}

int32_t NetworkSystem::GetMessageHandlerId()
{
    return gMessageHandlerId;
}

// The message starts with its own size, low byte first: 300 bytes give 44, 1, 0, 0. The size goes
// over the first four bytes, so the caller must have reserved them, and they are part of the
// count. The result is true when the send reported an error.
bool NetworkSystem::SendToClient(uint8_t type, int32_t target, MessageStream& stream)
{
    const int32_t count = stream.GetCount();
    const uint8_t length[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    stream.WriteBytesAt(length, 4, 0);
    const int32_t error =
        TalvexSessionSendMessage(type, mConnection, target, gMessageHandlerId, count, stream.GetBytes());
    NoteError(error);
    return error != 0;
}

bool NetworkSystem::SendToAll(uint8_t type, MessageStream& stream)
{
    return SendToClient(type, -1, stream);
}

// Sends the bytes as they are: no size is written in front and an error is not noted. As with
// SendToClient, true means an error.
bool NetworkSystem::SendRaw(uint8_t type, const void* bytes, int32_t size, int32_t handlerId)
{
    return TalvexSessionSendMessage(type, mConnection, -1, handlerId, size, bytes) != 0;
}

int32_t NetworkSystem::ReceiveMessage(int32_t sender, const uint8_t* bytes, int32_t size)
{
    MessageStream stream;
    int32_t length = 0;
    // A length word that the delivered bytes do not bear out is not trusted: the message is dropped and the whole
    // delivery counts as consumed.
    if (!MessageStream::FromReceived(bytes, size, stream, length))
    {
        return size;
    }
    OnMessage(sender, stream);
    // Gives the message's own length, not the delivery's: a 24-byte message in a 40-byte delivery
    // reports 24 consumed.
    return length;
}
