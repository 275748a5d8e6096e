// The full-screen movie's frame on one thread, through the renderer headless, on the sample disc's movie (256 x 192,
// 60 pictures) read from the disc's archive into memory:
//
//   Movie/Frame: the menus' movie player as a level script plays it: each frame the picture decoded, uploaded into
//     the depth buffer's memory from the frame's display list and drawn over the screen, and the subtitle of its
//     ".tts" file in the built-in font; one whole movie an iteration, the time per frame its counter.
//   Movie/Decoder: the movie player alone on the same movie, decoding its pictures without a display: the peer.
//
// The target is Movie/Frame within 1.3 times Movie/Decoder per frame in the same run.

#include "base/files/AliasDevice.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/GlobalContext.h"
#include "game/text/QJLocalizer.h"
#include "host/adapters/HostFolderDevice.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "sound/movie/MoviePlayer.h"
#include "ui/movie/FullScreenMovie.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The disc folder as "cdrom0:", its archive as "appdir:" and "source:" over it, as the game mounts them.
bool MountDisc()
{
    return FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), true) &&
           FileSystem::Mount("appdir:", new ArchiveDevice(PathString("cdrom0:FILES.DAT"), PathString("appdir:")),
                             true) &&
           FileSystem::Mount("source:", new AliasDevice(PathString("appdir:"), PathString("source:"), false), true);
}

void Unmount()
{
    for (const char* device : {"source:", "appdir:", "cdrom0:"})
    {
        (void)FileSystem::Unmount(String(device));
    }
}

void PerFrame(benchmark::State& state, int frames)
{
    state.counters["frames"] = frames;
    state.counters["per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MovieFrame(benchmark::State& state)
{
    if (!MountDisc())
    {
        state.SkipWithError("the sample disc is missing");
        return;
    }
    Counted<QJLocalizer> localizer(new QJLocalizer());
    localizer->SetLanguageName(String("English"));
    (void)localizer->LoadStrings(String("Cutscenes"));
    Counted<Font> font = Font::GetDefaultFont(gGlobalContext.mDatabase);
    Counted<Typeface> typeface(new Typeface());
    auto* style = new TypefaceStyle();
    style->SetName(String("normal"));
    style->SetFont(font.Get());
    typeface->AddStyle(style);
    int frames = 0;
    for (auto _ : state)
    {
        if (!FullScreenMovie::PlayMovie(String("MOVIE/INTRO"), String("Localized/English/MOVIE/INTRO"), localizer.Get(),
                                        typeface.Get(), true))
        {
            state.SkipWithError("the sample movie does not play");
            break;
        }
        frames = FullScreenMovie::GetLastResult().mDrawnFrames;
    }
    PerFrame(state, frames);
    state.counters["subtitled"] = FullScreenMovie::GetLastResult().mSubtitleFrames;
    typeface.Reset();
    font.Reset();
    localizer.Reset();
    Unmount();
}

void MovieDecoder(benchmark::State& state)
{
    if (!MountDisc())
    {
        state.SkipWithError("the sample disc is missing");
        return;
    }
    int frames = 0;
    for (auto _ : state)
    {
        std::unique_ptr<MoviePlayer> player(MoviePlayer::Create());
        player->SetMode(MoviePlayer::kSourceMemory, 0, 0);
        if (!player->Open(String("source:MOVIE/INTRO_NTSC"), true))
        {
            state.SkipWithError("the sample movie does not open");
            break;
        }
        frames = 0;
        for (int update = 0; update < 1000 && player->IsPlaying(); ++update)
        {
            frames += player->Update(MovieFrameBuffer{}, false) ? 1 : 0;
        }
    }
    PerFrame(state, frames);
    Unmount();
}
} // namespace

BENCHMARK(MovieFrame)->Name("Movie/Frame")->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(MovieDecoder)->Name("Movie/Decoder")->Iterations(8)->Unit(benchmark::kMillisecond);
