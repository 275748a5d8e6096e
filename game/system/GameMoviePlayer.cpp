#include "game/system/GameMoviePlayer.h"

#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "game/system/GameSystem.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RenderTarget.h"
#include "render/screen/TextureBlit.h"
#include "sound/movie/MoviePlayer.h"

#include <memory>

namespace
{
constexpr char kExtension[] = ".pss";
constexpr int kExtensionLength = 4;
constexpr char kDiscDevice[] = "cdrom0:";
// The movie is read whole into memory (the disc device reads into guest memory only through the file module) and
// played with its 16-bit sound, the first sound stream.
constexpr int kSourceMemory = 1;
constexpr int kAudioPcm = 0;

// The pictures come as 32-bit colour, 8 x 64 pixels a row of the frame buffer they are uploaded into.
constexpr uint32_t kPictureFormat = 0x00;
constexpr int kPictureWidth = MoviePlayer::kFrameBufferWidth * kMpegFrameBufferUnit;
constexpr uint32_t kPictureLog2Width = 9;
constexpr int kPictureBytesPerPixel = 4;
// The depth formats of two bytes a pixel (the others take four).
constexpr uint32_t kDepthFormat16 = 0x32;
constexpr uint32_t kDepthFormat16S = 0x3A;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr float kFarDepth = 1.0f;
// At most one movie frame every two fields.
constexpr uint32_t kFieldsPerFrame = 2;
// A field is due every 1/50 or 1/60 s: a second without one is a hang.
constexpr uint64_t kLongestFieldWait = 1000 * kTicksPerMs;
constexpr uint32_t kDmaAddressShift = 32;
// The application's "Aspect" of a 4:3 display.
constexpr int32_t kAspectFourThree = 0;

int gLastPictures = 0;
int gLastDrawn = 0;

// The player's display hook: the frame's display list calls the picture's upload chain, so the picture reaches the
// target in the frame's order, before the copy that draws it. The chain places each column of the picture with the
// transfer position, which the renderer's own uploads take to be 0 and never set: it is put back at once, or every
// texture made resident afterwards would land beside its place.
void CallUploadFromFrame(const MpegUploadPacket& packet)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    builder.CloseTag();
    builder.OpenTag(kListTagCall, ListTagWord(kListTagCall) | uint64_t(DmaAddr(packet.mChain)) << kDmaAddressShift);
    builder.CloseTag();
    alignas(16) const uint64_t transferReset[] = {GifTag(1, 1, true), kGifRegAd, 0, kGsRegTrxpos};
    MicroprogramCache::KickProgram(builder, transferReset, 2);
}

// The target the pictures are uploaded into and drawn from: the depth buffer's memory seen as 32-bit colour, as wide
// as the frame-buffer width the player gives the pictures and as tall as the next power of two of the movie's height
// (a texture's size). False when the renderer has no such memory or the picture does not fit in it.
bool MakePictureTarget(HwRenderer& renderer, int movieHeight, RenderTarget& picture)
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

// The last picture over the screen's width, texel for texel scaled, opaque: over its whole height, or between an
// eighth of it from the top and from the bottom (black above and below) when letterboxed.
void DrawPicture(HwRenderer& renderer, const RenderTarget& picture, int width, int height, bool letterboxed)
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

// Polls until the field counter has moved on by the fields a movie frame lasts since `field`.
void WaitForFields(uint32_t field)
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
} // namespace

String GameMoviePlayer::GetMoviePath(const String& movie)
{
    String name = movie;
    const int length = name.GetLength();
    if (length >= kExtensionLength && name.Mid(length - kExtensionLength, kExtensionLength).EqualsNoCase(kExtension))
    {
        name = String(name.Left(length - kExtensionLength));
    }
    if (name.Find(':') >= 0)
    {
        return name;
    }
    String path(kDiscDevice);
    path += name;
    return path;
}

bool GameMoviePlayer::GetPictureTarget(HwRenderer& renderer, int movieHeight, RenderTarget& picture)
{
    return MakePictureTarget(renderer, movieHeight, picture);
}

void GameMoviePlayer::UploadFromFrame(const MpegUploadPacket& packet)
{
    CallUploadFromFrame(packet);
}

int GameMoviePlayer::GetLastPictureCount()
{
    return gLastPictures;
}

int GameMoviePlayer::GetLastDrawnFrameCount()
{
    return gLastDrawn;
}

bool GameMoviePlayer::Play(const String& movie, const String& subtitles)
{
    (void)subtitles;
    gLastPictures = 0;
    gLastDrawn = 0;
    std::unique_ptr<MoviePlayer> player(MoviePlayer::Create());
    if (player == nullptr)
    {
        return false;
    }
    player->SetMode(kSourceMemory, kAudioPcm, 0);
    if (!player->Open(GetMoviePath(movie), true))
    {
        return false;
    }
    HwRenderer* renderer = HwRenderer::Get();
    const bool running = renderer != nullptr && renderer->IsInitialised();
    // The scripts' movies are anamorphic: a 4:3 display shows them letterboxed.
    const GameSystem* application = GetApplication();
    const bool letterboxed = application != nullptr && application->GetAspect() == kAspectFourThree;
    RenderTarget picture{};
    const bool drawn = running && MakePictureTarget(*renderer, player->GetHeight(), picture);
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
    for (int update = 0; update < kMaxUpdates && player->IsPlaying(); ++update)
    {
        if (!drawn)
        {
            gLastPictures += player->Update(MovieFrameBuffer{}, false) ? 1 : 0;
            continue;
        }
        const uint32_t field = HwRenderer::GetFrameState().mFieldCounter;
        if (renderer->BeginFrame() == 0)
        {
            // No frame to call the upload from: the picture is decoded and the sound fed all the same.
            (void)MoviePlayer::SetDisplayHook(nullptr);
            gLastPictures += player->Update(MovieFrameBuffer{}, false) ? 1 : 0;
            (void)MoviePlayer::SetDisplayHook(&CallUploadFromFrame);
            WaitForFields(field);
            continue;
        }
        renderer->ResetRenderState();
        // Black behind the picture; the depth memory is the picture's and is left alone.
        renderer->Clear(1, kOpaqueBlack, 0, kFarDepth);
        gLastPictures += player->Update(MovieFrameBuffer{picture.mGsBlock}, false) ? 1 : 0;
        if (player->GetPicturePacket() != nullptr)
        {
            DrawPicture(*renderer, picture, player->GetWidth(), player->GetHeight(), letterboxed);
            ++gLastDrawn;
        }
        renderer->EndFrame();
        renderer->StampFrameTime();
        WaitForFields(field);
    }
    (void)MoviePlayer::SetDisplayHook(previousHook);
    // The last frames' display lists call the picture's upload chain, which the player frees as it closes: they are
    // let through first (four blanks, as the console's player waits).
    if (drawn)
    {
        renderer->WaitForVSyncs();
    }
    if (player->IsPlaying())
    {
        ReportUnder("movie", "The movie \"%s\" still plays after %d updates: it is stopped", movie.GetText(),
                    kMaxUpdates);
        (void)player->Stop();
    }
    player.reset();
    if (reopen)
    {
        (void)renderer->BeginFrame();
    }
    return true;
}
