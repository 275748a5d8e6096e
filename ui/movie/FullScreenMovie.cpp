/*
 * Plays one movie modally and records how it went. PlayMovie works out the path, checks the file,
 * prepares the subtitles and the player, and hands the player to MoviePicture::Run together with a
 * MovieOverlay. During the run the overlay draws the subtitles and the skip's fade, reads the pad
 * and decides when to stop. The overlay writes its findings straight into gLast, and PlayMovie
 * adds the picture counts once the run is over.
 */
#include "ui/movie/FullScreenMovie.h"

#include "base/files/FileSystem.h"
#include "base/image/Colour.h"
#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "game/input/PadManager.h"
#include "game/system/GameSystem.h"
#include "game/system/MoviePicture.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/RenderTarget.h"
#include "render/screen/Draw2D.h"
#include "sound/movie/MoviePlayer.h"
#include "ui/movie/Subtitles.h"
#include "ui/screen/MenuScreen.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
constexpr char kSourceDevice[] = "source:";
constexpr char kExtension[] = ".pss";
constexpr int kExtensionLength = 4;
// The movie is read whole into memory (the disc device reads into guest memory only through the file module) and
// played with its 16-bit sound, the first sound stream.
constexpr int kSourceMemory = 1;
constexpr int kAudioPcm = 0;
// The subtitles keep this far from every edge of the screen.
constexpr float kSubtitleMargin = 16.0f;
// The cross button's place in the pad's pressures.
constexpr int kCrossPressure = 6;
constexpr float kOpaque = 255.0f;

// A plain pointer that is used during a movie, so a pad set here must outlive its use or be
// replaced first.
ControllerDevice* gPad = nullptr;
// Shared by PlayMovie and the overlay. GetLastResult returns a reference to it, so a caller that
// needs the values after the next movie must copy them.
FullScreenMovie::Result gLast;

// The subtitles and the skip's fade over each movie frame, and the skip read from the pad after it.
class MovieOverlay final : public MoviePicture::FrameListener
{
public:
    explicit MovieOverlay(Subtitles& subtitles) : mSubtitles(subtitles) {}

    void DrawOver(HwRenderer& renderer, uint64_t elapsedMs) override
    {
        const IntRect screen = renderer.GetRenderTargetRect();
        const float width = float(screen.mX1 - screen.mX0);
        const float height = float(screen.mY1 - screen.mY0);
        renderer.SetCamera(kCameraScreen);
        const float seconds = float(elapsedMs) * 0.001f;
        if (mSubtitles.GetLineAt(seconds).GetLength() != 0)
        {
            ++gLast.mSubtitleFrames;
        }
        renderer.ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
        mSubtitles.Draw(
            {kSubtitleMargin, kSubtitleMargin, width - 2.0f * kSubtitleMargin, height - 2.0f * kSubtitleMargin},
            seconds, MenuTextScale);
        if (mSkipping)
        {
            // The black quad's alpha grows with the time since the press: 100 ms in, it is 100 *
            // 255 / 250 = 102. The clamp keeps a late frame from overflowing the uint8_t below.
            const float alpha = std::clamp(
                float(elapsedMs - mSkipStart) * kOpaque / float(FullScreenMovie::kSkipFadeMs), 0.0f, kOpaque);
            renderer.ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
            Draw2D::DrawQuad(Colour(0, 0, 0, uint8_t(alpha)), 0.0f, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f);
        }
    }

    bool KeepPlaying(MoviePlayer& player, uint64_t elapsedMs) override
    {
        gLast.mLastFrameMs = elapsedMs;
        if (mSkipping)
        {
            // Uses the same ramp as the black quad, so sound and picture fade together: 100 ms
            // after the press the volume is 1 - 0.4 = 0.6.
            const float faded = float(elapsedMs - mSkipStart) / float(FullScreenMovie::kSkipFadeMs);
            gLast.mLastVolume = 1.0f - std::clamp(faded, 0.0f, 1.0f);
            player.SetVolume(gLast.mLastVolume);
        }
        ControllerDevice* pad = gPad != nullptr ? gPad : PadManager::GetInstance().GetPad(0);
        PadReading reading = {};
        // Once a skip has begun the pad is no longer read, so another press cannot restart the
        // fade. A failed update changes nothing, so it does not count as a release.
        if (!mSkipping && pad != nullptr && pad->Update(&reading))
        {
            // Only a press after a release skips: a cross held from before the movie does not.
            if (reading.mPressure[kCrossPressure] == 0)
            {
                mReleased = true;
            }
            else if (mReleased)
            {
                mSkipping = true;
                mSkipStart = elapsedMs;
                gLast.mSkipped = true;
                gLast.mSkipAtMs = elapsedMs;
            }
        }
        // Without a skip this never ends the movie. After a press at 1000 ms it returns true up to
        // 1249 ms and false from 1250 ms.
        return !mSkipping || elapsedMs < mSkipStart + FullScreenMovie::kSkipFadeMs;
    }

private:
    Subtitles& mSubtitles;
    bool mReleased = false;
    bool mSkipping = false;
    uint64_t mSkipStart = 0;
};
} // namespace

String FullScreenMovie::GetMoviePath(const String& name, bool pal)
{
    String base = name;
    const int length = base.GetLength();
    // The length is tested first so that Mid never gets a negative start. The case is ignored:
    // "Intro.PSS" for PAL becomes "source:Intro_PAL".
    if (length >= kExtensionLength && base.Mid(length - kExtensionLength, kExtensionLength).EqualsNoCase(kExtension))
    {
        base = String(base.Left(length - kExtensionLength));
    }
    String path(kSourceDevice);
    path += base;
    path += pal ? "_PAL" : "_NTSC";
    return path;
}

ControllerDevice* FullScreenMovie::SetPad(ControllerDevice* pad)
{
    ControllerDevice* previous = gPad;
    gPad = pad;
    // Handing back the previous pad lets a caller put it back afterwards.
    return previous;
}

const FullScreenMovie::Result& FullScreenMovie::GetLastResult()
{
    return gLast;
}

bool FullScreenMovie::PlayMovie(const String& name, const String& subtitleName, const QJLocalizer* localizer,
                                Typeface* typeface, bool anamorphic)
{
    // Reset before anything can fail, so a failed call does not leave the figures of an earlier
    // movie.
    gLast = Result{};
    const GameSystem* application = GetApplication();
    // Without an application the NTSC file is chosen.
    const bool pal = application != nullptr && application->GetVideoMode() == kVideoModePal;
    gLast.mPath = GetMoviePath(name, pal);
    String file = gLast.mPath;
    file += kExtension;
    if (!FileSystem::FileExists(PathString(file.GetText())))
    {
        return false;
    }
    Subtitles subtitles(localizer, subtitleName, typeface);
    std::unique_ptr<MoviePlayer> player(MoviePlayer::Create());
    if (player == nullptr)
    {
        return false;
    }
    player->SetMode(kSourceMemory, kAudioPcm, 0);
    // Opened by the path without its extension, unlike the existence check above, which needs the
    // full file name.
    if (!player->Open(gLast.mPath, true))
    {
        return false;
    }
    gLast.mLetterboxed = anamorphic && application != nullptr && application->GetAspect() == kAspectFourThree;
    // The overlay holds a reference to subtitles, and Run gets a pointer to the overlay; both are
    // locals that live until Run has returned. The player is moved into Run and must not be used
    // after it.
    MovieOverlay overlay(subtitles);
    const MoviePicture::Result run = MoviePicture::Run(std::move(player), gLast.mPath, gLast.mLetterboxed, &overlay);
    gLast.mPictures = run.mPictures;
    gLast.mDrawnFrames = run.mDrawnFrames;
    return true;
}

bool FullScreenMovie::PlayScriptMovie(const String& movie, const String& subtitles)
{
    const GameSystem* application = GetApplication();
    return PlayMovie(movie, subtitles, application != nullptr ? application->GetLocalizer() : nullptr,
                     application != nullptr ? application->GetSubtitleTypeface() : nullptr, true);
}
