/*
 * Packs input values into the raw 32-bit words of the messages and unpacks them again, and
 * converts a node's rotation to yaw and pitch and back. Each setter and its getter share a word
 * layout, and ReadLook and ApplyLook share an axis convention, so both sides of a pair must change
 * together.
 */
#include "level/cameras/CameraInput.h"

#include "base/math/Matrix.h"
#include "core/object/MsgBase.h"
#include "core/world/WorldNode.h"
#include "sound/UsbKeyboard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace CameraInput
{

static_assert(sizeof(KeyboardDevice*) <= 2 * sizeof(uint32_t), "the keyboard fits words 0 and 1");

void SetKeyboard(MsgKeyboard& message, KeyboardDevice* keyboard)
{
    // The pointer's bytes are copied because it may span two words; a 4-byte pointer fills just
    // word 0.
    std::memcpy(message.mKeyboard, &keyboard, sizeof(keyboard));
}

KeyboardDevice* GetKeyboard(const MsgKeyboard& message)
{
    KeyboardDevice* keyboard = nullptr;
    std::memcpy(&keyboard, message.mKeyboard, sizeof(keyboard));
    return keyboard;
}

void SetMouse(MsgMouse& message, int32_t dx, int32_t dy, bool first, bool second, bool third)
{
    // Negative motion survives the round trip: -3 is stored as 0xFFFFFFFD and read back as -3.
    message.mMouse[0] = uint32_t(dx);
    message.mMouse[1] = uint32_t(dy);
    message.mMouse[2] = first ? 1 : 0;
    message.mMouse[3] = second ? 1 : 0;
    message.mMouse[4] = third ? 1 : 0;
}

int32_t GetMouseX(const MsgMouse& message)
{
    return int32_t(message.mMouse[0]);
}

int32_t GetMouseY(const MsgMouse& message)
{
    return int32_t(message.mMouse[1]);
}

bool IsMouseButtonDown(const MsgMouse& message, int button)
{
    // The range test comes first, so a bad button number answers false without indexing the words.
    return button >= 0 && button < 3 && message.mMouse[2 + button] != 0;
}

void SetJoystickSpan(MsgJoystick& message, float seconds)
{
    message.mInput[3] = uint32_t(std::lround(seconds * 1000.0f));
    // The float bits keep the exact span, where the millisecond word rounds 1/60 s to 17.
    // GetPadScale reads this word.
    message.mInput[4] = std::bit_cast<uint32_t>(seconds);
}

float GetPadScale(const MsgJoystick& message)
{
    float dt = std::bit_cast<float>(message.mInput[4]);
    // Written as a negation so that NaN also takes the fallback. A span of 1/30 s gives scale 2,
    // one of 2 s gives 1.
    if (!(dt <= 1.0f))
    {
        dt = 1.0f / 60.0f;
    }
    return 60.0f * dt;
}

void ReadLook(const WorldNode& node, float& yaw, float& pitch)
{
    const Matrix4x4& m = node.GetLocalTransform();
    const Vector3 side = m.GetRow3(0);
    const Vector3 forward = m.GetRow3(1);
    // The x axis stays horizontal in ApplyLook, so the yaw can still be read when the camera looks
    // straight up or down.
    yaw = std::atan2(side.y, side.x);
    const float length = forward.Length();
    // Rounding can push the ratio slightly past 1, where asin gives NaN; a zero axis counts as
    // level.
    pitch = length > 0.0f ? std::asin(std::clamp(forward.z / length, -1.0f, 1.0f)) : 0.0f;
}

void ApplyLook(WorldNode& node, float yaw, float pitch)
{
    const float cy = std::cos(yaw);
    const float sy = std::sin(yaw);
    const float cp = std::cos(pitch);
    const float sp = std::sin(pitch);
    Matrix4x4 m = node.GetLocalTransform();
    // Yaw and pitch 0 give the identity axes. The rows have unit length, so a scale in the old
    // rotation is lost.
    m.SetRow3(0, Vector3(cy, sy, 0.0f));
    m.SetRow3(1, Vector3(-sy * cp, cy * cp, sp));
    m.SetRow3(2, Vector3(sy * sp, -cy * sp, cp));
    node.SetLocalTransform(m);
    node.SetChanged();
}

} // namespace CameraInput
