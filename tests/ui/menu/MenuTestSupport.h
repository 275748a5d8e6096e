#pragma once

#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/gs/GraphicsPath.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "sound/UsbKeyboard.h"
#include "ui/menu/ZORMenu.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

// The menu tests' input and clock: pad 0 and the keyboard played from tables, and a listener that fixes the frame
// time.

// Pad 0 playing a table of readings, one a frame; nothing held after the table.
class ScriptedPad : public ControllerDevice
{
public:
    bool Open(int /*port*/) override { return true; }
    void Close() override {}
    bool IsConnected() override { return true; }
    bool Update(PadReading* out) override
    {
        *out = mFrame < mReadings.size() ? mReadings[mFrame] : PadReading{};
        ++mFrame;
        return true;
    }
    void SetDeadZones(float, float, float, float) override {}

    // A reading with the buttons (pad key codes 0..15) held at full pressure.
    static PadReading Holding(std::initializer_list<int> keys)
    {
        PadReading reading = {};
        for (int key : keys)
        {
            // Select, start, L3 and R3 (12 to 15) are on or off.
            (key < 12 ? reading.mPressure[key] : reading.mDigital[key - 12]) = 255;
        }
        return reading;
    }

    std::vector<PadReading> mReadings;
    size_t mFrame = 0;
};

// A keyboard whose events are given frame by frame.
class ScriptedKeyboard : public KeyboardDevice
{
public:
    void Reset() override {}
    void Update() override
    {
        mCurrent = mFrame < mFrames.size() ? mFrames[mFrame] : std::vector<KeyEvent>{};
        ++mFrame;
        mNext = 0;
    }
    bool AnyKeyDown() const override { return false; }
    bool IsKeyDown(int) const override { return false; }
    bool IsAltDown() const override { return false; }
    bool IsCtrlDown() const override { return false; }
    bool IsShiftDown() const override { return false; }
    const KeyEvent* FirstEvent() override
    {
        mNext = 0;
        return NextEvent();
    }
    const KeyEvent* NextEvent() override { return mNext < mCurrent.size() ? &mCurrent[mNext++] : nullptr; }

    std::vector<std::vector<KeyEvent>> mFrames;
    std::vector<KeyEvent> mCurrent;
    size_t mFrame = 0;
    size_t mNext = 0;
};

// Runs every frame for the same time, from before the script's "OnInit".
class FixedFrameTime : public MenuListener
{
public:
    explicit FixedFrameTime(int32_t milliseconds) : mMilliseconds(milliseconds) {}
    void OnMenuBegin(int& /*updateMask*/, Array<Counted<CoreObject>>& /*objects*/) override
    {
        ZORMenu::Current->mClock.mFrozen = true;
        ZORMenu::Current->mClock.mDelta = mMilliseconds;
    }
    void OnAfterFrame(int& /*updateMask*/) override
    {
        mBrightness.push_back(ZORMenu::Current->mBrightness);
        mStates.push_back(ZORMenu::Current->mState);
    }

    int32_t mMilliseconds;
    std::vector<float> mBrightness;
    std::vector<int> mStates;
};

// The renderer running headless on a 512 x 448 screen through the whole graphics path while it lives; put back
// afterwards.
class HeadlessMenuScreen
{
public:
    explicit HeadlessMenuScreen(uint32_t displayListSize = 512 * 1024)
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        DisplaySettings settings;
        settings.mWidth = 512;
        settings.mHeight = 448;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = displayListSize;
        settings.mMicroprogramBudget = 262144;
        mStarted = HwRenderer::Get()->Init(settings) == 1;
    }
    ~HeadlessMenuScreen()
    {
        HwRenderer::Get()->Shutdown();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }
    HeadlessMenuScreen(const HeadlessMenuScreen&) = delete;
    HeadlessMenuScreen& operator=(const HeadlessMenuScreen&) = delete;

    bool mStarted = false;

private:
    uint32_t mSavedFrameCounter = 0;
};
