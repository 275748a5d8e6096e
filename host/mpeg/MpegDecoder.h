#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The host's picture decoder for MPEG-1/2 video elementary streams, standing in for the console's image processing
// unit and its decoder library: it takes the elementary stream as the caller transfers it in (Feed), asks for more
// through the no-data callback whenever it runs dry, calls the background callback while it works, and decodes one
// picture per call into 32-bit RGBA macroblocks.
//
// Picture layout (what the graphics upload packet expects): columns x rows macroblocks of 16 x 16 pixels, stored
// column after column, each column's macroblocks one below the other; pixel (x, y) is at
// (x / 16) * rows * 1024 + y * 64 + (x % 16) * 4, bytes R G B A, alpha 0x80 (opaque for the graphics unit). Colours
// are converted with BT.601 limited-range integer arithmetic. A picture larger than the buffer is clipped; a smaller
// one leaves the rest of the buffer as it was.
//
// The stream ends at its sequence end code (0x000001B7; anything fed after it is dropped, so a source that loops
// back to the movie's start does not run on) or when the no-data callback feeds nothing: the decoder then drains what
// it holds and reports the end of the stream. A picture the decoder library refuses to decode is reported through
// HostReport and skipped. One decoder per movie, on one thread.
class MpegDecoder
{
public:
    struct Callbacks
    {
        // Asked when every fed byte has been parsed: feed more (Feed) or nothing at the end of the stream.
        int (*mNoData)(void* user) = nullptr;
        // Called between steps of the decode, for work that overlaps it.
        int (*mBackground)(void* user) = nullptr;
        void* mUser = nullptr;
    };

    MpegDecoder();
    ~MpegDecoder();
    MpegDecoder(const MpegDecoder&) = delete;
    MpegDecoder& operator=(const MpegDecoder&) = delete;

    // False, reported, when the library cannot set up a decoder.
    [[nodiscard]] bool Create(const Callbacks& callbacks);
    bool IsCreated() const { return mCodec != nullptr; }
    // Forgets the fed input, the pictures in progress and the end of the stream; keeps the callbacks.
    void Reset();
    // Hands elementary-stream bytes to the decoder (copied).
    void Feed(const uint8_t* data, size_t size);
    // Decodes the next picture into pixels (columns x rows macroblocks). False at the end of the stream.
    [[nodiscard]] bool DecodePicture(uint8_t* pixels, int columns, int rows);
    bool IsEnded() const { return mEnded; }
    // Bytes fed and not yet parsed.
    size_t GetQueued() const { return mInput.size() - mInputAt; }

private:
    bool SendNextPacket();
    void StartDraining();
    void LookAhead();
    void ConvertPicture(uint8_t* pixels, int columns, int rows) const;

    Callbacks mCallbacks;
    struct AVCodecContext* mCodec = nullptr;
    struct AVCodecParserContext* mParser = nullptr;
    struct AVPacket* mPacket = nullptr;
    struct AVFrame* mFrame = nullptr;
    std::vector<uint8_t> mInput;
    size_t mInputAt = 0;
    uint64_t mFedTotal = 0;
    bool mEndCodeSeen = false;
    // The next picture, fetched by the look-ahead, waits in mFrame.
    bool mHaveNext = false;
    bool mDraining = false;
    bool mEnded = false;
};
