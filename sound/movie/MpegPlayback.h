#pragma once

#include "sound/movie/ProgramStreamDemuxer.h"

#include <cstddef>
#include <cstdint>

class MpegDecoder;

// The MPEG playback shell under the movie player: plain functions around one MpegPlaybackContext per player, working
// on the current context (MpegSetCurrent). It reads a program stream in 16 KB chunks through the read callback,
// demultiplexes it (ProgramStreamDemuxer), keeps the video elementary stream in a 256 KB ring from which the picture
// decoder (host/mpeg) is fed at most 8192 bytes at a time, decodes one picture per MpegGetPicture into 32-bit RGBA
// macroblocks, and keeps the movie's sound in a second ring that MpegFeedAudio hands to the movie audio.
//
// The decoder calls back into the shell while it decodes (the no-data and background callbacks), and those pump the
// stream, so the shell is re-entered from inside MpegGetPicture; the current-context global is how the callbacks find
// their context. Main thread only.
//
// Disc data is not trusted: the sequence header is searched for (not assumed at the ring's start) and a picture size
// outside 16 x 16 to the frame buffer's width x 576 fails the set-up; a sound header with a channel count or interleave
// the movie audio cannot play turns the sound off with a report; a read callback that keeps answering nothing ends the
// stream; every failure ends the movie through its ended flag rather than waiting for data that never comes.

constexpr uint32_t kMpegChunkSize = 16384;
constexpr uint32_t kMpegVideoRingSize = 262144;
constexpr uint32_t kMpegAudioHeaderSize = 40;
constexpr uint32_t kMpegMaxTransfer = 8192;
// The frame-buffer width is given in units of this many pixels.
constexpr int kMpegFrameBufferUnit = 64;
constexpr int kMpegMaxHeight = 576;
constexpr int kMpegMinSize = 16;
// Bytes per 16 x 16 macroblock of 32-bit pixels.
constexpr uint32_t kMpegMacroblockBytes = 1024;

enum MpegAudioMode
{
    kMpegAudioNone = 0,
    kMpegAudioPcm = 1,
    kMpegAudioAdpcm = 2,
    kMpegAudioData = 3,
};

// Answers the bytes read into the buffer, 0 when none are there yet, negative at the end or on an error.
using MpegReadCallback = int (*)(void* buffer, int size, void* user);
using MpegRewindCallback = void (*)(void* user);

// What uploads a decoded picture into graphics memory. The pixels are columns x rows macroblocks, column after column
// (see MpegDecoder); the destination is set per picture. mChain is the prebuilt DMA chain (in guest memory, for the
// VIF1 channel with tag transfer) that a display list calls: through the graphics interface in register mode it sets
// the pixel test, the transfer buffer (destination block mDestinationBase, width mFrameBufferWidth x 64, 32-bit) and
// the transfer region (16 x rows x 16), then for each macroblock column the transfer position (16 x column, 0), the
// direction (host to local), an image tag of rows x 64 quadwords and a reference to the column's pixels; the last
// image tag ends the graphics packet, and a RET tag returns to the calling list.
struct MpegUploadPacket
{
    uint32_t mDestinationBase = 0;
    int mFrameBufferWidth = 0; // in units of 64 pixels
    int mPixelFormat = 0;      // 0: 32-bit
    // The pixel-test value written before the transfer: depth test on, always passing.
    uint32_t mPixelTest = 0x30000;
    int mColumns = 0;
    int mRows = 0;
    const uint8_t* mPixels = nullptr;
    uint8_t* mChain = nullptr;
    uint32_t mChainQwords = 0;
};

// The upload chain's size for a picture of columns macroblock columns.
constexpr uint32_t MpegUploadChainQwords(int columns)
{
    return 6 + 6 * uint32_t(columns);
}
// Writes the upload chain for the packet's pixels, columns and rows into its mChain (MpegUploadChainQwords of them);
// the destination comes from the packet's fields and is written again by MpegSetUploadDestination.
void MpegBuildUploadPacket(MpegUploadPacket& packet);
void MpegSetUploadDestination(MpegUploadPacket& packet, uint32_t base, int frameBufferWidth);

// The sound header at the start of a movie's sound stream: 32-bit little-endian words, of which these are read.
struct MpegAudioHeader
{
    uint32_t mRate = 0;
    uint32_t mChannels = 0;
    uint32_t mInterleave = 0;
};

struct MpegPlaybackContext
{
    uint8_t* mChunk = nullptr;
    uint32_t mChunkSize = 0; // bytes the last read delivered
    uint32_t mChunkLeft = 0; // of them, not yet demultiplexed
    int mPictures = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mFrameRateCode = 0;
    MpegReadCallback mRead = nullptr;
    MpegRewindCallback mRewind = nullptr;
    void* mUser = nullptr;
    int mFrameBufferWidth = 0;
    int mColumns = 0;
    int mRows = 0;
    uint8_t* mPictureBuffers[2] = {};
    MpegUploadPacket* mPackets[2] = {};
    int mUsedPicture = 0;
    MpegDecoder* mDecoder = nullptr;
    ProgramStreamDemuxer* mDemuxer = nullptr;
    // Video ring: bytes [read, inFlight) went to the decoder, [inFlight, write) are queued; used counts both.
    uint8_t* mVideoRing = nullptr;
    uint32_t mVideoRead = 0;
    uint32_t mVideoInFlight = 0;
    uint32_t mVideoWrite = 0;
    uint32_t mVideoUsed = 0;
    // Audio ring: fill bytes from the read offset on, wrapping.
    uint8_t* mAudioRing = nullptr;
    uint32_t mAudioRingSize = 0;
    uint32_t mAudioRead = 0;
    uint32_t mAudioFill = 0;
    bool mAudioFull = false;
    uint32_t mAudioHeaderBytes = 0;
    uint8_t mAudioHeader[kMpegAudioHeaderSize] = {};
    int mSourceKind = 0;
    int mStreamKind = 0;
    int mAudioMode = 0;
    int mAudioStream = 0;
    int mPixelFormat = 0;
    int mDoubleBuffer = 0;
    // Set by a read that failed (a negative count): the movie is finished at once.
    bool mEnded = false;
    // Set when the source is at its end or kept delivering nothing: reading stops, and the pictures already read are
    // still decoded.
    bool mSourceDry = false;
};

constexpr int kMpegSourceCallback = 1;
constexpr int kMpegStreamProgram2 = 2;
constexpr int kMpegPixel32 = 256;

// Returns the previous current context.
MpegPlaybackContext* MpegSetCurrent(MpegPlaybackContext* context);
MpegPlaybackContext* MpegGetCurrent();

// Sets the context up (create: allocate and find the picture size; otherwise rewind it and keep every buffer). The
// context becomes current. 1 on success, 0 on failure (the caller then destroys it).
[[nodiscard]] int MpegSetup(int create, MpegPlaybackContext* context, int sourceKind, int streamKind, int audioMode,
                            int audioStream, MpegRewindCallback rewind, MpegReadCallback read, void* user,
                            int doubleBuffer, int frameBufferWidth, int pixelFormat);
[[nodiscard]] int MpegRestart();
// Frees every buffer of the current context and zeroes it.
void MpegDestroy();
// Reads and demultiplexes; answers the bytes demultiplexed (0: nothing).
uint32_t MpegPump(bool blocking);
// Decodes the next picture; on success *packet names its upload, aimed at the graphics-memory base. 1 / 0.
[[nodiscard]] int MpegGetPicture(MpegUploadPacket** packet, uint32_t base);
// For a read callback whose source has delivered its last byte (it then answers 0): reading stops, and the pictures
// already read are still decoded. A negative count instead is a failed read, which finishes the movie at once.
void MpegSourceAtEnd();
// The ended flag, or the decoder at the end of its stream.
bool MpegIsFinished();
// Runs the feed on the audio ring and takes from the ring the bytes it answers.
using MpegAudioFeedFunction = uint32_t (*)(const uint8_t* ring, uint32_t size, uint32_t readOffset, uint32_t fill,
                                           void* argument);
void MpegFeedAudio(MpegAudioFeedFunction feed, void* argument);
// The captured sound header, false until all 40 bytes are in or when its values cannot be played in the mode.
bool MpegGetAudioHeader(const MpegPlaybackContext& context, MpegAudioHeader& header);

// The frame rate of a sequence header's code, -1 for the codes that have none.
float MpegFrameRate(int code);
// Stops demultiplexing the current context's sound (when the movie audio cannot play it); its ring is emptied.
void MpegDisableAudio();
