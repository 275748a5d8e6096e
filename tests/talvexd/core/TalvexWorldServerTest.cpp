/*
 * Runs a world server in memory with a few peers, feeds it frames, and checks both the frames it
 * queues and the reports it writes. A rig holds the server with its clock and reports. A peer's
 * Send hands the bytes straight to the server, so the results can be read as soon as it returns.
 * Peers greet first and join second, and client ids come from the order of joining, starting at 0,
 * which is why ids appear as plain numbers. Reading an outbox empties it, so the tests discard
 * notices they don't care about before checking what follows. Time stands still unless a test
 * moves the rig's clock.
 */
#include "talvexd/core/TalvexWorldServer.h"

#include "tests/talvexd/core/WorldServerPeers.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

namespace
{
// The target is wider than a client id so that a test can also ask for one out of range, such as
// 300. A size of 0 gives a message with no bytes after its head.
std::vector<uint8_t> MessageTo(int32_t target, size_t size)
{
    std::vector<uint8_t> payload;
    EncodeSendMessage(payload, WireSendMessage{target, 1, 64, std::vector<uint8_t>(size, 0xAB)});
    return payload;
}
// Greets both and has them join, in that order; what the first heard of the second is taken.
void JoinBoth(WorldServerPeer& a, WorldServerPeer& b)
{
    // The joining order fixes the ids the callers rely on: a becomes client 0 and b client 1. The
    // last Take removes a's "MemberJoined 1"; b's own outbox was already emptied by its JoinWorld.
    a.Hello();
    b.Hello();
    a.JoinWorld();
    b.JoinWorld();
    a.Take();
}
} // namespace

TEST(TalvexWorldServer, NothingButAHelloIsTakenBeforeTheHello)
{
    WorldServerRig rig;
    WorldServerPeer a(rig);
    std::vector<uint8_t> join;
    EncodeJoinWorld(join, WorldServerPeer::Join());
    a.Send(TalvexKindJoinWorld, join);
    // The early join costs a refusal but not the connection: the same peer can still greet and
    // join below, and the count stays at 1.
    EXPECT_EQ(a.Transcript(), (Lines{"Refused JoinWorld: not greeted"}));
    a.Hello();
    EXPECT_EQ(a.JoinWorld().mStatus, 0);
    EXPECT_EQ(rig.mServer.RefusedFrames(), 1u);
}

TEST(TalvexWorldServer, TheFirstMemberHostsAndEachGetsTheLowestFreeId)
{
    WorldServerRig rig;
    WorldServerPeer a(rig), b(rig), c(rig);
    a.Hello();
    b.Hello();
    c.Hello();
    const WireJoinAnswer first = a.JoinWorld();
    EXPECT_EQ(first.mStatus, 0);
    EXPECT_EQ(first.mClientId, 0u);
    EXPECT_EQ(first.mHostId, 0u);
    EXPECT_TRUE(first.mMembers.empty());
    // The rig's clock starts at 1000 and nothing has moved it, so the answer must carry that
    // value.
    EXPECT_EQ(first.mClockMs, 1000u);
    const WireJoinAnswer second = b.JoinWorld();
    EXPECT_EQ(second.mClientId, 1u);
    EXPECT_EQ(second.mHostId, 0u);
    // The member list names those who were there before: b hears of 0 but not of itself, just as
    // the first member got an empty list.
    EXPECT_EQ(second.mMembers, (std::vector<uint8_t>{0}));
    EXPECT_EQ(a.Transcript(), (Lines{"MemberJoined 1"}));
    EXPECT_EQ(c.JoinWorld().mMembers, (std::vector<uint8_t>{0, 1}));

    // A departure frees its id for the next member; the host stays who it was.
    b.Send(TalvexKindLeaveWorld, {});
    a.Take();
    c.Take();
    WorldServerPeer d(rig);
    d.Hello();
    const WireJoinAnswer fourth = d.JoinWorld();
    // Ids 0 and 2 are still taken, so the lowest free one is 1. An id is therefore no lasting name
    // for a client: here 1 was b and is now d.
    EXPECT_EQ(fourth.mClientId, 1u);
    EXPECT_EQ(fourth.mHostId, 0u);
    EXPECT_EQ(fourth.mMembers, (std::vector<uint8_t>{0, 2}));
}

TEST(TalvexWorldServer, TheHostsDepartureIsToldThenTheLowestIdLeftHosts)
{
    WorldServerRig rig;
    WorldServerPeer a(rig), b(rig), c(rig);
    for (WorldServerPeer* peer : {&a, &b, &c})
    {
        peer->Hello();
        peer->JoinWorld();
    }
    // Drops the notices of the later joins. c joined last and has nothing waiting, so its first
    // transcript below starts with b's departure.
    a.Take();
    b.Take();
    // b (1) leaves first: no host change. Then a, the host, goes away without a word: c (2) is the lowest left.
    b.Send(TalvexKindLeaveWorld, {});
    EXPECT_EQ(c.Transcript(), (Lines{"MemberLeft 1"}));
    // Closing the connection must have the same effect as a leave frame. The order of the two
    // lines matters: members hear that 0 has left before they hear that 2 hosts in its place.
    rig.mServer.Close(a.Connection());
    EXPECT_EQ(c.Transcript(), (Lines{"MemberLeft 0", "HostChanged 0 2"}));
    // b is still connected but left the world earlier, so a's departure is not told to it.
    EXPECT_EQ(b.Transcript(), Lines{});
}

TEST(TalvexWorldServer, AMessageToAllReachesEveryOtherMemberStampedWithItsSender)
{
    WorldServerRig rig;
    WorldServerPeer a(rig), b(rig), c(rig), outsider(rig);
    for (WorldServerPeer* peer : {&a, &b, &c})
    {
        peer->Hello();
        peer->JoinWorld();
    }
    // Greeted but in no world, so a message to all must pass it by.
    outsider.Hello();
    a.Take();
    b.Take();
    b.Send(TalvexKindSendMessage, MessageTo(kTalvexToAll, 8));
    EXPECT_EQ(a.Transcript(), (Lines{"Message from 1: 8 bytes"}));
    EXPECT_EQ(c.Transcript(), (Lines{"Message from 1: 8 bytes"}));
    EXPECT_EQ(b.Transcript(), Lines{});
    EXPECT_EQ(outsider.Transcript(), Lines{});

    // A single target this time: c is client 2 and names client 0, so a hears it and b does not.
    // An empty message is still delivered.
    c.Send(TalvexKindSendMessage, MessageTo(0, 0));
    EXPECT_EQ(a.Transcript(), (Lines{"Message from 2: 0 bytes"}));
    EXPECT_EQ(b.Transcript(), Lines{});
}

TEST(TalvexWorldServer, AMemberOverItsRelayLimitIsDroppedUntilItsBucketRefills)
{
    // A burst of 4 frames, refilled at 10 a second.
    WorldServerRig rig({7}, 10, 4);
    WorldServerPeer a(rig), b(rig);
    JoinBoth(a, b);
    b.Take();
    // Empties the list so that the count below covers the burst alone.
    rig.mReports.clear();
    // The clock does not move during the loop, so nothing is refilled: of 6 frames the bucket's 4
    // go through and 2 are dropped.
    for (int i = 0; i < 6; ++i)
    {
        a.Send(TalvexKindSendMessage, MessageTo(kTalvexToAll, 4));
    }
    EXPECT_EQ(b.Transcript().size(), 4u);
    EXPECT_EQ(a.Transcript(), Lines{}) << "the dropped frames are not answered";
    EXPECT_EQ(rig.mServer.RateLimitedFrames(), 2u);
    // A rate-limited frame counts as refused too, so both counters stand at 2.
    EXPECT_EQ(rig.mServer.RefusedFrames(), 2u);
    ASSERT_EQ(rig.mReports.size(), 1u) << "one report for the burst";
    EXPECT_NE(rig.mReports[0].find("client 0"), std::string::npos);

    // The clock and the world's other members are not held up: pings pass, b's own bucket is full.
    std::vector<uint8_t> ping;
    EncodePing(ping, WirePing{77});
    a.Send(TalvexKindPing, ping);
    const std::vector<TalvexFrame> pong = a.Take();
    ASSERT_EQ(pong.size(), 1u);
    EXPECT_EQ(pong[0].mKind, TalvexKindPong);
    b.Send(TalvexKindSendMessage, MessageTo(kTalvexToAll, 4));
    // Exactly one frame: a's empty bucket limits what a sends, not what it receives.
    EXPECT_EQ(a.Transcript().size(), 1u);

    // A fifth of a second gives two frames back; a later burst is reported again.
    rig.mClock += 200;
    for (int i = 0; i < 3; ++i)
    {
        a.Send(TalvexKindSendMessage, MessageTo(kTalvexToAll, 4));
    }
    EXPECT_EQ(b.Transcript().size(), 2u);
    EXPECT_EQ(rig.mServer.RateLimitedFrames(), 3u);
    EXPECT_EQ(rig.mReports.size(), 2u);
}

TEST(TalvexWorldServer, BadFramesAreRefusedCountedAndUnseenByTheOthers)
{
    WorldServerRig rig;
    WorldServerPeer a(rig), b(rig);
    JoinBoth(a, b);
    std::vector<uint8_t> badPadding = MessageTo(kTalvexToAll, 4);
    // Byte 7 lies in the padding of the message head and has to be zero; the rest of the payload
    // stays valid, so this byte alone causes the refusal.
    badPadding[7] = 1;
    // Sent by b, which is connection 2 and client 1. A target of 9 is a possible id that nobody
    // holds, so it is a bad target, while 300 cannot be an id at all and makes the frame
    // malformed. A voice payload has a head of 4 bytes with the stream in the first, so {1, 0, 0,
    // 0} carries no sound. A null report means that its text is not compared, though one report is
    // still required.
    const struct
    {
        const char* mName;
        uint16_t mKind;
        std::vector<uint8_t> mPayload;
        uint16_t mFlags;
        const char* mRefusal;
        const char* mReport;
    } cases[] = {
        {"to itself", TalvexKindSendMessage, MessageTo(1, 4), 0, "Refused SendMessage: bad target",
         "refused SendMessage (kind 4) from connection 2, client 1: target is no other member of the world"},
        {"to nobody", TalvexKindSendMessage, MessageTo(9, 4), 0, "Refused SendMessage: bad target", nullptr},
        {"target out of range", TalvexKindSendMessage, MessageTo(300, 4), 0, "Refused SendMessage: malformed",
         "refused SendMessage (kind 4) from connection 2, client 1: target out of range"},
        {"short head",
         TalvexKindSendMessage,
         {0xFF, 0xFF},
         0,
         "Refused SendMessage: malformed",
         "refused SendMessage (kind 4) from connection 2, client 1: shorter than its head"},
        {"head padding", TalvexKindSendMessage, badPadding, 0, "Refused SendMessage: malformed", nullptr},
        {"flags", TalvexKindSendMessage, MessageTo(kTalvexToAll, 4), 1, "Refused SendMessage: malformed",
         "refused SendMessage (kind 4) from connection 2, client 1: flags not zero"},
        {"unknown kind",
         999,
         {},
         0,
         "Refused unknown: unknown kind",
         "refused unknown (kind 999) from connection 2, client 1: unknown kind"},
        {"a server's kind", TalvexKindMessage, {}, 0, "Refused Message: unknown kind", nullptr},
        {"ping of a wrong size", TalvexKindPing, {1, 2}, 0, "Refused Ping: malformed", nullptr},
        {"voice on no stream",
         TalvexKindVoiceData,
         {64, 0, 0, 0, 1},
         0,
         "Refused VoiceData: malformed",
         "refused VoiceData (kind 14) from connection 2, client 1: no such voice stream"},
        {"empty voice", TalvexKindVoiceData, {1, 0, 0, 0}, 0, "Refused VoiceData: malformed", nullptr},
        {"voice over its bound", TalvexKindVoiceData, std::vector<uint8_t>(4 + kTalvexMaxVoiceBytes + 1, 0), 0,
         "Refused VoiceData: malformed", nullptr},
        {"leave with bytes", TalvexKindLeaveWorld, {1}, 0, "Refused LeaveWorld: malformed", nullptr},
        {"second join", TalvexKindJoinWorld, {}, 0, "Refused JoinWorld: malformed", nullptr},
    };
    // Read after the joins as a starting point; each case must raise the server's count by exactly
    // one.
    uint64_t refused = rig.mServer.RefusedFrames();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        rig.mReports.clear();
        b.Send(c.mKind, c.mPayload, c.mFlags);
        // The refusal goes to the sender alone, and a hears nothing.
        EXPECT_EQ(b.Transcript(), (Lines{c.mRefusal}));
        EXPECT_EQ(a.Transcript(), Lines{});
        EXPECT_EQ(rig.mServer.RefusedFrames(), ++refused);
        ASSERT_EQ(rig.mReports.size(), 1u);
        if (c.mReport)
        {
            EXPECT_EQ(rig.mReports[0], c.mReport);
        }
    }
    // Still a member: its next sound message goes through, and its voice with its sender.
    b.Send(TalvexKindSendMessage, MessageTo(kTalvexToAll, 4));
    EXPECT_EQ(a.Transcript(), (Lines{"Message from 1: 4 bytes"}));
    // Stream 3, three zero bytes, then the sound itself. The client does not say who it is; the
    // server adds the sender before passing the voice on.
    b.Send(TalvexKindVoiceData, {3, 0, 0, 0, 'h', 'i'});
    const std::vector<TalvexFrame> heard = a.Take();
    ASSERT_EQ(heard.size(), 1u);
    WireVoice voice;
    ASSERT_EQ(DecodeVoice(heard[0].mPayload.data(), heard[0].mPayload.size(), voice), nullptr);
    EXPECT_EQ(voice.mSender, 1u);
    EXPECT_EQ(voice.mStream, 3);
    EXPECT_EQ(voice.mBytes, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(b.Transcript(), Lines{});
}

TEST(TalvexWorldServer, AFrameOverTheLimitDropsTheConnectionWithAReport)
{
    WorldServerRig rig;
    WorldServerPeer a(rig), b(rig);
    JoinBoth(a, b);
    // One past the largest length, 65537 or 0x00010001, written low byte first as 1, 0, 1, 0. Only
    // 8 bytes are sent in all, so the server has to judge by the length without waiting for the
    // rest.
    const uint32_t length = kMaxFrameBytes + 1;
    b.SendRaw({uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24), 4, 0, 0, 0});
    // The server only marks the connection. The other member is told nothing until Close is
    // called, and after that the connection has no outbox any more.
    EXPECT_TRUE(rig.mServer.ShouldDrop(b.Connection()));
    ASSERT_FALSE(rig.mReports.empty());
    EXPECT_EQ(rig.mReports.back(), "dropped connection 2: a frame length of 65537 bytes is outside 4 to 65536");
    EXPECT_EQ(a.Transcript(), Lines{});
    rig.mServer.Close(b.Connection());
    EXPECT_EQ(a.Transcript(), (Lines{"MemberLeft 1"}));
    EXPECT_EQ(rig.mServer.Outbox(b.Connection()), nullptr);
}

TEST(TalvexWorldServer, JoinsAreRefusedForClosedFullOrDifferentWorlds)
{
    WorldServerRig rig({7, 8});
    WorldServerPeer a(rig), b(rig), c(rig), d(rig);
    for (WorldServerPeer* peer : {&a, &b, &c, &d})
    {
        peer->Hello();
    }
    // The rig opens worlds 7 and 8 only.
    EXPECT_EQ(a.JoinWorld(WorldServerPeer::Join(9)).mStatus, TalvexRefusedWorldClosed);

    // A client limit of 2, so that a and b fill the world and c finds it full.
    WireJoinWorld withClass = WorldServerPeer::Join(7, 2);
    WireClass cls;
    std::strcpy(cls.mName, "NetSemaphore");
    cls.mRecordSize = 4;
    cls.mFields.push_back(WireClassField{0, 4, 4, 1, 0, 0, 0.0f, 0});
    withClass.mClasses.push_back(cls);
    EXPECT_EQ(a.JoinWorld(withClass).mStatus, 0);
    EXPECT_EQ(a.JoinWorld(withClass).mStatus, TalvexRefusedAlreadyInWorld);

    // Each way a class table can differ is refused.
    const struct
    {
        const char* mName;
        void (*mChange)(WireClass&);
    } differences[] = {
        {"name", [](WireClass& c) { c.mName[0] = 'M'; }},
        {"record size", [](WireClass& c) { c.mRecordSize = 8; }},
        {"field offset", [](WireClass& c) { c.mRecordSize = 8, c.mFields[0].mOffset = 4; }},
        {"field type", [](WireClass& c) { c.mFields[0].mType = 6; }},
        {"field count", [](WireClass& c) { c.mRecordSize = 8, c.mFields[0].mCount = 2; }},
        {"policy interval", [](WireClass& c) { c.mFields[0].mIntervalMs = 50; }},
        {"policy mode", [](WireClass& c) { c.mFields[0].mMode = 1; }},
        {"policy flag", [](WireClass& c) { c.mFields[0].mFlag = 4; }},
        {"fields", [](WireClass& c) { c.mFields.clear(); }},
    };
    for (const auto& difference : differences)
    {
        SCOPED_TRACE(difference.mName);
        WireJoinWorld other = withClass;
        difference.mChange(other.mClasses[0]);
        EXPECT_EQ(b.JoinWorld(other).mStatus, TalvexRefusedClassTable);
    }
    // A table without any class is a difference as well; world and limits are the same as before.
    EXPECT_EQ(b.JoinWorld(WorldServerPeer::Join(7, 2)).mStatus, TalvexRefusedClassTable);
    // Joining now also shows that the refused attempts left b outside the world; otherwise the
    // answer would be that it is already in one.
    EXPECT_EQ(b.JoinWorld(withClass).mStatus, 0);
    EXPECT_EQ(c.JoinWorld(withClass).mStatus, TalvexRefusedWorldFull);

    // Another world keeps its own table; and once a world is empty, a new first member brings a new table.
    EXPECT_EQ(c.JoinWorld(WorldServerPeer::Join(8)).mStatus, 0);
    a.Send(TalvexKindLeaveWorld, {});
    b.Send(TalvexKindLeaveWorld, {});
    // This join brings no classes and was refused as a different table while a and b were inside.
    // It passes because both have left.
    EXPECT_EQ(d.JoinWorld(WorldServerPeer::Join(7)).mStatus, 0);
}

TEST(TalvexWorldServer, APingIsAnsweredWithTheServersClock)
{
    WorldServerRig rig;
    WorldServerPeer a(rig);
    a.Hello();
    // Set after the greeting, so 4321 can only come from reading the clock when the ping is
    // answered.
    rig.mClock = 4321;
    std::vector<uint8_t> ping;
    EncodePing(ping, WirePing{77});
    a.Send(TalvexKindPing, ping);
    const std::vector<TalvexFrame> frames = a.Take();
    ASSERT_EQ(frames.size(), 1u);
    WirePong pong;
    ASSERT_EQ(DecodePong(frames[0].mPayload.data(), frames[0].mPayload.size(), pong), nullptr);
    EXPECT_EQ(pong.mToken, 77u);
    EXPECT_EQ(pong.mClockMs, 4321u);
}

TEST(TalvexWorldServer, AProbeOfAnotherMemberIsRelayedThereAndItsAnswerBack)
{
    WorldServerRig rig;
    WorldServerPeer a(rig), b(rig);
    JoinBoth(a, b);
    std::vector<uint8_t> probe;
    // The id in a probe changes meaning on the way: a names the member to reach, 1, and the
    // relayed frame names the one who asked, 0. The token 41 passes through unchanged.
    EncodeProbe(probe, WireProbe{41, 1});
    a.Send(TalvexKindProbe, probe);
    std::vector<TalvexFrame> frames = b.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].mKind, TalvexKindProbeRelay);
    WireProbe relayed;
    ASSERT_EQ(DecodeProbe(frames[0].mPayload.data(), frames[0].mPayload.size(), relayed), nullptr);
    EXPECT_EQ(relayed.mToken, 41u);
    EXPECT_EQ(relayed.mClientId, 0u);

    std::vector<uint8_t> answer;
    // b answers to the id it found in the relayed frame, which is how the server knows where to
    // send the reply.
    EncodeProbe(answer, WireProbe{41, 0});
    b.Send(TalvexKindProbeAnswer, answer);
    frames = a.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].mKind, TalvexKindProbeReply);

    // Itself or nobody: refused.
    probe.clear();
    EncodeProbe(probe, WireProbe{42, 0});
    a.Send(TalvexKindProbe, probe);
    EXPECT_EQ(a.Transcript(), (Lines{"Refused Probe: bad target"}));
    probe.clear();
    EncodeProbe(probe, WireProbe{42, 5});
    a.Send(TalvexKindProbeAnswer, probe);
    EXPECT_EQ(a.Transcript(), (Lines{"Refused ProbeAnswer: bad target"}));
    // Neither of the refused frames was passed on to b.
    EXPECT_EQ(b.Transcript(), Lines{});
}
