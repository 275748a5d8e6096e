#include "sound/movie/MpegPlayback.h"

#include "base/system/Report.h"
#include "host/mpeg/MpegDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
MpegPlaybackContext* gCurrent = nullptr;

// The ring starts its first write this far in, as the console's does (the decoder library's alignment habit).
constexpr uint32_t kVideoRingStart = 64;
constexpr uint32_t kAudioRingAdpcm = 32768;
constexpr uint32_t kAudioRingPcm = 102400;
constexpr uint32_t kAudioSubHeader = 4;
constexpr uint32_t kPcmUnit = 1024;
constexpr uint32_t kDataUnit = 512;
// A blocking pump asks a read callback that answers nothing this often before it gives the stream up.
constexpr int kMaxEmptyReads = 64;
// Pumps that may pass before the sequence header must have turned up.
constexpr int kMaxHeaderPumps = 16;
constexpr uint32_t kSequenceHeaderCode = 0x1B3;
constexpr uint32_t kSequenceHeaderBytes = 8;
constexpr uint32_t kPcmRate = 48000;
constexpr uint32_t kPcmChannels = 2;
constexpr uint32_t kPcmInterleave = 512;
constexpr int kMaxAdpcmChannels = 2;
constexpr uint32_t kAdpcmBlock = 16;

uint32_t ReadWord(const uint8_t* bytes, int index)
{
    const uint8_t* at = bytes + index * 4;
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint8_t VideoByte(const MpegPlaybackContext& context, uint32_t offset)
{
    return context.mVideoRing[(context.mVideoInFlight + offset) % kMpegVideoRingSize];
}

uint32_t VideoQueued(const MpegPlaybackContext& context)
{
    return (context.mVideoWrite + kMpegVideoRingSize - context.mVideoInFlight) % kMpegVideoRingSize +
           (context.mVideoUsed == kMpegVideoRingSize && context.mVideoRead == context.mVideoInFlight
                ? kMpegVideoRingSize
                : 0);
}

int VideoCallback(const uint8_t* data, uint32_t size, void* /*user*/)
{
    MpegPlaybackContext& context = *gCurrent;
    if (kMpegVideoRingSize - context.mVideoUsed < size)
    {
        return 0;
    }
    uint32_t first = std::min(size, kMpegVideoRingSize - context.mVideoWrite);
    std::memcpy(context.mVideoRing + context.mVideoWrite, data, first);
    std::memcpy(context.mVideoRing, data + first, size - first);
    context.mVideoWrite = (context.mVideoWrite + size) % kMpegVideoRingSize;
    context.mVideoUsed += size;
    return 1;
}

int AudioCallback(const uint8_t* data, uint32_t size, void* /*user*/)
{
    MpegPlaybackContext& context = *gCurrent;
    if (size <= kAudioSubHeader)
    {
        return 1;
    }
    data += kAudioSubHeader;
    size -= kAudioSubHeader;
    if (context.mAudioMode == kMpegAudioPcm || context.mAudioMode == kMpegAudioAdpcm)
    {
        uint32_t header = std::min(size, kMpegAudioHeaderSize - context.mAudioHeaderBytes);
        std::memcpy(context.mAudioHeader + context.mAudioHeaderBytes, data, header);
        context.mAudioHeaderBytes += header;
        data += header;
        size -= header;
    }
    if (size > context.mAudioRingSize)
    {
        // Could never fit, however far the ring is cut back.
        ReportUnder("movie", "a sound packet of %u bytes is larger than the sound ring and was dropped", size);
        return 1;
    }
    if (context.mAudioRingSize < context.mAudioFill + size)
    {
        context.mAudioFull = true;
        return 0;
    }
    uint32_t at = (context.mAudioRead + context.mAudioFill) % context.mAudioRingSize;
    uint32_t first = std::min(size, context.mAudioRingSize - at);
    std::memcpy(context.mAudioRing + at, data, first);
    std::memcpy(context.mAudioRing, data + first, size - first);
    context.mAudioFill += size;
    return 1;
}

// The decoder has parsed all it was given: move the finished transfer out of the ring and send the next.
int FeedDecoder(void* /*user*/)
{
    MpegPlaybackContext& context = *gCurrent;
    uint32_t done = (context.mVideoInFlight + kMpegVideoRingSize - context.mVideoRead) % kMpegVideoRingSize;
    if (done == 0 && context.mVideoUsed == kMpegVideoRingSize && VideoQueued(context) == 0)
    {
        done = kMpegVideoRingSize;
    }
    context.mVideoRead = context.mVideoInFlight;
    context.mVideoUsed -= done;
    // Only an empty queue makes the pump block (and so cut queued sound back when the sound ring holds the
    // demultiplexer up); with some video at hand the decoder goes on with that.
    while (VideoQueued(context) < kMpegMaxTransfer)
    {
        if (MpegPump(VideoQueued(context) == 0) == 0)
        {
            break;
        }
    }
    // At the end of the stream the last bytes go as they are: they hold the last pictures.
    uint32_t queued = VideoQueued(context);
    uint32_t send = std::min({queued, kMpegMaxTransfer, kMpegVideoRingSize - context.mVideoInFlight});
    if (send > 0)
    {
        context.mDecoder->Feed(context.mVideoRing + context.mVideoInFlight, send);
        context.mVideoInFlight = (context.mVideoInFlight + send) % kMpegVideoRingSize;
    }
    return 1;
}

// The host's decoder never runs beside the processor, so there is no waiting to fill.
int Background(void* /*user*/)
{
    return 1;
}

void* AllocateAligned(size_t size)
{
    constexpr size_t kAlignment = 64;
    return std::aligned_alloc(kAlignment, (size + kAlignment - 1) / kAlignment * kAlignment);
}

// Finds the sequence header among the queued video bytes; false when it is not (yet) there.
bool ReadSequenceHeader(MpegPlaybackContext& context)
{
    uint32_t queued = VideoQueued(context);
    uint32_t code = 0xFFFFFFFF;
    for (uint32_t i = 0; i + kSequenceHeaderBytes <= queued + 4; ++i)
    {
        if (i >= queued)
        {
            break;
        }
        code = code << 8 | VideoByte(context, i);
        if (code == kSequenceHeaderCode && i + 1 + 4 <= queued)
        {
            uint32_t at = i - 3;
            uint8_t b4 = VideoByte(context, at + 4);
            uint8_t b5 = VideoByte(context, at + 5);
            uint8_t b6 = VideoByte(context, at + 6);
            uint8_t b7 = VideoByte(context, at + 7);
            context.mWidth = b4 << 4 | b5 >> 4;
            context.mHeight = (b5 & 15) << 8 | b6;
            context.mFrameRateCode = b7 & 15;
            return true;
        }
    }
    return false;
}
} // namespace

MpegPlaybackContext* MpegSetCurrent(MpegPlaybackContext* context)
{
    MpegPlaybackContext* previous = gCurrent;
    gCurrent = context;
    return previous;
}

MpegPlaybackContext* MpegGetCurrent()
{
    return gCurrent;
}

float MpegFrameRate(int code)
{
    static const float kRates[] = {23.976f, 24.0f, 25.0f, 29.97f, 30.0f, 50.0f, 59.94f, 60.0f};
    return code >= 1 && code <= 8 ? kRates[code - 1] : -1.0f;
}

bool MpegGetAudioHeader(const MpegPlaybackContext& context, MpegAudioHeader& header)
{
    if (context.mAudioHeaderBytes < kMpegAudioHeaderSize)
    {
        return false;
    }
    header.mRate = ReadWord(context.mAudioHeader, 3);
    header.mChannels = ReadWord(context.mAudioHeader, 4);
    header.mInterleave = ReadWord(context.mAudioHeader, 5);
    if (context.mAudioMode == kMpegAudioPcm)
    {
        // The sound processor's block input takes 48 kHz stereo in 512-byte halves of a unit, without resampling.
        return header.mRate == kPcmRate && header.mChannels == kPcmChannels && header.mInterleave == kPcmInterleave;
    }
    return header.mRate > 0 && header.mChannels >= 1 && header.mChannels <= uint32_t(kMaxAdpcmChannels) &&
           header.mInterleave > 0 && header.mInterleave % kAdpcmBlock == 0;
}

int MpegSetup(int create, MpegPlaybackContext* context, int sourceKind, int streamKind, int audioMode, int audioStream,
              MpegRewindCallback rewind, MpegReadCallback read, void* user, int doubleBuffer, int frameBufferWidth,
              int pixelFormat)
{
    MpegSetCurrent(context);
    context->mEnded = false;
    if (create)
    {
        context->mChunk = static_cast<uint8_t*>(AllocateAligned(kMpegChunkSize));
        context->mVideoRing = static_cast<uint8_t*>(AllocateAligned(kMpegVideoRingSize));
        context->mDemuxer = new (std::nothrow) ProgramStreamDemuxer;
        context->mDecoder = new (std::nothrow) MpegDecoder;
        if (!context->mChunk || !context->mVideoRing || !context->mDemuxer || !context->mDecoder)
        {
            return 0;
        }
        context->mSourceKind = sourceKind;
        context->mStreamKind = streamKind;
        context->mAudioMode = audioMode;
        context->mAudioStream = audioStream;
        context->mRewind = rewind;
        context->mRead = read;
        context->mUser = user;
        context->mDoubleBuffer = doubleBuffer;
        context->mFrameBufferWidth = frameBufferWidth;
        context->mPixelFormat = pixelFormat;
        context->mDemuxer->SetCallbacks(VideoCallback, audioMode != kMpegAudioNone ? AudioCallback : nullptr,
                                        audioStream, nullptr);
    }
    context->mChunkSize = context->mChunkLeft = 0;
    context->mVideoRead = 0;
    context->mVideoInFlight = context->mVideoWrite = kVideoRingStart;
    context->mVideoUsed = 0;
    context->mDemuxer->Reset();
    if (context->mAudioMode != kMpegAudioNone)
    {
        if (create)
        {
            context->mAudioRingSize = context->mAudioMode == kMpegAudioAdpcm ? kAudioRingAdpcm : kAudioRingPcm;
            context->mAudioRing = static_cast<uint8_t*>(AllocateAligned(context->mAudioRingSize));
            if (!context->mAudioRing)
            {
                return 0;
            }
        }
        context->mAudioRead = context->mAudioFill = context->mAudioHeaderBytes = 0;
        context->mAudioFull = false;
    }
    context->mRewind(context->mUser);
    context->mPictures = 0;
    if (!create)
    {
        context->mDecoder->Reset();
        return MpegPump(true) != 0 || !context->mEnded ? 1 : 0;
    }
    MpegDecoder::Callbacks callbacks;
    callbacks.mNoData = FeedDecoder;
    callbacks.mBackground = Background;
    if (!context->mDecoder->Create(callbacks))
    {
        return 0;
    }
    bool found = false;
    for (int i = 0; i < kMaxHeaderPumps && !found; ++i)
    {
        MpegPump(true);
        found = ReadSequenceHeader(*context);
        if (context->mEnded)
        {
            break;
        }
    }
    if (!found)
    {
        ReportUnder("movie", "the movie has no picture size: no sequence header in its first pictures");
        return 0;
    }
    int maxWidth = frameBufferWidth * kMpegFrameBufferUnit;
    if (context->mWidth < kMpegMinSize || context->mWidth > maxWidth || context->mHeight < kMpegMinSize ||
        context->mHeight > kMpegMaxHeight)
    {
        ReportUnder("movie", "the movie's picture size %d x %d is outside %d..%d x %d..%d", context->mWidth,
                    context->mHeight, kMpegMinSize, maxWidth, kMpegMinSize, kMpegMaxHeight);
        return 0;
    }
    // Sizes that are not whole macroblocks still get whole macroblocks of buffer; the decode is clipped to them.
    context->mColumns = (context->mWidth + 15) / 16;
    context->mRows = (context->mHeight + 15) / 16;
    int buffers = doubleBuffer ? 2 : 1;
    for (int i = 0; i < buffers; ++i)
    {
        size_t bytes = size_t(context->mColumns) * size_t(context->mRows) * kMpegMacroblockBytes;
        context->mPictureBuffers[i] = static_cast<uint8_t*>(AllocateAligned(bytes));
        context->mPackets[i] = new (std::nothrow) MpegUploadPacket;
        if (!context->mPictureBuffers[i] || !context->mPackets[i])
        {
            return 0;
        }
        std::memset(context->mPictureBuffers[i], 0, bytes);
        MpegUploadPacket& packet = *context->mPackets[i];
        packet.mColumns = context->mColumns;
        packet.mRows = context->mRows;
        packet.mPixels = context->mPictureBuffers[i];
    }
    return 1;
}

int MpegRestart()
{
    MpegPlaybackContext* context = gCurrent;
    return MpegSetup(0, context, context->mSourceKind, context->mStreamKind, context->mAudioMode, context->mAudioStream,
                     context->mRewind, context->mRead, context->mUser, context->mDoubleBuffer,
                     context->mFrameBufferWidth, context->mPixelFormat);
}

void MpegDestroy()
{
    MpegPlaybackContext* context = gCurrent;
    if (!context)
    {
        return;
    }
    std::free(context->mChunk);
    std::free(context->mVideoRing);
    std::free(context->mAudioRing);
    for (int i = 0; i < 2; ++i)
    {
        std::free(context->mPictureBuffers[i]);
        delete context->mPackets[i];
    }
    delete context->mDecoder;
    delete context->mDemuxer;
    *context = MpegPlaybackContext{};
}

uint32_t MpegPump(bool blocking)
{
    MpegPlaybackContext& context = *gCurrent;
    if (context.mEnded && context.mChunkLeft == 0)
    {
        return 0;
    }
    if (context.mChunkLeft == 0)
    {
        int emptyReads = 0;
        for (;;)
        {
            int count = context.mRead(context.mChunk, int(kMpegChunkSize), context.mUser);
            if (count < 0)
            {
                context.mEnded = true;
                return 0;
            }
            if (count > 0)
            {
                context.mChunkSize = context.mChunkLeft = std::min(uint32_t(count), kMpegChunkSize);
                break;
            }
            if (!blocking)
            {
                return 0;
            }
            if (++emptyReads >= kMaxEmptyReads)
            {
                ReportUnder("movie", "the movie's source delivers nothing: the movie ends");
                context.mEnded = true;
                return 0;
            }
        }
    }
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        context.mAudioFull = false;
        size_t taken =
            context.mDemuxer->Offer(context.mChunk + (context.mChunkSize - context.mChunkLeft), context.mChunkLeft);
        if (taken > 0)
        {
            context.mChunkLeft -= uint32_t(taken);
            return uint32_t(taken);
        }
        if (!blocking || !context.mAudioFull)
        {
            return 0;
        }
        // The sound ring is full and holds the video up: cut queued sound back to whole units, newest first.
        uint32_t unit = kPcmUnit;
        MpegAudioHeader header;
        if (context.mAudioMode == kMpegAudioData)
        {
            unit = kDataUnit;
        }
        else if (context.mAudioMode == kMpegAudioAdpcm)
        {
            unit = MpegGetAudioHeader(context, header) ? header.mChannels * header.mInterleave : kPcmUnit;
        }
        context.mAudioFill %= unit;
    }
    return 0;
}

int MpegGetPicture(MpegUploadPacket** packet, uint32_t base)
{
    MpegPlaybackContext& context = *gCurrent;
    if (!context.mDecoder || context.mDecoder->IsEnded())
    {
        return 0;
    }
    int used = context.mDoubleBuffer ? context.mPictures & 1 : 0;
    if (!context.mDecoder->DecodePicture(context.mPictureBuffers[used], context.mColumns, context.mRows))
    {
        return 0;
    }
    ++context.mPictures;
    context.mUsedPicture = used;
    MpegUploadPacket* result = context.mPackets[used];
    result->mDestinationBase = base;
    result->mFrameBufferWidth = context.mFrameBufferWidth;
    result->mPixelFormat = 0;
    *packet = result;
    return 1;
}

bool MpegIsFinished()
{
    // The ended flag stops the reading only: the pictures already read are still decoded, and the decoder ends after
    // the last of them.
    MpegPlaybackContext& context = *gCurrent;
    return context.mDecoder == nullptr || context.mDecoder->IsEnded();
}

void MpegFeedAudio(MpegAudioFeedFunction feed, void* argument)
{
    MpegPlaybackContext& context = *gCurrent;
    if (!context.mAudioRing)
    {
        return;
    }
    uint32_t taken =
        std::min(feed(context.mAudioRing, context.mAudioRingSize, context.mAudioRead, context.mAudioFill, argument),
                 context.mAudioFill);
    context.mAudioRead = (context.mAudioRead + taken) % context.mAudioRingSize;
    context.mAudioFill -= taken;
}

void MpegDisableAudio()
{
    MpegPlaybackContext& context = *gCurrent;
    context.mAudioMode = kMpegAudioNone;
    context.mAudioFill = 0;
    if (context.mDemuxer)
    {
        context.mDemuxer->SetCallbacks(VideoCallback, nullptr, context.mAudioStream, nullptr);
    }
}
