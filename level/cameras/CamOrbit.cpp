/*
 * Keeps a camera on a sphere around a point by two steps that belong together: the look is turned
 * first, then Reposition puts the eye back along the new forward axis. Input handlers change yaw,
 * pitch, pan or distance and finish with Reposition; the update handler calls it too, which picks
 * up a moved target. The mouse handler depends on the Alt state that the keyboard handler stored
 * earlier, while the pad handler ignores it.
 */
#include "level/cameras/CamOrbit.h"

#include "base/math/Matrix.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "level/cameras/CameraInput.h"
#include "sound/UsbKeyboard.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(CamOrbit, Camera)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Target", DROVMARK_MEMBER(mTarget), Vector3());
    DROVMARK_ATTRIBUTE(FloatAttribute, "Distance", DROVMARK_MEMBER_SETTER(mDistance, SetDistance), 4.0f);
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Pan", DROVMARK_MEMBER_SETTER(mPan, SetPan), Vector3());
    DROVMARK_ATTRIBUTE_CATEGORY("Speed");
    DROVMARK_FLOAT_ATTRIBUTE("Mouse-Look X", mMouseLookX, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Mouse-Look Y", mMouseLookY, 1.0f);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_MESSAGE_HANDLER(MsgKeyboard, OnKeyboard);
    DROVMARK_MESSAGE_HANDLER(MsgMouse, OnMouse);
    DROVMARK_MESSAGE_HANDLER(MsgJoystick, OnJoystick);
}

CamOrbit::CamOrbit() = default;
CamOrbit::~CamOrbit() = default;

void CamOrbit::KnowLook()
{
    // The angles are read from the node once, before the first turn, so turning starts from the
    // placed rotation. After that the stored angles lead, and a rotation set from elsewhere is
    // replaced at the next turn.
    if (!mLookKnown)
    {
        CameraInput::ReadLook(*this, mYaw, mPitch);
        mLookKnown = true;
    }
}

void CamOrbit::Reposition()
{
    Matrix4x4 m = GetLocalTransform();
    // With target and pan at the origin, forward (0, 1, 0) and distance 4, the eye lands at (0,
    // -4, 0). The rotation rows stay as they are.
    m.SetRow3(3, mTarget + mPan - m.GetRow3(1) * mDistance);
    SetLocalTransform(m);
    SetChanged();
}

void CamOrbit::SetDistance(float distance, int reason)
{
    mDistance = distance;
    // For other reasons the value is just stored, and the next update places the camera.
    if (reason == kAttributeReasonChange)
    {
        Reposition();
    }
}

void CamOrbit::SetPan(const Vector3& pan, int reason)
{
    mPan = pan;
    if (reason == kAttributeReasonChange)
    {
        Reposition();
    }
}

void CamOrbit::OnUpdate(MsgUpdate&)
{
    Reposition();
}

void CamOrbit::OnKeyboard(MsgKeyboard& message)
{
    KeyboardDevice* keyboard = CameraInput::GetKeyboard(message);
    if (mUseKeyboard && keyboard != nullptr)
    {
        mAltHeld = keyboard->IsAltDown();
    }
}

void CamOrbit::OnMouse(MsgMouse& message)
{
    using namespace CameraInput;
    if (!mUseMouse || !mAltHeld)
    {
        return;
    }
    // At speed 1, a motion of 100 units gives 0.5: half a radian of turn, or half a unit of zoom.
    const float dx = float(GetMouseX(message)) * mMouseLookX * kMouseScale;
    const float dy = float(GetMouseY(message)) * mMouseLookY * kMouseScale;
    if (dx == 0.0f && dy == 0.0f)
    {
        return;
    }
    const bool first = IsMouseButtonDown(message, 0);
    const bool third = IsMouseButtonDown(message, 2);
    // Both buttons are tested first, since either single test would also match them.
    if (first && third)
    {
        mDistance = std::clamp(mDistance - dx, kNearest, kFarthest);
    }
    else if (first)
    {
        KnowLook();
        mYaw -= dx;
        mPitch -= dy;
        ApplyLook(*this, mYaw, mPitch);
    }
    else if (third)
    {
        // A dx of 0.5 shifts the pan 0.75 units against the camera's right axis.
        const Vector3 side = GetLocalTransform().GetRow3(0) * (-1.5f * dx);
        mPan = Vector3(mPan.x + side.x, mPan.y + side.y, mPan.z + dy);
    }
    else
    {
        return;
    }
    Reposition();
}

void CamOrbit::OnJoystick(MsgJoystick& message)
{
    using namespace CameraInput;
    if (!mUseJoystick)
    {
        return;
    }
    const float k = GetPadScale(message);
    KnowLook();
    mPitch -= message.mReading.mStick[2] * k * kPadTurnScale;
    // The remainder keeps the yaw within one turn and keeps its sign: -6.3 becomes about -0.017.
    mYaw = std::fmod(mYaw - message.mReading.mStick[3] * k * kPadTurnScale, kFullTurn);
    ApplyLook(*this, mYaw, mPitch);
    const uint8_t* p = message.mReading.mPressure;
    // The two pressures work against each other, so equal ones cancel. At scale 1 a pressure of
    // 100 on the first alone moves the camera 5 units out.
    mDistance = std::clamp(mDistance + (float(p[2]) * 0.05f - float(p[3]) * 0.05f) * k, kNearest, kFarthest);
    // ApplyLook leaves the position alone, so without this the camera would turn away from its
    // target.
    Reposition();
}
