#include "game/system/MoviePicture.h"

#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RenderTarget.h"
#include "render/screen/TextureBlit.h"
#include "sound/movie/MoviePlayer.h"

#include <utility>

namespace
{
// The pictures come as 32-bit colour, 8 x 64 pixels a row of the frame buffer they are uploaded into.
constexpr uint32_t kPictureFormat = 0x00;
constexpr int kPictureWidth = MoviePlayer::kFrameBufferWidth * kMpegFrameBufferUnit;
constexpr uint32_t kPictureLog2Width = 9;
constexpr int kPictureBytesPerPixel = 4;
// The depth formats of two bytes a pixel (the others take four).
constexpr uint32_t kDepthFormat16 = 0x32;
constexpr uint32_t kDepthFormat16S = 0x3A;
// At most one movie frame every two fields.
constexpr uint32_t kFieldsPerFrame = 2;
// A field is due every 1/50 or 1/60 s: a second without one is a hang.
constexpr uint64_t kLongestFieldWait = 1000 * kTicksPerMs;
constexpr uint32_t kDmaAddressShift = 32;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr float kFarDepth = 1.0f;
} // namespace

// The chain places each column of the picture with the transfer position, which the renderer's own uploads take to be
// 0 and never set: it is put back at once, or every texture made resident afterwards would land beside its place.
void MoviePicture::CallUploadFromFrame(const MpegUploadPacket& packet)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    builder.CloseTag();
    builder.OpenTag(kListTagCall, ListTagWord(kListTagCall) | uint64_t(DmaAddr(packet.mChain)) << kDmaAddressShift);
    builder.CloseTag();
    alignas(16) const uint64_t transferReset[] = {GifTag(1, 1, true), kGifRegAd, 0, kGsRegTrxpos};
    MicroprogramCache::KickProgram(builder, transferReset, 2);
}

bool MoviePicture::MakeTarget(HwRenderer& renderer, int movieHeight, RenderTarget& picture)
{
    const RenderTarget* depth = renderer.GetFrameBuffer(2);
    if (depth == nullptr || movieHeight <= 0)
    {
        return false;
    }
    const int depthBytes = depth->mPixelFormat == kDepthFormat16 || depth->mPixelFormat == kDepthFormat16S ? 2 : 4;
    const int64_t room = int64_t(depth->mBufferWidth) * kMpegFrameBufferUnit * depth->mHeight * depthBytes;
    if (int64_t(kPictureWidth) * movieHeight * kPictureBytesPerPixel > room)
    {
        return false;
    }
    uint32_t log2Height = 0;
    while ((1 << log2Height) < movieHeight)
    {
        ++log2Height;
    }
    picture = *depth;
    picture.mBufferWidth = MoviePlayer::kFrameBufferWidth;
    picture.mPixelFormat = kPictureFormat;
    picture.mLog2Width = kPictureLog2Width;
    picture.mLog2Height = log2Height;
    picture.mOwnedPages = 0;
    picture.mWidth = kPictureWidth;
    picture.mHeight = 1 << log2Height;
    return true;
}

void MoviePicture::Draw(HwRenderer& renderer, const RenderTarget& picture, int width, int height, bool letterboxed)
{
    IntRect screen = renderer.GetRenderTargetRect();
    if (letterboxed)
    {
        const int32_t bar = (screen.mY1 - screen.mY0) / 8;
        screen.mY0 += bar;
        screen.mY1 -= bar;
    }
    BlitRequest request{};
    request.mRenderer = &renderer;
    request.mSource.mTarget = &picture;
    request.mDestination = renderer.GetFrameBuffer(0);
    request.mSourceRect = {0.0f, 0.0f, float(width), float(height)};
    request.mClampRegion = request.mSourceRect;
    request.mX0 = float(screen.mX0);
    request.mY0 = float(screen.mY0);
    request.mX1 = float(screen.mX1);
    request.mY1 = float(screen.mY1);
    request.mBlend = int32_t(BlitBlend::Copy);
    request.mColourOnly = 1;
    request.mColour = Colour(255, 255, 255, 255);
    BlitToScreen(request);
}

void MoviePicture::WaitForFields(uint32_t field)
{
    const uint64_t start = UpdateTicks();
    // Unsigned: the counter may wrap during the wait.
    while (HwRenderer::GetFrameState().mFieldCounter - field < kFieldsPerFrame)
    {
        HostPoll();
        if (UpdateTicks() - start > kLongestFieldWait)
        {
            ReportUnder("movie", "No field came for a second while a movie played: its frames go on unpaced");
            return;
        }
    }
}

MoviePicture::Result MoviePicture::Run(std::unique_ptr<MoviePlayer> player, const String& movie, bool letterboxed,
                                       FrameListener* listener)
{
    Result result;
    HwRenderer* renderer = HwRenderer::Get();
    const bool running = renderer != nullptr && renderer->IsInitialised();
    RenderTarget picture{};
    const bool drawn = running && MakeTarget(*renderer, player->GetHeight(), picture);
    if (running && !drawn)
    {
        ReportUnder("movie", "The movie \"%s\" (%d x %d) has no room to be drawn: it is only heard", movie.GetText(),
                    player->GetWidth(), player->GetHeight());
    }
    // The movie's frames are frames of their own: the caller's frame is sent with what it holds.
    const bool reopen = drawn && renderer->IsInFrame();
    if (reopen)
    {
        renderer->EndFrame();
        renderer->StampFrameTime();
    }
    const MoviePlayer::DisplayHook previousHook = MoviePlayer::SetDisplayHook(drawn ? &CallUploadFromFrame : nullptr);
    const uint64_t start = GetTimeMs();
    int update = 0;
    for (; update < kMaxUpdates && player->IsPlaying(); ++update)
    {
        const uint64_t elapsed = GetTimeMs() - start;
        const uint32_t field = HwRenderer::GetFrameState().mFieldCounter;
        if (!drawn || renderer->BeginFrame() == 0)
        {
            // No frame to call the upload from: the picture is decoded and the sound fed all the same.
            (void)MoviePlayer::SetDisplayHook(nullptr);
            result.mPictures += player->Update(MovieFrameBuffer{}, false) ? 1 : 0;
            (void)MoviePlayer::SetDisplayHook(drawn ? &CallUploadFromFrame : nullptr);
            if (drawn)
            {
                WaitForFields(field);
            }
        }
        else
        {
            renderer->ResetRenderState();
            // Black behind the picture; the depth memory is the picture's and is left alone.
            renderer->Clear(1, kOpaqueBlack, 0, kFarDepth);
            result.mPictures += player->Update(MovieFrameBuffer{picture.mGsBlock}, false) ? 1 : 0;
            if (player->GetPicturePacket() != nullptr)
            {
                Draw(*renderer, picture, player->GetWidth(), player->GetHeight(), letterboxed);
                ++result.mDrawnFrames;
            }
            if (listener != nullptr)
            {
                listener->DrawOver(*renderer, elapsed);
            }
            renderer->EndFrame();
            renderer->StampFrameTime();
            WaitForFields(field);
        }
        if (listener != nullptr && !listener->KeepPlaying(*player, elapsed))
        {
            break;
        }
    }
    (void)MoviePlayer::SetDisplayHook(previousHook);
    // The last frames' display lists call the picture's upload chain, which the player frees as it closes: they are
    // let through first (four blanks, as the console's player waits).
    if (drawn)
    {
        renderer->WaitForVSyncs();
    }
    if (update >= kMaxUpdates && player->IsPlaying())
    {
        ReportUnder("movie", "The movie \"%s\" still plays after %d updates: it is stopped", movie.GetText(),
                    kMaxUpdates);
    }
    if (player->IsPlaying())
    {
        (void)player->Stop();
    }
    player.reset();
    if (reopen)
    {
        (void)renderer->BeginFrame();
    }
    return result;
}
