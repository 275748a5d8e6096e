/*
 * Drives the lobby server over an in-memory world server, with records written byte by byte at
 * fixed offsets. Each test takes its rig and lobby from the fixture and creates one or more
 * LobbyPeer connections. A peer usually creates a session first, which gives it the key that its
 * later records carry, then registers and logs in, and then sends the requests under test.
 * Statuses come from the answer that Ask keeps, while requests that are answered only on refusal
 * are sent directly and judged by the frames that come back. Time is moved through the rig's
 * clock, so blocks and tickets expire without waiting.
 */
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

    // Starts from zeros at the size the type's layout gives, then fills in the message id and,
    // where the layout has a place for it, the current mKey. Callers write the other fields
    // themselves. The type must have a request layout, since the pointer found is used unchecked.
    std::vector<uint8_t> Record(int32_t type, const char* id = "id1") const
    {
        std::vector<uint8_t> record(FindLobbyRequestLayout(type)->mSize, 0);
        WriteRecordText(record.data(), 0, kTalvexMessageIdBytes, id);
        // A negative offset marks a request that carries no key.
        if (LobbyRequestKeyOffset(type) >= 0)
        {
            WriteRecordText(record.data(), static_cast<size_t>(LobbyRequestKeyOffset(type)), kTalvexSessionKeyBytes,
                            mKey.c_str());
        }
        return record;
    }

    // Sends the record and gives back the one answer's status (or 12345 when the answer is not one answer of the
    // type); the answer is kept.
    int32_t Ask(int32_t type, const std::vector<uint8_t>& record)
    {
        // Request and answer kinds are each a base plus the same type number, which is how the
        // loop below recognises the answer.
        mPeer.Send(static_cast<uint16_t>(kTalvexLobbyRequestKinds + type), record);
        const std::vector<TalvexFrame> frames = mPeer.Take();
        // Take hands over the waiting frames, and those of other kinds are dropped here. A test
        // that wants to see an event must take it before its next Ask.
        for (const TalvexFrame& frame : frames)
        {
            if (frame.mKind == kTalvexLobbyAnswerKinds + type)
            {
                // Kept before it is checked, so that callers can read fields from it afterwards.
                // The next matching answer overwrites it.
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
        // The key is read as NUL-terminated text from byte 28. From here on Record puts it into
        // each keyed request, which is why a test can change identity by assigning mKey.
        mKey = reinterpret_cast<const char*>(mAnswer.data() + 28);
        ASSERT_EQ(mKey.size(), 16u);
    }

    int32_t Register(const char* name, const char* password)
    {
        std::vector<uint8_t> record = Record(TalvexRequestAccountRegister);
        WriteRecordWord(record.data(), 40, 1);
        // The name fills bytes 44 to 75, and the password follows directly at 76.
        WriteRecordText(record.data(), 44, 32, name);
        WriteRecordText(record.data(), 76, 32, password);
        return Ask(TalvexRequestAccountRegister, record);
    }

    int32_t Login(const char* name, const char* password)
    {
        std::vector<uint8_t> record = Record(TalvexRequestAccountLogin);
        // A login record is packed differently from a registration: the name is at 38 and the
        // password at 70, that is 38 + 32.
        WriteRecordText(record.data(), 38, 32, name);
        WriteRecordText(record.data(), 70, 32, password);
        return Ask(TalvexRequestAccountLogin, record);
    }

    // Redeems a ticket; the status of the ticket's answer.
    int32_t Redeem(const std::string& ticket)
    {
        // A ticket travels in a field as long as a session key and is the whole payload, without a
        // message id. Its answer has the status in the first word and the new session key from
        // byte 4.
        std::vector<uint8_t> payload(kTalvexSessionKeyBytes, 0);
        WriteRecordText(payload.data(), 0, kTalvexSessionKeyBytes, ticket.c_str());
        mPeer.Send(TalvexKindLobbyTicket, payload);
        const std::vector<TalvexFrame> frames = mPeer.Take();
        if (frames.size() != 1 || frames[0].mKind != TalvexKindLobbyTicketAnswer)
        {
            return 12345;
        }
        // mKey is replaced whatever the status is, so after a refused ticket the peer no longer
        // has its former key.
        mKey = reinterpret_cast<const char*>(frames[0].mPayload.data() + 4);
        return ReadRecordWord(frames[0].mPayload.data(), 0);
    }

    // Reads the ticket from the last answer, which therefore has to be that of a successful Login.
    // The block with the server's details starts at byte 40 and the ticket lies 120 bytes into it.
    std::string Ticket() const { return reinterpret_cast<const char*>(mAnswer.data() + 40 + 120); }

    WorldServerPeer mPeer;
    std::string mKey;
    std::vector<uint8_t> mAnswer;
};

class TalvexLobbyServerTest : public ::testing::Test
{
protected:
    // Options is static because it is called while the fixture is still being constructed.
    TalvexLobbyServerTest() : mLobby(mRig.mServer, Options())
    {
        std::string error;
        EXPECT_TRUE(mLobby.Open(error)) << error;
        // A login answer passes on this address and port; the ticket test reads them back.
        mLobby.SetAddress("127.0.0.1", 4000);
    }
    static TalvexLobbyOptions Options()
    {
        TalvexLobbyOptions options;
        options.mMinimumHashCost = true;
        return options;
    }

    // The rig must stay declared ahead of the lobby: members are constructed in this order and
    // destroyed in reverse, and the lobby is constructed on the rig's server.
    WorldServerRig mRig;
    TalvexLobbyServer mLobby;
};

TEST_F(TalvexLobbyServerTest, EveryKeyedRequestNeedsTheConnectionsKey)
{
    LobbyPeer peer(mRig);
    EXPECT_EQ(peer.Register("Ada", "pw"), -1000) << "no session yet";
    peer.CreateSession();
    const std::string key = peer.mKey;
    // As long as a real key, 16 characters, so the refusal can't come from its length.
    peer.mKey = "AAAAAAAAAAAAAAAA";
    EXPECT_EQ(peer.Register("Ada", "pw"), -1000);
    EXPECT_EQ(peer.Ask(TalvexRequestSetLocalization, peer.Record(TalvexRequestSetLocalization)), -1000);
    peer.mKey = key;
    EXPECT_EQ(peer.Register("Ada", "pw"), 0);
    EXPECT_EQ(peer.Ask(TalvexRequestSetLocalization, peer.Record(TalvexRequestSetLocalization)), 0);

    LobbyPeer other(mRig);
    other.CreateSession();
    EXPECT_NE(other.mKey, peer.mKey);
    // This connection has a session of its own, and the key it presents is valid, but on the other
    // connection. The refusal shows that a key counts only where it was issued.
    other.mKey = peer.mKey;
    EXPECT_EQ(other.Login("Ada", "pw"), -1000) << "another connection's key";
}

TEST_F(TalvexLobbyServerTest, AccountNamesAreCheckedAndTaken)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    // The rows share one server and their order matters: "ADA" is taken (-975) only because "Ada"
    // was registered just before, which also shows that letter case doesn't make a new name. A
    // space inside a name is accepted, a tab is not.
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
    // The right password is refused here, and with -1000 instead of the -978 of a wrong one, so it
    // is the block that answers and not the password check.
    EXPECT_EQ(peer.Login("Ada", "right"), -1000);
    LobbyPeer other(mRig);
    other.CreateSession();
    EXPECT_EQ(other.Login("Ada", "right"), -1000) << "the account is shut out on every connection";
    // One millisecond past the block. The rig's clock is moved by hand, so no real time passes.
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
        // Each attempt uses a new name, "Nobody0" to "Nobody4", so no single name collects five
        // failures and only a count kept for the connection can reach the limit.
        EXPECT_EQ(peer.Login(("Nobody" + std::to_string(i)).c_str(), "x"), -998) << i;
    }
    // Ada has no failed login of her own; the refusal comes from the connection she is trying on.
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
    // The block at byte 40 of the login answer holds the address at +8 and the port at +24, as the
    // fixture set them.
    EXPECT_EQ(ReadRecordWord(peer.mAnswer.data(), 40 + 24), 4000);
    EXPECT_STREQ(reinterpret_cast<const char*>(peer.mAnswer.data() + 40 + 8), "127.0.0.1");
    const std::string ticket = peer.Ticket();
    ASSERT_EQ(ticket.size(), 16u);
    // The ticket is redeemed on a fresh connection, which gets its key this way and never calls
    // CreateSession.
    LobbyPeer lobby(mRig);
    EXPECT_EQ(lobby.Redeem(ticket), 0);
    EXPECT_EQ(lobby.mKey.size(), 16u);
    EXPECT_EQ(lobby.Ask(TalvexRequestLobbyOptions, lobby.Record(TalvexRequestLobbyOptions)), 0);
    LobbyPeer thief(mRig);
    EXPECT_EQ(thief.Redeem(ticket), -1000) << "a second use";

    // Ending the session on the first connection doesn't free the account, because the connection
    // that redeemed the ticket still holds it.
    ASSERT_EQ(peer.Ask(TalvexRequestEndSession, peer.Record(TalvexRequestEndSession)), 0);
    peer.CreateSession();
    ASSERT_EQ(peer.Login("Ada", "right"), -997) << "the account is in on the lobby connection";
    // Closing that connection logs the account out, so the login below succeeds and brings a new
    // ticket.
    mRig.mServer.Close(lobby.mPeer.Connection());
    ASSERT_EQ(peer.Login("Ada", "right"), 0);
    mRig.mClock += TalvexLobbyServer::kTicketMs + 1;
    LobbyPeer late(mRig);
    // Ticket still finds the new ticket, as the login was the last request this peer asked.
    EXPECT_EQ(late.Redeem(peer.Ticket()), -1000) << "an expired ticket";
}

TEST_F(TalvexLobbyServerTest, MalformedRequestsAreRefusedAndAnsweredWithTheErrorStatus)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    const uint64_t refusedBefore = mRig.mServer.RefusedFrames();
    std::vector<uint8_t> shortLogin = peer.Record(TalvexRequestAccountLogin);
    // One byte short of the layout's size is already malformed.
    shortLogin.pop_back();
    EXPECT_EQ(peer.Ask(TalvexRequestAccountLogin, shortLogin), TalvexLobbyServer::kStatusMalformed);
    std::vector<uint8_t> openName = peer.Record(TalvexRequestAccountLogin);
    // Fills all 32 bytes of the name and leaves no room for a NUL. The same run of x is what the
    // loop over the reports looks for.
    std::memset(openName.data() + 38, 'x', 32);
    EXPECT_EQ(peer.Ask(TalvexRequestAccountLogin, openName), TalvexLobbyServer::kStatusMalformed);
    // Record can't build this one, as it needs a layout for the type, so eight zero bytes are sent
    // directly. Even then one frame comes back.
    peer.mPeer.Send(kTalvexLobbyRequestKinds + 999, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(peer.mPeer.Take().size(), 1u);
    // Each of the three bad requests counts once: the short record, the open name and the unknown
    // type.
    EXPECT_EQ(mRig.mServer.RefusedFrames(), refusedBefore + 3);
    bool named = false;
    // At least one report has to name the missing NUL, while every report has to be free of the
    // record's content.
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
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    // The same password hashed twice must give different text, so hashes can't be compared as
    // strings to check a password.
    EXPECT_NE(mLobby.HashPassword("pw"), hash) << "salted";
}

// A logged-in peer that creates a game and another that joins it, into the game's world.
TEST_F(TalvexLobbyServerTest, AGameIsJoinedWithItsPasswordAndItsWorldWithTheTicket)
{
    LobbyPeer host(mRig);
    host.CreateSession();
    ASSERT_EQ(host.Register("Host", "pw"), 0);
    ASSERT_EQ(host.Login("Host", "pw"), 0);
    std::vector<uint8_t> create = host.Record(TalvexRequestCreateGame);
    // The name takes 64 bytes from 56, and the game's password begins right after it at 120.
    WriteRecordText(create.data(), 56, 64, "Arena");
    WriteRecordText(create.data(), 120, 32, "game-secret");
    WriteRecordWord(create.data(), 48, 8);
    ASSERT_EQ(host.Ask(TalvexRequestCreateGame, create), 0);
    // The game's world id links the rest of the test: the update, the list, the join request and
    // the entry into the world all use it.
    const int32_t world = ReadRecordWord(host.mAnswer.data(), 28);
    EXPECT_GE(world, 1000);
    EXPECT_EQ(host.Ask(TalvexRequestCreateGame, create), -975) << "a second game of the name";
    WriteRecordText(create.data(), 56, 64, "");
    EXPECT_EQ(host.Ask(TalvexRequestCreateGame, create), -967);

    // Built by hand because this record starts with the session key where others have the message
    // id. An accepted update gets no answer, so it is sent without Ask and an empty Take means
    // success.
    std::vector<uint8_t> update(384, 0);
    WriteRecordText(update.data(), 0, kTalvexSessionKeyBytes, host.mKey.c_str());
    WriteRecordWord(update.data(), 20, world);
    WriteRecordText(update.data(), 28, 64, "Arena");
    WriteRecordText(update.data(), 92, 255, "mode=dm");
    WriteRecordWord(update.data(), 380, 2);
    host.mPeer.Send(kTalvexLobbyRequestKinds + TalvexRequestUpdateGameWorld, update);
    EXPECT_TRUE(host.mPeer.Take().empty());

    LobbyPeer guest(mRig);
    guest.CreateSession();
    ASSERT_EQ(guest.Register("Guest", "pw"), 0);
    ASSERT_EQ(guest.Login("Guest", "pw"), 0);
    const uint64_t refused = mRig.mServer.RefusedFrames();
    // The same update under the guest's own valid key. Nothing but the sender differs, so the
    // refusal depends on who created the game.
    WriteRecordText(update.data(), 0, kTalvexSessionKeyBytes, guest.mKey.c_str());
    guest.mPeer.Send(kTalvexLobbyRequestKinds + TalvexRequestUpdateGameWorld, update);
    EXPECT_EQ(guest.mPeer.Take().size(), 1u) << "refused: not the creator";
    EXPECT_EQ(mRig.mServer.RefusedFrames(), refused + 1);

    std::vector<uint8_t> list = guest.Record(TalvexRequestGetGameList);
    list[24] = 10;
    ASSERT_EQ(guest.Ask(TalvexRequestGetGameList, list), 0);
    // The list shows what the host's update stored: the text "mode=dm" at 140 and, at 68, the 2
    // that was written at 380.
    EXPECT_EQ(ReadRecordWord(guest.mAnswer.data(), 28), world);
    EXPECT_STREQ(reinterpret_cast<const char*>(guest.mAnswer.data() + 140), "mode=dm");
    EXPECT_EQ(ReadRecordWord(guest.mAnswer.data(), 68), 2);

    std::vector<uint8_t> join = guest.Record(TalvexRequestJoinGame);
    WriteRecordWord(join.data(), 40, world);
    WriteRecordText(join.data(), 48, 32, "wrong");
    EXPECT_EQ(guest.Ask(TalvexRequestJoinGame, join), -978);
    WriteRecordText(join.data(), 48, 32, "game-secret");
    ASSERT_EQ(guest.Ask(TalvexRequestJoinGame, join), 0);
    // The world's block starts at byte 32 of the join answer and holds the world id and the ticket
    // that opens it.
    const uint8_t* block = guest.mAnswer.data() + 32;
    EXPECT_EQ(ReadRecordWord(block, 52), world);
    const std::string ticket = reinterpret_cast<const char*>(block + kTalvexWorldBlockTicketOffset);
    ASSERT_EQ(ticket.size(), 16u);

    WireJoinWorld into = WorldServerPeer::Join(static_cast<uint32_t>(world));
    // Knowing the world id is not enough. Without the ticket the status is the one for a world
    // that is closed.
    EXPECT_EQ(guest.mPeer.JoinWorld(into).mStatus, TalvexRefusedWorldClosed) << "no ticket";
    // The check for 16 characters above also bounds this copy, which writes 17 bytes with the NUL.
    std::strcpy(into.mTicket, ticket.c_str());
    EXPECT_EQ(guest.mPeer.JoinWorld(into).mStatus, 0);
    WorldServerPeer thief(mRig);
    thief.Hello();
    EXPECT_EQ(thief.JoinWorld(into).mStatus, TalvexRefusedWorldClosed) << "the ticket was good once";

    // The game's end locks it.
    WriteRecordText(update.data(), 0, kTalvexSessionKeyBytes, host.mKey.c_str());
    // The earlier update had 2 in this word; with 3 the game no longer takes anyone.
    WriteRecordWord(update.data(), 380, 3);
    host.mPeer.Send(kTalvexLobbyRequestKinds + TalvexRequestUpdateGameWorld, update);
    // `join` still holds the right password, so -985 comes from the game's state and not from the
    // password check.
    EXPECT_EQ(guest.Ask(TalvexRequestJoinGame, join), -985);
    // Checked last, so that it covers the reports of the whole test, after the password has passed
    // through a creation and two joins.
    for (const std::string& report : mRig.mReports)
    {
        EXPECT_EQ(report.find("game-secret"), std::string::npos) << report;
    }
}

TEST_F(TalvexLobbyServerTest, AReportChangesOnlyItsOwnAccountWithinOneGamesWorth)
{
    LobbyPeer peer(mRig);
    peer.CreateSession();
    ASSERT_EQ(peer.Register("Ada", "pw"), 0);
    ASSERT_EQ(peer.Login("Ada", "pw"), 0);
    const int32_t account = ReadRecordWord(peer.mAnswer.data(), 28);
    // The key comes first and the statistics start at byte 24, with rating at +0, games played at
    // +32 and kills at +40. The numbers are running totals and not the gains of one game.
    auto report = [&](int32_t rating, int32_t played, int32_t kills)
    {
        std::vector<uint8_t> record(280, 0);
        WriteRecordText(record.data(), 0, kTalvexSessionKeyBytes, peer.mKey.c_str());
        WriteRecordWord(record.data(), 24 + 0, rating);
        WriteRecordWord(record.data(), 24 + 32, played);
        WriteRecordWord(record.data(), 24 + 40, kills);
        peer.mPeer.Send(kTalvexLobbyRequestKinds + TalvexRequestSendGameReport, record);
        return peer.mPeer.Take().size(); // a refusal is the only answer
    };
    // Asks for the account's info, where the statistics start at byte 72 with the same inner
    // offsets, so stored(40) reads the kills.
    auto stored = [&](size_t offset)
    {
        std::vector<uint8_t> info = peer.Record(TalvexRequestGetPlayerInfo);
        WriteRecordWord(info.data(), 40, account);
        EXPECT_EQ(peer.Ask(TalvexRequestGetPlayerInfo, info), 0);
        return ReadRecordWord(peer.mAnswer.data(), 72 + offset);
    };
    // The rows build on each other. After the third the account has 2 games and 20 kills, and the
    // last three are refused against that: 19 kills are fewer than 20, 4 games are two more than
    // 2, and with 3 games a gain of 5001 kills is too large. A refused report leaves rating and
    // kills as they were.
    const struct
    {
        const char* mName;
        int32_t mRating;
        int32_t mPlayed;
        int32_t mKills;
        size_t mRefusals;
        int32_t mStoredRating;
        int32_t mStoredKills;
    } cases[] = {
        {"a game", 700, 1, 12, 0, 700, 12},
        {"a rating over 1000 is clamped", 5000, 1, 12, 0, 1000, 12},
        {"a rating below 0 is clamped", -3, 2, 20, 0, 0, 20},
        {"kills that fall", 10, 2, 19, 1, 0, 20},
        {"two games at once", 10, 4, 30, 1, 0, 20},
        {"kills past one game's worth", 10, 3, 20 + 5001, 1, 0, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(report(c.mRating, c.mPlayed, c.mKills), c.mRefusals);
        EXPECT_EQ(stored(0), c.mStoredRating);
        EXPECT_EQ(stored(40), c.mStoredKills);
    }
    std::vector<uint8_t> find = peer.Record(TalvexRequestFindPlayerByName);
    // The account was registered as "Ada"; the search finds it in lower case.
    WriteRecordText(find.data(), 38, 32, "ada");
    peer.Ask(TalvexRequestFindPlayerByName, find);
    EXPECT_EQ(ReadRecordWord(peer.mAnswer.data(), 24), account);
    EXPECT_EQ(ReadRecordWord(peer.mAnswer.data(), 28), 0);
}

TEST_F(TalvexLobbyServerTest, BuddiesAreAskedConfirmedListedAndRemoved)
{
    LobbyPeer ann(mRig);
    ann.CreateSession();
    ASSERT_EQ(ann.Register("Ann", "pw"), 0);
    ASSERT_EQ(ann.Login("Ann", "pw"), 0);
    const int32_t annId = ReadRecordWord(ann.mAnswer.data(), 28);
    LobbyPeer bob(mRig);
    bob.CreateSession();
    ASSERT_EQ(bob.Register("Bob", "pw"), 0);
    ASSERT_EQ(bob.Login("Bob", "pw"), 0);
    const int32_t bobId = ReadRecordWord(bob.mAnswer.data(), 28);

    std::vector<uint8_t> add = ann.Record(TalvexRequestAddBuddy);
    WriteRecordWord(add.data(), 40, bobId);
    WriteRecordWord(add.data(), 44, 1);
    EXPECT_EQ(ann.Ask(TalvexRequestAddBuddy, add), 0);
    // Bob asked for nothing, so the one frame waiting for him is the event. It must be taken here,
    // because his next Ask would drop it.
    std::vector<TalvexFrame> events = bob.mPeer.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mKind, TalvexKindLobbyBuddyEvent);
    EXPECT_EQ(ReadRecordWord(events[0].mPayload.data(), 24), annId);
    EXPECT_STREQ(reinterpret_cast<const char*>(events[0].mPayload.data() + 28), "Ann");
    // The request also stays listed until it is answered, so it doesn't depend on Bob having seen
    // the event.
    ASSERT_EQ(bob.Ask(TalvexRequestGetBuddyRequests, bob.Record(TalvexRequestGetBuddyRequests)), 0);
    EXPECT_EQ(ReadRecordWord(bob.mAnswer.data(), 28), annId);
    // Status 1 is the answer when there is nothing to list. An unconfirmed request doesn't make
    // Bob a buddy.
    EXPECT_EQ(ann.Ask(TalvexRequestGetBuddyStatus, ann.Record(TalvexRequestGetBuddyStatus)), 1) << "not yet";

    std::vector<uint8_t> confirm = bob.Record(TalvexRequestConfirmBuddyRequest);
    WriteRecordWord(confirm.data(), 24, 2);
    WriteRecordText(confirm.data(), 28, kTalvexSessionKeyBytes, bob.mKey.c_str());
    WriteRecordWord(confirm.data(), 48, annId);
    // Sent directly, as a confirmation that succeeds has no answer for Ask to find.
    bob.mPeer.Send(kTalvexLobbyRequestKinds + TalvexRequestConfirmBuddyRequest, confirm);
    EXPECT_TRUE(bob.mPeer.Take().empty());
    ASSERT_EQ(ann.Ask(TalvexRequestGetBuddyStatus, ann.Record(TalvexRequestGetBuddyStatus)), 0);
    EXPECT_EQ(ReadRecordWord(ann.mAnswer.data(), 28), bobId);
    EXPECT_EQ(ReadRecordWord(ann.mAnswer.data(), 64), 1) << "Bob is in the lobby";
    // One confirmation enters the pair on both sides: Ann sees Bob above, and Bob sees Ann here.
    ASSERT_EQ(bob.Ask(TalvexRequestGetBuddyStatus, bob.Record(TalvexRequestGetBuddyStatus)), 0);
    EXPECT_EQ(ReadRecordWord(bob.mAnswer.data(), 28), annId);
    // The confirmed request has left the list, which is now empty.
    EXPECT_EQ(bob.Ask(TalvexRequestGetBuddyRequests, bob.Record(TalvexRequestGetBuddyRequests)), 1);

    std::vector<uint8_t> remove = bob.Record(TalvexRequestRemoveBuddy);
    WriteRecordWord(remove.data(), 40, annId);
    EXPECT_EQ(bob.Ask(TalvexRequestRemoveBuddy, remove), 0);
    EXPECT_EQ(bob.Ask(TalvexRequestRemoveBuddy, remove), -998) << "no longer a buddy";
    // Bob's removal took effect for Ann too, although she sent nothing.
    EXPECT_EQ(ann.Ask(TalvexRequestGetBuddyStatus, ann.Record(TalvexRequestGetBuddyStatus)), 1);
}

} // namespace
