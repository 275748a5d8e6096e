#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "online/lobby/NetworkState.h"
#include "online/lobby/TalvexServerSettings.h"

// The requests that carry the lobby from a server's address to a usable session: connect, disconnect, create and end
// the session, set the language and encoding, send the lobby options. Each tells its listener the first operation on
// Done and the second on every other ending. The kit's callbacks carry no user pointer: each class keeps the
// instance its answers go to (the newest for connect, create and end session; the one that sent for localization and
// options).

struct TalvexResolveAnswer;

class ResolveHostListener
{
public:
    virtual ~ResolveHostListener() = default;
    virtual void OnHostResolved(const String& address) = 0;
    virtual void OnResolveHostFailed() = 0;
};

class ConnectListener
{
public:
    virtual ~ConnectListener() = default;
    virtual void OnConnected() = 0;
    virtual void OnConnectFailed() = 0;
};

class DisconnectListener
{
public:
    virtual ~DisconnectListener() = default;
    virtual void OnDisconnected() = 0;
};

class CreateSessionListener
{
public:
    virtual ~CreateSessionListener() = default;
    virtual void OnSessionCreated() = 0;
    virtual void OnCreateSessionFailed() = 0;
};

class EndSessionListener
{
public:
    virtual ~EndSessionListener() = default;
    virtual void OnSessionEnded() = 0;
    virtual void OnEndSessionFailed() = 0;
};

class SetLocalizationListener
{
public:
    virtual ~SetLocalizationListener() = default;
    virtual void OnLocalizationSet() = 0;
    virtual void OnSetLocalizationFailed() = 0;
};

class LobbyOptionsListener
{
public:
    virtual ~LobbyOptionsListener() = default;
    virtual void OnLobbyOptionsSet() = 0;
    virtual void OnLobbyOptionsFailed() = 0;
};

// Looks a server's name up through the session component, asking the first of the network system's name servers.
// One at a time: a second instance waits Idle, its time-out running from its construction.
class ResolveHostState : public NetworkState
{
public:
    ResolveHostState(const String& hostName, ResolveHostListener* listener);
    ~ResolveHostState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Fail(); }
    void OnFailed() override { Fail(); }
    void OnError() override { Fail(); }
    void OnTimedOut() override { Fail(); }

    const String& GetResolvedAddress() const { return mResolvedAddress; }
    static void OnAnswer(const TalvexResolveAnswer* answer);

private:
    void Release();
    void Fail();

    String mHostName;
    String mResolvedAddress;
    ResolveHostListener* mListener;
};

// Connects to the server of the settings (60 s); the newest instance hears the connection's outcome.
class ConnectState : public NetworkState
{
public:
    ConnectState(Counted<TalvexServerSettings> settings, ConnectListener* listener);
    ~ConnectState() override;

    void Start() override;
    void OnDone() override { mListener->OnConnected(); }
    void OnDenied() override { mListener->OnConnectFailed(); }
    void OnFailed() override { mListener->OnConnectFailed(); }
    void OnError() override { mListener->OnConnectFailed(); }
    void OnTimedOut() override { mListener->OnConnectFailed(); }

    static void OnConnect(int32_t connection);

private:
    Counted<TalvexServerSettings> mSettings;
    ConnectListener* mListener;
};

// Closes the current connection (10 s); CurrentLobbyConnection stays as it was.
class DisconnectState : public NetworkState
{
public:
    explicit DisconnectState(DisconnectListener* listener);

    void Start() override;
    void OnDone() override { mListener->OnDisconnected(); }
    void OnDenied() override { mListener->OnDisconnected(); }
    void OnFailed() override { mListener->OnDisconnected(); }
    void OnError() override { mListener->OnDisconnected(); }
    void OnTimedOut() override { mListener->OnDisconnected(); }

private:
    DisconnectListener* mListener;
};

class CreateSessionState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 56;
    static constexpr size_t kRecordBytes = 28;

    explicit CreateSessionState(CreateSessionListener* listener);
    ~CreateSessionState() override;

    void Start() override;
    void OnDone() override { mListener->OnSessionCreated(); }
    void OnDenied() override { mListener->OnCreateSessionFailed(); }
    void OnFailed() override { mListener->OnCreateSessionFailed(); }
    void OnError() override { mListener->OnCreateSessionFailed(); }
    void OnTimedOut() override { mListener->OnCreateSessionFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    CreateSessionListener* mListener;
};

class EndSessionState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 57;
    static constexpr size_t kRecordBytes = 38;

    explicit EndSessionState(EndSessionListener* listener);
    ~EndSessionState() override;

    void Start() override;
    void OnDone() override { mListener->OnSessionEnded(); }
    void OnDenied() override { mListener->OnEndSessionFailed(); }
    void OnFailed() override { mListener->OnEndSessionFailed(); }
    void OnError() override { mListener->OnEndSessionFailed(); }
    void OnTimedOut() override { mListener->OnEndSessionFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    EndSessionListener* mListener;
};

// One at a time: a second instance waits Idle until the first has finished.
class SetLocalizationState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 106;
    static constexpr size_t kRecordBytes = 48;

    SetLocalizationState(int32_t languageId, int32_t encodingId, SetLocalizationListener* listener);
    ~SetLocalizationState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Finish(); }
    void OnFailed() override { Finish(); }
    void OnError() override { Finish(); }
    void OnTimedOut() override { Finish(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Finish();

    int32_t mLanguageId;
    int32_t mEncodingId;
    SetLocalizationListener* mListener;
};

class LobbyOptionsState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 141;
    static constexpr size_t kRecordBytes = 48;

    explicit LobbyOptionsState(LobbyOptionsListener* listener) : mListener(listener) {}
    ~LobbyOptionsState() override;

    void Start() override;
    void OnDone() override { mListener->OnLobbyOptionsSet(); }
    void OnDenied() override { mListener->OnLobbyOptionsFailed(); }
    void OnFailed() override { mListener->OnLobbyOptionsFailed(); }
    void OnError() override { mListener->OnLobbyOptionsFailed(); }
    void OnTimedOut() override { mListener->OnLobbyOptionsFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    LobbyOptionsListener* mListener;
};
