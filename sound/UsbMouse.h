#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "sound/UsbInputProtocol.h"

#include <cstdint>

// Mice on the USB input module. Every mouse object shares one position, wheel and button state, which survives the
// objects; each update adds the polled movements and turns the changes into this frame's events: a movement (kind 0),
// a wheel turn (1), or per button i a press (2 + 3i), a release (3 + 3i) or a double-click (4 + 3i, a press within the
// double-click time of the previous press of that button). A button change overrides movement and wheel; a movement
// event is replaced by the next event of the same update. Event positions are clamped to the bounds, the shared
// position is not.

struct MouseEvent
{
    int32_t kind;
    int32_t x;
    int32_t y;
    int32_t wheel;
    uint8_t button[8];
    int32_t dx;
    int32_t dy;
    int32_t dwheel;
    uint8_t changed[8];
    uint32_t time; // milliseconds, low 32 bits
};

struct MouseBounds
{
    int32_t minX;
    int32_t minY;
    int32_t maxX;
    int32_t maxY;
};

class MouseDevice
{
public:
    virtual ~MouseDevice() = default;
    [[nodiscard]] virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Update() = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void GetPosition(int* x, int* y) const = 0;
    virtual float GetDoubleClickTime() const = 0;
    virtual const MouseBounds* GetBounds() const = 0;
    virtual void SetBounds(const MouseBounds& bounds) = 0;
    virtual void SetDoubleClickTime(float seconds) = 0;
    virtual const MouseEvent* FirstEvent() = 0;
    virtual const MouseEvent* NextEvent() = 0;
    virtual const String& GetName() const = 0;
};

class UsbMouse : public MouseDevice
{
public:
    static constexpr int kButtons = 8;
    static constexpr int kKindMoved = 0;
    static constexpr int kKindWheel = 1;
    static constexpr int kKindButtonDown = 2; // + 3 x button; + 1 up, + 2 double-click

    // A new mouse, not yet opened.
    static UsbMouse* Create();

    // Binds the module unless this mouse is bound already.
    [[nodiscard]] bool Open() override;
    // Clears this mouse's bound flag; the module stays bound.
    void Close() override;
    void Update() override;
    bool IsEnabled() const override;
    void SetEnabled(bool enabled) override;
    void GetPosition(int* x, int* y) const override;
    float GetDoubleClickTime() const override;
    const MouseBounds* GetBounds() const override;
    void SetBounds(const MouseBounds& bounds) override;
    void SetDoubleClickTime(float seconds) override;
    const MouseEvent* FirstEvent() override;
    const MouseEvent* NextEvent() override;
    const String& GetName() const override;

    // What Update does with a polled state at a given time.
    void Apply(const UsbInputProtocol::MouseState& state, uint32_t timeMs);

    // Zeroes the shared state, the last reported state and the press times (the program's starting state), for tests.
    static void ResetSharedState();

private:
    void AddEvent(uint32_t timeMs);

    bool mBound = false;
    bool mEnabled = true;
    uint32_t mDoubleClickMs = 500;
    MouseBounds mBounds = {-8192, -8192, 8192, 8192};
    Array<MouseEvent> mEvents;
    int mIteration = 0;
    String mName;
};
