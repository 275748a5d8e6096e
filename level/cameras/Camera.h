#pragma once

#include "base/containers/String.h"
#include "base/math/ViewFrustum.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

// A camera: a world node that carries the parameters of a view frustum, the base of every camera class. Its world
// transform gives the view: local x to the right, y forward, z up (rows 0 to 2), the eye in the translation row. The
// frustum attributes ("Frustum": near and far planes, the field of view in degrees, the view cone's width over its
// height, perspective or orthographic, the orthographic zoom, and whether the configured angle is the horizontal one)
// make the frustum GetViewFrustum answers; SetViewFrustum takes them and the placement back from a frustum. The
// "Input" attributes only gate the input handlers of the camera classes built on it.
//
// A camera is named on its own: its name, or its class's while it has none. Registered as "Camera"; its objects are
// managed by the database's CameraManager. Main thread only.
class Camera : public WorldNode
{
    DROVMARK_DECLARE_CLASS(Camera)

public:
    static constexpr float kDegreesToRadians = 0.017453294f;
    static constexpr float kRadiansToDegrees = 57.295776f;

    Camera();
    ~Camera() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // The near and far planes, the field of view and aspect, the node's rotation from the frustum's axes and its
    // position; the node is marked changed after the rotation and again after the position.
    virtual void SetViewFrustum(const ViewFrustum& frustum);
    // The frustum of the node's world transform and the frustum attributes.
    virtual ViewFrustum GetViewFrustum();

    // Input.
    bool mUseMouse = true;
    bool mUseJoystick = true;
    bool mUseKeyboard = true;
    // Frustum.
    float mNearPlane = 0.1f;
    float mFarPlane = 4096.0f;
    float mFieldOfView = 90.0f;
    float mAspect = 1.3333334f;
    bool mPerspective = true;
    float mZoom = 1.0f;
    bool mFovAspectAdjust = false;

private:
    String mName;
};
