#pragma once

#include "online/lobby/NetworkState.h"

// Starting the session component and the lobby client, and closing the lobby client again.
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
