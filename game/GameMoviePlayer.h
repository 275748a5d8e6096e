#pragma once

#include "base/containers/String.h"

// The game's full-screen movies, as the scripts' "PlayMovie" plays them: the movie of that name on the disc (".pss"
// added unless the name has it), played to its end, its sound streamed to the sound processor.
//
// A script plays its movie from inside the frame, whose picture is already open: the pictures are decoded and the
// sound heard, but nothing is drawn over the frame (the movie's display hook is left as it is). The subtitle file is
// taken but not shown: the disc's movies have none. Main thread only.
class GameMoviePlayer
{
public:
    // More updates than a movie of the disc lasts (an hour at 60 pictures a second): one still playing then has hung.
    static constexpr int kMaxUpdates = 60 * 60 * 60;

    // True when the movie opened (and played to its end or to the update limit); false, reported by the player, when
    // it cannot be opened or played.
    static bool Play(const String& movie, const String& subtitles);
    // The disc path the movie is opened from (without ".pss"): "cdrom0:" before a name that names no device.
    static String GetMoviePath(const String& movie);
    // Pictures decoded by the last Play.
    static int GetLastPictureCount();
};
