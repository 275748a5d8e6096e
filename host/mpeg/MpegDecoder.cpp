#include "host/mpeg/MpegDecoder.h"

#include "host/system/HostReport.h"

#include <algorithm>
#include <array>
#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

namespace
{
constexpr int kMacroblockSize = 16;
constexpr int kMacroblockBytes = kMacroblockSize * kMacroblockSize * 4;
constexpr int kRowBytes = kMacroblockSize * 4;
constexpr uint8_t kOpaqueAlpha = 0x80;
constexpr uint8_t kSequenceEndCode = 0xB7;
// Parsed input is dropped from the front once this much has gathered, so the queue does not grow with the movie.
constexpr size_t kCompactAt = 65536;

// BT.601 limited range in 8.8 fixed point.
constexpr int kLumaScale = 298;
constexpr int kLumaOffset = 16;
constexpr int kChromaOffset = 128;
constexpr int kRound = 128;
constexpr int kRedFromV = 409;
constexpr int kGreenFromU = 100;
constexpr int kGreenFromV = 208;
constexpr int kBlueFromU = 516;
// The converted values lie within [-kClampBias, kClampBias) before clamping (blue reaches 534, red -223).
constexpr int kClampBias = 1024;

// A table that clamps a converted value to 0..255, indexed from -kClampBias.
const uint8_t* ClampTable()
{
    static const auto table = []
    {
        std::array<uint8_t, 2 * kClampBias> values{};
        for (int i = 0; i < 2 * kClampBias; ++i)
        {
            values[size_t(i)] = uint8_t(std::clamp(i - kClampBias, 0, 255));
        }
        return values;
    }();
    return table.data() + kClampBias;
}
} // namespace

MpegDecoder::MpegDecoder() = default;

MpegDecoder::~MpegDecoder()
{
    av_parser_close(mParser);
    avcodec_free_context(&mCodec);
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
}

bool MpegDecoder::Create(const Callbacks& callbacks)
{
    mCallbacks = callbacks;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
    {
        HostReport("mpeg: the library has no MPEG-2 video decoder");
        return false;
    }
    // The library's own messages stay quiet: what matters reaches the host's reports from here.
    av_log_set_level(AV_LOG_QUIET);
    mCodec = avcodec_alloc_context3(codec);
    mParser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    if (mCodec)
    {
        // One thread: the movie decodes on the game thread, between its other work.
        mCodec->thread_count = 1;
    }
    if (!mCodec || !mParser || !mPacket || !mFrame || avcodec_open2(mCodec, codec, nullptr) < 0)
    {
        HostReport("mpeg: cannot set up the MPEG-2 video decoder");
        avcodec_free_context(&mCodec);
        return false;
    }
    return true;
}

void MpegDecoder::Reset()
{
    if (!mCodec)
    {
        return;
    }
    avcodec_flush_buffers(mCodec);
    av_parser_close(mParser);
    mParser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    mInput.clear();
    mInputAt = 0;
    mEndCodeSeen = false;
    mHaveNext = false;
    mDraining = false;
    mEnded = false;
}

void MpegDecoder::Feed(const uint8_t* data, size_t size)
{
    if (mInputAt >= kCompactAt)
    {
        mInput.erase(mInput.begin(), mInput.begin() + ptrdiff_t(mInputAt));
        mInputAt = 0;
    }
    if (mEndCodeSeen)
    {
        return;
    }
    size_t start = mInput.size();
    mInput.insert(mInput.end(), data, data + size);
    mFedTotal += size;
    // A start code may straddle two feeds.
    for (size_t i = start >= 3 ? start - 3 : 0; i + 4 <= mInput.size(); ++i)
    {
        if (mInput[i] == 0 && mInput[i + 1] == 0 && mInput[i + 2] == 1 && mInput[i + 3] == kSequenceEndCode)
        {
            mInput.resize(i + 4);
            mEndCodeSeen = true;
            break;
        }
    }
}

// Parses fed input until one coded picture is complete and sends it; asks for input when it runs out. False once the
// input has ended and the decoder has been told to drain.
bool MpegDecoder::SendNextPacket()
{
    for (;;)
    {
        if (mCallbacks.mBackground)
        {
            mCallbacks.mBackground(mCallbacks.mUser);
        }
        if (mInputAt == mInput.size())
        {
            uint64_t before = mFedTotal;
            if (mCallbacks.mNoData && !mEndCodeSeen)
            {
                mCallbacks.mNoData(mCallbacks.mUser);
            }
            if (mFedTotal == before || mInputAt == mInput.size())
            {
                StartDraining();
                return false;
            }
        }
        size_t left = mInput.size() - mInputAt;
        uint8_t* data = nullptr;
        int size = 0;
        int used = av_parser_parse2(mParser, mCodec, &data, &size, mInput.data() + mInputAt,
                                    int(std::min<size_t>(left, INT32_MAX)), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        mInputAt += size_t(std::max(used, 0));
        if (used <= 0 && size == 0)
        {
            // A parser that takes nothing would be asked again for ever: drop what it refuses.
            mInputAt = mInput.size();
        }
        if (size > 0)
        {
            mPacket->data = data;
            mPacket->size = size;
            int result = avcodec_send_packet(mCodec, mPacket);
            if (result < 0 && result != AVERROR(EAGAIN))
            {
                HostReport("mpeg: a damaged picture of %d bytes was skipped", size);
            }
            return true;
        }
    }
}

void MpegDecoder::StartDraining()
{
    // The parser gives up the picture it still holds, then the decoder gives up the pictures it holds back.
    uint8_t* data = nullptr;
    int size = 0;
    av_parser_parse2(mParser, mCodec, &data, &size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (size > 0)
    {
        mPacket->data = data;
        mPacket->size = size;
        avcodec_send_packet(mCodec, mPacket);
    }
    avcodec_send_packet(mCodec, nullptr);
    mDraining = true;
    if (!mEndCodeSeen)
    {
        HostReport("mpeg: the video stream stops without its end code (a cut or damaged movie)");
    }
}

// Once nothing more can come in, the next picture is fetched now, so that the end shows as soon as the last picture
// has been handed out.
void MpegDecoder::LookAhead()
{
    if (!mDraining && mEndCodeSeen && mInputAt == mInput.size())
    {
        StartDraining();
    }
    if (mDraining)
    {
        mHaveNext = avcodec_receive_frame(mCodec, mFrame) == 0;
        mEnded = !mHaveNext;
    }
}

bool MpegDecoder::DecodePicture(uint8_t* pixels, int columns, int rows)
{
    if (!mCodec || mEnded)
    {
        return false;
    }
    for (;;)
    {
        int result = mHaveNext ? 0 : avcodec_receive_frame(mCodec, mFrame);
        mHaveNext = false;
        if (result == 0)
        {
            ConvertPicture(pixels, columns, rows);
            av_frame_unref(mFrame);
            LookAhead();
            return true;
        }
        if (result != AVERROR(EAGAIN) || mDraining)
        {
            mEnded = true;
            return false;
        }
        SendNextPacket();
    }
}

void MpegDecoder::ConvertPicture(uint8_t* pixels, int columns, int rows) const
{
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(mFrame->format));
    if (!format || format->nb_components < 3 || (format->flags & AV_PIX_FMT_FLAG_RGB))
    {
        HostReport("mpeg: a picture in an unexpected pixel format was skipped");
        return;
    }
    int width = std::min(mFrame->width, columns * kMacroblockSize);
    int height = std::min(mFrame->height, rows * kMacroblockSize);
    int shiftX = format->log2_chroma_w;
    int shiftY = format->log2_chroma_h;
    size_t columnBytes = size_t(rows) * kMacroblockBytes;
    const uint8_t* clamp = ClampTable();
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* lineY = mFrame->data[0] + ptrdiff_t(y) * mFrame->linesize[0];
        const uint8_t* lineU = mFrame->data[1] + ptrdiff_t(y >> shiftY) * mFrame->linesize[1];
        const uint8_t* lineV = mFrame->data[2] + ptrdiff_t(y >> shiftY) * mFrame->linesize[2];
        // Each macroblock column's row of 16 pixels is 64 contiguous bytes.
        for (int x0 = 0; x0 < width; x0 += kMacroblockSize)
        {
            uint8_t* out = pixels + size_t(x0 / kMacroblockSize) * columnBytes + size_t(y) * kRowBytes;
            int count = std::min(kMacroblockSize, width - x0);
            for (int i = 0; i < count; ++i, out += 4)
            {
                int x = x0 + i;
                int c = kLumaScale * (lineY[x] - kLumaOffset) + kRound;
                int u = lineU[x >> shiftX] - kChromaOffset;
                int v = lineV[x >> shiftX] - kChromaOffset;
                out[0] = clamp[(c + kRedFromV * v) >> 8];
                out[1] = clamp[(c - kGreenFromU * u - kGreenFromV * v) >> 8];
                out[2] = clamp[(c + kBlueFromU * u) >> 8];
                out[3] = kOpaqueAlpha;
            }
        }
    }
}
