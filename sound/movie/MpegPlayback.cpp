/*
 * Movie bytes flow from the read callback through MpegPump into the demultiplexer, whose callbacks
 * sort them into a video ring and a sound ring. MpegGetPicture runs the picture decoder, which
 * calls FeedDecoder whenever it is out of data; that function hands it the next stretch of the
 * video ring and pumps for more. The decoded macroblocks are described by a prebuilt DMA chain in
 * which only the destination changes from picture to picture. Nearly everything works on the
 * context in gCurrent, so MpegSetup comes first and MpegDestroy, which releases what it allocated,
 * comes last.
 */
#include "sound/movie/MpegPlayback.h"

#include "base/system/Assert.h"
#include "base/system/ByteOrder.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "host/mpeg/MpegDecoder.h"
#include "host/system/GuestMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// The context that the callbacks and most functions here work on. It must be set before they run;
// of those that use its contents, only MpegDestroy accepts null.
MpegPlaybackContext* gCurrent = nullptr;

// The ring starts its first write this far in, as the console's does (the decoder library's alignment habit).
constexpr uint32_t kVideoRingStart = 64;
constexpr uint32_t kAudioRingAdpcm = 32768;
// 100 units of 1024 bytes. 48 kHz stereo in 16-bit samples takes 192000 bytes a second, so this
// holds a little over half a second of sound.
constexpr uint32_t kAudioRingPcm = 102400;
constexpr uint32_t kAudioSubHeader = 4;
// One 512-byte interleave block for each of the two channels; queued PCM sound is cut back in
// steps of this size.
constexpr uint32_t kPcmUnit = 1024;
constexpr uint32_t kDataUnit = 512;
// A blocking pump asks a read callback that answers nothing this often before it gives the stream up.
constexpr int kMaxEmptyReads = 64;
// Pumps that may pass before the sequence header must have turned up.
constexpr int kMaxHeaderPumps = 16;
constexpr uint32_t kSequenceHeaderCode = 0x1B3;
// The start code's four bytes plus the four after it, which carry the picture size and the
// frame-rate code.
constexpr uint32_t kSequenceHeaderBytes = 8;
constexpr uint32_t kPcmRate = 48000;
constexpr uint32_t kPcmChannels = 2;
constexpr uint32_t kPcmInterleave = 512;
constexpr int kMaxAdpcmChannels = 2;
constexpr uint32_t kAdpcmBlock = 16;
// A unit of every channel's interleave must fit the sound ring, which also keeps channels x interleave from wrapping.
constexpr uint32_t kMaxAdpcmInterleave = kAudioRingAdpcm / kMaxAdpcmChannels;

// Word index of a header.
uint32_t ReadWord(const uint8_t* bytes, int index)
{
    constexpr int kWordBytes = 4;
    return LoadLittleU32(bytes + index * kWordBytes);
}

// Offsets count from the first byte not yet given to the decoder, so offset 0 is the oldest queued
// byte wherever it lies in the ring.
uint8_t VideoByte(const MpegPlaybackContext& context, uint32_t offset)
{
    return context.mVideoRing[(context.mVideoInFlight + offset) % kMpegVideoRingSize];
}

uint32_t VideoQueued(const MpegPlaybackContext& context)
{
    // The ring size is added before the subtraction because the write offset may have wrapped: in
    // flight at 262080 and write at 100 gives 164 queued bytes.
    return (context.mVideoWrite + kMpegVideoRingSize - context.mVideoInFlight) % kMpegVideoRingSize +
           (context.mVideoUsed == kMpegVideoRingSize && context.mVideoRead == context.mVideoInFlight
                ? kMpegVideoRingSize
                : 0);
}

int VideoCallback(const uint8_t* data, uint32_t size, void* /*user*/)
{
    MpegPlaybackContext& context = *gCurrent;
    // A packet is stored whole or not at all; answering 0 leaves the ring and its offsets as they
    // were.
    if (kMpegVideoRingSize - context.mVideoUsed < size)
    {
        return 0;
    }
    // A packet that crosses the ring's end is split, the rest going to the start. When it does not
    // cross, the second copy has length 0.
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
    // A packet with nothing behind its sub-header is accepted and ignored, which also keeps the
    // subtraction below from wrapping.
    if (size <= kAudioSubHeader)
    {
        return 1;
    }
    data += kAudioSubHeader;
    size -= kAudioSubHeader;
    if (context.mAudioMode == kMpegAudioPcm || context.mAudioMode == kMpegAudioAdpcm)
    {
        // The 40-byte sound header may be spread over several packets. If the first brings 30
        // bytes and the second 24, the second gives 10 to the header and its other 14 go on to the
        // ring. Data mode has no such capture, so there every byte is sound.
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
        // Tells MpegPump that it was the sound ring, and not the video ring, that refused the
        // data. Only then does cutting back sound help.
        context.mAudioFull = true;
        return 0;
    }
    // New sound goes behind the queued bytes: with a read offset of 100000 and 5000 bytes queued
    // in the PCM ring, it starts at 105000 - 102400 = 2600.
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
    // The decoder is given one contiguous stretch, so a transfer stops at the ring's end. Starting
    // from offset 64, 31 full transfers lead to 254016, where 8128 bytes remain; that transfer is
    // shorter and the next one starts at 0.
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

// The upload chain: DMA tags (ID in bits 28-30, the VIF codes in the upper half), GIF tags and GS registers.
constexpr uint64_t kDmaTagCnt = 1;
constexpr uint64_t kDmaTagRef = 3;
constexpr uint64_t kDmaTagRet = 6;
constexpr uint32_t kDmaTagIdShift = 28;
constexpr uint32_t kDmaTagAddressShift = 32;
constexpr uint32_t kVifNop = 0;
constexpr uint32_t kVifDirect = 0x50000000;
constexpr uint64_t kGifTagEop = 0x8000;
constexpr uint32_t kGifTagFlagShift = 58;
constexpr uint64_t kGifFlagImage = 2;
constexpr uint32_t kGifTagNregShift = 60;
constexpr uint64_t kGifRegisterAd = 0xE;
constexpr uint64_t kGsTest1 = 0x47;
constexpr uint64_t kGsBitbltbuf = 0x50;
constexpr uint64_t kGsTrxpos = 0x51;
constexpr uint64_t kGsTrxreg = 0x52;
constexpr uint64_t kGsTrxdir = 0x53;
constexpr uint32_t kBitbltDestinationShift = 32;
constexpr uint32_t kBitbltWidthShift = 48;
constexpr uint32_t kBitbltFormatShift = 56;
constexpr uint32_t kTrxposDestinationXShift = 32;
constexpr uint32_t kTrxregHeightShift = 32;
constexpr uint64_t kTrxdirHostToLocal = 0;
constexpr int kMacroblockSide = 16;
constexpr uint32_t kQwordBytes = 16;
// 1024 bytes make 64 quadwords, the unit in which DMA, VIF and GIF counts are all given here.
constexpr uint32_t kQwordsPerMacroblock = kMpegMacroblockBytes / kQwordBytes;
// Where the transfer buffer register's value sits in the chain: after the first tag, its GIF tag and the pixel test.
constexpr uint32_t kBitbltQword = 3;
// Pixel test, transfer buffer and transfer region, written once per picture; the transfer position
// and direction are written for each column.
constexpr uint32_t kSetupRegisters = 3;
constexpr uint32_t kColumnRegisters = 2;

// The quadword count is in the low bits, the ID at bit 28 and the address in the upper word. A
// reference (ID 3) to 1792 quadwords has the low word 0x30000700.
uint64_t DmaTag(uint64_t id, uint32_t qwords, uint32_t address)
{
    return qwords | id << kDmaTagIdShift | uint64_t(address) << kDmaTagAddressShift;
}

// Writes one quadword and moves the caller's pointer past it. For a register write, low is the
// value and high the register number.
void PutQword(uint8_t*& at, uint64_t low, uint64_t high)
{
    std::memcpy(at, &low, sizeof(low));
    std::memcpy(at + sizeof(low), &high, sizeof(high));
    at += kQwordBytes;
}

// A tag with its two VIF codes.
void PutTag(uint8_t*& at, uint64_t tag, uint32_t code0, uint32_t code1)
{
    PutQword(at, tag, uint64_t(code0) | uint64_t(code1) << 32);
}

// A GIF tag in register mode of loops A+D writes: its low half (NREG 1); the high half is kGifRegisterAd.
uint64_t AdTag(uint32_t loops)
{
    // The end-of-packet bit is left clear, so the graphics packet stays open across the register
    // writes until the last column's image tag closes it.
    return loops | uint64_t(1) << kGifTagNregShift;
}

void* AllocateAligned(size_t size)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes become 128. The
    // memory must go back through std::free, not Heap::Free.
    constexpr size_t kAlignment = 64;
    return std::aligned_alloc(kAlignment, (size + kAlignment - 1) / kAlignment * kAlignment);
}

// Finds the sequence header among the queued video bytes; false when it is not (yet) there.
bool ReadSequenceHeader(MpegPlaybackContext& context)
{
    // The search only looks at the queued bytes and takes none, so the decoder still receives the
    // header. Each call starts again from the oldest byte.
    uint32_t queued = VideoQueued(context);
    // With all bits set at the start, the code cannot match before four real bytes have been
    // shifted in, so i is at least 3 at a match and i - 3 cannot wrap.
    uint32_t code = 0xFFFFFFFF;
    for (uint32_t i = 0; i + kSequenceHeaderBytes <= queued + 4; ++i)
    {
        if (i >= queued)
        {
            break;
        }
        code = code << 8 | VideoByte(context, i);
        // The four bytes behind the start code must be queued too. A code at offsets 10 to 13
        // needs 18 queued bytes; with fewer, the caller pumps and searches again.
        if (code == kSequenceHeaderCode && i + 1 + 4 <= queued)
        {
            uint32_t at = i - 3;
            uint8_t b4 = VideoByte(context, at + 4);
            uint8_t b5 = VideoByte(context, at + 5);
            uint8_t b6 = VideoByte(context, at + 6);
            uint8_t b7 = VideoByte(context, at + 7);
            // Width and height are 12 bits each and share the middle byte. The bytes 2D 02 40 give
            // 0x2D0 = 720 and 0x240 = 576.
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
    // In data mode no header bytes are ever captured, so the answer there stays false.
    if (context.mAudioHeaderBytes < kMpegAudioHeaderSize)
    {
        return false;
    }
    // Words 3, 4 and 5 lie at byte offsets 12, 16 and 20 of the header.
    header.mRate = ReadWord(context.mAudioHeader, 3);
    header.mChannels = ReadWord(context.mAudioHeader, 4);
    header.mInterleave = ReadWord(context.mAudioHeader, 5);
    if (context.mAudioMode == kMpegAudioPcm)
    {
        // The sound processor's block input takes 48 kHz stereo in 512-byte halves of a unit, without resampling.
        return header.mRate == kPcmRate && header.mChannels == kPcmChannels && header.mInterleave == kPcmInterleave;
    }
    // These limits also protect MpegPump, which uses channels x interleave as a divisor: it is
    // never 0 and is at most 2 x 16384 = 32768, the size of the ADPCM ring.
    return header.mRate > 0 && header.mChannels >= 1 && header.mChannels <= uint32_t(kMaxAdpcmChannels) &&
           header.mInterleave > 0 && header.mInterleave <= kMaxAdpcmInterleave && header.mInterleave % kAdpcmBlock == 0;
}

// Creating expects a fresh context, since the buffer pointers are overwritten without being freed.
// On a failure whatever was allocated stays in the context for MpegDestroy. Without create, the
// arguments after the context are ignored and the stored values are used.
int MpegSetup(int create, MpegPlaybackContext* context, int sourceKind, int streamKind, int audioMode, int audioStream,
              MpegRewindCallback rewind, MpegReadCallback read, void* user, int doubleBuffer, int frameBufferWidth,
              int pixelFormat)
{
    MpegSetCurrent(context);
    context->mEnded = false;
    context->mSourceDry = false;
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
    // From here on the steps serve both creating and restarting: leftover chunk bytes, ring
    // offsets and demultiplexer state are dropped before the source is rewound, so nothing of the
    // old position mixes with the new data.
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
        // The header count goes back to 0 as well, because after the rewind the sound stream
        // begins with its header again.
        context->mAudioRead = context->mAudioFill = context->mAudioHeaderBytes = 0;
        context->mAudioFull = false;
    }
    context->mRewind(context->mUser);
    context->mPictures = 0;
    if (!create)
    {
        context->mDecoder->Reset();
        // A restart keeps the picture size, buffers and upload chains and does not look for the
        // header again. It fails only when the first pump delivers nothing and the source has
        // failed or run dry.
        return MpegPump(true) != 0 || !(context->mEnded || context->mSourceDry) ? 1 : 0;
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
        // The search comes before the end check, so a movie short enough to fit in the chunks read
        // so far is still found when its source is already at its end.
        found = ReadSequenceHeader(*context);
        if (context->mEnded || context->mSourceDry)
        {
            break;
        }
    }
    if (!found)
    {
        ReportUnder("movie", "the movie has no picture size: no sequence header in its first pictures");
        return 0;
    }
    // A frame-buffer width of 8 allows pictures up to 512 pixels wide; one of 720 is refused.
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
    // A picture of 512 x 300 gives 32 columns and 19 rows, so its buffer is 304 lines high.
    context->mRows = (context->mHeight + 15) / 16;
    int buffers = doubleBuffer ? 2 : 1;
    for (int i = 0; i < buffers; ++i)
    {
        // The pixels and the chain are read by DMA, so they live in guest memory (the heap's arena).
        size_t bytes = size_t(context->mColumns) * size_t(context->mRows) * kMpegMacroblockBytes;
        uint32_t chainQwords = MpegUploadChainQwords(context->mColumns);
        context->mPictureBuffers[i] = static_cast<uint8_t*>(Heap::TryAllocate(bytes));
        uint8_t* chain = static_cast<uint8_t*>(Heap::TryAllocate(chainQwords * kQwordBytes));
        context->mPackets[i] = new (std::nothrow) MpegUploadPacket;
        if (!context->mPictureBuffers[i] || !chain || !context->mPackets[i])
        {
            // No packet holds the chain yet, so MpegDestroy could not find it. The pixel buffer
            // and the packet are already in the context and are freed there.
            Heap::Free(chain);
            return 0;
        }
        DROVMARK_ASSERT(reinterpret_cast<uintptr_t>(chain) % kQwordBytes == 0 &&
                        reinterpret_cast<uintptr_t>(context->mPictureBuffers[i]) % kQwordBytes == 0);
        std::memset(context->mPictureBuffers[i], 0, bytes);
        MpegUploadPacket& packet = *context->mPackets[i];
        packet.mColumns = context->mColumns;
        packet.mRows = context->mRows;
        packet.mPixels = context->mPictureBuffers[i];
        packet.mChain = chain;
        packet.mChainQwords = chainQwords;
        packet.mFrameBufferWidth = frameBufferWidth;
        MpegBuildUploadPacket(packet);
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

void MpegBuildUploadPacket(MpegUploadPacket& packet)
{
    uint8_t* at = packet.mChain;
    // Pixels are stored column after column, so each column is one contiguous run: 28 rows make
    // 1792 quadwords.
    uint32_t columnQwords = uint32_t(packet.mRows) * kQwordsPerMacroblock;
    uint32_t setup = 1 + kSetupRegisters;
    PutTag(at, DmaTag(kDmaTagCnt, setup, 0), kVifNop, kVifDirect | setup);
    PutQword(at, AdTag(kSetupRegisters), kGifRegisterAd);
    PutQword(at, packet.mPixelTest, kGsTest1);
    // A placeholder at quadword 3, filled in by MpegSetUploadDestination at the end. Adding or
    // moving a quadword before it means changing kBitbltQword too.
    PutQword(at, 0, kGsBitbltbuf);
    PutQword(at, uint64_t(kMacroblockSide) | uint64_t(packet.mRows * kMacroblockSide) << kTrxregHeightShift, kGsTrxreg);
    uint32_t columnSetup = 1 + kColumnRegisters + 1;
    for (int column = 0; column < packet.mColumns; ++column)
    {
        bool last = column + 1 == packet.mColumns;
        PutTag(at, DmaTag(kDmaTagCnt, columnSetup, 0), kVifNop, kVifDirect | columnSetup);
        PutQword(at, AdTag(kColumnRegisters), kGifRegisterAd);
        PutQword(at, uint64_t(column * kMacroblockSide) << kTrxposDestinationXShift, kGsTrxpos);
        PutQword(at, kTrxdirHostToLocal, kGsTrxdir);
        // The count shares the tag's low bits with the end-of-packet flag at bit 15. The tallest
        // picture has 36 rows, or 2304 quadwords, and stays well below it.
        PutQword(at, columnQwords | (last ? kGifTagEop : 0) | kGifFlagImage << kGifTagFlagShift, 0);
        // With 28 rows a column takes 28672 bytes, so column 2 starts at byte 57344.
        const uint8_t* pixels = packet.mPixels + size_t(column) * columnQwords * kQwordBytes;
        PutTag(at, DmaTag(kDmaTagRef, columnQwords, DmaAddr(pixels)), kVifNop, kVifDirect | columnQwords);
    }
    PutTag(at, DmaTag(kDmaTagRet, 0, 0), kVifNop, kVifNop);
    // Five quadwords of set-up, six per column and the closing tag must match
    // MpegUploadChainQwords: 198 for 32 columns. The two have to be changed together.
    DROVMARK_ASSERT(at == packet.mChain + size_t(packet.mChainQwords) * kQwordBytes);
    MpegSetUploadDestination(packet, packet.mDestinationBase, packet.mFrameBufferWidth);
}

void MpegSetUploadDestination(MpegUploadPacket& packet, uint32_t base, int frameBufferWidth)
{
    packet.mDestinationBase = base;
    packet.mFrameBufferWidth = frameBufferWidth;
    packet.mPixelFormat = 0;
    uint64_t value = uint64_t(base) << kBitbltDestinationShift | uint64_t(frameBufferWidth) << kBitbltWidthShift |
                     uint64_t(packet.mPixelFormat) << kBitbltFormatShift;
    // Only the low eight bytes of the quadword are replaced; the register number in the upper half
    // stays. Base 256 and width 8 give 0x0008010000000000. The chain must already have been built.
    std::memcpy(packet.mChain + kBitbltQword * kQwordBytes, &value, sizeof(value));
}

void MpegDestroy()
{
    MpegPlaybackContext* context = gCurrent;
    if (!context)
    {
        return;
    }
    // Each kind of memory goes back the way it came: std::free for the aligned buffers, Heap::Free
    // for pixels and chains, delete for the objects. A chain is reached only through its packet,
    // so it is freed before the packet.
    std::free(context->mChunk);
    std::free(context->mVideoRing);
    std::free(context->mAudioRing);
    for (int i = 0; i < 2; ++i)
    {
        Heap::Free(context->mPictureBuffers[i]);
        if (context->mPackets[i])
        {
            Heap::Free(context->mPackets[i]->mChain);
        }
        delete context->mPackets[i];
    }
    delete context->mDecoder;
    delete context->mDemuxer;
    *context = MpegPlaybackContext{};
}

uint32_t MpegPump(bool blocking)
{
    MpegPlaybackContext& context = *gCurrent;
    // A source that is at its end stops further reads, but the rest of the last chunk is still
    // demultiplexed.
    if ((context.mEnded || context.mSourceDry) && context.mChunkLeft == 0)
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
                // The count is capped at the chunk size, so a callback that answers too much
                // cannot lead the demultiplexer past the buffer.
                context.mChunkSize = context.mChunkLeft = std::min(uint32_t(count), kMpegChunkSize);
                break;
            }
            // The read callback may have called MpegSourceAtEnd just now; then the 0 it answers is
            // final and asking again would be pointless.
            if (!blocking || context.mSourceDry)
            {
                return 0;
            }
            if (++emptyReads >= kMaxEmptyReads)
            {
                ReportUnder("movie", "the movie's source delivers nothing: the movie ends");
                context.mSourceDry = true;
                return 0;
            }
        }
    }
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        context.mAudioFull = false;
        // The demultiplexer may take only part of the chunk. With 6000 of 16384 bytes left, the
        // next offer starts at byte 10384.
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
        // The remainder, at the read offset, is kept so that later sound still lands at the right
        // place within a unit. With 101500 PCM bytes queued, 99 units are dropped and 124 bytes
        // stay. The second attempt then offers the same chunk bytes again.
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
    // With two buffers, even and odd pictures alternate, so the previous picture's pixels stay
    // intact during the decode. The count rises only on success, so a failed decode leaves the
    // choice of buffer unchanged.
    int used = context.mDoubleBuffer ? context.mPictures & 1 : 0;
    if (!context.mDecoder->DecodePicture(context.mPictureBuffers[used], context.mColumns, context.mRows))
    {
        return 0;
    }
    ++context.mPictures;
    context.mUsedPicture = used;
    MpegUploadPacket* result = context.mPackets[used];
    MpegSetUploadDestination(*result, base, context.mFrameBufferWidth);
    *packet = result;
    return 1;
}

void MpegSourceAtEnd()
{
    gCurrent->mSourceDry = true;
}

bool MpegIsFinished()
{
    // A failed read ends the movie at once, with whatever pictures were still queued.
    MpegPlaybackContext& context = *gCurrent;
    // A dry source alone does not finish the movie; the decoder first works through the queued
    // video and reports the end itself.
    return context.mDecoder == nullptr || context.mEnded || context.mDecoder->IsEnded();
}

void MpegFeedAudio(MpegAudioFeedFunction feed, void* argument)
{
    MpegPlaybackContext& context = *gCurrent;
    if (!context.mAudioRing)
    {
        return;
    }
    // The feed's answer is capped at the queued amount, which keeps the fill from wrapping below
    // 0.
    uint32_t taken =
        std::min(feed(context.mAudioRing, context.mAudioRingSize, context.mAudioRead, context.mAudioFill, argument),
                 context.mAudioFill);
    context.mAudioRead = (context.mAudioRead + taken) % context.mAudioRingSize;
    context.mAudioFill -= taken;
}

void MpegDisableAudio()
{
    MpegPlaybackContext& context = *gCurrent;
    // MpegRestart passes the stored mode on, so the sound also stays off after a restart. The
    // ring's memory is kept until MpegDestroy.
    context.mAudioMode = kMpegAudioNone;
    context.mAudioFill = 0;
    if (context.mDemuxer)
    {
        context.mDemuxer->SetCallbacks(VideoCallback, nullptr, context.mAudioStream, nullptr);
    }
}
