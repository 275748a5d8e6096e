#pragma once

#include <cstdint>

class KeyboardDevice;
class MsgJoystick;
class MsgKeyboard;
class MsgMouse;
class WorldNode;

// What the debug cameras read of the input messages, and how they turn. MsgKeyboard carries the keyboard device as a
// pointer in its words 0 and 1 (null: no keyboard). MsgMouse carries the horizontal and vertical motion as signed
// words 0 and 1 and the three button flags in words 2 to 4. MsgJoystick's senders fill the five input words as
// MsgUpdate's fields: the step counter, the time in milliseconds, the time, the span in milliseconds and the span (the
// floats as their bits). The look is a yaw about the world z axis times a pitch about the camera's own x axis; the roll
// is dropped.
namespace CameraInput
{

// Key codes of the USB HID usage table.
constexpr int kKeyRight = 0x4F;
constexpr int kKeyLeft = 0x50;
constexpr int kKeyDown = 0x51;
constexpr int kKeyUp = 0x52;
constexpr int kKeyPageUp = 0x4B;
constexpr int kKeyPageDown = 0x4E;
// Radians per unit of mouse motion and of pad axis per 1/60 s.
constexpr float kMouseScale = 0.005f;
constexpr float kPadTurnScale = 0.02f;
constexpr float kFullTurn = 6.2831855f;

void SetKeyboard(MsgKeyboard& message, KeyboardDevice* keyboard);
KeyboardDevice* GetKeyboard(const MsgKeyboard& message);
void SetMouse(MsgMouse& message, int32_t dx, int32_t dy, bool first, bool second, bool third);
int32_t GetMouseX(const MsgMouse& message);
int32_t GetMouseY(const MsgMouse& message);
bool IsMouseButtonDown(const MsgMouse& message, int button);
void SetJoystickSpan(MsgJoystick& message, float seconds);
// The pad's scale of one message: 60 times its span, a span over 1 s counting as 1/60 s.
float GetPadScale(const MsgJoystick& message);

// The node's yaw and pitch, read from its rotation (the yaw from its x axis, the pitch from its forward axis).
void ReadLook(const WorldNode& node, float& yaw, float& pitch);
// The node's rotation made from the yaw and the pitch; the position stays, and the node is marked changed.
void ApplyLook(WorldNode& node, float yaw, float pitch);

} // namespace CameraInput
