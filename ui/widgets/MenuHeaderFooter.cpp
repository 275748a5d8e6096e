/*
 * Draws a page's header and footer bands with their texts, placed by the animated channels of
 * mFades. The text setters retarget the horizontal channels from measured widths, while Appear and
 * Disappear key the vertical ones and the alpha. Update advances the clock that Draw's channel
 * values follow. SetupFrame comes before the texts, whose widths depend on its typeface.
 */
#include "ui/widgets/MenuHeaderFooter.h"

#include "game/text/QJLocalizer.h"
#include "render/text/Typeface.h"
#include "ui/screen/MenuScreen.h"
#include "ui/widgets/MenuWidgetContext.h"

namespace
{

constexpr float kScreenWidth = 512.0f;
constexpr float kScreenHeight = 448.0f;
constexpr float kBarHeight = 30.0f;
constexpr float kBarCap = 22.0f;
constexpr float kControlsGap = 30.0f;
constexpr float kHiddenFooterY = 450.0f;

struct InitialValue
{
    int mChannel;
    float mValue;
};
// Paired by number with the Channel enum, so both have to change together. The frame starts
// transparent, with the footer at 450, just below the 448-unit screen.
constexpr InitialValue kInitialValues[] = {{0, 0.0f},  {1, 512.0f}, {2, -10.0f}, {3, 460.0f}, {4, -2.0f},
                                           {5, -2.0f}, {6, 450.0f}, {7, 450.0f}, {8, 0.0f},   {9, 160.0f}};

} // namespace

DROVMARK_DEFINE_CLASS(MenuHeaderFooter, MenuDrawObject)
{
    DROVMARK_SCRIPT_METHOD(SetTitle, "ss", "");
    DROVMARK_SCRIPT_METHOD(SetTitleCentered, "ss", "");
    DROVMARK_SCRIPT_METHOD(SetTitleLeftAlign, "f", "");
    DROVMARK_SCRIPT_METHOD(SetControlsText, "s", "");
    DROVMARK_SCRIPT_METHOD(SetIndentHeights, "ii", "");
    DROVMARK_SCRIPT_METHOD(SetGradientHeights, "ii", "");
}

MenuHeaderFooter::MenuHeaderFooter()
{
    // Lower than the default of 500, so the frame is drawn before, and thus behind, widgets that
    // keep the default.
    mDrawOrder = 100;
    for (const InitialValue& initial : kInitialValues)
    {
        mFades.AddKey(initial.mChannel, 0.0f, initial.mValue);
    }
}

void MenuHeaderFooter::SetupFrame(Texture* texture, Typeface* typeface, const MenuWidgetStyle& style)
{
    SetupWidget(0, 0, int(kScreenWidth), int(kScreenHeight), style);
    mDrawOrder = 100;
    mBandTexture = Counted<Texture>(texture);
    mTypeface = Counted<Typeface>(typeface);
}

// Has a side effect on the text while the frame is hidden, so Relayout calls it for the subtitle
// too and drops the result.
float MenuHeaderFooter::ChangeSeconds(AnimatedStyledText& text) const
{
    if (IsShown())
    {
        return kRelayoutSeconds;
    }
    text.FinishTransition();
    return 0.0f;
}

void MenuHeaderFooter::SetTitleTexts(const String& title, const String& subtitle)
{
    (void)mTitle.SetText(ExpandLocalizedText(title));
    (void)mSubtitle.SetText(ExpandLocalizedText(subtitle));
}

void MenuHeaderFooter::SetTitle(const String& title, const String& subtitle)
{
    SetTitleTexts(title, subtitle);
    mTitleCentered = false;
    Relayout();
}

void MenuHeaderFooter::SetTitleCentered(const String& title, const String& subtitle)
{
    SetTitleTexts(title, subtitle);
    mTitleCentered = true;
    Relayout();
}

// While the title is centred its position does not change; the stored x counts from the next
// SetTitle.
void MenuHeaderFooter::SetTitleLeftAlign(float x)
{
    mTitleLeft = x;
    Relayout();
}

void MenuHeaderFooter::SetControlsText(const String& text)
{
    (void)mControls.SetText(ExpandLocalizedText(text));
    RelayoutControls();
}

// Only stores the values: a shown frame stays where it is until Appear or Disappear reads them.
void MenuHeaderFooter::SetIndentHeights(int header, int footer)
{
    mHeaderIndent = float(header);
    mFooterIndent = float(footer);
}

void MenuHeaderFooter::SetGradientHeights(int header, int footer)
{
    mHeaderGradient = float(header);
    mFooterGradient = float(footer);
}

// The text state is applied first because the measured width depends on typeface and style. A
// centred title 120 wide gets x = 196 and a middle segment from 196 to 316.
void MenuHeaderFooter::Relayout()
{
    (void)ApplyTextState(mTitle, Colour(0xFFFFFFFFu), String("title"));
    (void)ApplyTextState(mSubtitle, Colour(0xFFFFFFFFu), String("subtitle"));
    const float w = mTitle.GetLayout().mWidth;
    const float x = mTitleCentered ? 256.0f - w * 0.5f : mTitleLeft;
    const float seconds = ChangeSeconds(mTitle);
    (void)ChangeSeconds(mSubtitle);
    mFades.FadeTo(kTitleX, seconds, x);
    mFades.FadeTo(kHeaderX0, seconds, x);
    mFades.FadeTo(kHeaderX1, seconds, x + w);
}

void MenuHeaderFooter::RelayoutControls()
{
    (void)ApplyTextState(mControls, Colour(0xFFFFFFFFu), String("controls"));
    const float seconds = ChangeSeconds(mControls);
    // Keeps the text's right end at mControlsRight: a width of 100 gives 460 - 100 - 30 = 330, and
    // Draw adds the gap back to start the text at 360.
    mFades.FadeTo(kFooterX1, seconds, mControlsRight - mControls.GetLayout().mWidth - kControlsGap);
}

// Bar and edge move to the indent in the first half, then the later key takes the edge alone to
// its gradient height. With 0.4 seconds the bars arrive at 0.2 and the edges at 0.4.
void MenuHeaderFooter::Appear(float seconds)
{
    MenuDrawObject::Appear(seconds);
    const float half = seconds * 0.5f;
    mFades.FadeTo(kAlpha, seconds, 1.0f);
    mFades.FadeTo(kHeaderBarY, half, mHeaderIndent);
    mFades.FadeTo(kHeaderEdgeY, half, mHeaderIndent);
    mFades.AddKey(kHeaderEdgeY, seconds, mHeaderGradient);
    mFades.FadeTo(kFooterBarY, half, mFooterIndent);
    mFades.FadeTo(kFooterEdgeY, half, mFooterIndent);
    mFades.AddKey(kFooterEdgeY, seconds, mFooterGradient);
}

// The edges first return to the indents, where the bars already rest after Appear; in the second
// half bar and edge leave together.
void MenuHeaderFooter::Disappear(float seconds)
{
    MenuDrawObject::Disappear(seconds);
    const float half = seconds * 0.5f;
    mFades.FadeTo(kAlpha, seconds, 0.0f);
    for (int channel : {int(kHeaderBarY), int(kHeaderEdgeY)})
    {
        mFades.FadeTo(channel, half, mHeaderIndent);
        mFades.AddKey(channel, seconds, 0.0f);
    }
    for (int channel : {int(kFooterBarY), int(kFooterEdgeY)})
    {
        mFades.FadeTo(channel, half, mFooterIndent);
        mFades.AddKey(channel, seconds, kHiddenFooterY);
    }
}

// Tests the whole fade set, so a title slide still in progress delays the answer too;
// HasDisappeared uses the same test.
bool MenuHeaderFooter::HasAppeared() const
{
    return !mFades.IsRunning();
}

bool MenuHeaderFooter::HasDisappeared() const
{
    return !mFades.IsRunning();
}

void MenuHeaderFooter::Update(int32_t elapsedMs)
{
    MenuDrawObject::Update(elapsedMs);
    const float dt = float(elapsedMs) * 0.001f;
    mFades.mTime += dt;
    (void)mTitle.Update(dt);
    (void)mSubtitle.Update(dt);
    (void)mControls.Update(dt);
    (void)ApplyTextState(mTitle, Colour(0xFFFFFFFFu), String("title"));
    (void)ApplyTextState(mSubtitle, Colour(0xFFFFFFFFu), String("subtitle"));
    (void)ApplyTextState(mControls, Colour(0xFFFFFFFFu), String("controls"));
}

// Five pieces side by side, of which only the two caps keep a fixed width; the others stretch a
// single texture column. For x0 = 160 and x1 = 300 the joints lie at 138, 160, 300 and 322.
void MenuHeaderFooter::DrawBar(const Colour& colour, float y, float x0, float x1, float v) const
{
    const float y1 = y + kBarHeight;
    const float v1 = v + kBarHeight;
    DrawQuad(colour, 0.0f, y, x0 - kBarCap, y1, 0.0f, v, 0.0f, v1);
    DrawQuad(colour, x0 - kBarCap, y, x0, y1, 0.0f, v, kBarCap, v1);
    DrawQuad(colour, x0, y, x1, y1, 25.0f, v, 25.0f, v1);
    DrawQuad(colour, x1, y, x1 + kBarCap, y1, 30.0f, v, 52.0f, v1);
    DrawQuad(colour, x1 + kBarCap, y, kScreenWidth, y1, 55.0f, v, 55.0f, v1);
}

void MenuHeaderFooter::DrawBands(const Colour& colour, float headerY, float footerY, float footerX1) const
{
    const float s = MenuScreenScale;
    const float h = s * mFades.GetValue(kHeaderEdgeY);
    const float f = s * mFades.GetValue(kFooterEdgeY);
    const float bottom = s * kScreenHeight;
    DrawQuad(colour, 0.0f, 0.0f, kScreenWidth, h - 4.0f, 64.0f, 8.0f, 127.0f, 8.0f);
    DrawQuad(colour, 0.0f, f, kScreenWidth, bottom, 64.0f, 8.0f, 127.0f, 8.0f);
    DrawQuad(colour, 0.0f, h - 4.0f, kScreenWidth, h, 64.0f, 16.0f, 127.0f, 20.0f);
    // Drawn after the footer band because it covers that band's top 4 units, whereas the header
    // band stops short of its strip.
    DrawQuad(colour, 0.0f, f, kScreenWidth, f + 4.0f, 64.0f, 0.0f, 127.0f, 4.0f);
    DrawBar(colour, headerY, mFades.GetValue(kHeaderX0), mFades.GetValue(kHeaderX1), 0.0f);
    DrawQuad(colour, 0.0f, 0.0f, kScreenWidth, headerY, 0.0f, 1.0f, 63.0f, 1.0f);
    DrawBar(colour, footerY, mFades.GetValue(kFooterX0), footerX1, 32.0f);
    // Continues the bar's last texture row, 32 + 30 = 62, down to the bottom of the screen.
    DrawQuad(colour, 0.0f, footerY + kBarHeight, kScreenWidth, bottom, 0.0f, 62.0f, 63.0f, 62.0f);
}

void MenuHeaderFooter::Draw()
{
    Colour colour(0xFFFFFFFFu);
    colour.SetAlpha(Colour::SaturateByte(255.0f * mFades.GetValue(kAlpha)));
    if (colour.GetAlpha() == 0)
    {
        return;
    }
    SetTextureOf(mBandTexture.Get());
    const float s = MenuScreenScale;
    // The bar is 30 high, so its lower side sits 2 units above the scaled channel value: at 0 it
    // spans -32 to -2, off the screen.
    const float headerY = s * mFades.GetValue(kHeaderBarY) - 32.0f;
    const float footerY = s * mFades.GetValue(kFooterBarY);
    const float footerX1 = mFades.GetValue(kFooterX1);
    // Without its texture the frame shows its texts alone.
    if (mTexture != nullptr)
    {
        DrawBands(colour, headerY, footerY, footerX1);
    }
    const float titleX = mFades.GetValue(kTitleX);
    const float titleHeight = mTitle.GetLayout().mHeight;
    const auto drawText = [&](AnimatedStyledText& text, const char* style, float x, float y)
    {
        (void)ApplyTextState(text, colour, String(style));
        text.Draw(colour, x, y, MenuTextScale, 1.0f);
    };
    drawText(mTitle, "title", titleX, headerY - titleHeight + 12.0f);
    // Stacked by the title's height, not the subtitle's own: with headerY 28 and height 20 the
    // title is at 20 and the subtitle at 8.
    drawText(mSubtitle, "subtitle", titleX, headerY - 2.0f * titleHeight + 20.0f);
    drawText(mControls, "controls", footerX1 + kControlsGap, footerY + 12.0f);
}
