#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "render/core/HwLayer.h"
#include "render/texture/Texture.h"
#include "ui/screen/FadeTrackSet.h"
#include "ui/text/AnimatedStyledText.h"
#include "ui/widgets/MenuDrawObject.h"

// The maps of a game as a stack of full-width picture strips: the selected map's picture at full height, slowly
// zooming and panning, the others thin slices that fade with their distance from it, and the selected map's text
// above. Two keys move the selection (no wrap-around); the stack slides to its new layout. Maps without a picture
// texture are not added. Main thread only, inside the running menu.
class MenuMapSelect : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuMapSelect)

public:
    // Screen units; the region in 0..1 of the picture; colour channels 0..255.
    struct Layout
    {
        float mX = 0.0f;
        float mY = 0.0f;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        float mRegion[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        float mColour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
        float mPan[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    };
    struct Entry
    {
        Counted<Texture> mPicture;
        String mName;
        String mDisplayText;
        bool mAvailable = true;
        Layout mLayout;
    };
    static constexpr float kMoveSeconds = 0.25f;

    MenuMapSelect();

    void SetupWidget(int x, int y, int w, int h, const MenuWidgetStyle& style) override;
    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Appear(float seconds) override;
    void Disappear(float seconds) override;

    // Script methods.
    void AddMap(const String& name, const String& displayText, bool available);
    int GetSelectedMapIndex() const { return mSelectedMap; }
    String GetSelectedMapName() const;
    void SetButtons(int previous, int next, int third, int fourth);
    void Clear();

    // Map i's layout for the present selection; the selected map's pan draws two numbers from the global generator.
    Layout ComputeLayout(int map) const;
    // All twelve channels keyed now, or moved over the time (the colour over three times it, the region then panning
    // on to the target until fifty times it).
    void ApplyLayout(int map, const Layout& layout, float seconds);
    void ReadLayouts();
    int GetChannel(int map, int k) const { return (mMaps.GetCount() + 1064) * map + k; }

    Array<Entry> mMaps;
    HwLayer mPictureState;
    FadeTrackSet mFades;
    int mSelectedMap = 0;
    bool mClosing = false;
    Counted<Texture> mGradient;
    int mPreviousKey = 2;
    int mNextKey = 3;
    int mThirdKey = 8;
    int mFourthKey = 11;
    AnimatedStyledText mCaption;

private:
    void DrawPicture(Texture* texture, float x, float y, float w, float h, const float region[4], Colour colour);
};
