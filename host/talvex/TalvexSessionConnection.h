#pragma once

#include "host/talvex/TalvexSessionClient.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// One connection of the session client: its socket, the world it is in and its clock. Shared by the client's two
// source files (the connections and worlds, the classes and objects); nothing else sees it.
struct TalvexSessionClient::Connection
{
    int mFd = -1;
    int32_t mState = kTalvexConnectionNone;
    FrameReader mReader;
    std::vector<uint8_t> mOutbox;
    TalvexSessionConnectParams mParams{};
    int32_t mSendIntervalMs = 0;
    int32_t mReceiveIntervalMs = 0;

    bool mInWorld = false;
    bool mJoining = false;
    TalvexSessionJoinParams mJoin{};
    int32_t mLocalId = kTalvexNoHost;
    int32_t mHostId = kTalvexNoHost;
    std::vector<int32_t> mMembers;

    // Frames a reduced update keeps for the next full one, and their bytes.
    std::deque<TalvexFrame> mHeld;
    size_t mHeldBytes = 0;

    // The world clock: the server's milliseconds minus the local ones, from the sample of the smallest round trip.
    bool mClockKnown = false;
    int64_t mClockOffsetMs = 0;
    uint64_t mBestRoundTripNs = UINT64_MAX;
    uint64_t mLastClockSampleNs = 0;
    std::map<uint32_t, uint64_t> mClockPings;

    // The voice streams started (bit i for stream i) and whom the voice goes to.
    uint64_t mVoiceStreams = 0;
    int32_t mVoiceTarget = kTalvexVoiceToAll;
};
