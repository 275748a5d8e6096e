#include "talvexd/core/TalvexLobbyServer.h"

#include "host/talvex/wire/TalvexLobbyWire.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace
{

// The lobby's status codes that the clients map (the others they take as errors).
constexpr int32_t kStatusDenied = -1000;
constexpr int32_t kStatusUnknownAccount = -998;
constexpr int32_t kStatusAlreadyLoggedIn = -997;
constexpr int32_t kStatusBadName = -996;
constexpr int32_t kStatusWrongPassword = -978;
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
    const size_t length = strnlen(name, 32);
    if (length == 0 || length > 31)
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c > 0x7e || c == '~' || c == '$' || c == '<' || c == '&')
        {
            return false;
        }
    }
    return true;
}

bool HasKeyField(int32_t type)
{
    return type != TalvexRequestCreateSession && type != TalvexRequestLobbyOptions;
}

} // namespace

TalvexLobbyServer::TalvexLobbyServer(TalvexWorldServer& world, TalvexLobbyOptions options)
    : mWorld(world), mOptions(std::move(options))
{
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
    if (sodium_init() < 0)
    {
        error = "libsodium cannot start";
        return false;
    }
    return mAccounts.Open(mOptions.mDatabase, error);
}

void TalvexLobbyServer::SetAddress(const std::string& address, uint16_t port)
{
    mOptions.mAddress = address;
    mOptions.mPort = port;
}

std::string TalvexLobbyServer::HashPassword(const char* password) const
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password, std::strlen(password), mOpsLimit, mMemLimit) != 0)
    {
        return {};
    }
    return hash;
}

std::string TalvexLobbyServer::RandomKey() const
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string key(kTalvexSessionKeyBytes - 1, ' ');
    for (char& c : key)
    {
        c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    }
    return key;
}

void TalvexLobbyServer::OnLobbyClosed(int connection)
{
    auto found = mSessions.find(connection);
    if (found != mSessions.end())
    {
        LogOut(connection, found->second);
        mSessions.erase(found);
    }
}

void TalvexLobbyServer::LogOut(int connection, Session& session)
{
    auto found = mLoggedIn.find(session.mAccount);
    if (found != mLoggedIn.end() && found->second == connection)
    {
        mLoggedIn.erase(found);
    }
    session.mAccount = 0;
}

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
        std::memcpy(payload.data(), request, kTalvexMessageIdBytes);
    }
    else
    {
        std::memset(payload.data(), 0, kTalvexMessageIdBytes);
    }
    WriteRecordWord(payload.data(), kTalvexStatusOffset, status);
    mWorld.SendTo(connection, static_cast<uint16_t>(kTalvexLobbyAnswerKinds + type), payload);
    sodium_memzero(payload.data(), payload.size());
}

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
    if (const char* reason = CheckLobbyRecord(*layout, record, frame.mPayload.size()))
    {
        mWorld.RefuseFrame(connection, frame.mKind, TalvexRefusedMalformed, reason);
        Answer(connection, type, frame.mPayload.size() >= kTalvexMessageIdBytes ? record : nullptr, kStatusMalformed);
        return;
    }
    Session& session = mSessions[connection];
    std::vector<uint8_t> answer(FindLobbyAnswerLayout(type)->mSize, 0);
    int32_t status = kStatusDenied;
    if (HasKeyField(type) &&
        (session.mKey.empty() || std::strncmp(reinterpret_cast<const char*>(record + kTalvexMessageIdBytes),
                                              session.mKey.c_str(), kTalvexSessionKeyBytes) != 0))
    {
        status = kStatusDenied;
    }
    else if (type == TalvexRequestLobbyOptions && session.mKey.empty())
    {
        status = kStatusDenied;
    }
    else
    {
        status = Serve(connection, session, type, record, answer.data());
    }
    mWorld.ReportText("served " + std::string(layout->mName) + " (type " + std::to_string(type) + ") for connection " +
                      std::to_string(connection) + ": status " + std::to_string(status) +
                      (session.mAccount ? ", account " + std::to_string(session.mAccount) : std::string()));
    Answer(connection, type, record, status, answer.data());
    sodium_memzero(answer.data(), answer.size());
}

int32_t TalvexLobbyServer::Serve(int connection, Session& session, int32_t type, const uint8_t* record, uint8_t* answer)
{
    switch (type)
    {
        case TalvexRequestCreateSession:
            LogOut(connection, session);
            session.mKey = RandomKey();
            WriteRecordText(answer, kCreateSessionKey, kTalvexSessionKeyBytes, session.mKey.c_str());
            return 0;
        case TalvexRequestEndSession:
            LogOut(connection, session);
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
        default:
            return kStatusMalformed;
    }
}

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

bool TalvexLobbyServer::Blocked(const Session& session, int32_t account) const
{
    const uint32_t now = Now();
    if (session.mBlockedUntil != 0 && static_cast<int32_t>(session.mBlockedUntil - now) > 0)
    {
        return true;
    }
    auto found = mThrottles.find(account);
    return found != mThrottles.end() && found->second.mBlockedUntil != 0 &&
           static_cast<int32_t>(found->second.mBlockedUntil - now) > 0;
}

void TalvexLobbyServer::NoteFailure(Session& session, int32_t account)
{
    const uint32_t until = Now() + kBlockMs;
    if (++session.mFailures >= kMaxFailures)
    {
        session.mFailures = 0;
        session.mBlockedUntil = until;
    }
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
    mThrottles.erase(account);
    session.mAccount = account;
    mLoggedIn[account] = connection;
    const std::string ticket = RandomKey();
    mTickets[ticket] = Ticket{account, Now() + kTicketMs};
    WriteRecordWord(answer, kLoginAccount, account);
    uint8_t* block = answer + kLoginBlock;
    WriteRecordWord(block, 0, 3);
    WriteRecordText(block, 8, 16, mOptions.mAddress.c_str());
    WriteRecordWord(block, 24, mOptions.mPort);
    WriteRecordText(block, 120, kTalvexSessionKeyBytes, ticket.c_str());
    return 0;
}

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
    if (crypto_pwhash_str_verify(hash.c_str(), password, std::strlen(password)) != 0)
    {
        NoteFailure(session, session.mAccount);
        return kStatusWrongPassword;
    }
    if (mAccounts.Remove(session.mAccount) == TalvexAccountStore::Result::Failed)
    {
        mWorld.ReportText("the account database failed a removal: " + mAccounts.LastError());
        return kStatusServerFault;
    }
    mLoggedIn.erase(session.mAccount);
    mThrottles.erase(session.mAccount);
    session.mAccount = 0;
    return 0;
}

void TalvexLobbyServer::OnTicket(int connection, const TalvexFrame& frame)
{
    std::vector<uint8_t> answer(kTalvexTicketAnswerBytes, 0);
    int32_t status = kStatusDenied;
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
            const Ticket ticket = found->second;
            mTickets.erase(found);
            if (static_cast<int32_t>(ticket.mExpires - Now()) > 0)
            {
                Session& session = mSessions[connection];
                LogOut(connection, session);
                session.mKey = RandomKey();
                session.mAccount = ticket.mAccount;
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
