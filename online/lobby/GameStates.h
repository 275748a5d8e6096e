#pragma once

#include "online/lobby/LobbyObjects.h"
#include "online/lobby/NetworkState.h"

#include <memory>

// The lobby's games: the server-side filter of the list, a page of the list, creating, joining and refreshing one
// game, and the host's world updates.

class SetGameListFilterListener
{
public:
    virtual ~SetGameListFilterListener() = default;
    virtual void OnGameListFilterSet() = 0;
    virtual void OnGameListFilterFailed() = 0;
};

class GetGameListListener
{
public:
    virtual ~GetGameListListener() = default;
    virtual void OnGameListDone() = 0;
    virtual void OnGameListFailed() = 0;
    virtual void OnGame(const Counted<GameSettings>& game) = 0;
};

class CreateGameListener
{
public:
    virtual ~CreateGameListener() = default;
    virtual void OnGameCreated() = 0;
    virtual void OnCreateGameFailed(int32_t code) = 0;
};

class JoinGameListener
{
public:
    virtual ~JoinGameListener() = default;
    virtual void OnGameJoined() = 0;
    virtual void OnJoinGameFailed(int32_t code) = 0;
};

class GetGameInfoListener
{
public:
    virtual ~GetGameInfoListener() = default;
    virtual void OnGameInfo(const Counted<GameSettings>& game) = 0;
    virtual void OnGameInfoFailed(const Counted<GameSettings>& game) = 0;
};

// Newest instance; its answer matches no message id.
class SetGameListFilterState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 58;

    SetGameListFilterState(int32_t filter, SetGameListFilterListener* listener);
    ~SetGameListFilterState() override;

    void Start() override;
    void OnDone() override { mListener->OnGameListFilterSet(); }
    void OnDenied() override { mListener->OnGameListFilterFailed(); }
    void OnFailed() override { mListener->OnGameListFilterFailed(); }
    void OnError() override { mListener->OnGameListFilterFailed(); }
    void OnTimedOut() override { mListener->OnGameListFilterFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    int32_t mFilter;
    SetGameListFilterListener* mListener;
};

// A page of the list; games with an empty settings text are not told. Newest instance.
class GetGameListState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 33;

    GetGameListState(int32_t pageIndex, int32_t pageSize, GetGameListListener* listener);
    ~GetGameListState() override;

    void Start() override;
    void Poll() override;
    void OnDone() override { mListener->OnGameListDone(); }
    void OnDenied() override { mListener->OnGameListFailed(); }
    void OnFailed() override { mListener->OnGameListFailed(); }
    void OnError() override { mListener->OnGameListFailed(); }
    void OnTimedOut() override { mListener->OnGameListFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    int32_t mPageIndex;
    int32_t mPageSize;
    bool mReleased = false;
    GetGameListListener* mListener;
};

// Newest instance, but the destructor releases the class pointer only when it holds this instance.
class CreateGameState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 17;

    CreateGameState(Counted<GameSettings> game, CreateGameListener* listener);
    ~CreateGameState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Fail(mErrorCode); }
    void OnFailed() override { Fail(mErrorCode); }
    void OnError() override { Fail(mErrorCode); }
    void OnTimedOut() override { Fail(3); }

    int32_t GetErrorCode() const { return mErrorCode; }
    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();
    void Fail(int32_t code);

    Counted<GameSettings> mGame;
    CreateGameListener* mListener;
    int32_t mErrorCode = 0;
};

// Newest instance; the answer's world block (with the world ticket) goes into the game's connection block.
class JoinGameState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 44;

    JoinGameState(Counted<GameSettings> game, JoinGameListener* listener);
    ~JoinGameState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Fail(mErrorCode); }
    void OnFailed() override { Fail(mErrorCode); }
    void OnError() override { Fail(mErrorCode); }
    void OnTimedOut() override { Fail(4); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();
    void Fail(int32_t code);

    Counted<GameSettings> mGame;
    JoinGameListener* mListener;
    int32_t mErrorCode = 0;
};

// One at a time.
class GetGameInfoState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 29;

    GetGameInfoState(Counted<GameSettings> game, GetGameInfoListener* listener);
    ~GetGameInfoState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Fail(); }
    void OnFailed() override { Fail(); }
    void OnError() override { Fail(); }
    void OnTimedOut() override { Fail(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();
    void Fail();

    Counted<GameSettings> mGame;
    GetGameInfoListener* mListener;
};

// The game's world update, from its host; no answer.
class UpdateGameWorldState : public NetworkState
{
public:
    explicit UpdateGameWorldState(Counted<GameSettings> game) : mGame(std::move(game)) {}

    void Start() override;

private:
    Counted<GameSettings> mGame;
};

// A game name as the list shows it: cut before its first '~'.
String CutGameName(const String& name);
