// movieplay: plays a ".pss" movie with the game's movie player and renderer.
//   movieplay --movie path/name.pss [--headless] [--dump-frames folder] [--wav sound.wav] [--check count]
// Each picture goes the game's way: the player's display hook calls the picture's upload chain from the frame's
// display list, which puts it into an off-screen target in graphics memory, and the renderer draws that target over
// the whole screen. In a window the frames show with the sound heard; headless, time is virtual, each shown frame can
// be written as a PNG (frame_000.png, ...) and the sound to a WAV. --check makes the run fail unless exactly count
// pictures were decoded, the movie then ended, no two pictures in a row were the same, and every shown frame matches
// its decoded picture (sampled at each picture pixel's place on the screen) within a small tolerance.

#include "base/files/FileSystem.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/commandline/OptionReader.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "host/gs/window/GsWindow.h"
#include "host/iop/IopHost.h"
#include "host/spu2/HostSpu.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/screen/TextureBlit.h"
#include "sound/movie/MoviePlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int kMacroblock = 16;
constexpr int kMacroblockBytes = 1024;
constexpr int kWindowScale = 2;
// A movie still playing after this many updates is taken to have hung.
constexpr int kMaxUpdates = 100000;
constexpr uint32_t kFullVolume = 0x3FFF;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 448;
constexpr int32_t kSurface32 = 5;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
// The most a shown pixel may differ, per channel, from the decoded one it was drawn from.
constexpr int kTolerance = 4;
constexpr uint32_t kDmaAddressShift = 32;

struct Options
{
    std::string mMovie;
    bool mHeadless = false;
    std::string mDumpFolder;
    std::string mWav;
    int mCheck = -1;
};

constexpr const char* kUsage =
    "movieplay --movie path/name.pss [--headless] [--dump-frames folder] [--wav file] [--check count]";
// More pictures than any movie of a disc holds (an hour at 60 a second).
constexpr int kMaxCheckedPictures = 60 * 60 * 60;

// The picture in scan-line order, alpha made opaque for viewing.
GsPicture Unpack(const MpegUploadPacket& packet, int width, int height)
{
    GsPicture picture;
    picture.mWidth = width;
    picture.mHeight = height;
    picture.mRgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* from = packet.mPixels + size_t(x / kMacroblock) * size_t(packet.mRows) * kMacroblockBytes +
                                  size_t(y) * kMacroblock * 4 + size_t(x % kMacroblock) * 4;
            uint8_t* to = &picture.mRgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 0xFF;
        }
    }
    return picture;
}

// The player's display hook: the frame's display list calls the picture's upload chain.
void CallUploadFromFrame(const MpegUploadPacket& packet)
{
    DisplayListBuilder& builder = HwRenderer::GetFrameBuilder();
    builder.CloseTag();
    builder.OpenTag(kListTagCall, ListTagWord(kListTagCall) | uint64_t(DmaAddr(packet.mChain)) << kDmaAddressShift);
    builder.CloseTag();
}

// The uploaded picture over the whole screen, texel for texel scaled.
void DrawFullScreen(HwRenderer& renderer, const RenderTarget& picture, int width, int height)
{
    BlitRequest request{};
    request.mRenderer = &renderer;
    request.mSource.mTarget = &picture;
    request.mDestination = renderer.GetFrameBuffer(0);
    request.mSourceRect = {0.0f, 0.0f, float(width), float(height)};
    request.mClampRegion = request.mSourceRect;
    request.mX1 = float(kScreenWidth);
    request.mY1 = float(kScreenHeight);
    request.mBlend = int32_t(BlitBlend::Copy);
    request.mColourOnly = 1;
    request.mColour = Colour(255, 255, 255, 255);
    BlitToScreen(request);
}

// The frame on show, alpha made opaque.
bool ReadShownFrame(HwRenderer& renderer, GsPicture& picture)
{
    const RenderTarget& shown = *renderer.GetFrameBuffer(1);
    return GsReadShownPicture(GraphicsPath::Get().GetGs(), shown.mGsBlock, shown.mBufferWidth, shown.mPixelFormat,
                              shown.mWidth, shown.mHeight, picture);
}

// Whether every decoded pixel shows at the centre of its place on the screen within the tolerance, as itself or as
// one of its neighbours (the screen's sampling may land half a texel off where the picture is scaled by a fraction).
bool MatchesDecoded(const GsPicture& shown, const GsPicture& decoded)
{
    for (int y = 0; y < decoded.mHeight; ++y)
    {
        for (int x = 0; x < decoded.mWidth; ++x)
        {
            int sx = (2 * x + 1) * shown.mWidth / (2 * decoded.mWidth);
            int sy = (2 * y + 1) * shown.mHeight / (2 * decoded.mHeight);
            const uint8_t* a = &shown.mRgba[(size_t(sy) * size_t(shown.mWidth) + size_t(sx)) * 4];
            bool found = false;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, decoded.mHeight - 1) && !found; ++ny)
            {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, decoded.mWidth - 1) && !found; ++nx)
                {
                    const uint8_t* b = &decoded.mRgba[(size_t(ny) * size_t(decoded.mWidth) + size_t(nx)) * 4];
                    found = std::abs(int(a[0]) - int(b[0])) <= kTolerance &&
                            std::abs(int(a[1]) - int(b[1])) <= kTolerance &&
                            std::abs(int(a[2]) - int(b[2])) <= kTolerance;
                }
            }
            if (!found)
            {
                std::fprintf(stderr, "movieplay: the picture's pixel (%d, %d) does not show at (%d, %d)\n", x, y, sx,
                             sy);
                return false;
            }
        }
    }
    return true;
}

// The routing the sound driver module sets up: core 1's block input to its output at full volume.
void RouteMovieSound()
{
    const IopKernel* kernel = IopGetKernel();
    kernel->SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_LEFT, kFullVolume);
    kernel->SpuSetCore(1, IOP_SPU_CORE_MASTER_VOLUME_RIGHT, kFullVolume);
    kernel->SpuSetCore(1, IOP_SPU_CORE_MIXER, IOP_SPU_MIX_INPUT_DRY_LEFT | IOP_SPU_MIX_INPUT_DRY_RIGHT);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    OptionReader reader("movieplay", kUsage);
    reader.Flag("--headless", options.mHeadless)
        .Text("--movie", options.mMovie)
        .Text("--dump-frames", options.mDumpFolder)
        .Text("--wav", options.mWav)
        .Integer("--check", options.mCheck, 0, kMaxCheckedPictures);
    if (!reader.Read(argc, argv))
    {
        return reader.ExitStatus();
    }
    std::filesystem::path movie(options.mMovie);
    // Names resolve without regard to case, as on the disc.
    if (options.mMovie.empty() || (movie.extension() != ".pss" && movie.extension() != ".PSS"))
    {
        return reader.Refuse("--movie names a \".pss\" file");
    }
    HostSetTimeMode(options.mHeadless ? HostTimeMode::Virtual : HostTimeMode::Real);
    IopStart(HostPtr);
    HostSpuSettings sound;
    if (!options.mWav.empty())
    {
        sound.mOutput = HostSpuOutput::Wav;
        sound.mWavPath = options.mWav;
    }
    else if (!options.mHeadless)
    {
        sound.mOutput = HostSpuOutput::Sdl;
    }
    // A WAV file asked for and not writable fails the run (HostSpuStart said why).
    if (!HostSpuStart(sound) && (sound.mOutput == HostSpuOutput::Wav || !HostSpuStart(HostSpuSettings{})))
    {
        return 1;
    }
    RouteMovieSound();
    std::string folder = movie.parent_path().empty() ? "." : movie.parent_path().string();
    if (!FileSystem::Mount("movie:", new HostFolderDevice(folder, "movie:"), false))
    {
        std::fprintf(stderr, "movieplay: cannot mount \"%s\"\n", folder.c_str());
        return 1;
    }
    std::unique_ptr<MoviePlayer> player(MoviePlayer::Create());
    player->SetMode(0, 0, 0);
    String name = "movie:";
    name += movie.stem().string().c_str();
    if (!player->Open(name, true))
    {
        std::fprintf(stderr, "movieplay: cannot play \"%s\" (state %d)\n", options.mMovie.c_str(), player->GetState());
        return 1;
    }
    std::printf("movieplay: %d x %d at %.3f frames per second\n", player->GetWidth(), player->GetHeight(),
                double(player->GetFrameRate()));
    GsWindow window;
    if (!options.mHeadless)
    {
        if (!window.Open("movieplay", kWindowScale))
        {
            return 1;
        }
        GraphicsPath::Get().GetOutput().SetPresenter(&window);
    }
    DisplaySettings settings;
    settings.mWidth = kScreenWidth;
    settings.mHeight = kScreenHeight;
    settings.mColourBits = 32;
    settings.mVideoMode = 1;
    HwRenderer* renderer = HwRenderer::Create();
    if (renderer->Init(settings) != 1)
    {
        std::fprintf(stderr, "movieplay: the renderer did not start\n");
        return 1;
    }
    // The player uploads into a target as wide as the frame-buffer width it gives the pictures. The screen copy reads
    // a target's texels over its whole power-of-two height, so the target is made that tall.
    int targetHeight = 1;
    while (targetHeight < player->GetHeight())
    {
        targetHeight *= 2;
    }
    RenderTarget* picture = renderer->CreateRenderTarget(
        {MoviePlayer::kFrameBufferWidth * kMpegFrameBufferUnit, targetHeight, kSurface32, {}});
    if (!picture || int(picture->mBufferWidth) != MoviePlayer::kFrameBufferWidth)
    {
        std::fprintf(stderr, "movieplay: no room in graphics memory for the pictures\n");
        return 1;
    }
    MoviePlayer::SetDisplayHook(CallUploadFromFrame);
    if (!options.mDumpFolder.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(options.mDumpFolder, error);
        if (error)
        {
            std::fprintf(stderr, "movieplay: the folder \"%s\" cannot be made: %s\n", options.mDumpFolder.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    int pictures = 0;
    bool repeated = false;
    bool mismatched = false;
    GsPicture previous;
    for (int update = 0; update < kMaxUpdates && player->IsPlaying(); ++update)
    {
        renderer->BeginFrame();
        renderer->Clear(1, kOpaqueBlack, 1, 1.0f);
        bool decoded = player->Update(MovieFrameBuffer{picture->mGsBlock}, false);
        if (player->GetPicturePacket())
        {
            DrawFullScreen(*renderer, *picture, player->GetWidth(), player->GetHeight());
        }
        renderer->EndFrame();
        renderer->StampFrameTime();
        renderer->WaitForVSyncs();
        HostPoll();
        if (!options.mHeadless && !window.PumpEvents())
        {
            break;
        }
        if (!decoded)
        {
            continue;
        }
        GsPicture unpacked = Unpack(*player->GetPicturePacket(), player->GetWidth(), player->GetHeight());
        repeated = repeated || unpacked.mRgba == previous.mRgba;
        if (options.mHeadless)
        {
            GsPicture shown;
            if (!ReadShownFrame(*renderer, shown))
            {
                return 1;
            }
            mismatched = mismatched || !MatchesDecoded(shown, unpacked);
            if (!options.mDumpFolder.empty())
            {
                char file[32];
                std::snprintf(file, sizeof(file), "/frame_%03d.png", pictures);
                if (!GsWritePng((options.mDumpFolder + file).c_str(), shown.mWidth, shown.mHeight, shown.mRgba.data()))
                {
                    return 1;
                }
            }
        }
        previous = std::move(unpacked);
        ++pictures;
    }
    bool ended = !player->IsPlaying();
    player.reset();
    MoviePlayer::SetDisplayHook(nullptr);
    HwRenderer::DestroyRenderTarget(picture, 1);
    HostSpuStop();
    IopStop();
    FileSystem::UnmountAll();
    std::printf("movieplay: %d pictures\n", pictures);
    // HostSpu reported what was lost.
    if (HostSpuOutputFailed())
    {
        return 1;
    }
    if (options.mCheck >= 0 && (pictures != options.mCheck || !ended || repeated || mismatched))
    {
        std::fprintf(stderr, "movieplay: expected %d different pictures shown as decoded and the end, got %d%s%s%s\n",
                     options.mCheck, pictures, ended ? "" : ", still playing", repeated ? ", a picture repeated" : "",
                     mismatched ? ", a frame unlike its picture" : "");
        return 1;
    }
    return 0;
}
