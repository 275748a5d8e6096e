#pragma once

#include "base/system/PadReading.h"
#include "render/text/Font.h"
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

// Advances in pixels: 'a' 10, 'b' 8, everything else 6; lines of the height given.
inline void MeasuringFont(Font& font, int height)
{
    constexpr int kGlyphs = 96;
    FontGlyph table[kGlyphs] = {};
    for (int i = 0; i < kGlyphs; ++i)
    {
        const int c = i + kFontFirstCode;
        const int advance = c == 'a' ? 10 : c == 'b' ? 8 : 6;
        table[i] = {0, 0, uint8_t(advance), 0, int16_t(advance * 256)};
    }
    Font::SetGlyphs(font.GetGlyphs(), table, kGlyphs, height);
}
