/*
 * Plays one movie from start to finish inside a single blocking call. Play builds the path with
 * GetMoviePath, opens the player and updates it until it stops or kMaxUpdates is reached, adding
 * to the shared gLastPictures that GetLastPictureCount reads afterwards.
 */
#include "game/GameMoviePlayer.h"

#include "base/system/Report.h"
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

int gLastPictures = 0;
} // namespace

String GameMoviePlayer::GetMoviePath(const String& movie)
{
    String name = movie;
    const int length = name.GetLength();
    // The length test comes first so that Mid never gets a negative start. The match ignores case:
    // "Intro.PSS" becomes "Intro" and ends as "cdrom0:Intro".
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

bool GameMoviePlayer::Play(const String& movie, const String& subtitles)
{
    (void)subtitles;
    // Reset before the early returns, so a movie that fails to open reports 0 pictures and not the
    // previous movie's count.
    gLastPictures = 0;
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
    for (int update = 0; update < kMaxUpdates && player->IsPlaying(); ++update)
    {
        gLastPictures += player->Update(MovieFrameBuffer{}, false) ? 1 : 0;
    }
    if (player->IsPlaying())
    {
        ReportUnder("movie", "The movie \"%s\" still plays after %d updates: it is stopped", movie.GetText(),
                    kMaxUpdates);
        (void)player->Stop();
    }
    return true;
}
