// movieplay: plays a ".pss" movie with the game's movie player.
//   movieplay --movie path/name.pss [--headless] [--dump-frames folder] [--wav sound.wav] [--check count]
// In a window the pictures show at the movie's frame rate with the sound heard; headless, time is virtual, each
// picture can be written as a PNG (frame_000.png, ...) and the sound to a WAV. --check makes the run fail unless
// exactly count pictures were decoded, the movie then ended, and no two pictures in a row were the same.

#include "base/files/FileSystem.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GsOutput.h"
#include "host/gs/window/GsWindow.h"
#include "host/iop/IopHost.h"
#include "host/spu2/HostSpu.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "sound/movie/MoviePlayer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace
{
constexpr int kMacroblock = 16;
constexpr int kMacroblockBytes = 1024;
constexpr int kWindowScale = 2;
// A movie still playing after this many updates is taken to have hung.
constexpr int kMaxUpdates = 100000;
constexpr uint32_t kFullVolume = 0x3FFF;

struct Options
{
    std::string mMovie;
    bool mHeadless = false;
    std::string mDumpFolder;
    std::string mWav;
    int mCheck = -1;
};

int Usage()
{
    std::fprintf(stderr, "usage: movieplay --movie path/name.pss [--headless] [--dump-frames folder] [--wav file] "
                         "[--check count]\n");
    return 2;
}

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
    for (int i = 1; i < argc; ++i)
    {
        std::string key = argv[i];
        bool hasValue = i + 1 < argc;
        if (key == "--headless")
            options.mHeadless = true;
        else if (key == "--movie" && hasValue)
            options.mMovie = argv[++i];
        else if (key == "--dump-frames" && hasValue)
            options.mDumpFolder = argv[++i];
        else if (key == "--wav" && hasValue)
            options.mWav = argv[++i];
        else if (key == "--check" && hasValue)
            options.mCheck = std::atoi(argv[++i]);
        else
            return Usage();
    }
    std::filesystem::path movie(options.mMovie);
    // Names resolve without regard to case, as on the disc.
    if (options.mMovie.empty() || (movie.extension() != ".pss" && movie.extension() != ".PSS"))
    {
        return Usage();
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
    if (!HostSpuStart(sound) && !HostSpuStart(HostSpuSettings{}))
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
    if (!options.mHeadless && !window.Open("movieplay", kWindowScale))
    {
        return 1;
    }
    if (!options.mDumpFolder.empty())
    {
        std::filesystem::create_directories(options.mDumpFolder);
    }
    double rate = player->GetFrameRate() > 0 ? double(player->GetFrameRate()) : 30.0;
    auto frameTime = std::chrono::duration<double>(1.0 / rate);
    auto next = std::chrono::steady_clock::now();
    int pictures = 0;
    bool repeated = false;
    GsPicture previous;
    for (int update = 0; update < kMaxUpdates && player->IsPlaying(); ++update)
    {
        if (player->Update(MovieFrameBuffer{}, false))
        {
            GsPicture picture = Unpack(*player->GetPicturePacket(), player->GetWidth(), player->GetHeight());
            repeated = repeated || picture.mRgba == previous.mRgba;
            if (!options.mDumpFolder.empty())
            {
                char file[32];
                std::snprintf(file, sizeof(file), "/frame_%03d.png", pictures);
                if (!GsWritePng((options.mDumpFolder + file).c_str(), picture.mWidth, picture.mHeight,
                                picture.mRgba.data()))
                {
                    return 1;
                }
            }
            if (!options.mHeadless)
            {
                window.Present(picture, 0);
            }
            previous = std::move(picture);
            ++pictures;
        }
        if (options.mHeadless)
        {
            HostAdvanceCycles(uint64_t(kHostCyclesPerMs * 1000.0 / rate));
            HostPoll();
        }
        else
        {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameTime);
            std::this_thread::sleep_until(next);
            HostPoll();
            if (!window.PumpEvents())
            {
                break;
            }
        }
    }
    bool ended = !player->IsPlaying();
    player.reset();
    HostSpuStop();
    IopStop();
    FileSystem::UnmountAll();
    std::printf("movieplay: %d pictures\n", pictures);
    if (options.mCheck >= 0 && (pictures != options.mCheck || !ended || repeated))
    {
        std::fprintf(stderr, "movieplay: expected %d different pictures and the end, got %d%s%s\n", options.mCheck,
                     pictures, ended ? "" : ", still playing", repeated ? ", a picture repeated" : "");
        return 1;
    }
    return 0;
}
