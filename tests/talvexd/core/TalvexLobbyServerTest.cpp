#include "talvexd/core/TalvexLobbyServer.h"

#include "host/talvex/wire/TalvexLobbyWire.h"
#include "tests/talvexd/core/WorldServerPeers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// A spoofed lobby client over an in-memory server: it writes records as it likes and reads the answers raw.
class LobbyPeer
{
public:
    explicit LobbyPeer(WorldServerRig& rig) : mPeer(rig) { mPeer.Hello(); }

    std::vector<uint8_t> Record(int32_t type, const char* id = "id1") const
    {
        std::vector<uint8_t> record(FindLobbyRequestLayout(type)->mSize, 0);
        WriteRecordText(record.data(), 0, kTalvexMessageIdBytes, id);
        if (type != TalvexRequestCreateSession && type != TalvexRequestLobbyOptions)
        {
            WriteRecordText(record.data(), kTalvexMessageIdBytes, kTalvexSessionKeyBytes, mKey.c_str());
        }
        return record;
    }

    // Sends the record and gives back the one answer's status (or 12345 when the answer is not one answer of the
    // type); the answer is kept.
    int32_t Ask(int32_t type, const std::vector<uint8_t>& record)
    {
        mPeer.Send(static_cast<uint16_t>(kTalvexLobbyRequestKinds + type), record);
        const std::vector<TalvexFrame> frames = mPeer.Take();
        for (const TalvexFrame& frame : frames)
        {
            if (frame.mKind == kTalvexLobbyAnswerKinds + type)
            {
                mAnswer = frame.mPayload;
                EXPECT_EQ(CheckLobbyRecord(*FindLobbyAnswerLayout(type), mAnswer.data(), mAnswer.size()), nullptr);
                return ReadRecordWord(mAnswer.data(), kTalvexStatusOffset);
            }
        }
        return 12345;
    }

    void CreateSession()
    {
        ASSERT_EQ(Ask(TalvexRequestCreateSession, Record(TalvexRequestCreateSession)), 0);
        mKey = reinterpret_cast<const char*>(mAnswer.data() + 28);
        ASSERT_EQ(mKey.size(), 16u);
    }

    int32_t Register(const char* name, const char* password)
    {
        std::vector<uint8_t> record = Record(TalvexRequestAccountRegister);
        WriteRecordWord(record.data(), 40, 1);
        WriteRecordText(record.data(), 44, 32, name);
        WriteRecordText(record.data(), 76, 32, password);
        return Ask(TalvexRequestAccountRegister, record);
    }

    int32_t Login(const char* name, const char* password)
    {
        std::vector<uint8_t> record = Record(TalvexRequestAccountLogin);
        WriteRecordText(record.data(), 38, 32, name);
        WriteRecordText(record.data(), 70, 32, password);
        return Ask(TalvexRequestAccountLogin, record);
    }

    // Redeems a ticket; the status of the ticket's answer.
    int32_t Redeem(const std::string& ticket)
    {
        std::vector<uint8_t> payload(kTalvexSessionKeyBytes, 0);
        WriteRecordText(payload.data(), 0, kTalvexSessionKeyBytes, ticket.c_str());
        mPeer.Send(TalvexKindLobbyTicket, payload);
        const std::vector<TalvexFrame> frames = mPeer.Take();
        if (frames.size() != 1 || frames[0].mKind != TalvexKindLobbyTicketAnswer)
        {
            return 12345;
        }
        mKey = reinterpret_cast<const char*>(frames[0].mPayload.data() + 4);
        return ReadRecordWord(frames[0].mPayload.data(), 0);
    }

    std::string Ticket() const { return reinterpret_cast<const char*>(mAnswer.data() + 40 + 120); }

    WorldServerPeer mPeer;
    std::string mKey;
    std::vector<uint8_t> mAnswer;
};

class TalvexLobbyServerTest : public ::testing::Test
{
protected:
    TalvexLobbyServerTest() : mLobby(mRig.mServer, Options())
    {
        std::string error;
        EXPECT_TRUE(mLobby.Open(error)) << error;
        mLobby.SetAddress("127.0.0.1", 4000);
    }
    static TalvexLobbyOptions Options()
    {
        TalvexLobbyOptions options;
        options.mMinimumHashCost = true;
        return options;
    }

    WorldServerRig mRig;
    TalvexLobbyServer mLobby;
};

TEST_F(TalvexLobbyServerTest, EveryKeyedRequestNeedsTheConnectionsKey)
{
    LobbyPeer peer(mRig);
    EXPECT_EQ(peer.Register("Ada", "pw"), -1000) << "no session yet";
    peer.CreateSession();
    const std::string key = peer.mKey;
    peer.mKey = "AAAAAAAAAAAAAAAA";
    EXPECT_EQ(peer.Register("Ada", "pw"), -1000);
    EXPECT_EQ(peer.Ask(TalvexRequestSetLocalization, peer.Record(TalvexRequestSetLocalization)), -1000);
    peer.mKey = key;
    EXPECT_EQ(peer.Register("Ada", "pw"), 0);
    EXPECT_EQ(peer.Ask(TalvexRequestSetLocalization, peer.Record(TalvexRequestSetLocalization)), 0);

    LobbyPeer other(mRig);
    other.CreateSession();
    EXPECT_NE(other.mKey, peer.mKey);
    other.mKey = peer.mKey;
    EXPECT_EQ(other.Login("Ada", "pw"), -1000) << "another connection's key";
}

TEST_F(TalvexLobbyServerTest, AccountNamesAreCheckedAndTaken)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    const struct
    {
        const char* mName;
        int32_t mStatus;
    } cases[] = {{"", -996},          {"a~b", -996}, {"$x", -996},  {"<b>", -996},      {"a&b", -996},
                 {"tab\there", -996}, {"Ada", 0},    {"ADA", -975}, {"Ada Lovelace", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(peer.Register(c.mName, "pw"), c.mStatus);
    }
    EXPECT_EQ(peer.Register("Bea", ""), -996) << "an empty password";
}

TEST_F(TalvexLobbyServerTest, FiveFailedLoginsShutTheAccountOutForThirtySeconds)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    ASSERT_EQ(peer.Register("Ada", "right"), 0);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(peer.Login("Ada", "wrong"), -978) << i;
    }
    EXPECT_EQ(peer.Login("Ada", "right"), -1000);
    LobbyPeer other(mRig);
    other.CreateSession();
    EXPECT_EQ(other.Login("Ada", "right"), -1000) << "the account is shut out on every connection";
    mRig.mClock += TalvexLobbyServer::kBlockMs + 1;
    EXPECT_EQ(other.Login("Ada", "right"), 0);
}

TEST_F(TalvexLobbyServerTest, FiveFailuresOfUnknownAccountsShutTheConnectionOut)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    ASSERT_EQ(peer.Register("Ada", "right"), 0);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(peer.Login(("Nobody" + std::to_string(i)).c_str(), "x"), -998) << i;
    }
    EXPECT_EQ(peer.Login("Ada", "right"), -1000);
    mRig.mClock += TalvexLobbyServer::kBlockMs + 1;
    EXPECT_EQ(peer.Login("Ada", "right"), 0);
}

TEST_F(TalvexLobbyServerTest, ALoginTicketIsGoodOnceForThirtySeconds)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    ASSERT_EQ(peer.Register("Ada", "right"), 0);
    ASSERT_EQ(peer.Login("Ada", "right"), 0);
    EXPECT_EQ(ReadRecordWord(peer.mAnswer.data(), 40 + 24), 4000);
    EXPECT_STREQ(reinterpret_cast<const char*>(peer.mAnswer.data() + 40 + 8), "127.0.0.1");
    const std::string ticket = peer.Ticket();
    ASSERT_EQ(ticket.size(), 16u);
    LobbyPeer lobby(mRig);
    EXPECT_EQ(lobby.Redeem(ticket), 0);
    EXPECT_EQ(lobby.mKey.size(), 16u);
    EXPECT_EQ(lobby.Ask(TalvexRequestLobbyOptions, lobby.Record(TalvexRequestLobbyOptions)), 0);
    LobbyPeer thief(mRig);
    EXPECT_EQ(thief.Redeem(ticket), -1000) << "a second use";

    ASSERT_EQ(peer.Ask(TalvexRequestEndSession, peer.Record(TalvexRequestEndSession)), 0);
    peer.CreateSession();
    ASSERT_EQ(peer.Login("Ada", "right"), -997) << "the account is in on the lobby connection";
    mRig.mServer.Close(lobby.mPeer.Connection());
    ASSERT_EQ(peer.Login("Ada", "right"), 0);
    mRig.mClock += TalvexLobbyServer::kTicketMs + 1;
    LobbyPeer late(mRig);
    EXPECT_EQ(late.Redeem(peer.Ticket()), -1000) << "an expired ticket";
}

TEST_F(TalvexLobbyServerTest, MalformedRequestsAreRefusedAndAnsweredWithTheErrorStatus)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    const uint64_t refusedBefore = mRig.mServer.RefusedFrames();
    std::vector<uint8_t> shortLogin = peer.Record(TalvexRequestAccountLogin);
    shortLogin.pop_back();
    EXPECT_EQ(peer.Ask(TalvexRequestAccountLogin, shortLogin), TalvexLobbyServer::kStatusMalformed);
    std::vector<uint8_t> openName = peer.Record(TalvexRequestAccountLogin);
    std::memset(openName.data() + 38, 'x', 32);
    EXPECT_EQ(peer.Ask(TalvexRequestAccountLogin, openName), TalvexLobbyServer::kStatusMalformed);
    peer.mPeer.Send(kTalvexLobbyRequestKinds + 999, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(peer.mPeer.Take().size(), 1u);
    EXPECT_EQ(mRig.mServer.RefusedFrames(), refusedBefore + 3);
    bool named = false;
    for (const std::string& report : mRig.mReports)
    {
        named = named || report.find("text field without its NUL") != std::string::npos;
        EXPECT_EQ(report.find("xxxx"), std::string::npos) << "no record bytes in a report: " << report;
    }
    EXPECT_TRUE(named);
}

TEST_F(TalvexLobbyServerTest, HashesAreSaltedArgon2id)
{
    const std::string hash = mLobby.HashPassword("pw");
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_NE(mLobby.HashPassword("pw"), hash) << "salted";
}

} // namespace
