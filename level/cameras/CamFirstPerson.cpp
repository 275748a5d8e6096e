/*
 * Turns keyboard, mouse and pad messages into a flying camera's motion in two ways. Movement is
 * deferred: the keyboard and pad handlers only store velocities, and OnUpdate later turns them
 * into a change of position. The look is immediate: the mouse and pad handlers change the kept yaw
 * and pitch and apply them at once. Both devices share that one look, and the keyboard and pad
 * share the velocities, so the last message before an update wins.
 */
#include "level/cameras/CamFirstPerson.h"

#include "base/math/Box.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/MsgBase.h"
#include "level/cameras/CameraInput.h"
#include "sound/UsbKeyboard.h"

#include <algorithm>
#include <cmath>

// The defaults repeat the member initialisers in the header, so change both together. The pitch
// limits are in degrees, while the kept pitch is in radians.
DROVMARK_DEFINE_CLASS(CamFirstPerson, Camera)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Constraints");
    DROVMARK_BOOL_ATTRIBUTE("Fly", mFly, true);
    DROVMARK_FLOAT_ATTRIBUTE("Min Pitch", mMinPitch, -90.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Max Pitch", mMaxPitch, 90.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Speed");
    DROVMARK_FLOAT_ATTRIBUTE("Forward", mForwardScale, 0.1f);
    DROVMARK_FLOAT_ATTRIBUTE("Strafe", mStrafeScale, 0.1f);
    DROVMARK_FLOAT_ATTRIBUTE("Up/Down", mVerticalScale, 0.1f);
    DROVMARK_FLOAT_ATTRIBUTE("Mouse-Look X", mMouseLookX, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Mouse-Look Y", mMouseLookY, 1.0f);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_MESSAGE_HANDLER(MsgKeyboard, OnKeyboard);
    DROVMARK_MESSAGE_HANDLER(MsgMouse, OnMouse);
    DROVMARK_MESSAGE_HANDLER(MsgJoystick, OnJoystick);
}

CamFirstPerson::CamFirstPerson() = default;
CamFirstPerson::~CamFirstPerson() = default;

// Must run before a handler changes the look, or the first input would turn the camera from yaw
// and pitch 0. It reads only once, so a rotation set from elsewhere later is not picked up.
void CamFirstPerson::KnowLook()
{
    if (!mLookKnown)
    {
        CameraInput::ReadLook(*this, mYaw, mPitch);
        mLookKnown = true;
    }
}

void CamFirstPerson::OnKeyboard(MsgKeyboard& message)
{
    using namespace CameraInput;
    KeyboardDevice* keyboard = GetKeyboard(message);
    if (!mUseKeyboard || keyboard == nullptr)
    {
        return;
    }
    const bool shift = keyboard->IsShiftDown();
    const bool ctrl = keyboard->IsCtrlDown();
    const bool alt = keyboard->IsAltDown();
    const bool up = keyboard->IsKeyDown(kKeyUp);
    const bool down = keyboard->IsKeyDown(kKeyDown);
    float step = 0.0f;
    if (shift && (up || down))
    {
        const float growth = ctrl ? 10.0f : 2.5f;
        mForwardAcceleration += growth;
        step = growth * kKeyStep;
    }
    else
    {
        mForwardAcceleration = 0.0f;
        // Ctrl works both ways: here it cuts the step from 50 to 0.25, but with Shift and an arrow
        // it raises it from 125 to 500.
        step = (ctrl ? 0.005f : 1.0f) * kKeyStep;
    }
    float v = 0.0f;
    if (up && alt)
    {
        v = step;
    }
    if (keyboard->IsKeyDown(kKeyPageUp))
    {
        v += step;
    }
    if (down && alt)
    {
        v -= step;
    }
    if (keyboard->IsKeyDown(kKeyPageDown))
    {
        v -= step;
    }
    float f = 0.0f;
    if (up && !alt)
    {
        f = step;
        mForwardAcceleration = std::fabs(mForwardAcceleration);
    }
    if (down && !alt)
    {
        f -= step;
        mForwardAcceleration = -std::fabs(mForwardAcceleration);
    }
    float s = 0.0f;
    if (keyboard->IsKeyDown(kKeyLeft))
    {
        s = -step;
    }
    if (keyboard->IsKeyDown(kKeyRight))
    {
        s += step;
    }
    // Opposite keys cancel out and count as idle. An idle axis keeps its old velocity below, so
    // that OnUpdate can let it fade instead of stopping dead.
    mVerticalIdle = v == 0.0f;
    mForwardIdle = f == 0.0f;
    mStrafeIdle = s == 0.0f;
    if (v != 0.0f)
    {
        mVerticalVelocity = v;
    }
    if (f != 0.0f)
    {
        mForwardVelocity = f;
    }
    if (s != 0.0f)
    {
        mStrafeVelocity = s;
    }
}

void CamFirstPerson::OnMouse(MsgMouse& message)
{
    using namespace CameraInput;
    if (!mUseMouse)
    {
        return;
    }
    const float dx = float(GetMouseX(message)) * mMouseLookX * kMouseScale;
    const float dy = float(GetMouseY(message)) * mMouseLookY * kMouseScale;
    // A still mouse leaves early, so it neither reads the look nor applies it again.
    if (dx == 0.0f && dy == 0.0f)
    {
        return;
    }
    KnowLook();
    mYaw -= dx;
    mPitch -= dy;
    ApplyLook(*this, mYaw, mPitch);
}

void CamFirstPerson::OnJoystick(MsgJoystick& message)
{
    using namespace CameraInput;
    if (!mUseJoystick)
    {
        return;
    }
    const float k = GetPadScale(message);
    const uint8_t* p = message.mReading.mPressure;
    // Unlike the keyboard, the pad overwrites all three velocities even with zero, so releasing it
    // leaves nothing to fade. A pressure of 255 on one side gives 12.75 before the pad scale.
    mStrafeVelocity = (float(p[0]) * 0.05f - float(p[1]) * 0.05f) * k;
    mForwardVelocity = (float(p[2]) * 0.05f - float(p[3]) * 0.05f) * k;
    mVerticalVelocity = (float(p[8]) * 0.1f - float(p[10]) * 0.1f) * k;
    KnowLook();
    // Only the pad clamps, so a pitch the mouse took past the limits is pulled back by the next
    // pad message. "Min Pitch" must not exceed "Max Pitch", as std::clamp requires.
    mPitch = std::clamp(mPitch - message.mReading.mStick[2] * k * kPadTurnScale, mMinPitch * kDegreesToRadians,
                        mMaxPitch * kDegreesToRadians);
    // The remainder keeps its sign, so the yaw stays within one turn either way.
    mYaw = std::fmod(mYaw - message.mReading.mStick[3] * k * kPadTurnScale, kFullTurn);
    ApplyLook(*this, mYaw, mPitch);
}

void CamFirstPerson::OnUpdate(MsgUpdate& message)
{
    const float dt = message.mDelta;
    mForwardVelocity += mForwardAcceleration * dt;
    Matrix4x4 m = GetLocalTransform();
    // The rows are the camera's own axes: strafe along 0, forward along 1, vertical along 2. A
    // forward velocity of 50 at scale 0.1 moves 5 units a second along an axis of length 1.
    const Vector3 move = m.GetRow3(0) * (mStrafeVelocity * mStrafeScale * dt) +
                         m.GetRow3(1) * (mForwardVelocity * mForwardScale * dt) +
                         m.GetRow3(2) * (mVerticalVelocity * mVerticalScale * dt);
    m.SetRow3(3, m.GetRow3(3) + move);
    SetLocalTransform(m);
    SetChanged();
    if (!mFly)
    {
        // Runs after the move is stored, because it reads the transform again and casts its ray
        // from the new position.
        HoldHeight(dt);
    }
    // The pairs hold pointers so that the decay reaches the members. It is applied per update, not
    // scaled by the time step: 50 becomes about 48.8, and half is gone after some 28 updates.
    for (auto [velocity, idle] : {std::pair{&mVerticalVelocity, mVerticalIdle},
                                  std::pair{&mForwardVelocity, mForwardIdle}, std::pair{&mStrafeVelocity, mStrafeIdle}})
    {
        if (idle)
        {
            *velocity *= kDecayPerStep;
        }
    }
    SetChanged();
}

void CamFirstPerson::HoldHeight(float dt)
{
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr)
    {
        return;
    }
    Matrix4x4 m = GetLocalTransform();
    Vector3 position = m.GetRow3(3);
    HitResultLine hit;
    const CollisionFilter filter(0xffffffffu);
    const Vector3 below = position - Vector3(0.0f, 0.0f, 10000.0f);
    // Ground more than 10000 units below counts as no hit.
    if (world->QueryLine(Segment(position, below), &hit, 1, filter) <= 0)
    {
        return;
    }
    // The ground below is the reference: the camera eases towards the offset above it within the band.
    const float ground = hit.mPoint.z;
    const float wanted = ground + mHeightOffset * std::min(1.0f, 10.0f * dt);
    position.z = std::clamp(wanted, ground + mHeightOffset - mHeightBand, ground + mHeightOffset + mHeightBand);
    m.SetRow3(3, position);
    SetLocalTransform(m);
    SetChanged();
}
