#pragma once

#include "host/gs/window/GsWindow.h"
#include "host/pad/HostFakePad.h"
#include "host/pad/HostPadScript.h"

struct HostLevelOptions;

// The host's side of a level played from the start-up: what comes in (the pad of port 0 playing the --pad-script, one
// reading a frame of the level; else the controller or the keyboard) and what goes out (with --out, the picture the
// display shows after every --png-every-th frame as DIR/"frame_NNNNN.png"; without --headless, the frames shown in a
// window until it is closed). The sound's WAV file beside the pictures is the program entry's, which starts the sound
// before anything else. Main thread only; one level loop at a time.
class LevelHostIo
{
public:
    // The folder's pictures are named after the level's frame, five digits at least.
    static constexpr const char kPictureName[] = "frame_%05d.png";

    LevelHostIo() = default;
    ~LevelHostIo();
    LevelHostIo(const LevelHostIo&) = delete;
    LevelHostIo& operator=(const LevelHostIo&) = delete;

    // Before the start-up opens the pads, so that they open on the script's: reads the pad script whole and installs
    // the pads that play it, and opens the window of a run that has one. False, every fault reported, when the level
    // cannot be played so; nothing is installed then.
    [[nodiscard]] bool Open(const HostLevelOptions& options);

    // Before the update of the level's frame (from 0 in each game): the pad shows the script's line of the frame.
    void BeforeFrame(int frame);

    enum class Outcome
    {
        // The level goes on.
        Go,
        // The window was closed: the level and the run end, cleanly.
        Closed,
        // A picture could not be written (reported): the run fails.
        Failed,
    };
    // After the frame has ended.
    [[nodiscard]] Outcome AfterFrame(int frame);

    // The pads back to the host's own and the window closed; again harmless. After the start-up shut the pads.
    void Close();

private:
    [[nodiscard]] bool WritePicture(int frame);

    const char* mOut = nullptr;
    int mEvery = 1;
    bool mScripted = false;
    bool mWindowed = false;
    HostPadScript mScript;
    HostFakePad mPads;
    GsWindow mWindow;
};
