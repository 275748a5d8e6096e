#pragma once

#include <memory>

class DualShockPad;

// The free camera's controller: the pad in the first port through the game's pad device and the console's pad modules
// (which need the I/O processor running: the disc is open). The left stick moves the camera (up forward, right to the
// right), the right stick turns it (right turns right, up looks up). Each frame's Read steps the pad device, which
// brings a newly connected controller into analog mode over a few frames. Main thread only.
class ScenePad
{
public:
    // How far the sticks are pushed, each -1..1; all 0 while no controller is ready.
    struct Motion
    {
        float mForward = 0.0f;
        float mSideways = 0.0f;
        float mTurn = 0.0f;
        float mTilt = 0.0f;
    };

    // A stick is at rest within this share of its travel.
    static constexpr float kDeadZone = 0.2f;

    ScenePad();
    ~ScenePad();
    ScenePad(const ScenePad&) = delete;
    ScenePad& operator=(const ScenePad&) = delete;

    // False when the pad modules cannot be loaded; the camera then has the keyboard and the mouse alone.
    [[nodiscard]] bool Open();
    void Close();
    Motion Read();

private:
    std::unique_ptr<DualShockPad> mPad;
};
