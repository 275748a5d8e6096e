#pragma once

#include "base/containers/String.h"

#include <cstdint>

class ControllerDevice;
class QJLocalizer;
class Typeface;

// The full-screen movies of the level and menu scripts: one ".pss" movie played modally until it ends or the player
// skips it with the cross button of the first pad, its subtitles timed by the ".tts" file beside it (Subtitles).
//
// The file is "source:" + name + "_PAL" or "_NTSC" (the application's video mode) + ".pss"; a name that ends in
// ".pss" loses it first. A cross already held when the movie starts does not skip it: only a press after a release
// does, and the movie then fades to black and to silence over kSkipFadeMs before it ends. An anamorphic movie on a 4:3
// display keeps an eighth of the screen's height black above and below. No game update runs while a movie plays.
// Main thread only.
class FullScreenMovie
{
public:
    static constexpr uint64_t kSkipFadeMs = 250;
    // The application's "Video mode" of PAL and "Aspect" of a 4:3 display.
    static constexpr int32_t kVideoModePal = 1;
    static constexpr int32_t kAspectFourThree = 0;

    // What the last PlayMovie did.
    struct Result
    {
        String mPath;              // the file opened, without ".pss"
        int mPictures = 0;         // pictures decoded
        int mDrawnFrames = 0;      // frames that showed a picture
        int mSubtitleFrames = 0;   // frames that showed a subtitle line
        bool mLetterboxed = false; // black bars above and below
        bool mSkipped = false;
        uint64_t mSkipAtMs = 0;    // time into the movie of the press that skipped it
        uint64_t mLastFrameMs = 0; // time into the movie of its last frame
        float mLastVolume = 1.0f;  // the movie's volume at its last frame
    };

    FullScreenMovie() = delete;

    // True when the movie's file existed and opened, whether it played to its end or was skipped; false, before
    // anything is made, when the file does not exist, and when it cannot be opened.
    static bool PlayMovie(const String& name, const String& subtitleName, const QJLocalizer* localizer,
                          Typeface* typeface, bool anamorphic);
    // The scripts' player (ScriptInterface::SetMoviePlayFunction): the application's localizer and subtitle
    // typeface, anamorphic.
    static bool PlayScriptMovie(const String& movie, const String& subtitles);
    // The file a movie name plays, without ".pss".
    static String GetMoviePath(const String& name, bool pal);
    // The pad the skip is read from; null (the default) is port 0 of the pad manager. Returns the previous one.
    static ControllerDevice* SetPad(ControllerDevice* pad);
    static const Result& GetLastResult();
};
