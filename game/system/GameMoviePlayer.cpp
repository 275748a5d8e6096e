#include "game/system/GameMoviePlayer.h"

#include "game/system/GameSystem.h"
#include "game/system/MoviePicture.h"
#include "sound/movie/MoviePlayer.h"

#include <memory>
#include <utility>

namespace
{
constexpr char kExtension[] = ".pss";
constexpr int kExtensionLength = 4;
constexpr char kDiscDevice[] = "cdrom0:";
// The movie is read whole into memory (the disc device reads into guest memory only through the file module) and
// played with its 16-bit sound, the first sound stream.
constexpr int kSourceMemory = 1;
constexpr int kAudioPcm = 0;

// The application's "Aspect" of a 4:3 display.
constexpr int32_t kAspectFourThree = 0;

int gLastPictures = 0;
int gLastDrawn = 0;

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
    // The scripts' movies are anamorphic: a 4:3 display shows them letterboxed.
    const GameSystem* application = GetApplication();
    const bool letterboxed = application != nullptr && application->GetAspect() == kAspectFourThree;
    const MoviePicture::Result result = MoviePicture::Run(std::move(player), movie, letterboxed, nullptr);
    gLastPictures = result.mPictures;
    gLastDrawn = result.mDrawnFrames;
    return true;
}
