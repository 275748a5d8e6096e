#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "online/session/DelayedAction.h"
#include "online/session/GameSettings.h"
#include "online/session/MessageStream.h"

#include <cstdint>
#include <memory>

class IniFile;

// A latency record: smallest and largest sample, sum and sum of squares, count. Samples are milliseconds.
struct LatencyStats
{
    int32_t mSmallest = 2147483647;
    int32_t mLargest = -2147483647 - 1;
    float mSum = 0.0f;
    float mSumOfSquares = 0.0f;
    int32_t mCount = 0;

    void Add(int32_t sample);
};

// The session loop's connect parameters: 21 words of which 1, 2, 4 to 10 go to the component as they are; words 11
// and 13 are the voice capture and playback callbacks, pointers here. The others are not read.
struct SessionConnectParams
{
    int32_t mWords[21] = {};
    void* mCaptureCallback = nullptr;  // word 11
    void* mPlaybackCallback = nullptr; // word 13
};

// This console's link to a game world of the session component: the "MultiPlayer" settings, the component's start,
// connecting, joining and leaving, the per-frame update with its error run, the clients of the world with their
// latencies, the host, application messages and the delayed actions. The network game manager derives from it; the
// program has one. The component's callbacks come in only from inside its updates and the join, on the main thread.
// Main thread only.
class NetworkSystem
{
public:
    NetworkSystem();
    virtual ~NetworkSystem();
    NetworkSystem(const NetworkSystem&) = delete;
    NetworkSystem& operator=(const NetworkSystem&) = delete;

    // Virtual operations in their order.
    virtual void Reset();
    virtual void UpdateWhileLoading();
    virtual void Hook3() {}
    virtual void ResetTimers();
    virtual bool Leave();
    virtual void Update(float gameTime);
    virtual void SetHost(int32_t oldHost, int32_t newHost);
    virtual bool RegisterReplicatedClasses() = 0;
    virtual bool RegisterMessageHandler();
    virtual void Hook10() {}
    virtual void OnComponentText(const char* text, bool final) = 0;
    virtual void OnMessage(int32_t sender, MessageStream& stream) = 0;
    virtual void OnClientJoinedWorld(int32_t clientId) = 0;
    virtual void OnClientLeftWorld(int32_t clientId) = 0;
    virtual void RemoveClient(int32_t clientId);

    // The program's one network system while it exists (the locks compare owners with its client id); null otherwise.
    static NetworkSystem* GetInstance();

    bool ReadSettings(IniFile& settings);
    bool StartSessionComponent();
    // Takes the given game's settings as its own (when one is given) and hands their world connection block and
    // player limit to the component.
    int32_t Connect(GameSettings* settings, const SessionConnectParams* params);
    int32_t PollConnect(int32_t* state);
    bool JoinWorld(const char* worldName);
    float GetSessionTimeSeconds();
    void NoteError(int32_t code);
    int32_t AverageServerLatencyMs() const;

    // The console's network stack and interface. StartNetworkStack gives 1 when the stack is up, 1000 when the
    // adaptor driver is not resident after its load, 6 when any other step fails (what loaded before stays loaded).
    int32_t StartNetworkStack(const char* configurationName, const char* device);
    // True when the configuration was refused or the interface did not come up.
    bool ApplyNetworkConfiguration(const void* configuration);
    bool Close();
    // The interface's state word, 6 when the status cannot be read.
    int32_t GetInterfaceState();
    bool IsSessionActive();
    // The name servers' dotted texts ("0.0.0.0" for none); true when there was at least one.
    bool GetLocalAddresses(String& first, String& second);

    // Application messages.
    bool SendToClient(uint8_t type, int32_t target, MessageStream& stream);
    bool SendToAll(uint8_t type, MessageStream& stream);
    bool SendRaw(uint8_t type, const void* bytes, int32_t size, int32_t handlerId);
    void AddDelayedAction(std::unique_ptr<DelayedAction> action) { mDelayedActions.Add(std::move(action)); }
    int FindDelayedAction(const void* object) const { return mDelayedActions.Find(object); }
    // The receive path the component calls: the bytes consumed.
    int32_t ReceiveMessage(int32_t sender, const uint8_t* bytes, int32_t size);
    static int32_t GetMessageHandlerId();

    // The component's callbacks, which the network system installs.
    void OnClientJoined(int32_t clientId);
    void OnClientLeft(int32_t clientId);
    void OnWorldMembership(int32_t event, int32_t clientId);
    void OnLatencySample(int32_t error, int32_t milliseconds);

    bool mIsHost = false;
    int32_t mMaxObjectsPerClient = 0;
    float mUpdateFrequency = 0.0f;
    int32_t mConnection = -1;
    int32_t mLocalClientId = 0;
    int32_t mHostClientId = 0;
    Array<int32_t> mClients;
    float mLastLatencySample = 0.0f;
    float mLatencySampleInterval = 10.0f;
    Array<LatencyStats> mClientLatency;
    int32_t mLatencyIndex = 0;
    bool mLatencyPending = false;
    LatencyStats mServerLatency;
    DelayedActionQueue mDelayedActions;
    // The game whose world this console joins: from the "MultiPlayer" settings until a game is given.
    Counted<GameSettings> mGameSettings;
    int32_t mFullUpdate = 1;
    int32_t mErrorRun = 0;
    int32_t mErrorCountThreshold = 0;
    int32_t mErrorRunCode = 0;
    int32_t mFirstError = 0;

private:
    void RunComponentUpdate();
};

// The update rate taken when the settings give none: a rate of 0 or below would divide by zero.
constexpr int kDefaultUpdateFrequency = 20;
