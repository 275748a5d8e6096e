/*
 * Turns calls in a test into framed bytes for a server in the same process, and turns the bytes it
 * queues back into frames or lines of text. Send, Hello and JoinWorld all end in SendRaw, which
 * hands the bytes to the server directly. Take drains a peer's outbox, and Hello, JoinWorld and
 * Transcript are built on it, so whichever runs first consumes what is waiting. A peer greets
 * before it joins, and its outbox has to be empty before either step, since both expect exactly
 * one frame in answer.
 */
#pragma once

#include "host/talvex/wire/TalvexFrame.h"
#include "host/talvex/wire/TalvexMessages.h"
#include "talvexd/core/TalvexWorldServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Peers of an in-memory world server: each sends frames as a client would and takes the frames the server queued for
// it. The server's reports are kept for the tests to read.
struct WorldServerRig
{
    std::vector<std::string> mReports;
    TalvexWorldServer mServer;
    // In milliseconds. The server reads it through a callback, so a test moves time by assigning
    // here.
    uint32_t mClock = 1000;

    // World 7 is also the default of WorldServerPeer::Join, so a plain JoinWorld finds it open.
    // The relay limits are high enough that only a test passing its own comes near them.
    explicit WorldServerRig(std::set<uint32_t> worlds = {7}, uint32_t relayPerSecond = 4000, uint32_t relayBurst = 8000)
        : mServer(Options(std::move(worlds), relayPerSecond, relayBurst))
    {
    }

private:
    TalvexWorldServerOptions Options(std::set<uint32_t> worlds, uint32_t relayPerSecond, uint32_t relayBurst)
    {
        // Both callbacks hold a pointer to this rig, so it must stay at the address where it was
        // built for as long as its server is in use.
        TalvexWorldServerOptions options{std::move(worlds), [this] { return mClock; },
                                         [this](const std::string& text) { mReports.push_back(text); }};
        options.mRelayFramesPerSecond = relayPerSecond;
        options.mRelayBurst = relayBurst;
        return options;
    }
};

class WorldServerPeer
{
public:
    // Opens the connection at once, so connection numbers follow the order in which peers are
    // declared. Destroying a peer does not close it; a test that wants that calls the server's
    // Close.
    explicit WorldServerPeer(WorldServerRig& rig) : mRig(rig), mConnection(rig.mServer.Open()) {}

    int Connection() const { return mConnection; }

    void SendRaw(const std::vector<uint8_t>& bytes) { mRig.mServer.Receive(mConnection, bytes.data(), bytes.size()); }

    void Send(uint16_t kind, const std::vector<uint8_t>& payload, uint16_t flags = 0)
    {
        std::vector<uint8_t> bytes;
        // A failed ASSERT leaves only this function; the test itself goes on.
        ASSERT_TRUE(AppendFrame(bytes, kind, flags, payload.data(), payload.size()));
        SendRaw(bytes);
    }

    void Hello()
    {
        std::vector<uint8_t> payload;
        EncodeHello(payload, WireHello{});
        Send(TalvexKindHello, payload);
        const std::vector<TalvexFrame> frames = Take();
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(frames[0].mKind, TalvexKindWelcome);
    }

    // Two plain joins are identical, so the second fits the world that the first set up. Tests
    // change one value to provoke a refusal.
    static WireJoinWorld Join(uint32_t world = 7, uint32_t clientLimit = 8)
    {
        WireJoinWorld join;
        join.mWorldId = world;
        std::strcpy(join.mName, "Test");
        join.mObjectLimit = 64;
        join.mClientLimit = clientLimit;
        return join;
    }

    // A join that the server understood but turned down also comes back here, with its reason in
    // mStatus. Older notices still waiting would make more than one frame, and the answer would
    // then stay undecoded. EXPECT is used because ASSERT does not compile in a function that
    // returns a value.
    WireJoinAnswer JoinWorld(const WireJoinWorld& join = Join())
    {
        std::vector<uint8_t> payload;
        EncodeJoinWorld(payload, join);
        Send(TalvexKindJoinWorld, payload);
        WireJoinAnswer answer;
        const std::vector<TalvexFrame> frames = Take();
        EXPECT_EQ(frames.size(), 1u);
        if (frames.size() == 1 && frames[0].mKind == TalvexKindJoinAnswer)
        {
            EXPECT_EQ(DecodeJoinAnswer(frames[0].mPayload.data(), frames[0].mPayload.size(), answer), nullptr);
        }
        return answer;
    }

    std::vector<TalvexFrame> Take()
    {
        std::vector<TalvexFrame> frames;
        std::vector<uint8_t>* outbox = mRig.mServer.Outbox(mConnection);
        if (!outbox)
        {
            // A closed connection has no outbox and reads as having no frames.
            return frames;
        }
        FrameReader reader;
        reader.Append(outbox->data(), outbox->size());
        // Cleared only after the reader has been given the bytes, so that the next Take returns
        // newer frames only.
        outbox->clear();
        TalvexFrame frame;
        while (reader.Next(frame) == FrameReadResult::Frame)
        {
            frames.push_back(frame);
        }
        return frames;
    }

    // The frames taken, one line each: "MemberLeft 0", "HostChanged 0 1", "Message from 0: 3 bytes", ...
    std::vector<std::string> Transcript()
    {
        std::vector<std::string> lines;
        // Reads through Take, so a second transcript in a row is empty unless something new was
        // queued.
        for (const TalvexFrame& frame : Take())
        {
            lines.push_back(Describe(frame));
        }
        return lines;
    }

    // The decoders return null on success and an error text otherwise, so a non-null result
    // selects the "bad" line. A payload that does not decode thus shows up as a mismatch in the
    // expected lines.
    static std::string Describe(const TalvexFrame& frame)
    {
        const uint8_t* p = frame.mPayload.data();
        const size_t n = frame.mPayload.size();
        std::string line = TalvexKindName(frame.mKind);
        switch (frame.mKind)
        {
            case TalvexKindMemberJoined:
            case TalvexKindMemberLeft:
            {
                WireClientId id;
                return DecodeClientId(p, n, id) ? line + " bad" : line + " " + std::to_string(id.mClientId);
            }
            case TalvexKindHostChanged:
            {
                WireHostChanged changed;
                return DecodeHostChanged(p, n, changed)
                           ? line + " bad"
                           : line + " " + std::to_string(changed.mOldHost) + " " + std::to_string(changed.mNewHost);
            }
            case TalvexKindMessage:
            {
                WireMessage message;
                // Gives the number of bytes and not their values; a test that cares about the
                // content has to decode the frame itself.
                return DecodeMessage(p, n, message) ? line + " bad"
                                                    : line + " from " + std::to_string(message.mSender) + ": " +
                                                          std::to_string(message.mBytes.size()) + " bytes";
            }
            case TalvexKindRefused:
            {
                WireRefused refused;
                return DecodeRefused(p, n, refused)
                           ? line + " bad"
                           : line + " " + TalvexKindName(refused.mKind) + ": " + TalvexRefusalName(refused.mReason);
            }
            case TalvexKindObjectCreated:
            {
                WireObjectCreated created;
                return DecodeObjectCreated(p, n, created)
                           ? line + " bad"
                           : line + " " + Hex(created.mObject.mHandle) + " by " + std::to_string(created.mCreator) +
                                 " owner " + std::to_string(created.mOwner);
            }
            case TalvexKindObjectDestroyed:
            {
                WireHandle handle;
                return DecodeHandle(p, n, handle) ? line + " bad" : line + " " + Hex(handle.mHandle);
            }
            case TalvexKindOwnerChanged:
            {
                WireOwnerChanged changed;
                return DecodeOwnerChanged(p, n, changed)
                           ? line + " bad"
                           : line + " " + Hex(changed.mHandle) + " owner " + std::to_string(changed.mOwner);
            }
            default:
                // Other kinds give their name alone, without a look at the payload.
                return line;
        }
    }

    static std::string Hex(uint32_t value)
    {
        char text[16];
        // Pads to at least five digits, so 0x2a becomes "0002a". The longest 32-bit value takes
        // eight digits and fits the buffer.
        std::snprintf(text, sizeof text, "%05x", value);
        return text;
    }

private:
    // A reference, so the rig has to be declared before its peers and outlive them.
    WorldServerRig& mRig;
    int mConnection;
};
