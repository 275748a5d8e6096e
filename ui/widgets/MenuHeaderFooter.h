#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "render/texture/Texture.h"
#include "ui/screen/FadeTrackSet.h"
#include "ui/text/AnimatedStyledText.h"
#include "ui/widgets/MenuDrawObject.h"

class Typeface;

// The full-screen frame of a menu page: a header band across the top with a title and a subtitle, and a footer band
// across the bottom with the controls text. Both bands slide in and out, and the bars' middle segments follow the
// title's and the controls text's widths with short slides while the frame is shown (at once while it is hidden).
// Bands, bars and edges are cut from one texture. Main thread only.
class MenuHeaderFooter : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuHeaderFooter)

public:
    // The animated channels, all in menu units.
    enum Channel
    {
        kHeaderX0 = 0,
        kHeaderX1 = 1,
        kFooterX0 = 2,
        kFooterX1 = 3,
        kHeaderBarY = 4,
        kHeaderEdgeY = 5,
        kFooterBarY = 6,
        kFooterEdgeY = 7,
        kAlpha = 8,
        kTitleX = 9,
    };
    static constexpr float kRelayoutSeconds = 0.15f;

    MenuHeaderFooter();

    // Over the whole menu area, with the texture (null draws untextured) and the typeface.
    void SetupFrame(Texture* texture, Typeface* typeface, const MenuWidgetStyle& style);
    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Appear(float seconds) override;
    bool HasAppeared() const override;
    void Disappear(float seconds) override;
    bool HasDisappeared() const override;

    // Script methods.
    void SetTitle(const String& title, const String& subtitle);
    void SetTitleCentered(const String& title, const String& subtitle);
    void SetTitleLeftAlign(float x);
    void SetControlsText(const String& text);
    void SetIndentHeights(int header, int footer);
    void SetGradientHeights(int header, int footer);

    bool IsShown() const { return mFades.GetValue(kAlpha) > 0.01f; }

    FadeTrackSet mFades;
    Counted<Texture> mBandTexture;
    float mHeaderIndent = 0.0f;
    float mFooterIndent = 448.0f;
    float mHeaderGradient = 0.0f;
    float mFooterGradient = 448.0f;
    bool mTitleCentered = false;
    AnimatedStyledText mTitle;
    AnimatedStyledText mSubtitle;
    AnimatedStyledText mControls;
    float mTitleLeft = 160.0f;
    float mControlsRight = 460.0f;

private:
    void SetTitleTexts(const String& title, const String& subtitle);
    void Relayout();
    void RelayoutControls();
    // The shown frame slides; the hidden one jumps and its texts skip their change.
    float ChangeSeconds(AnimatedStyledText& text) const;
    void DrawBar(const Colour& colour, float y, float x0, float x1, float v) const;
    void DrawBands(const Colour& colour, float headerY, float footerY, float footerX1) const;
};
