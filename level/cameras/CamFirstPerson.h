#pragma once

#include "level/cameras/Camera.h"

class MsgJoystick;
class MsgKeyboard;
class MsgMouse;
class MsgUpdate;

// A free-flying debug camera steered from the USB keyboard (arrows, Page Up and Down; Shift accelerates, Ctrl slows,
// Alt turns the Up and Down arrows vertical), the mouse (yaw and pitch, unclamped) and the pad (velocities from its
// pressures, the look from its right stick, the pitch within "Min Pitch" to "Max Pitch"). Each update moves it along
// its own axes by its velocities scaled by "Strafe", "Forward" and "Up/Down"; a velocity no key drives decays by
// 0.995^5 a step. An update is one simulation step. Without "Fly" it holds its height above the ground a down-ray
// finds (no hit: the height stays). Registered as "CamFirstPerson". Main thread only.
class CamFirstPerson : public Camera
{
    DROVMARK_DECLARE_CLASS(CamFirstPerson)

public:
    static constexpr float kKeyStep = 50.0f;
    static constexpr float kDecayPerStep = 0.97524875f; // 0.995^5

    CamFirstPerson();
    ~CamFirstPerson() override;

    void OnUpdate(MsgUpdate& message);
    void OnKeyboard(MsgKeyboard& message);
    void OnMouse(MsgMouse& message);
    void OnJoystick(MsgJoystick& message);

    float GetForwardVelocity() const { return mForwardVelocity; }
    float GetStrafeVelocity() const { return mStrafeVelocity; }
    float GetVerticalVelocity() const { return mVerticalVelocity; }
    float GetForwardAcceleration() const { return mForwardAcceleration; }
    float GetYaw() const { return mYaw; }
    float GetPitch() const { return mPitch; }

    bool mFly = true;
    float mForwardScale = 0.1f;
    float mStrafeScale = 0.1f;
    float mVerticalScale = 0.1f;
    float mMouseLookX = 1.0f;
    float mMouseLookY = 1.0f;
    float mMinPitch = -90.0f;
    float mMaxPitch = 90.0f;

private:
    void KnowLook();
    void HoldHeight(float dt);

    float mHeightOffset = 120.0f;
    float mHeightBand = 20.0f;
    float mForwardVelocity = 0.0f;
    float mVerticalVelocity = 0.0f;
    float mStrafeVelocity = 0.0f;
    float mForwardAcceleration = 0.0f;
    bool mVerticalIdle = false;
    bool mForwardIdle = false;
    bool mStrafeIdle = false;
    // The look, read from the placement at the first input and kept from then on (the mouse's pitch may pass 90).
    bool mLookKnown = false;
    float mYaw = 0.0f;
    float mPitch = 0.0f;
};
