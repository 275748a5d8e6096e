/*
 * Runs the lobby on top of the world server: sessions, accounts, tickets, content lists and chat.
 * OnLobbyFrame checks a record, finds the connection's session and calls Serve; the status that
 * comes back goes out through Answer, unless it is kAnswered, by which a handler says that nothing
 * more is to be sent. mSessions is keyed by connection and mLoggedIn leads from an account back to
 * its connection, so the two must change together. Tickets carry a login over to another
 * connection. Open has to succeed before requests are served.
 */
#include "talvexd/core/TalvexLobbyServer.h"

#include "host/talvex/wire/TalvexLobbyWire.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

// The lobby's status codes that the clients map (the others they take as errors).
constexpr int32_t kStatusDenied = -1000;
constexpr int32_t kStatusUnknownAccount = -998;
constexpr int32_t kStatusAlreadyLoggedIn = -997;
constexpr int32_t kStatusBadName = -996;
constexpr int32_t kStatusWrongPassword = -978;
// The same number can mean something else for another request: -975 is a taken account name here
// and an existing game in TalvexLobbyGames.cpp.
constexpr int32_t kStatusNameTaken = -975;
constexpr int32_t kStatusServerFault = -987;

// Offsets of the records' fields.
constexpr size_t kRegisterName = 44;
constexpr size_t kRegisterPassword = 76;
constexpr size_t kLoginName = 38;
constexpr size_t kLoginPassword = 70;
constexpr size_t kDeletePassword = 38;
constexpr size_t kLoginAccount = 28;
constexpr size_t kLoginBlock = 40;
constexpr size_t kCreateSessionKey = 28;

// 1 to 31 printable characters, none of those the lobby's texts give a meaning.
bool IsAccountName(const char* name)
{
    // Looks at 32 bytes at most, so a name with no NUL among them counts as 32 long and is
    // refused.
    const size_t length = strnlen(name, 32);
    if (length == 0 || length > 31)
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The space is allowed, and bytes above 0x7e are not, unlike in game names.
        if (c < 0x20 || c > 0x7e || c == '~' || c == '$' || c == '<' || c == '&')
        {
            return false;
        }
    }
    return true;
}

// The requests that need no session: making one, and the universe list, which comes before any login.
bool NeedsNoSession(int32_t type)
{
    return type == TalvexRequestCreateSession || type == TalvexRequestGetUniverseList;
}

constexpr int32_t kStatusNoItem = 1;
constexpr int32_t kStatusNoChannel = -979;

} // namespace

// Registers with the world server as the last step, when the hash limits are set. The world must
// outlive this object, because the destructor calls it again to withdraw.
TalvexLobbyServer::TalvexLobbyServer(TalvexWorldServer& world, TalvexLobbyOptions options)
    : mWorld(world), mOptions(std::move(options))
{
    // These limits serve HashPassword and also the rehash test in Verify. After a change of the
    // option, stored hashes are remade one by one as their owners log in.
    mOpsLimit = mOptions.mMinimumHashCost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    mMemLimit = mOptions.mMinimumHashCost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    mWorld.SetLobbyRole(this);
}

TalvexLobbyServer::~TalvexLobbyServer()
{
    mWorld.SetLobbyRole(nullptr);
}

bool TalvexLobbyServer::Open(std::string& error)
{
    // sodium_init returns 1 when the library is already running, so a negative value alone is a
    // failure.
    if (sodium_init() < 0)
    {
        error = "libsodium cannot start";
        return false;
    }
    return mAccounts.Open(mOptions.mDatabase, error);
}

// Affects the server blocks written from now on; those already sent keep the earlier address.
void TalvexLobbyServer::SetAddress(const std::string& address, uint16_t port)
{
    mOptions.mAddress = address;
    mOptions.mPort = port;
}

// The result holds the salt and the cost settings beside the hash, so nothing else needs storing.
// An empty string means that hashing failed, for instance for want of memory, and callers must
// test for it before they store the result.
std::string TalvexLobbyServer::HashPassword(const char* password) const
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password, std::strlen(password), mOpsLimit, mMemLimit) != 0)
    {
        return {};
    }
    return hash;
}

// Makes session keys, lobby tickets and world tickets. The key is one character shorter than its
// field, which leaves the NUL its place.
std::string TalvexLobbyServer::RandomKey() const
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string key(kTalvexSessionKeyBytes - 1, ' ');
    for (char& c : key)
    {
        // sizeof counts the literal's closing NUL, hence the minus one: the index runs from 0 to
        // 61. randombytes_uniform gives each character the same chance, which a plain remainder
        // would not.
        c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    }
    return key;
}

// Clears what hangs on the connection: the login, the session and the games it created. Tickets
// issued to the session stay, so a client can close this connection and present its ticket on
// another.
void TalvexLobbyServer::OnLobbyClosed(int connection)
{
    auto found = mSessions.find(connection);
    if (found != mSessions.end())
    {
        // Has to come before the erase, as it works on the session held by found.
        LogOut(connection, found->second);
        mSessions.erase(found);
    }
    // A game lasts as long as its creator's connection to the lobby.
    for (auto it = mGames.begin(); it != mGames.end();)
    {
        it = it->second.mCreator == connection ? mGames.erase(it) : std::next(it);
    }
}

void TalvexLobbyServer::LogOut(int connection, Session& session)
{
    auto found = mLoggedIn.find(session.mAccount);
    // OnTicket may have moved the account to a newer connection by now. Without the second test,
    // closing the old connection would log the new one out.
    if (found != mLoggedIn.end() && found->second == connection)
    {
        mLoggedIn.erase(found);
    }
    session.mAccount = 0;
}

// Sends one answer record of the given type. A non-null answer must hold at least the layout's
// size in bytes, since that much is copied. A type without an answer layout sends nothing.
void TalvexLobbyServer::Answer(int connection, int32_t type, const uint8_t* request, int32_t status, uint8_t* answer)
{
    const TalvexLobbyLayout* layout = FindLobbyAnswerLayout(type);
    if (!layout)
    {
        return;
    }
    std::vector<uint8_t> payload(layout->mSize, 0);
    if (answer)
    {
        std::memcpy(payload.data(), answer, layout->mSize);
    }
    // The answer echoes the request's id when it has one to echo.
    if (request && std::memchr(request, 0, kTalvexMessageIdBytes) != nullptr)
    {
        // The id is written over whatever the handler's buffer holds there, so handlers need not
        // fill it in. The NUL test accepts an id only if it ends within its field.
        std::memcpy(payload.data(), request, kTalvexMessageIdBytes);
    }
    else
    {
        std::memset(payload.data(), 0, kTalvexMessageIdBytes);
    }
    WriteRecordWord(payload.data(), kTalvexStatusOffset, status);
    mWorld.SendTo(connection, static_cast<uint16_t>(kTalvexLobbyAnswerKinds + type), payload);
    // The record may carry a session key or a ticket, so the memory is wiped before it is
    // released.
    sodium_memzero(payload.data(), payload.size());
}

// Entry point for the frames of the lobby role. Ticket frames are taken out first, since they are
// bare tickets and not lobby records.
void TalvexLobbyServer::OnLobbyFrame(int connection, const TalvexFrame& frame)
{
    if (frame.mKind == TalvexKindLobbyTicket)
    {
        OnTicket(connection, frame);
        return;
    }
    const int32_t type = frame.mKind - kTalvexLobbyRequestKinds;
    const TalvexLobbyLayout* layout = FindLobbyRequestLayout(type);
    if (!layout)
    {
        mWorld.RefuseFrame(connection, frame.mKind, TalvexRefusedUnknownKind,
                           "a lobby request this server does not serve");
        return;
    }
    const uint8_t* record = frame.mPayload.data();
    // The handlers read fixed offsets without testing the size, so a record must pass here before
    // it reaches Serve.
    if (const char* reason = CheckLobbyRecord(*layout, record, frame.mPayload.size()))
    {
        mWorld.RefuseFrame(connection, frame.mKind, TalvexRefusedMalformed, reason);
        // A record too short to hold an id is passed as null, and Answer then sends a zero id
        // instead of reading past the payload.
        Answer(connection, type, frame.mPayload.size() >= kTalvexMessageIdBytes ? record : nullptr, kStatusMalformed);
        return;
    }
    // The first well-formed request of a connection creates its session here. The session has no
    // key until CreateSession or a ticket gives it one.
    Session& session = mSessions[connection];
    const TalvexLobbyLayout* answerLayout = FindLobbyAnswerLayout(type);
    // Sized from the answer's layout because the handlers write at fixed offsets. It has no bytes
    // when the type has no answer layout.
    std::vector<uint8_t> answer(answerLayout ? answerLayout->mSize : 0, 0);
    int32_t status = kStatusDenied;
    const int keyAt = LobbyRequestKeyOffset(type);
    // The test for an empty session key comes first; otherwise a record with an empty key would
    // match a connection that has no session.
    if (keyAt >= 0 && (session.mKey.empty() || std::strncmp(reinterpret_cast<const char*>(record + keyAt),
                                                            session.mKey.c_str(), kTalvexSessionKeyBytes) != 0))
    {
        status = kStatusDenied;
    }
    else if (!NeedsNoSession(type) && session.mKey.empty())
    {
        status = kStatusDenied; // a record without a key is bound to the connection's session
    }
    else
    {
        status = Serve(connection, session, type, record, answer.data());
    }
    if ((type == TalvexRequestSendChatMessage || type == TalvexRequestUpdateGameWorld ||
         type == TalvexRequestUpdatePlayerStatus) &&
        status == kAnswered)
    {
        return; // chat and world updates are not reported one by one
    }
    mWorld.ReportText("served " + std::string(layout->mName) + " (type " + std::to_string(type) + ") for connection " +
                      std::to_string(connection) + ": status " +
                      (status == kAnswered ? std::string("answered") : std::to_string(status)) +
                      (session.mAccount ? ", account " + std::to_string(session.mAccount) : std::string()));
    if (status != kAnswered)
    {
        Answer(connection, type, record, status, answer.data());
    }
    // Wiped for the same reason as in Answer: a login or a join leaves a ticket in it.
    sodium_memzero(answer.data(), answer.size());
}

// Picks the handler for a request type. A handler returns 0 when answer is filled in, an error
// status to be sent with it, or kAnswered when OnLobbyFrame must not send anything more.
int32_t TalvexLobbyServer::Serve(int connection, Session& session, int32_t type, const uint8_t* record, uint8_t* answer)
{
    switch (type)
    {
        case TalvexRequestCreateSession:
            // A new session on the same connection starts without a login, and logging out also
            // frees the account for use elsewhere.
            LogOut(connection, session);
            session.mKey = RandomKey();
            WriteRecordText(answer, kCreateSessionKey, kTalvexSessionKeyBytes, session.mKey.c_str());
            return 0;
        case TalvexRequestEndSession:
            LogOut(connection, session);
            // With the key empty, OnLobbyFrame denies later requests until a new session is made,
            // apart from those in NeedsNoSession.
            session.mKey.clear();
            return 0;
        case TalvexRequestSetLocalization:
        case TalvexRequestLobbyOptions:
            return 0;
        case TalvexRequestAccountRegister:
            return Register(record);
        case TalvexRequestAccountLogin:
            return Login(connection, session, record, answer);
        case TalvexRequestAccountDelete:
            return Delete(session, record);
        case TalvexRequestGetPolicy:
        {
            const int32_t part = ReadRecordWord(record, 40);
            // The part comes from the client and indexes an array of two, so it is tested first.
            if (part != 0 && part != 1)
            {
                return kStatusMalformed;
            }
            return SendPieces(connection, type, record, mOptions.mContent.mPolicy[part]);
        }
        case TalvexRequestGetNews:
        case TalvexRequestGetAnnouncements:
            return SendNews(connection, type, record);
        case TalvexRequestMarkNewsRead:
            return 0;
        case TalvexRequestGetUniverseList:
            return SendUniverses(connection, record);
        case TalvexRequestGetChannelList:
            return SendChannels(connection, record);
        case TalvexRequestJoinChannel:
            return JoinChannel(session, record, answer);
        case TalvexRequestSendChatMessage:
            return Chat(connection, session, record);
        case TalvexRequestSetGameListFilter:
            session.mGameFilter = ReadRecordWord(record, 48);
            return 0;
        case TalvexRequestGetGameList:
            return SendGames(connection, record);
        case TalvexRequestCreateGame:
            return CreateGame(connection, session, record, answer);
        case TalvexRequestJoinGame:
            return JoinGame(session, record, answer);
        case TalvexRequestGetGameInfo:
            return GameInfo(record, answer);
        case TalvexRequestUpdateGameWorld:
            return UpdateGameWorld(connection, session, record);
        case TalvexRequestGetGamePlayerList:
            return SendGamePlayers(connection, record);
        case TalvexRequestGetLobbyPlayerList:
            return SendChannelPlayers(connection, record);
        case TalvexRequestGetPlayerInfo:
            return PlayerInfo(record, answer);
        case TalvexRequestFindPlayerByName:
            return FindPlayer(connection, record);
        case TalvexRequestAddBuddy:
            return AddBuddy(session, record);
        case TalvexRequestConfirmBuddyRequest:
            return AnswerBuddy(connection, session, record);
        case TalvexRequestRemoveBuddy:
            return RemoveBuddy(session, record);
        case TalvexRequestGetBuddyRequests:
            return SendBuddyRequests(connection, session, record);
        case TalvexRequestGetBuddyStatus:
            return SendBuddyStatus(connection, session, record);
        case TalvexRequestUpdatePlayerStatus:
        {
            const int32_t status = ReadRecordWord(record, 20);
            // Values other than 1 and 2 are stored as 0, which PlayerStatusOf then shows as 1.
            session.mPlayerStatus = status == 1 || status == 2 ? status : 0;
            return kAnswered;
        }
        case TalvexRequestSendGameReport:
            return Report(connection, session, record + 24);
        case TalvexRequestSendEndGameReport:
            // The statistics begin at 38 in this record and at 24 in the other report. The
            // returned status is dropped, so a refusal shows as a refused frame alone.
            Report(connection, session, record + 38);
            return kAnswered;
        case TalvexRequestSendPlayerReport:
            return kAnswered; // told in the log line of the request, nothing kept
        case TalvexRequestChannelChat:
            // The line goes back to its sender, who hands it to the game's players.
            std::memcpy(answer + kTalvexMessageIdBytes, record + 44, 64);
            // Sent without Answer, so no status is written into the record and its id bytes stay
            // zero.
            mWorld.SendTo(connection, static_cast<uint16_t>(kTalvexLobbyAnswerKinds + type),
                          std::vector<uint8_t>(answer, answer + FindLobbyAnswerLayout(type)->mSize));
            return kAnswered;
        default:
            return kStatusMalformed;
    }
}

// Creates an account but does not log it in; the client has to send a login afterwards.
int32_t TalvexLobbyServer::Register(const uint8_t* record)
{
    const char* name = reinterpret_cast<const char*>(record + kRegisterName);
    const char* password = reinterpret_cast<const char*>(record + kRegisterPassword);
    if (!IsAccountName(name) || password[0] == '\0')
    {
        return kStatusBadName;
    }
    const std::string hash = HashPassword(password);
    if (hash.empty())
    {
        return kStatusServerFault;
    }
    int32_t id = 0;
    // The store alone decides whether the name is free, so the hash is computed even for a name
    // that turns out to be taken.
    switch (mAccounts.Create(name, hash, id))
    {
        case TalvexAccountStore::Result::Ok:
            return 0;
        case TalvexAccountStore::Result::Taken:
            return kStatusNameTaken;
        default:
            mWorld.ReportText("the account database refused a new account: " + mAccounts.LastError());
            return kStatusServerFault;
    }
}

// Two blocks count here: one on the session, which stops a connection trying many names, and one
// on the account, which holds on every connection.
bool TalvexLobbyServer::Blocked(const Session& session, int32_t account) const
{
    const uint32_t now = Now();
    // Zero means no block and needs its own test. With the clock at 3000000000, the signed
    // difference from 0 is 1294967296, which would look like a block still running.
    if (session.mBlockedUntil != 0 && static_cast<int32_t>(session.mBlockedUntil - now) > 0)
    {
        return true;
    }
    auto found = mThrottles.find(account);
    return found != mThrottles.end() && found->second.mBlockedUntil != 0 &&
           static_cast<int32_t>(found->second.mBlockedUntil - now) > 0;
}

// Counts a failed password or name. Reaching kMaxFailures starts a block and sets the count back
// to 0, so a further block takes the full number of failures again.
void TalvexLobbyServer::NoteFailure(Session& session, int32_t account)
{
    const uint32_t until = Now() + kBlockMs;
    if (++session.mFailures >= kMaxFailures)
    {
        session.mFailures = 0;
        session.mBlockedUntil = until;
    }
    // Account 0 means that the name was not found. Such a failure counts against the session alone
    // and makes no throttle entry.
    if (account != 0)
    {
        Throttle& throttle = mThrottles[account];
        if (++throttle.mFailures >= kMaxFailures)
        {
            throttle.mFailures = 0;
            throttle.mBlockedUntil = until;
        }
    }
}

// Checks the password and, when it is right, renews a hash made with other cost limits. This can
// be done only while the plain password is at hand. If the renewal fails the old hash stays and
// the login still succeeds.
bool TalvexLobbyServer::Verify(int32_t account, const std::string& hash, const char* password)
{
    if (crypto_pwhash_str_verify(hash.c_str(), password, std::strlen(password)) != 0)
    {
        return false;
    }
    if (crypto_pwhash_str_needs_rehash(hash.c_str(), mOpsLimit, mMemLimit) != 0)
    {
        const std::string rehashed = HashPassword(password);
        if (!rehashed.empty() && mAccounts.SetHash(account, rehashed) == TalvexAccountStore::Result::Ok)
        {
            mWorld.ReportText("rehashed the password of account " + std::to_string(account));
        }
    }
    return true;
}

// Logs the session in and returns the account id with a server block that holds a ticket. The
// order of the tests decides what a client learns: that an account is already logged in shows only
// after the right password.
int32_t TalvexLobbyServer::Login(int connection, Session& session, const uint8_t* record, uint8_t* answer)
{
    const char* name = reinterpret_cast<const char*>(record + kLoginName);
    const char* password = reinterpret_cast<const char*>(record + kLoginPassword);
    int32_t account = 0;
    std::string hash;
    const TalvexAccountStore::Result found = mAccounts.Find(name, account, hash);
    if (found == TalvexAccountStore::Result::Failed)
    {
        mWorld.ReportText("the account database failed a lookup: " + mAccounts.LastError());
        return kStatusServerFault;
    }
    // Tested before the password, so during a block even the right one is denied, and no hash is
    // computed.
    if (Blocked(session, account))
    {
        return kStatusDenied;
    }
    if (found == TalvexAccountStore::Result::Missing)
    {
        NoteFailure(session, 0);
        return kStatusUnknownAccount;
    }
    if (!Verify(account, hash, password))
    {
        NoteFailure(session, account);
        return kStatusWrongPassword;
    }
    if (mLoggedIn.count(account) != 0)
    {
        return kStatusAlreadyLoggedIn;
    }
    session.mFailures = 0;
    // A successful login clears the account's failures on all connections, not just those of this
    // session.
    mThrottles.erase(account);
    session.mAccount = account;
    mLoggedIn[account] = connection;
    session.mName = name;
    WriteRecordWord(answer, kLoginAccount, account);
    // IssueTicket copies the account and name from the session, so both must be set by now.
    // Channel 0 puts the new connection in no channel.
    WriteServerBlock(answer + kLoginBlock, IssueTicket(session, 0));
    return 0;
}

// Asks for the password again although the session is logged in. Wrong ones feed the same counters
// as failed logins, so a block earned here also stops logins.
int32_t TalvexLobbyServer::Delete(Session& session, const uint8_t* record)
{
    if (session.mAccount == 0)
    {
        return kStatusDenied;
    }
    std::string hash;
    if (mAccounts.FindById(session.mAccount, hash) != TalvexAccountStore::Result::Ok)
    {
        return kStatusUnknownAccount;
    }
    if (Blocked(session, session.mAccount))
    {
        return kStatusDenied;
    }
    const char* password = reinterpret_cast<const char*>(record + kDeletePassword);
    // Verified directly and not through Verify, which might store a new hash for an account that
    // is about to go.
    if (crypto_pwhash_str_verify(hash.c_str(), password, std::strlen(password)) != 0)
    {
        NoteFailure(session, session.mAccount);
        return kStatusWrongPassword;
    }
    // Failed alone stops the removal; an account that is already missing counts as removed.
    if (mAccounts.Remove(session.mAccount) == TalvexAccountStore::Result::Failed)
    {
        mWorld.ReportText("the account database failed a removal: " + mAccounts.LastError());
        return kStatusServerFault;
    }
    // The two maps are cleared while mAccount still holds the id they are keyed by. The session
    // keeps its key and goes on without a login.
    mLoggedIn.erase(session.mAccount);
    mThrottles.erase(session.mAccount);
    session.mAccount = 0;
    return 0;
}

// Moves a login to this connection. A good ticket gives the session a new key together with the
// account, name and channel stored in the ticket; the answer holds the status at 0 and the key at
// 4, a layout of its own that does not go through Answer.
void TalvexLobbyServer::OnTicket(int connection, const TalvexFrame& frame)
{
    std::vector<uint8_t> answer(kTalvexTicketAnswerBytes, 0);
    int32_t status = kStatusDenied;
    // The lookup below builds a string up to the NUL, so a payload without one would be read past
    // its end.
    if (frame.mPayload.size() != kTalvexSessionKeyBytes ||
        std::memchr(frame.mPayload.data(), 0, kTalvexSessionKeyBytes) == nullptr)
    {
        mWorld.RefuseFrame(connection, frame.mKind, TalvexRefusedMalformed, "wrong size or a ticket without its NUL");
    }
    else
    {
        // Single use: the ticket goes whether or not it was still good.
        auto found = mTickets.find(reinterpret_cast<const char*>(frame.mPayload.data()));
        if (found != mTickets.end())
        {
            // A copy, because the erase on the next line destroys the entry.
            const Ticket ticket = found->second;
            mTickets.erase(found);
            if (static_cast<int32_t>(ticket.mExpires - Now()) > 0)
            {
                Session& session = mSessions[connection];
                // Drops a login this connection may already have, so that no entry for the former
                // account is left in mLoggedIn.
                LogOut(connection, session);
                session.mKey = RandomKey();
                session.mAccount = ticket.mAccount;
                session.mName = ticket.mName;
                session.mChannel = ticket.mChannel;
                // Replaces the entry of the connection that asked for the ticket if it is still
                // open. Messages for the account come here from now on, and LogOut on the old
                // connection leaves this entry alone.
                mLoggedIn[ticket.mAccount] = connection;
                WriteRecordText(answer.data(), 4, kTalvexSessionKeyBytes, session.mKey.c_str());
                status = 0;
            }
        }
        mWorld.ReportText("ticket of connection " + std::to_string(connection) + ": status " + std::to_string(status));
    }
    WriteRecordWord(answer.data(), 0, status);
    mWorld.SendTo(connection, TalvexKindLobbyTicketAnswer, answer);
}

// Stores a copy of the account and name under a new random ticket, good for kTicketMs. Since it is
// a copy, a later logout of the session does not take the ticket back. Expired tickets are swept
// on the way, by the signed difference that holds across a clock wrap.
std::string TalvexLobbyServer::IssueTicket(const Session& session, int32_t channel)
{
    const uint32_t now = Now();
    for (auto it = mTickets.begin(); it != mTickets.end();)
    {
        it = static_cast<int32_t>(it->second.mExpires - now) <= 0 ? mTickets.erase(it) : std::next(it);
    }
    const std::string ticket = RandomKey();
    mTickets[ticket] = Ticket{session.mAccount, session.mName, channel, now + kTicketMs};
    return ticket;
}

// Offsets count from the block, which sits at a different place in each answer: with the block at
// 40 in a login answer, the ticket lands at byte 160. The caller's buffer must reach past 120 plus
// the ticket field.
void TalvexLobbyServer::WriteServerBlock(uint8_t* block, const std::string& ticket) const
{
    WriteRecordWord(block, 0, 3);
    WriteRecordText(block, 8, 16, mOptions.mAddress.c_str());
    WriteRecordWord(block, 24, mOptions.mPort);
    WriteRecordText(block, 120, kTalvexSessionKeyBytes, ticket.c_str());
}

// Sends a text as a run of answers, one for each piece, the last marked at byte 284. The answer
// type is a parameter because the universe news go out under a type other than that of their
// request.
int32_t TalvexLobbyServer::SendPieces(int connection, int32_t answerType, const uint8_t* request,
                                      const std::vector<std::string>& pieces)
{
    uint8_t answer[288] = {};
    if (pieces.empty())
    {
        answer[284] = 1;
        Answer(connection, answerType, request, kStatusNoItem, answer);
        return kAnswered;
    }
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        WriteRecordText(answer, 28, 256, pieces[i].c_str());
        answer[284] = i + 1 == pieces.size() ? 1 : 0;
        Answer(connection, answerType, request, 0, answer);
    }
    return kAnswered;
}

// News and announcements share one configured list. The matching items are gathered first, since
// the last entry of the list may be of the other sort and the mark at 1032 must fall on the last
// one sent.
int32_t TalvexLobbyServer::SendNews(int connection, int32_t type, const uint8_t* request)
{
    const bool announcements = type == TalvexRequestGetAnnouncements;
    std::vector<const TalvexLobbyContent::News*> items;
    for (const TalvexLobbyContent::News& news : mOptions.mContent.mNews)
    {
        if (news.mAnnouncement == announcements)
        {
            items.push_back(&news);
        }
    }
    std::vector<uint8_t> answer(1036, 0);
    if (items.empty())
    {
        answer[1032] = 1;
        Answer(connection, type, request, kStatusNoItem, answer.data());
        return kAnswered;
    }
    for (size_t i = 0; i < items.size(); ++i)
    {
        WriteRecordWord(answer.data(), 28, items[i]->mId);
        WriteRecordText(answer.data(), 32, 1000, items[i]->mText.c_str());
        answer[1032] = i + 1 == items.size() ? 1 : 0;
        Answer(connection, type, request, 0, answer.data());
    }
    return kAnswered;
}

// One request gets two runs of answers: first the news pieces, then one record for each universe,
// with its own last mark at 828.
int32_t TalvexLobbyServer::SendUniverses(int connection, const uint8_t* request)
{
    // With no news, one empty last piece: a "no item" status would end the client's list before its universes.
    const std::vector<std::string>& news = mOptions.mContent.mUniverseNews;
    SendPieces(connection, kTalvexUniverseNewsAnswer, request, news.empty() ? std::vector<std::string>{""} : news);
    const std::vector<TalvexLobbyContent::Universe>& universes = mOptions.mContent.mUniverses;
    std::vector<uint8_t> answer(832, 0);
    if (universes.empty())
    {
        answer[828] = 1;
        Answer(connection, TalvexRequestGetUniverseList, request, kStatusNoItem, answer.data());
        return kAnswered;
    }
    for (size_t i = 0; i < universes.size(); ++i)
    {
        const TalvexLobbyContent::Universe& universe = universes[i];
        std::fill(answer.begin(), answer.end(), 0);
        WriteRecordText(answer.data(), 36, 128, universe.mName.c_str());
        // The record's order differs from the struct's: text B comes before text A, and value D
        // before B and C. Keep the offsets tied to the names when changing this.
        WriteRecordText(answer.data(), 164, 128, universe.mTextB.c_str());
        WriteRecordWord(answer.data(), 292, universe.mValueA);
        WriteRecordText(answer.data(), 296, 256, universe.mTextA.c_str());
        WriteRecordWord(answer.data(), 552, universe.mValueD);
        WriteRecordWord(answer.data(), 556, universe.mValueB);
        WriteRecordWord(answer.data(), 560, universe.mValueC);
        answer[828] = i + 1 == universes.size() ? 1 : 0;
        Answer(connection, TalvexRequestGetUniverseList, request, 0, answer.data());
    }
    return kAnswered;
}

// Pages like SendGames: with 5 channels, page 1 of size 3 gives first 3 and end 5, so the last two
// are sent.
int32_t TalvexLobbyServer::SendChannels(int connection, const uint8_t* request)
{
    const size_t page = static_cast<size_t>(request[22] | request[23] << 8);
    const size_t size = static_cast<size_t>(request[24] | request[25] << 8);
    const std::vector<TalvexLobbyContent::Channel>& channels = mOptions.mContent.mChannels;
    const size_t first = page * size;
    const size_t end = std::min(channels.size(), first + size);
    uint8_t answer[128] = {};
    if (first >= end)
    {
        answer[124] = 1;
        Answer(connection, TalvexRequestGetChannelList, request, kStatusNoItem, answer);
        return kAnswered;
    }
    for (size_t i = first; i < end; ++i)
    {
        std::memset(answer, 0, sizeof answer);
        WriteRecordWord(answer, 28, channels[i].mId);
        uint16_t members = 0;
        // Counted afresh from the sessions for each channel sent, so there is no stored number to
        // keep in step with joins and closed connections.
        for (const auto& [connectionId, session] : mSessions)
        {
            members = static_cast<uint16_t>(members + (session.mChannel == channels[i].mId ? 1 : 0));
        }
        // Low byte first: 300 members are sent as 44 and 1.
        answer[32] = static_cast<uint8_t>(members);
        answer[33] = static_cast<uint8_t>(members >> 8);
        WriteRecordText(answer, 60, 64, channels[i].mName.c_str());
        answer[124] = i + 1 == end ? 1 : 0;
        Answer(connection, TalvexRequestGetChannelList, request, 0, answer);
    }
    return kAnswered;
}

// Leaves this session where it is. The channel travels in the ticket and takes effect in OnTicket,
// on the connection that presents it.
int32_t TalvexLobbyServer::JoinChannel(const Session& session, const uint8_t* record, uint8_t* answer)
{
    if (session.mAccount == 0)
    {
        return kStatusDenied;
    }
    const int32_t channel = ReadRecordWord(record, 40);
    for (const TalvexLobbyContent::Channel& known : mOptions.mContent.mChannels)
    {
        if (known.mId == channel)
        {
            WriteServerBlock(answer + 28, IssueTicket(session, channel));
            return 0;
        }
    }
    return kStatusNoChannel;
}

// A token bucket counted in thousandths: a message costs 1000, and each millisecond adds
// kChatPerSecond. At a rate of 2, for example, 500 milliseconds pay for one message.
bool TalvexLobbyServer::TakeChatToken(int connection, Session& session)
{
    const uint32_t now = Now();
    // Unsigned subtraction stays right when the clock wraps: from 4294967290 to 10 is 16.
    const uint32_t elapsed = now - session.mChatRefilled;
    session.mChatRefilled = now;
    // The cap limits how many messages a long silence can save up. The product is taken in 64
    // bits, so a long gap cannot overflow it.
    session.mChatTokens = std::min<int64_t>(kChatBurst * 1000, session.mChatTokens + int64_t{elapsed} * kChatPerSecond);
    if (session.mChatTokens >= 1000)
    {
        session.mChatTokens -= 1000;
        session.mChatReported = false;
        return true;
    }
    // Logs once for a run of dropped messages; the next message that gets through arms the report
    // again.
    if (!session.mChatReported)
    {
        session.mChatReported = true;
        mWorld.ReportText("connection " + std::to_string(connection) + " chats faster than " +
                          std::to_string(kChatPerSecond) + " messages a second: dropping its chat for now");
    }
    return false;
}

// Passes a line to the sender's channel or to one account. It returns kAnswered on every path, so
// the sender gets no status: a line dropped for its rate or for an offline target goes unremarked.
int32_t TalvexLobbyServer::Chat(int connection, Session& session, const uint8_t* record)
{
    const char kind = static_cast<char>(record[48]);
    // Tested before a token is taken, so a refused line does not use up the allowance.
    if (session.mAccount == 0 || kind < 'a' || kind > 'd')
    {
        mWorld.RefuseFrame(connection, static_cast<uint16_t>(kTalvexLobbyRequestKinds + TalvexRequestSendChatMessage),
                           TalvexRefusedBadTarget, session.mAccount == 0 ? "chat before a login" : "no such chat kind");
        return kAnswered;
    }
    if (!TakeChatToken(connection, session))
    {
        return kAnswered;
    }
    std::vector<uint8_t> chat(kTalvexChatRecordBytes, 0);
    std::memcpy(chat.data(), record, kTalvexMessageIdBytes);
    // Sender id and name come from the session and not from the record, so a client cannot speak
    // under another's name.
    WriteRecordWord(chat.data(), kTalvexChatSenderOffset, session.mAccount);
    WriteRecordText(chat.data(), kTalvexChatNameOffset, kTalvexChatNameBytes, session.mName.c_str());
    chat[kTalvexChatKindOffset] = static_cast<uint8_t>(kind);
    chat[kTalvexChatKindOffset + 1] = 0x20;
    WriteRecordText(chat.data(), kTalvexChatTextOffset, kTalvexChatTextBytes,
                    reinterpret_cast<const char*>(record + 50));
    // A zero word at 40 means the channel; otherwise the word at 44 is the account to reach.
    if (ReadRecordWord(record, 40) == 0)
    {
        // To the sender's channel, every member but the sender.
        if (session.mChannel != 0)
        {
            for (const auto& [other, member] : mSessions)
            {
                if (other != connection && member.mChannel == session.mChannel)
                {
                    mWorld.SendTo(other, TalvexKindLobbyChat, chat);
                }
            }
        }
        return kAnswered;
    }
    // mLoggedIn gives the connection the account uses now, so a private line follows a player who
    // moved with a ticket.
    auto target = mLoggedIn.find(ReadRecordWord(record, 44));
    if (target != mLoggedIn.end())
    {
        mWorld.SendTo(target->second, TalvexKindLobbyChat, chat);
    }
    return kAnswered;
}
