#pragma once

#include "base/containers/Counted.h"
#include "base/system/PadReading.h"
#include "core/object/GlobalContext.h"
#include "game/script/ScriptInterface.h"
#include "host/gs/GsOutput.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RecordingPadServices.h"
#include "tests/support/ServiceTranscript.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CollisionInstance;
class FirstPerson;
class ThirdPersonHumanoidActor;

// The game system on the sample disc's test level, headless, with a player of the disc's soldier driven by a
// scripted pad: the disc in the drive and its archive, the application started as the start-up starts it (with its
// renderer), the level "Test" with its own scripts, the sample room's collision put into the level's world and the
// player's soldier "Private" made at "RoomStart" with his first-person hands, holding the weapons a test gives him.
// Each frame runs one step of the fixed clock; a frame can be written as a PNG file beside the test's output. A
// fixture deriving from it may play another level of the disc that has the spawn point "RoomStart".
class PlayerOnTestLevel : public testing::Test
{
protected:
    PlayerOnTestLevel();
    ~PlayerOnTestLevel() override;
    void SetUp() override;

    // Makes the player with the weapons by name (the first one held), hand grenades first when asked.
    void MakePlayer(const std::vector<const char*>& weapons, bool grenades);
    // Runs frames with the pad held as read, one reading a frame.
    void Run(const PadReading& reading, int frames);
    // The picture the display shows, written as <test>_<name>.png; answers it.
    GsPicture WriteFrame(const char* name);
    // The frame's pixels of the region (fractions of the width and height) that differ from the picture's first
    // pixel by more than the tolerance: what was drawn there over the cleared screen.
    static double DrawnShare(const GsPicture& picture, float x0, float y0, float x1, float y1);
    // Expects the player's view drawn in the picture: not all one colour, the hands with their weapon over the lower
    // right of the screen, and the cleared background above the eye line (the level draws nothing there).
    static void ExpectViewDrawn(const GsPicture& picture);
    // Expects the weapon's muzzle inside the hands' view, below the eye line as far as the view reaches.
    void ExpectMuzzleInView() const;
    // The share of pixels that differ between two pictures of the same size.
    static double ChangedShare(const GsPicture& a, const GsPicture& b);

    static PadReading Idle() { return ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f); }
    // The left stick fully forward (the walk axis reads the stick's y inverted), with the buttons of the keys.
    static PadReading Forward(std::vector<int> keys = {}) { return ScriptedPad::Make(0.0f, -1.0f, 0.0f, 0.0f, keys); }
    static PadReading Press(std::vector<int> keys) { return ScriptedPad::Make(0.0f, 0.0f, 0.0f, 0.0f, keys); }

    // The level and its mission, which a fixture deriving from this one may name before SetUp; the mode is "Test".
    const char* mLevel = "Test";
    const char* mMission = "Test";
    TimeGuard mTime;
    HostSettingsGuard mSettings;
    MountTableGuard mMounts;
    SystemReportCapture mReports;
    GlobalContext mSavedContext;
    PathString mSavedRoot;
    uint32_t mSavedFrameCounter = 0;
    ServiceTranscript mTranscript;
    RecordingPadManager mPads{mTranscript};
    Counted<ScriptInterface> mApplication;
    Counted<CollisionInstance> mRoom;
    ThirdPersonHumanoidActor* mPlayer = nullptr;
    FirstPerson* mView = nullptr;
    int mFrames = 0;
    // The last frame of each Run is drawn.
    bool mDrawLast = true;
};
