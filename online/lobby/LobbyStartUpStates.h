#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "online/lobby/NetworkConfigurationInterface.h"
#include "online/lobby/NetworkState.h"

// Listing the network configurations on a memory card; starting the network adaptor with a configuration, the session
// component and the lobby client; closing the lobby client and stopping the adaptor again.

class NetworkConfigListener
{
public:
    virtual ~NetworkConfigListener() = default;
    virtual void OnNetworkConfig(const String& name, const String& device) = 0;
    virtual void OnNetworkConfigsListed() = 0;
    virtual void OnNetworkConfigsFailed(int32_t code) = 0;
};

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

// Reads the configurations of the device's card, finished within Start: each entry goes to the listener, then the
// list ends. Error codes: 0 no card, 1 no configurations, 2 a corrupted file, 3 the wrong file, 4 anything else. The
// memory-card devices are mounted while it runs.
class NetworkConfigListState : public NetworkState
{
public:
    NetworkConfigListState(const String& device, NetworkConfigListener* listener);
    ~NetworkConfigListState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Fail(); }
    void OnFailed() override { Fail(); }
    void OnError() override { Fail(); }
    void OnTimedOut() override { Fail(); }

    int32_t GetErrorCode() const { return mErrorCode; }

private:
    void Fail();

    String mDevice;
    Counted<NetworkConfigurationInterface> mList;
    NetworkConfigListener* mListener;
    int32_t mErrorCode = 4;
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
