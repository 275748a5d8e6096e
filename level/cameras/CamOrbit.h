#pragma once

#include "base/math/Vector.h"
#include "level/cameras/Camera.h"

class MsgJoystick;
class MsgKeyboard;
class MsgMouse;
class MsgUpdate;

// A debug camera circling "Target": every update it stands "Distance" behind the target shifted by "Pan", along its
// own forward axis. With Alt held (as the last keyboard message said), the mouse turns it (first button), zooms it
// (first and third) or pans it (third); the pad turns it with its right stick and zooms with up and down. The distance
// stays within 0.1 and 50. Setting "Distance" or "Pan" through the attributes moves it at once; "Target" at the next
// update. Registered as "CamOrbit". Main thread only.
class CamOrbit : public Camera
{
    DROVMARK_DECLARE_CLASS(CamOrbit)

public:
    static constexpr float kNearest = 0.1f;
    static constexpr float kFarthest = 50.0f;

    CamOrbit();
    ~CamOrbit() override;

    void OnUpdate(MsgUpdate& message);
    void OnKeyboard(MsgKeyboard& message);
    void OnMouse(MsgMouse& message);
    void OnJoystick(MsgJoystick& message);
    void Reposition();

    void SetDistance(float distance, int reason);
    float GetDistance() const { return mDistance; }
    void SetPan(const Vector3& pan, int reason);
    const Vector3& GetPan() const { return mPan; }
    bool IsAltHeld() const { return mAltHeld; }

    Vector3 mTarget;
    float mMouseLookX = 1.0f;
    float mMouseLookY = 1.0f;

private:
    void KnowLook();

    bool mAltHeld = false;
    float mDistance = 4.0f;
    Vector3 mPan;
    bool mLookKnown = false;
    float mYaw = 0.0f;
    float mPitch = 0.0f;
};
