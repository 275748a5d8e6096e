/*
 * Sends keyboard, pad, mouse and update messages to a CamFirstPerson and reads back its
 * velocities, angles and place. The input messages set velocities and turn the camera, while the
 * update message moves it and lets the velocities decay. The fixture's fake keyboard supplies the
 * key state, which Keys replaces as a whole before each message.
 */
#include "level/cameras/CamFirstPerson.h"

#include "core/object/MsgBase.h"
#include "level/cameras/CameraInput.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/cameras/CameraInputFakes.h"

#include <cmath>

namespace
{

using namespace CameraInput;

class CamFirstPersonTest : public LevelObjectFixture
{
protected:
    CamFirstPerson* MakeCamera()
    {
        auto* camera = Make<CamFirstPerson>("Fly");
        Init(camera);
        return camera;
    }
    void Keys(CamFirstPerson* camera, std::initializer_list<int> keys, uint8_t modifiers)
    {
        mKeyboard.mKeys = keys;
        mKeyboard.mModifiers = modifiers;
        MsgKeyboard message;
        // The message is given the address of the fixture's keyboard, which therefore has to
        // outlive the send.
        SetKeyboard(message, &mKeyboard);
        (void)camera->SendMessage(message);
    }
    static void Update(CamFirstPerson* camera, float seconds)
    {
        MsgUpdate update;
        update.mDelta = seconds;
        (void)camera->SendMessage(update);
    }
    static Vector3 Position(CamFirstPerson* camera) { return camera->GetLocalTransform().GetTranslation(); }

    FakeKeyboard mKeyboard;
};

TEST_F(CamFirstPersonTest, TheArrowsDriveTheVelocitiesByTheTable)
{
    struct Case
    {
        const char* mName;
        std::initializer_list<int> mKeys;
        uint8_t mModifiers;
        float mForward;
        float mStrafe;
        float mVertical;
        float mAcceleration;
    };
    // Shift multiplies the base speed of 50 by 2.5, and Shift with Ctrl by 10, the same factors
    // that appear as the acceleration. Alt turns the up arrow into a climb, and opposite arrows
    // cancel out.
    const Case cases[] = {
        {"up", {kKeyUp}, 0, 50.0f, 0.0f, 0.0f, 0.0f},
        {"up with ctrl", {kKeyUp}, FakeKeyboard::kRightCtrl, 0.25f, 0.0f, 0.0f, 0.0f},
        {"shift and up", {kKeyUp}, FakeKeyboard::kLeftShift, 125.0f, 0.0f, 0.0f, 2.5f},
        {"shift, ctrl and up", {kKeyUp}, FakeKeyboard::kLeftShift | FakeKeyboard::kLeftCtrl, 500.0f, 0.0f, 0.0f, 10.0f},
        {"shift and down", {kKeyDown}, FakeKeyboard::kRightShift, -125.0f, 0.0f, 0.0f, -2.5f},
        {"alt and up", {kKeyUp}, FakeKeyboard::kLeftAlt, 0.0f, 0.0f, 50.0f, 0.0f},
        {"page down", {kKeyPageDown}, 0, 0.0f, 0.0f, -50.0f, 0.0f},
        {"left and right", {kKeyLeft, kKeyRight}, 0, 0.0f, 0.0f, 0.0f, 0.0f},
        {"left", {kKeyLeft}, 0, 0.0f, -50.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The acceleration adds up over messages, so each case needs a camera of its own.
        CamFirstPerson* camera = MakeCamera();
        Keys(camera, c.mKeys, c.mModifiers);
        EXPECT_FLOAT_EQ(camera->GetForwardVelocity(), c.mForward);
        EXPECT_FLOAT_EQ(camera->GetStrafeVelocity(), c.mStrafe);
        EXPECT_FLOAT_EQ(camera->GetVerticalVelocity(), c.mVertical);
        EXPECT_FLOAT_EQ(camera->GetForwardAcceleration(), c.mAcceleration);
    }
}

TEST_F(CamFirstPersonTest, UpMovesAtFiftyTimesForwardAndReleasedKeysDecay)
{
    CamFirstPerson* camera = MakeCamera();
    Keys(camera, {kKeyUp}, 0);
    Update(camera, 1.0f);
    // Forward is the y axis for a camera not yet turned. One second at 50 moves it by 5, not by
    // 50.
    EXPECT_NEAR(Position(camera).y, 50.0f * 0.1f, 1e-4f);
    // Shift keeps adding 2.5 to the acceleration at each message; the velocity is 125 at each.
    Keys(camera, {kKeyUp}, FakeKeyboard::kLeftShift);
    Keys(camera, {kKeyUp}, FakeKeyboard::kLeftShift);
    EXPECT_FLOAT_EQ(camera->GetForwardAcceleration(), 5.0f);
    EXPECT_FLOAT_EQ(camera->GetForwardVelocity(), 125.0f);
    Keys(camera, {}, 0);
    // Releasing the keys does not stop the camera. The update has a span of 0 and still takes the
    // velocity from 125 to about 121.9.
    Update(camera, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetForwardVelocity(), 125.0f * std::pow(0.995f, 5.0f));
}

TEST_F(CamFirstPersonTest, ThePadsPitchStopsAtItsLimitsAndTheMousesDoesNot)
{
    CamFirstPerson* camera = MakeCamera();
    MsgJoystick pad;
    SetJoystickSpan(pad, 2.0f);
    pad.mReading.mStick[2] = -100.0f;
    pad.mReading.mPressure[2] = 200;
    (void)camera->SendMessage(pad);
    // Pushing the stick to a negative value raises the pitch, here as far as the limit of 90
    // degrees.
    EXPECT_FLOAT_EQ(camera->GetPitch(), 90.0f * 0.017453294f);
    // A span over a second counts as 1/60 s: k = 1.
    EXPECT_FLOAT_EQ(camera->GetForwardVelocity(), 200.0f * 0.05f);
    MsgMouse mouse;
    SetMouse(mouse, 0, -100, false, false, false);
    (void)camera->SendMessage(mouse);
    // The mouse adds 0.005 radians for each count, starting from the pad's limit: 100 counts give
    // 0.5 beyond the vertical.
    EXPECT_FLOAT_EQ(camera->GetPitch(), 90.0f * 0.017453294f + 0.5f);
    // The look is a yaw about z times a pitch about x: the forward axis rises with the pitch.
    const Vector3 forward = camera->GetLocalTransform().GetRow3(1);
    // No update was sent, so the mouse message itself has already brought the transform up to
    // date.
    EXPECT_NEAR(forward.z, std::sin(camera->GetPitch()), 1e-5f);
    camera->mUseMouse = false;
    SetMouse(mouse, 50, 0, false, false, false);
    (void)camera->SendMessage(mouse);
    // The earlier mouse message had no sideways motion, so a yaw other than 0 could come only from
    // this one.
    EXPECT_FLOAT_EQ(camera->GetYaw(), 0.0f);
}

} // namespace
