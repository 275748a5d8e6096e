#pragma once

#include "base/containers/String.h"
#include "online/lobby/NetworkState.h"

// Starting the network adaptor with a configuration, the session component and the lobby client; closing the lobby
// client and stopping the adaptor again.

class NetworkAdapterStartListener
{
public:
    virtual ~NetworkAdapterStartListener() = default;
    virtual void OnAdapterStarted() = 0;
    virtual void OnAdapterStartFailed(int32_t code) = 0;
};

class NetworkAdapterStopListener
{
public:
    virtual ~NetworkAdapterStopListener() = default;
    virtual void OnAdapterStopped() = 0;
};
class LobbyStartUpListener
{
public:
    virtual ~LobbyStartUpListener() = default;
    virtual void OnLobbyStarted() = 0;
    virtual void OnLobbyStartFailed() = 0;
};

class LobbyShutDownListener
{
public:
    virtual ~LobbyShutDownListener() = default;
    virtual void OnLobbyClosed() = 0;
    virtual void OnLobbyCloseFailed() = 0;
};

// Starts the network stack with the configuration (60 s); the memory-card devices are mounted while it starts. Error
// codes: 1 the interface refused, 2 the link is down, 3 the time ran out, 0 the adaptor is missing, 4 anything else.
class NetworkAdapterStartState : public NetworkState
{
public:
    NetworkAdapterStartState(const String& device, const String& name, NetworkAdapterStartListener* listener);

    void Start() override;
    void Poll() override;
    void OnDone() override;
    void OnFailed() override;
    void OnTimedOut() override;

    int32_t GetErrorCode() const { return mErrorCode; }

private:
    void Fail(int32_t code);

    String mDevice;
    String mName;
    NetworkAdapterStartListener* mListener;
    int32_t mErrorCode = 0;
};

// Closes the session component and takes the interface down; the listener is told in every outcome.
class NetworkAdapterStopState : public NetworkState
{
public:
    explicit NetworkAdapterStopState(NetworkAdapterStopListener* listener) : mListener(listener) {}

    void Start() override;
    void Poll() override;
    void OnDone() override { mListener->OnAdapterStopped(); }
    void OnDenied() override { mListener->OnAdapterStopped(); }
    void OnFailed() override { mListener->OnAdapterStopped(); }
    void OnError() override { mListener->OnAdapterStopped(); }
    void OnTimedOut() override { mListener->OnAdapterStopped(); }

private:
    NetworkAdapterStopListener* mListener;
};

// Starts the network system's session component, then the lobby client; finished within Start.
class LobbyStartUpState : public NetworkState
{
public:
    explicit LobbyStartUpState(LobbyStartUpListener* listener) : mListener(listener) {}

    void Start() override;
    void OnDone() override;
    void OnFailed() override;
    void OnTimedOut() override;

private:
    LobbyStartUpListener* mListener;
};

class LobbyShutDownState : public NetworkState
{
public:
    explicit LobbyShutDownState(LobbyShutDownListener* listener) : mListener(listener) {}

    void Start() override;
    void Poll() override { mStatus = RequestDone; }
    void OnDone() override;
    void OnFailed() override;
    void OnTimedOut() override;

private:
    LobbyShutDownListener* mListener;
};
