/*
 * Converts between a camera node and a view frustum in both directions. GetViewFrustum builds one
 * from the world transform and the attributes; SetViewFrustum writes the planes, angle, aspect and
 * placement back. Angles are stored in degrees, and the two methods apply opposite aspect
 * conversions, so they must be changed together.
 */
#include "level/cameras/Camera.h"

#include "base/math/Matrix.h"
#include "core/object/AttributeTypes.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(Camera, WorldNode)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Input");
    DROVMARK_BOOL_ATTRIBUTE("Use Mouse", mUseMouse, true);
    DROVMARK_BOOL_ATTRIBUTE("Use Joystick", mUseJoystick, true);
    DROVMARK_BOOL_ATTRIBUTE("Use Keyboard", mUseKeyboard, true);
    DROVMARK_ATTRIBUTE_CATEGORY("Frustum");
    DROVMARK_FLOAT_ATTRIBUTE("Near plane", mNearPlane, 0.1f);
    DROVMARK_FLOAT_ATTRIBUTE("Far plane", mFarPlane, 4096.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Field of view", mFieldOfView, 90.0f);
    DROVMARK_FLOAT_ATTRIBUTE("View cone aspect", mAspect, 1.3333334f);
    DROVMARK_BOOL_ATTRIBUTE("Perspective", mPerspective, true);
    DROVMARK_FLOAT_ATTRIBUTE("Zoom", mZoom, 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("FOV aspect adjust", mFovAspectAdjust, false);
}

Camera::Camera() = default;

Camera::~Camera() = default;

String Camera::GetName() const
{
    // An empty own name counts as none, so setting an empty name brings the fallback back.
    return mName.GetLength() != 0 ? mName : WorldNode::GetName();
}

bool Camera::SetName(const String& name)
{
    mName = name;
    return true;
}

ViewFrustum Camera::GetViewFrustum()
{
    const Matrix4x4 world = GetWorldTransform();
    float fov = mFieldOfView;
    // With 90 degrees and an aspect of 4:3, tan 45 is 1, divided by the aspect 0.75, which gives
    // about 73.74 degrees. At an aspect of 1 or less the angle is used unchanged.
    if (mFovAspectAdjust && mAspect > 1.0f)
    {
        // The configured angle is the horizontal one: the frustum wants the vertical.
        fov = 2.0f * std::atan(std::tan(fov / 2.0f * kDegreesToRadians) / mAspect) * kRadiansToDegrees;
    }
    ViewFrustum frustum;
    frustum.Set(world.GetRow3(3), world.GetRow3(1), world.GetRow3(2), mPerspective ? ViewPerspective : ViewOrthographic,
                mNearPlane, mFarPlane, fov, mAspect);
    if (!mPerspective)
    {
        frustum.Zoom(mZoom);
    }
    return frustum;
}

void Camera::SetViewFrustum(const ViewFrustum& frustum)
{
    // The projection kind and the zoom are not taken over; mPerspective and mZoom keep their
    // values.
    mNearPlane = frustum.mNear;
    mFarPlane = frustum.mFar;
    float fov = 0.0f;
    float aspect = 0.0f;
    frustum.GetFieldOfView(fov, aspect);
    // GetFieldOfView answers in radians, the attribute holds degrees.
    fov *= kRadiansToDegrees;
    if (mFovAspectAdjust && aspect > 1.0f)
    {
        // The inverse of the step in GetViewFrustum: 73.74 degrees at 4:3 becomes 90 again.
        fov = 2.0f * std::atan(std::tan(fov / 2.0f * kDegreesToRadians) * aspect) * kRadiansToDegrees;
    }
    mFieldOfView = fov;
    mAspect = aspect;
    // Local x to the right, y forward, z up.
    Matrix4x4 placement = mLocalTransform;
    // Forward (0, 1, 0) crossed with up (0, 0, 1) gives right (1, 0, 0); swapping the operands
    // would mirror the view.
    placement.SetRow3(0, Vector3::Cross(frustum.mForward, frustum.mUp));
    placement.SetRow3(1, frustum.mForward);
    placement.SetRow3(2, frustum.mUp);
    mLocalTransform = placement;
    SetChanged();
    mLocalTransform.SetRow3(3, frustum.mPosition);
    SetChanged();
}
