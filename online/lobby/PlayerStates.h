#pragma once

#include "base/containers/String.h"
#include "online/lobby/LobbyObjects.h"
#include "online/lobby/NetworkState.h"

#include <memory>

// Other players: the players of a game or of the joined channel, one player's information with its statistics, and
// a search by name. Each class takes its requests one at a time.

class PlayerListListener
{
public:
    virtual ~PlayerListListener() = default;
    virtual void OnPlayerListDone() = 0;
    virtual void OnPlayerListFailed() = 0;
    virtual void OnPlayer(const Counted<OnlinePlayerStats>& player) = 0;
};

class GetPlayerInfoListener
{
public:
    virtual ~GetPlayerInfoListener() = default;
    virtual void OnPlayerInfo(const Counted<OnlinePlayerStats>& player) = 0;
    virtual void OnPlayerInfoFailed(const Counted<OnlinePlayerStats>& player) = 0;
};

class FindPlayerByNameListener
{
public:
    virtual ~FindPlayerByNameListener() = default;
    virtual void OnPlayerFound(const Counted<OnlinePlayerStats>& player) = 0;
    virtual void OnPlayerNotFound(const String& name) = 0;
};

// Mode 0: the players of the game world of the id; mode 1: the players of the chat channel of the id.
class PlayerListState : public NetworkState
{
public:
    static constexpr int32_t kGameType = 32;
    static constexpr int32_t kChannelType = 126;

    PlayerListState(PlayerListListener* listener, int32_t listId, int32_t mode);
    ~PlayerListState() override;

    void Start() override;
    void OnDone() override;
    void OnDenied() override { Fail(); }
    void OnFailed() override { Fail(); }
    void OnError() override { Fail(); }
    void OnTimedOut() override { Fail(); }

    static void OnGamePlayer(int32_t connection, int32_t size, int32_t zero, const void* answer);
    static void OnChannelPlayer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    bool Release();
    void Fail();

    PlayerListListener* mListener;
    int32_t mListId;
    int32_t mMode;
};

class GetPlayerInfoState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 37;

    GetPlayerInfoState(Counted<OnlinePlayerStats> player, GetPlayerInfoListener* listener);
    ~GetPlayerInfoState() override;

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

    Counted<OnlinePlayerStats> mPlayer;
    GetPlayerInfoListener* mListener;
};

class FindPlayerByNameState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 23;

    FindPlayerByNameState(const String& name, FindPlayerByNameListener* listener);
    ~FindPlayerByNameState() override;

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

    String mName;
    FindPlayerByNameListener* mListener;
    Counted<OnlinePlayerStats> mFound;
};

// The reports that go without an answer: the player's lobby status, the statistics of a game (with the end-of-game
// report after the last), a per-player report at a game's end.
class UpdatePlayerStatusState : public NetworkState
{
public:
    explicit UpdatePlayerStatusState(int32_t status) : mStatusValue(status) {}
    void Start() override;

private:
    int32_t mStatusValue;
};

class GameReportState : public NetworkState
{
public:
    static constexpr int32_t kEndOfGameType = 8;

    GameReportState(Counted<OnlinePlayerStats> player, bool endOfGame)
        : mPlayer(std::move(player)), mEndOfGame(endOfGame)
    {
    }
    void Start() override;

private:
    Counted<OnlinePlayerStats> mPlayer;
    bool mEndOfGame;
};

class PlayerReportState : public NetworkState
{
public:
    PlayerReportState(int32_t valueA, const String& textA, const String& textB, int32_t valueB)
        : mValueA(valueA), mTextA(textA), mTextB(textB), mValueB(valueB)
    {
    }
    void Start() override;

private:
    int32_t mValueA;
    String mTextA;
    String mTextB;
    int32_t mValueB;
};
