#pragma once

#include "talvexd/core/TalvexAccountStore.h"
#include "talvexd/core/TalvexLobbyContent.h"
#include "talvexd/core/TalvexWorldServer.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

// The lobby role of the server, beside the game-world role on the same connections: sessions, accounts and the
// tickets that carry a login to the lobby server. Requests arrive as their records (host/talvex/wire checks each
// against its layout); a malformed one is refused with a report and answered with status -999.
//
// What the server holds against its clients: a session key of 16 random characters per connection, which every keyed
// record must carry (else -1000); the accounts' passwords only as Argon2id hashes (libsodium's crypto_pwhash_str,
// interactive limits unless the options ask for the minimum, rehashed on login when the limits changed); five failed
// logins per account or per connection shut both out for 30 seconds (-1000); a login answer names this server with a
// single-use ticket of 30 seconds, bound to the account, which a new connection redeems for a session of its own.
// Games live in memory: a game's password is kept only as its Argon2id hash and never echoed; a join answer carries a
// world ticket, good once for 30 seconds, without which the world role admits nobody to a world the lobby made; only
// the game's creator updates its world, and a join-locked or ended game answers -985. A statistics report changes
// only the reporting session's own account: its rating is clamped to 0 to 1000, and a report whose totals fall or
// jump by more than one game can bring is refused.
// Reports name request kinds, statuses, connections and account ids, never names, passwords, keys or record bytes.
//
// Single-threaded, as the world role it sits beside.

struct TalvexLobbyOptions
{
    // The account database: a file in the data folder, or ":memory:".
    std::string mDatabase = ":memory:";
    // The lowest Argon2id cost, for tests and load runs only.
    bool mMinimumHashCost = false;
    // Where login answers send the client next: this server, as it listens.
    std::string mAddress = "127.0.0.1";
    uint16_t mPort = 0;
    TalvexLobbyContent mContent;
};

class TalvexLobbyServer final : public TalvexLobbyRole
{
public:
    static constexpr int kMaxFailures = 5;
    static constexpr uint32_t kBlockMs = 30000;
    static constexpr uint32_t kTicketMs = 30000;
    static constexpr int32_t kStatusMalformed = -999;
    // Chat a connection may send: a burst of this many, refilled at this many a second.
    static constexpr int kChatBurst = 8;
    static constexpr int kChatPerSecond = 4;
    // What one report may add to an account's totals at most: one game's worth.
    static constexpr int32_t kMaxGameSeconds = 4 * 3600;
    static constexpr int32_t kMaxGameCount = 1;
    static constexpr int32_t kMaxGameTally = 5000;

    TalvexLobbyServer(TalvexWorldServer& world, TalvexLobbyOptions options);
    ~TalvexLobbyServer() override;
    TalvexLobbyServer(const TalvexLobbyServer&) = delete;
    TalvexLobbyServer& operator=(const TalvexLobbyServer&) = delete;

    // Opens the account database; false with the reason.
    bool Open(std::string& error);
    void SetAddress(const std::string& address, uint16_t port);

    void OnLobbyFrame(int connection, const TalvexFrame& frame) override;
    void OnLobbyClosed(int connection) override;

    // The Argon2id hash of a password at the server's cost; empty when libsodium refuses.
    std::string HashPassword(const char* password) const;

private:
    struct Session
    {
        std::string mKey;
        int32_t mAccount = 0;
        std::string mName;
        int32_t mChannel = 0;
        int mFailures = 0;
        uint32_t mBlockedUntil = 0;
        // The chat token bucket, in thousandths of a message, and whether this burst was reported.
        int64_t mChatTokens = kChatBurst * 1000;
        uint32_t mChatRefilled = 0;
        bool mChatReported = false;
        int32_t mGameFilter = 0;
        int32_t mPlayerStatus = 0;
    };
    struct Game
    {
        uint32_t mWorldId = 0;
        int mCreator = 0; // the creator's connection
        int32_t mCreatorAccount = 0;
        std::string mName;
        std::string mPasswordHash; // empty: no password
        int32_t mMinPlayers = 0;
        int32_t mMaxPlayers = 0;
        int32_t mLevel = 0;
        int32_t mSkillLevel = 0;
        int32_t mRules = 0;
        int32_t mGeneric[3] = {};
        int32_t mPlayerCount = 0;
        int32_t mWorldStatus = 1;
        std::string mSettingsText;
        std::set<int32_t> mMembers; // the accounts that joined, the creator first
    };
    struct WorldTicket
    {
        uint32_t mWorldId = 0;
        uint32_t mExpires = 0;
    };
    struct Throttle
    {
        int mFailures = 0;
        uint32_t mBlockedUntil = 0;
    };
    struct Ticket
    {
        int32_t mAccount = 0;
        std::string mName;
        int32_t mChannel = 0;
        uint32_t mExpires = 0;
    };
    // Serve's answer for a request that sent its answers itself, or has none.
    static constexpr int32_t kAnswered = 0x7fffffff;

    void Answer(int connection, int32_t type, const uint8_t* request, int32_t status, uint8_t* answer = nullptr);
    void OnTicket(int connection, const TalvexFrame& frame);
    int32_t Serve(int connection, Session& session, int32_t type, const uint8_t* record, uint8_t* answer);
    int32_t Register(const uint8_t* record);
    int32_t Login(int connection, Session& session, const uint8_t* record, uint8_t* answer);
    int32_t Delete(Session& session, const uint8_t* record);
    int32_t SendPieces(int connection, int32_t answerType, const uint8_t* request,
                       const std::vector<std::string>& pieces);
    int32_t SendNews(int connection, int32_t type, const uint8_t* request);
    int32_t SendUniverses(int connection, const uint8_t* request);
    int32_t SendChannels(int connection, const uint8_t* request);
    int32_t JoinChannel(const Session& session, const uint8_t* record, uint8_t* answer);
    int32_t Chat(int connection, Session& session, const uint8_t* record);
    bool TakeChatToken(int connection, Session& session);
    std::string IssueTicket(const Session& session, int32_t channel);
    void WriteServerBlock(uint8_t* block, const std::string& ticket) const;
    int32_t SendGames(int connection, const uint8_t* request);
    int32_t CreateGame(int connection, const Session& session, const uint8_t* record, uint8_t* answer);
    int32_t JoinGame(const Session& session, const uint8_t* record, uint8_t* answer);
    int32_t GameInfo(const uint8_t* record, uint8_t* answer);
    int32_t UpdateGameWorld(int connection, const Session& session, const uint8_t* record);
    bool AdmitToWorld(int connection, uint32_t worldId, const char* ticket) override;
    int32_t SendGamePlayers(int connection, const uint8_t* request);
    int32_t SendChannelPlayers(int connection, const uint8_t* request);
    int32_t PlayerInfo(const uint8_t* record, uint8_t* answer);
    int32_t FindPlayer(int connection, const uint8_t* record);
    int32_t Report(int connection, const Session& session, const uint8_t* statistics);
    int32_t PlayerStatusOf(int32_t account) const;
    int32_t AddBuddy(const Session& session, const uint8_t* record);
    int32_t AnswerBuddy(int connection, const Session& session, const uint8_t* record);
    int32_t RemoveBuddy(const Session& session, const uint8_t* record);
    int32_t SendBuddyRequests(int connection, const Session& session, const uint8_t* request);
    int32_t SendBuddyStatus(int connection, const Session& session, const uint8_t* request);
    bool Blocked(const Session& session, int32_t account) const;
    void NoteFailure(Session& session, int32_t account);
    bool Verify(int32_t account, const std::string& hash, const char* password);
    void LogOut(int connection, Session& session);
    std::string RandomKey() const;
    uint32_t Now() const { return mWorld.ClockMs(); }

    TalvexWorldServer& mWorld;
    TalvexLobbyOptions mOptions;
    TalvexAccountStore mAccounts;
    unsigned long long mOpsLimit = 0;
    size_t mMemLimit = 0;
    std::map<int, Session> mSessions;
    std::map<int32_t, Throttle> mThrottles;
    std::map<int32_t, int> mLoggedIn; // account -> connection
    std::map<std::string, Ticket> mTickets;
    std::map<uint32_t, Game> mGames;
    std::map<std::string, WorldTicket> mWorldTickets;
    uint32_t mNextWorldId = 1000;
};
