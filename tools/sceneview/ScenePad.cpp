/*
 * Turns the sticks of the controller in the first port into camera motion. Open creates the
 * device, Read polls it once per call and Close lets it go.
 */
#include "tools/sceneview/ScenePad.h"

#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"

#include <utility>

namespace
{
constexpr int kPort = 0;
enum StickAxis
{
    kLeftX,
    kLeftY,
    kRightX,
    kRightY,
};
} // namespace

ScenePad::ScenePad() = default;

ScenePad::~ScenePad()
{
    Close();
}

bool ScenePad::Open()
{
    Close();
    std::unique_ptr<DualShockPad> pad(CreatePadDevice());
    if (!pad->Open(kPort))
    {
        return false;
    }
    pad->SetDeadZones(kDeadZone, kDeadZone, kDeadZone, kDeadZone);
    // Kept only once it has opened, so a non-null mPad means an open device.
    mPad = std::move(pad);
    return true;
}

void ScenePad::Close()
{
    if (mPad != nullptr)
    {
        mPad->Close();
        mPad.reset();
    }
}

ScenePad::Motion ScenePad::Read()
{
    // Starts as all zeros, which is the answer when no pad is open or the update fails.
    Motion motion;
    PadReading reading = {};
    if (mPad == nullptr || !mPad->Update(&reading))
    {
        return motion;
    }
    // A stick pushed up reads negative.
    motion.mForward = -reading.mStick[kLeftY];
    motion.mSideways = reading.mStick[kLeftX];
    motion.mTurn = reading.mStick[kRightX];
    motion.mTilt = -reading.mStick[kRightY];
    return motion;
}
