#pragma once

#include "base/system/PadReading.h"
#include "ui/widgets/MenuDrawObject.h"
#include "ui/widgets/MenuWidgetContext.h"

// A widget that draws nothing, for the base's behaviour.
class TestWidget : public MenuDrawObject
{
public:
    void Draw() override {}
};

// A menu clock, shown list and pad state installed for a test, taken away after it. Advance moves the menu time on.
struct TestMenuContext
{
    TestMenuContext()
    {
        mContext.mShown = &mShown;
        mContext.mPadState = &mPadState;
        mPrevious = SetMenuWidgetContext(&mContext);
    }
    ~TestMenuContext() { (void)SetMenuWidgetContext(mPrevious); }
    TestMenuContext(const TestMenuContext&) = delete;
    TestMenuContext& operator=(const TestMenuContext&) = delete;

    void Advance(int32_t milliseconds)
    {
        mContext.mTime += uint64_t(milliseconds);
        mContext.mElapsed = milliseconds;
    }
    // The pad key's pressure (0..255) in the state.
    void Press(int key, uint8_t pressure) { mPadState.mPressure[key] = pressure; }

    MenuWidgetContext mContext;
    Array<MenuDrawObject*> mShown;
    PadReading mPadState = {};
    MenuWidgetContext* mPrevious = nullptr;
};
