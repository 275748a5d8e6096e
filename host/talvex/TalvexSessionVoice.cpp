// The session client's voice streams: what the capture callback records goes to the world's other members through
// talvexd, and what they record reaches the playback callback.

#include "host/talvex/TalvexSessionClient.h"

#include "host/talvex/TalvexSessionConnection.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <algorithm>
#include <bit>

namespace
{
// The connect parameters carry the callbacks as the session loop's words hold them.
TalvexVoiceCallback AsCallback(void* pointer)
{
    return reinterpret_cast<TalvexVoiceCallback>(pointer);
}
} // namespace

int32_t TalvexSessionClient::StartVoiceStream(int32_t connection, int32_t stream)
{
    // With the client not initialized no connection is looked up; the stop and target calls below
    // keep the same order of checks.
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Connection* c = Find(connection);
    if (!c || stream < 0 || stream >= kTalvexVoiceStreams)
    {
        return kTalvexBadArgument;
    }
    // One bit stands for one stream, so stream 3 sets 0x8 and starting a running stream again
    // changes nothing. The one is widened to 64 bits before the shift, since a plain int could not
    // hold the bits of higher streams.
    c->mVoiceStreams |= uint64_t{1} << stream;
    return kTalvexOk;
}

int32_t TalvexSessionClient::StopVoiceStream(int32_t connection, int32_t stream)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Connection* c = Find(connection);
    if (!c || stream < 0 || stream >= kTalvexVoiceStreams)
    {
        return kTalvexBadArgument;
    }
    // Clearing a bit that is not set is harmless, so stopping an idle stream still gives
    // kTalvexOk.
    c->mVoiceStreams &= ~(uint64_t{1} << stream);
    return kTalvexOk;
}

int32_t TalvexSessionClient::SetVoiceTarget(int32_t connection, int32_t target)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Connection* c = Find(connection);
    if (!c || (target != kTalvexVoiceToAll && target != kTalvexVoiceToNobody))
    {
        return kTalvexBadArgument;
    }
    c->mVoiceTarget = target;
    return kTalvexOk;
}

void TalvexSessionClient::CaptureVoice(Connection& c)
{
    const TalvexVoiceCallback capture = AsCallback(c.mParams.mVoice.mCaptureCallback);
    // With no stream running the callback is not asked at all. The test also guards
    // std::countr_zero below, which gives 64 for an empty mask.
    if (c.mVoiceStreams == 0 || !capture)
    {
        return;
    }
    uint8_t buffer[kTalvexMaxVoiceBytes];
    TalvexVoiceRecord record{0, buffer, static_cast<int32_t>(sizeof buffer), 0};
    // The callback runs even while the target is kTalvexVoiceToNobody; what it recorded is then
    // dropped instead of queued.
    capture(&record);
    // What the callback wrote is read only within the buffer it was given.
    if (record.mType != kTalvexVoiceWritten || record.mLength <= 0 || c.mVoiceTarget == kTalvexVoiceToNobody)
    {
        return;
    }
    const size_t length = std::min<size_t>(static_cast<size_t>(record.mLength), sizeof buffer);
    WireVoiceData voice;
    // The lowest running stream labels the packet: with streams 2 and 5 running the mask is 0x24
    // and the packet carries 2.
    voice.mStream = static_cast<uint8_t>(std::countr_zero(c.mVoiceStreams));
    voice.mBytes.assign(buffer, buffer + length);
    std::vector<uint8_t> payload;
    EncodeVoiceData(payload, voice);
    Queue(c, TalvexKindVoiceData, payload);
}

bool TalvexSessionClient::OnVoice(Connection& c, const TalvexFrame& frame)
{
    WireVoice voice;
    if (const char* reason = DecodeVoice(frame.mPayload.data(), frame.mPayload.size(), voice))
    {
        Text("Talvex: dropped a Voice of the server: %s", reason);
        return false;
    }
    const TalvexVoiceCallback playback = AsCallback(c.mParams.mVoice.mPlaybackCallback);
    // Voice that arrives outside a world, or with no playback callback, is discarded yet still
    // counts as handled.
    if (c.mInWorld && playback)
    {
        // The record points into the local voice, so its bytes are gone once this method returns.
        TalvexVoiceRecord record{kTalvexVoiceWritten, voice.mBytes.data(), static_cast<int32_t>(voice.mBytes.size()),
                                 static_cast<int32_t>(voice.mBytes.size())};
        playback(&record);
    }
    return true;
}
