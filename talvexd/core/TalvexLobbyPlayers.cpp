// The players of the lobby role: the players of a game or a channel, one player's information, a search by name,
// and the statistics reports that change an account's lifetime record.

#include "talvexd/core/TalvexLobbyServer.h"

#include "host/talvex/wire/TalvexLobbyWire.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr int32_t kStatusNoItem = 1;
constexpr int32_t kStatusUnknownAccount = -998;
constexpr int32_t kStatusRefusedReport = -979;
constexpr size_t kStatisticsBytes = TalvexAccountStore::kStatisticsBytes;
// The words of the statistics record: rating, five award totals, rank, then time, games, wins, kills, headshots,
// deaths.
constexpr size_t kRatingWord = 0;
constexpr size_t kRankWord = 6;
constexpr size_t kTimeWord = 7;
// Words 0 to 12, which puts the games at 8, the wins at 9 and the kills, headshots and deaths at
// 10 to 12.
constexpr int kWords = 13;

} // namespace

// Goes from the account to its connection and on to that connection's session. Gives 0 for an
// account that is not logged in, 1 for one that is but has set no status, and otherwise the status
// it reported.
int32_t TalvexLobbyServer::PlayerStatusOf(int32_t account) const
{
    auto found = mLoggedIn.find(account);
    if (found == mLoggedIn.end())
    {
        return 0;
    }
    auto session = mSessions.find(found->second);
    return session == mSessions.end() || session->second.mPlayerStatus == 0 ? 1 : session->second.mPlayerStatus;
}

// Sends one answer for each member of a game, with name and statistics, the last one marked at
// byte 324. An unknown game and a game without members get the same "no item" answer.
int32_t TalvexLobbyServer::SendGamePlayers(int connection, const uint8_t* request)
{
    auto found = mGames.find(static_cast<uint32_t>(ReadRecordWord(request, 40)));
    std::vector<uint8_t> answer(328, 0);
    if (found == mGames.end() || found->second.mMembers.empty())
    {
        answer[324] = 1;
        Answer(connection, TalvexRequestGetGamePlayerList, request, kStatusNoItem, answer.data());
        return kAnswered;
    }
    const std::set<int32_t>& members = found->second.mMembers;
    size_t index = 0;
    for (const int32_t account : members)
    {
        std::fill(answer.begin(), answer.end(), 0);
        std::string name;
        // The lookup's result is not tested, so a member whose account is gone still gets a
        // record, and the record with the last mark is still sent.
        mAccounts.FindName(account, name);
        WriteRecordWord(answer.data(), 28, account);
        WriteRecordText(answer.data(), 32, 32, name.c_str());
        mAccounts.GetStatistics(account, answer.data() + 64);
        answer[324] = ++index == members.size() ? 1 : 0;
        Answer(connection, TalvexRequestGetGamePlayerList, request, 0, answer.data());
    }
    return kAnswered;
}

// Lists the logged-in sessions of one channel. They are gathered first, because the loop that
// sends them has to know which is the last.
int32_t TalvexLobbyServer::SendChannelPlayers(int connection, const uint8_t* request)
{
    const int32_t channel = ReadRecordWord(request, 24);
    std::vector<const Session*> players;
    for (const auto& [id, session] : mSessions)
    {
        // Channel 0 stands for being in no channel, so a request for 0 finds nobody rather than
        // everyone outside the channels.
        if (channel != 0 && session.mChannel == channel && session.mAccount != 0)
        {
            players.push_back(&session);
        }
    }
    std::vector<uint8_t> answer(208, 0);
    if (players.empty())
    {
        answer[204] = 1;
        Answer(connection, TalvexRequestGetLobbyPlayerList, request, kStatusNoItem, answer.data());
        return kAnswered;
    }
    for (size_t i = 0; i < players.size(); ++i)
    {
        std::fill(answer.begin(), answer.end(), 0);
        WriteRecordWord(answer.data(), 28, players[i]->mAccount);
        WriteRecordText(answer.data(), 32, 32, players[i]->mName.c_str());
        WriteRecordWord(answer.data(), 64, PlayerStatusOf(players[i]->mAccount));
        answer[204] = i + 1 == players.size() ? 1 : 0;
        Answer(connection, TalvexRequestGetLobbyPlayerList, request, 0, answer.data());
    }
    return kAnswered;
}

// Works for offline accounts as well, since name and statistics come from the account store; the
// status word is then 0. The asking session need not be logged in.
int32_t TalvexLobbyServer::PlayerInfo(const uint8_t* record, uint8_t* answer)
{
    const int32_t account = ReadRecordWord(record, 40);
    std::string name;
    if (mAccounts.FindName(account, name) != TalvexAccountStore::Result::Ok)
    {
        return kStatusUnknownAccount;
    }
    WriteRecordText(answer, 28, 36, name.c_str());
    WriteRecordWord(answer, 64, PlayerStatusOf(account));
    mAccounts.GetStatistics(account, answer + 72);
    return 0;
}

// The account id at 24 and the status at 28: the answer of this request has them the other way round.
int32_t TalvexLobbyServer::FindPlayer(int connection, const uint8_t* record)
{
    const char* name = reinterpret_cast<const char*>(record + 38);
    int32_t account = 0;
    std::string hash;
    const bool found = mAccounts.Find(name, account, hash) == TalvexAccountStore::Result::Ok;
    // Account and status fill bytes 24 to 31. The record is built here because Answer writes the
    // status at the offset shared by the other answers; returning kAnswered keeps OnLobbyFrame
    // from sending a second one.
    uint8_t answer[32] = {};
    std::memcpy(answer, record, kTalvexMessageIdBytes);
    WriteRecordWord(answer, 24, found ? account : 0);
    WriteRecordWord(answer, 28, found ? 0 : kStatusUnknownAccount);
    mWorld.SendTo(connection, static_cast<uint16_t>(kTalvexLobbyAnswerKinds + TalvexRequestFindPlayerByName),
                  std::vector<uint8_t>(answer, answer + sizeof answer));
    return kAnswered;
}

// Takes a full record of lifetime totals, not the gain of one game, and stores it if it grew from
// the stored one by no more than a single game could add. One bad word refuses the whole report,
// and the stored record stays as it was.
int32_t TalvexLobbyServer::Report(int connection, const Session& session, const uint8_t* statistics)
{
    if (session.mAccount == 0)
    {
        return kAnswered;
    }
    uint8_t stored[kStatisticsBytes];
    // Without the stored totals there is nothing to compare with, so the report is dropped and the
    // failure goes to the log alone.
    if (mAccounts.GetStatistics(session.mAccount, stored) != TalvexAccountStore::Result::Ok)
    {
        mWorld.ReportText("the account database failed a statistics read: " + mAccounts.LastError());
        return kAnswered;
    }
    uint8_t next[kStatisticsBytes];
    std::memcpy(next, statistics, kStatisticsBytes);
    // The rating may fall as well as rise, so it is held to a range instead of being compared:
    // 1200 becomes 1000 and -5 becomes 0.
    WriteRecordWord(next, 4 * kRatingWord, std::clamp(ReadRecordWord(next, 4 * kRatingWord), 0, 1000));
    for (int word = 1; word < kWords; ++word)
    {
        if (static_cast<size_t>(word) == kRankWord)
        {
            continue; // the rank is a place, not a total
        }
        // 64 bits, because the difference of two 32-bit words may not fit in 32: from -2000000000
        // to 2000000000 is 4000000000.
        const int64_t before = ReadRecordWord(stored, 4 * static_cast<size_t>(word));
        const int64_t after = ReadRecordWord(next, 4 * static_cast<size_t>(word));
        // Time has its own bound, games (8) and wins (9) share one, and the awards and the other
        // tallies take the third.
        const int64_t bound = static_cast<size_t>(word) == kTimeWord ? kMaxGameSeconds
                              : word == 8 || word == 9               ? kMaxGameCount
                                                                     : kMaxGameTally;
        // An unchanged total passes. With 100 kills stored, a report of 90 is refused whatever the
        // bound is.
        if (after < before || after - before > bound)
        {
            mWorld.RefuseFrame(connection,
                               static_cast<uint16_t>(kTalvexLobbyRequestKinds + TalvexRequestSendGameReport),
                               TalvexRefusedMalformed, "a report whose totals fall or jump past one game's worth");
            // For a game report this status also reaches the client as an answer. Serve drops it
            // for an end-game report, which leaves the refused frame alone.
            return kStatusRefusedReport;
        }
    }
    if (mAccounts.SetStatistics(session.mAccount, next) != TalvexAccountStore::Result::Ok)
    {
        mWorld.ReportText("the account database failed a statistics write: " + mAccounts.LastError());
    }
    return kAnswered;
}

// Stores a request from this account to another. Asking oneself, asking an unknown account and
// asking without a login share one status.
int32_t TalvexLobbyServer::AddBuddy(const Session& session, const uint8_t* record)
{
    const int32_t other = ReadRecordWord(record, 40);
    std::string name;
    if (session.mAccount == 0 || other == session.mAccount ||
        mAccounts.FindName(other, name) != TalvexAccountStore::Result::Ok)
    {
        return kStatusUnknownAccount;
    }
    if (mAccounts.AddBuddyRequest(session.mAccount, other) != TalvexAccountStore::Result::Ok)
    {
        return -987;
    }
    // The asked account hears of it at once when it is in.
    auto online = mLoggedIn.find(other);
    // An account that is offline gets no event; it finds the stored request through
    // SendBuddyRequests.
    if (online != mLoggedIn.end())
    {
        std::vector<uint8_t> event(kTalvexBuddyEventBytes, 0);
        WriteRecordWord(event.data(), 24, session.mAccount);
        WriteRecordText(event.data(), 28, 36, session.mName.c_str());
        mWorld.SendTo(online->second, TalvexKindLobbyBuddyEvent, event);
    }
    return 0;
}

// Takes 2 as yes and -985 as no, and refuses other values. The client gets no answer record in
// either case.
int32_t TalvexLobbyServer::AnswerBuddy(int connection, const Session& session, const uint8_t* record)
{
    const int32_t answer = ReadRecordWord(record, 24);
    if (session.mAccount == 0 || (answer != 2 && answer != -985))
    {
        mWorld.RefuseFrame(connection,
                           static_cast<uint16_t>(kTalvexLobbyRequestKinds + TalvexRequestConfirmBuddyRequest),
                           TalvexRefusedMalformed, "a buddy answer that is neither 2 nor -985");
        return kAnswered;
    }
    // The asker comes first and the asked account second, the same order as in AddBuddy; here the
    // session is the asked side.
    mAccounts.AnswerBuddyRequest(ReadRecordWord(record, 48), session.mAccount, answer == 2);
    return kAnswered;
}

int32_t TalvexLobbyServer::RemoveBuddy(const Session& session, const uint8_t* record)
{
    if (session.mAccount == 0)
    {
        return -1000;
    }
    // Whatever the store reports other than Ok, a database failure included, reaches the client as
    // an unknown account.
    return mAccounts.RemoveBuddies(session.mAccount, ReadRecordWord(record, 40)) == TalvexAccountStore::Result::Ok
               ? 0
               : kStatusUnknownAccount;
}

// Sends the open requests made to this account, one answer each. A session that is not logged in
// gets the "no item" answer instead of a denial, because its list stays empty.
int32_t TalvexLobbyServer::SendBuddyRequests(int connection, const Session& session, const uint8_t* request)
{
    std::vector<int32_t> accounts;
    if (session.mAccount != 0)
    {
        mAccounts.BuddyRequestsOf(session.mAccount, accounts);
    }
    uint8_t answer[72] = {};
    if (accounts.empty())
    {
        answer[68] = 1;
        Answer(connection, TalvexRequestGetBuddyRequests, request, kStatusNoItem, answer);
        return kAnswered;
    }
    for (size_t i = 0; i < accounts.size(); ++i)
    {
        // The array is used again for each request, so it is cleared before the next name goes in.
        std::memset(answer, 0, sizeof answer);
        std::string name;
        mAccounts.FindName(accounts[i], name);
        WriteRecordWord(answer, 28, accounts[i]);
        WriteRecordText(answer, 32, 32, name.c_str());
        answer[68] = i + 1 == accounts.size() ? 1 : 0;
        Answer(connection, TalvexRequestGetBuddyRequests, request, 0, answer);
    }
    return kAnswered;
}

// Sends one answer for each buddy, online or not: id, name and status, and for a buddy in a
// channel also the channel's id and name.
int32_t TalvexLobbyServer::SendBuddyStatus(int connection, const Session& session, const uint8_t* request)
{
    std::vector<int32_t> accounts;
    if (session.mAccount != 0)
    {
        mAccounts.BuddiesOf(session.mAccount, accounts);
    }
    std::vector<uint8_t> answer(208, 0);
    if (accounts.empty())
    {
        answer[204] = 1;
        Answer(connection, TalvexRequestGetBuddyStatus, request, kStatusNoItem, answer.data());
        return kAnswered;
    }
    for (size_t i = 0; i < accounts.size(); ++i)
    {
        std::fill(answer.begin(), answer.end(), 0);
        std::string name;
        mAccounts.FindName(accounts[i], name);
        WriteRecordWord(answer.data(), 28, accounts[i]);
        WriteRecordText(answer.data(), 32, 32, name.c_str());
        WriteRecordWord(answer.data(), 64, PlayerStatusOf(accounts[i]));
        auto online = mLoggedIn.find(accounts[i]);
        // Both lookups may miss, and mSessions.end() stands for either miss. The channel fields
        // then keep the zeros of the fill above.
        auto buddy = online == mLoggedIn.end() ? mSessions.end() : mSessions.find(online->second);
        if (buddy != mSessions.end() && buddy->second.mChannel != 0)
        {
            WriteRecordWord(answer.data(), 68, buddy->second.mChannel);
            for (const TalvexLobbyContent::Channel& channel : mOptions.mContent.mChannels)
            {
                // The session holds the channel's id alone, so the name comes from the configured
                // list. An id that is not in the list is sent without a name.
                if (channel.mId == buddy->second.mChannel)
                {
                    WriteRecordText(answer.data(), 76, 64, channel.mName.c_str());
                }
            }
        }
        answer[204] = i + 1 == accounts.size() ? 1 : 0;
        Answer(connection, TalvexRequestGetBuddyStatus, request, 0, answer.data());
    }
    return kAnswered;
}
