#pragma once

#include "base/containers/String.h"

// The scripts' "PlayMovie" in programs built without the menus (the tools, the game layer's tests; the menus install a
// player of their own with skip and subtitles): the movie of that name on the disc (".pss"
// added unless the name has it), played modally to its end, its sound streamed to the sound processor.
//
// While the renderer runs, each movie frame is a frame of its own: the screen black, the picture uploaded into the
// depth buffer's memory (the renderer's frame buffer 2, free while nothing is drawn in 3D) and drawn from it over the
// whole screen (letterboxed, an eighth of its height black above and below, when the application's display is 4:3: the
// scripts' movies are anamorphic), then at least two fields waited for, so that the movie's 30 pictures a second take
// their time and its sound plays through (in virtual time as in real time). A frame the caller had open is ended first,
// with what it holds, and opened again afterwards, so the caller's frame cycle goes on as before. Without a renderer
// the pictures are only decoded. The subtitle file is taken but not shown. Main thread only.
class GameMoviePlayer
{
public:
    // True when the movie opened (and played to its end or to the update limit); false, reported by the player, when
    // it cannot be opened or played.
    static bool Play(const String& movie, const String& subtitles);
    // The disc path the movie is opened from (without ".pss"): "cdrom0:" before a name that names no device.
    static String GetMoviePath(const String& movie);
    // Pictures decoded by the last Play.
    static int GetLastPictureCount();
    // Frames of the last Play that showed a picture (0 without a renderer).
    static int GetLastDrawnFrameCount();
};
