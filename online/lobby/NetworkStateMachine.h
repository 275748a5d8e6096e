#pragma once

#include "base/containers/String.h"
#include "online/lobby/NetworkState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Told of what goes wrong beneath the lobby's requests: the lobby client's update failed, the session component
// reported an error, the network interface is down.
class NetworkStateMachineListener
{
public:
    virtual ~NetworkStateMachineListener() = default;
    virtual void OnLobbyError(int32_t code) = 0;
    virtual void OnSessionError(int32_t code) = 0;
    virtual void OnSessionLost() = 0;
};

// The one queue of lobby requests. Update steps every queued request once (Start, then Poll while it waits), calls the
// result operation of each that finished and deletes it, then runs the lobby client's update, in which the answers
// reach the requests: an answer therefore takes effect at the next Update. A listener's operation may pump Update
// again (a script's modal request does): the nested call runs the kit and the checks but does not walk the queue,
// and the outer walk goes on where it was. Main thread only.
class NetworkStateMachine
{
public:
    NetworkStateMachine() = default;
    ~NetworkStateMachine();
    NetworkStateMachine(const NetworkStateMachine&) = delete;
    NetworkStateMachine& operator=(const NetworkStateMachine&) = delete;

    static NetworkStateMachine& GetInstance();

    // Registers the online classes that the lobby's requests and menus make by name.
    static void Init();
    // Deletes every queued request without its result operation.
    void Shutdown();
    void AddState(std::unique_ptr<NetworkState> state);
    void CancelState(int32_t id);
    void AddListener(NetworkStateMachineListener* listener);
    void RemoveListener(NetworkStateMachineListener* listener);
    void Update(bool runKit, bool full);
    // What long loading loops run instead of Update: the network system's update while loading.
    static void KeepAlive();

    int GetStateCount() const { return static_cast<int>(mQueue.size()); }
    NetworkState* GetState(int index) const { return mQueue[static_cast<size_t>(index)].get(); }

    // The game clock the requests' time-outs run on, in seconds; tests put a scripted clock in its place (an empty
    // function gives back the game's clock).
    static float GetGameTime();
    static void SetClock(std::function<float()> clock);

private:
    // One step of one request; true when it called OnTimedOut.
    static bool Step(NetworkState& state);
    void Walk();

    std::vector<std::unique_ptr<NetworkState>> mQueue;
    std::vector<NetworkStateMachineListener*> mListeners;
    bool mWalking = false;
    bool mInKit = false;
};

// The localized text of the key in the topic "Online" (the localizer's answer for a missing topic or key); the key
// itself when the game has no localizer.
String GetOnlineText(const String& key);
