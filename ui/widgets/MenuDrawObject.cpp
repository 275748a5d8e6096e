/*
 * Gives menu widgets their shared behaviour: timed modifiers, fades, scrolling, backgrounds, text
 * state and selection frames. Scripts and the menu set targets and flags; Update then moves the
 * widget's visibility, indent, background weights, active blend and scroll offset towards them,
 * and the drawing methods only read the result. The widget's place exists twice: mRect is where it
 * belongs, mDisplayRect is where backgrounds are drawn and what scrolling measures. The widget
 * owns its modifiers, while the list of shown widgets only points to it.
 */
#include "ui/widgets/MenuDrawObject.h"

#include "base/system/PadReading.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/screen/Draw2D.h"
#include "render/text/StyledText.h"
#include "ui/screen/MenuScreen.h"
#include "ui/widgets/MenuWidgetContext.h"
#include "ui/widgets/TimedModifier.h"

#include <algorithm>
#include <cmath>

namespace
{

// Pad pressures of the keys that scroll: up, down, and the second pair.
constexpr int kPadUp = 2;
// These four are indexes into the pad reading's pressure table.
constexpr int kPadDown = 3;
constexpr int kPadSecondUp = 8;
constexpr int kPadSecondDown = 10;

Counted<Texture> FindTexture(const String& name)
{
    // An empty name gives an empty handle, so passing one to the background setters removes that
    // image.
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr || name.GetLength() == 0)
    {
        return Counted<Texture>();
    }
    CoreObject* found = database->FindObject(&Texture::StaticClassDescriptor, name, String(), true);
    return Counted<Texture>(RttiCast<Texture>(found));
}

float PadPressure(int key)
{
    // Scales 0..255 to 0..1, so 51 becomes 0.2; without a pad reading each key counts as released.
    // The key is used as an index unchecked.
    const PadReading* state = GetMenuWidgetContext().mPadState;
    return state != nullptr ? float(state->mPressure[key]) / 255.0f : 0.0f;
}

} // namespace

DROVMARK_DEFINE_ABSTRACT_CLASS(MenuDrawObject, CoreObject)
{
    // The two strings give the argument types and the result type of the script call and have to
    // agree with the C++ method: SetHiddenRect takes four floats, hence "ffff". A named entry
    // offers the same method under a second name.
    DROVMARK_SCRIPT_METHOD(GetLeft, "", "f");
    DROVMARK_SCRIPT_METHOD(GetTop, "", "f");
    DROVMARK_SCRIPT_METHOD(GetRight, "", "f");
    DROVMARK_SCRIPT_METHOD(GetBottom, "", "f");
    DROVMARK_SCRIPT_METHOD(GetWidth, "", "f");
    DROVMARK_SCRIPT_METHOD(GetHeight, "", "f");
    DROVMARK_SCRIPT_METHOD(IsActive, "", "b");
    DROVMARK_NAMED_SCRIPT_METHOD("GetActive", IsActive, "", "b");
    DROVMARK_SCRIPT_METHOD(SetActive, "b", "");
    DROVMARK_SCRIPT_METHOD(IsEnabled, "", "b");
    DROVMARK_NAMED_SCRIPT_METHOD("GetEnabled", IsEnabled, "", "b");
    DROVMARK_SCRIPT_METHOD(SetEnabled, "b", "");
    DROVMARK_SCRIPT_METHOD(GetBurn, "", "b");
    DROVMARK_SCRIPT_METHOD(SetBurn, "b", "");
    DROVMARK_SCRIPT_METHOD(SetHiddenRect, "ffff", "");
    DROVMARK_SCRIPT_METHOD(SetBackgroundImage, "ssii", "");
    DROVMARK_SCRIPT_METHOD(SetBackgroundImageStretch, "b", "");
    DROVMARK_SCRIPT_METHOD(SetInactiveBackgroundImage, "ss", "");
    DROVMARK_SCRIPT_METHOD(SetStretchedBackgroundImage, "ssii", "");
    DROVMARK_SCRIPT_METHOD(SetVisibility, "f", "");
    DROVMARK_SCRIPT_METHOD(GetAppearManually, "", "b");
    DROVMARK_SCRIPT_METHOD(SetAppearManually, "b", "");
    DROVMARK_SCRIPT_METHOD(SetInactiveColor, "s", "");
    DROVMARK_SCRIPT_METHOD(SetDrawOrder, "i", "");
    DROVMARK_SCRIPT_METHOD(ShowIfSelected, "o{MenuDrawObject}f", "");
    DROVMARK_SCRIPT_METHOD(ShowIfNotSelected, "o{MenuDrawObject}f", "");
    DROVMARK_SCRIPT_METHOD(Show, "", "");
    DROVMARK_SCRIPT_METHOD(Hide, "", "");
    DROVMARK_SCRIPT_METHOD(MoveTo, "fff", "");
    DROVMARK_SCRIPT_METHOD(MoveRelative, "fff", "");
    DROVMARK_SCRIPT_METHOD(Appear, "f", "");
    DROVMARK_SCRIPT_METHOD(Disappear, "f", "");
    DROVMARK_SCRIPT_METHOD(RemoveModifiers, "", "");
    DROVMARK_SCRIPT_METHOD(SetScrollable, "i", "");
    DROVMARK_SCRIPT_METHOD(ResetScrolling, "", "");
    DROVMARK_SCRIPT_METHOD(SetColor, "s", "");
    DROVMARK_SCRIPT_METHOD(FadeColor, "sf", "");
}

MenuDrawObject::~MenuDrawObject()
{
    // Deletes the modifiers, which were created with a pointer to this widget.
    RemoveModifiers();
    // The shown list holds plain pointers, so the widget has to leave it before its memory goes.
    Hide();
}

void MenuDrawObject::SetupWidget(int x, int y, int w, int h, const MenuWidgetStyle& style)
{
    // The style's values are copied, so a later change to the style does not reach the widget.
    // Since the display rectangle is reset here, SetHiddenRect has to come after this call to have
    // an effect on it.
    mRect = MenuRectF{float(x), float(y), float(x + w), float(y + h)};
    mDisplayRect = mRect;
    mSelectSize = style.mSelectSize;
    mSelectIndent = style.mSelectIndent;
    mAdjust = style.mAdjust;
    mColour = style.mColour;
    mTypeface = style.mTypeface;
    mVerticalAlign = style.mVerticalAlign;
    mHorizontalAlign = style.mHorizontalAlign;
    mBurn = style.mBurn;
}

void MenuDrawObject::Update(int32_t elapsedMs)
{
    const float dt = float(elapsedMs) * 0.001f;
    if (mShowIfObject != nullptr)
    {
        // The flag inverts the condition: with it set, the other widget has to be unselected for
        // this one to show.
        const bool selected = mShowIfObject->mSelected != mShowIfNotSelected;
        // While the condition holds, this widget follows the other's visibility, so both fade out
        // together.
        const float target = selected ? mShowIfObject->mVisibility : 0.0f;
        if (mVisibility != target)
        {
            // A linear fade: rate 2 and 50 ms change the visibility by 0.1. The clamp makes it end
            // exactly on 0 or 1.
            mVisibility += target > mVisibility ? mShowIfRate * dt : -mShowIfRate * dt;
            mVisibility = std::clamp(mVisibility, 0.0f, 1.0f);
        }
    }
    // Runs after the fade above, so a modifier that writes the visibility has the last word in
    // this Update.
    for (const RunningModifier& running : mModifiers)
    {
        running.mModifier->Apply();
    }
    // Backwards, so that a removal skips nothing; each is applied once more in the frame it finishes, ending exactly
    // on its target.
    for (int index = mModifiers.GetCount() - 1; index >= 0; --index)
    {
        if (mModifiers[index].mModifier->IsFinished())
        {
            delete mModifiers[index].mModifier;
            mModifiers.RemoveAt(index);
        }
    }
    if (mModifiers.IsEmpty())
    {
        mModifiers.Clear(false);
    }
    // The indent is its own range, so it snaps to the target within 1% of the full indent.
    ApproachValue(mIndent, mSelected ? float(mSelectIndent) : 0.0f, float(mSelectIndent), dt);
    // Active and selected together choose one of the four images. Its weight rises to 1 while the
    // others fall to 0, which cross-fades the images when the state changes.
    const int current = mActive ? (mSelected ? kBackgroundSelected : kBackgroundNormal)
                                : (mSelected ? kBackgroundInactiveSelected : kBackgroundInactive);
    for (int background = 0; background < 4; ++background)
    {
        ApproachValue(mBackgroundWeight[background], background == current ? 1.0f : 0.0f, 1.0f, dt);
    }
    // Half the time step makes the active tint follow at half the speed of the images.
    ApproachValue(mActiveBlend, mActive ? 1.0f : 0.0f, 1.0f, dt * 0.5f);
    UpdateScrolling();
}

bool MenuDrawObject::IsAtRest() const
{
    // Mirrors Update: true only when no modifier, fade or scrolling is left to run. A value newly
    // animated in Update needs its test here too. The exact float comparisons work because
    // ApproachValue ends by storing the target itself. A widget tied to another one is never at
    // rest, since the other may change at any time.
    if (!mModifiers.IsEmpty() || mShowIfObject != nullptr || (mActive && mScrollMode != 0) ||
        mIndent != (mSelected ? float(mSelectIndent) : 0.0f) || mActiveBlend != (mActive ? 1.0f : 0.0f))
    {
        return false;
    }
    const int current = mActive ? (mSelected ? kBackgroundSelected : kBackgroundNormal)
                                : (mSelected ? kBackgroundInactiveSelected : kBackgroundInactive);
    for (int background = 0; background < 4; ++background)
    {
        if (mBackgroundWeight[background] != (background == current ? 1.0f : 0.0f))
        {
            return false;
        }
    }
    return true;
}

void MenuDrawObject::ApproachValue(float& value, float target, float range, float dt)
{
    if (value == target)
    {
        return;
    }
    // Covers a share of the remaining distance: with dt 0.02 the share is 0.2, and a value going
    // from 0 to 1 passes 0.2, 0.36 and 0.488. From dt 0.1 on it lands on the target in one step;
    // without the clamp it would overshoot.
    const float k = std::clamp(dt * 10.0f, 0.0f, 1.0f);
    value += (target - value) * k;
    // The steps keep shrinking and might never arrive, so the last 1% of the range is skipped.
    if (std::fabs(value - target) < range * 0.01f)
    {
        value = target;
    }
}

void MenuDrawObject::AddModifier(TimedModifier* modifier, int kind)
{
    // Takes ownership: the modifier is deleted by Update once it has finished or by
    // RemoveModifiers. Modifiers are applied in the order they were added, so of two that write
    // the same value the later one wins.
    mModifiers.Add(RunningModifier{modifier, kind});
}

void MenuDrawObject::Appear(float seconds)
{
    InvalidateLayout(seconds);
    // A selected widget therefore slides to its indent anew each time it appears.
    mIndent = 0.0f;
    // The kind marks the modifier for HasAppeared, which waits for both the fade and the move
    // below.
    AddModifier(new WidgetVisibilityModifier(this, 1.0f, seconds), kModifierAppear);
    if (mHasHiddenRect)
    {
        AddModifier(new WidgetRectModifier(this, mRect, seconds), kModifierAppear);
    }
}

void MenuDrawObject::Disappear(float seconds)
{
    AddModifier(new WidgetVisibilityModifier(this, 0.0f, seconds), kModifierDisappear);
    if (mHasHiddenRect)
    {
        // Only the target is the hidden place; mRect is not given up here, and a later Appear uses
        // it to find the way back.
        AddModifier(new WidgetRectModifier(this, mHiddenRect, seconds), kModifierDisappear);
    }
}

bool MenuDrawObject::HasAppeared() const
{
    // Also true when Appear was never called or its modifiers were removed early: it tells that
    // nothing is still appearing, not that the widget can be seen.
    return std::none_of(mModifiers.begin(), mModifiers.end(),
                        [](const RunningModifier& running) { return running.mKind == kModifierAppear; });
}

bool MenuDrawObject::HasDisappeared() const
{
    return std::none_of(mModifiers.begin(), mModifiers.end(),
                        [](const RunningModifier& running) { return running.mKind == kModifierDisappear; });
}

float MenuDrawObject::GetContentHeight() const
{
    // By default the content is as high as the widget, which leaves nothing to scroll while the
    // display rectangle has that height too.
    return GetHeight();
}

void MenuDrawObject::Show()
{
    // A widget already in the list keeps its place and is not added twice, so one Hide is enough
    // to take it out.
    if (Array<MenuDrawObject*>* shown = GetMenuWidgetContext().mShown; shown != nullptr && !shown->Contains(this))
    {
        shown->Add(this);
    }
}

void MenuDrawObject::Hide()
{
    if (Array<MenuDrawObject*>* shown = GetMenuWidgetContext().mShown)
    {
        if (const int index = shown->Find(this); index >= 0)
        {
            shown->RemoveAt(index);
        }
    }
}

void MenuDrawObject::SetActive(bool active)
{
    mActive = active;
}

void MenuDrawObject::UpdateScrolling()
{
    // The content's height may lay the text out: a widget that does not scroll never asks for it.
    if (!mActive || mScrollMode == 0)
    {
        return;
    }
    // Everything below works in whole Updates, not in seconds.
    const float content = GetContentHeight();
    const float visible = mDisplayRect.mBottom - mDisplayRect.mTop;
    if (visible >= content)
    {
        return;
    }
    // Content 300 high in a window of 200 can scroll by 100.
    const float maxScroll = content - visible;
    float up = 0.0f;
    float down = 0.0f;
    // Mode 1 reads the first pair of keys, mode 2 the second and mode 3 both, whose pressures add
    // up.
    if (mScrollMode == 1 || mScrollMode == 3)
    {
        up += PadPressure(kPadUp);
        down += PadPressure(kPadDown);
    }
    if (mScrollMode == 2 || mScrollMode == 3)
    {
        up += PadPressure(kPadSecondUp);
        down += PadPressure(kPadSecondDown);
    }
    // Drops faint pressure, where 12 of 255 is ignored and 13 counts, and stops the push once the
    // end is reached. The velocity left over still runs out below.
    if (down < 0.05f || mScrollOffset >= maxScroll)
    {
        down = 0.0f;
    }
    if (up < 0.05f || mScrollOffset <= 0.0f)
    {
        up = 0.0f;
    }
    // Input builds up speed and 10% of the old speed is lost per Update. One key held fully
    // approaches 0.75 / 0.1 = 7.5, which moves the content 15 units per Update.
    mScrollVelocity = (down - up) * 0.75f + mScrollVelocity * 0.9f;
    const float raw = mScrollOffset + 2.0f * mScrollVelocity;
    // Inside the range both halves equal raw. Beyond it half of the overshoot is taken back each
    // time, which gives a soft stop: with a limit of 100, raw 108 becomes 104, then 102 once the
    // speed is gone. The offset can therefore lie outside 0..maxScroll for a while.
    mScrollOffset = 0.5f * std::clamp(raw, 0.0f, maxScroll) + 0.5f * raw;
}

void MenuDrawObject::SetHiddenRect(float x, float y, float w, float h)
{
    mHiddenRect = MenuRectF{x, y, x + w, y + h};
    mHasHiddenRect = true;
    // The widget jumps to the hidden place at once, so that the next Appear has a way to travel.
    mDisplayRect = mHiddenRect;
}

void MenuDrawObject::SetBackgroundImage(const String& normal, const String& selected, int x, int y)
{
    mBackground[kBackgroundNormal] = FindTexture(normal);
    mBackground[kBackgroundSelected] = FindTexture(selected);
    mBackgroundOffset[0] = x;
    mBackgroundOffset[1] = y;
    // Set on each call, which is why SetStretchedBackgroundImage raises the flag only after
    // calling this method.
    mBackgroundStretched = false;
}

void MenuDrawObject::SetInactiveBackgroundImage(const String& inactive, const String& inactiveSelected)
{
    // The inactive pair shares the offset and the stretch setting of the normal pair.
    mBackground[kBackgroundInactive] = FindTexture(inactive);
    mBackground[kBackgroundInactiveSelected] = FindTexture(inactiveSelected);
}

void MenuDrawObject::SetStretchedBackgroundImage(const String& normal, const String& selected, int x, int y)
{
    SetBackgroundImage(normal, selected, x, y);
    mBackgroundStretched = true;
}

void MenuDrawObject::SetInactiveColor(const String& text)
{
    (void)ParseColourText(text, mInactiveColour);
}

void MenuDrawObject::ShowIfSelected(MenuDrawObject* widget, float rate)
{
    // A null widget ends the link, and the visibility then stays where it is.
    mShowIfObject = widget;
    mShowIfRate = rate;
    mShowIfNotSelected = false;
}

void MenuDrawObject::ShowIfNotSelected(MenuDrawObject* widget, float rate)
{
    ShowIfSelected(widget, rate);
    // Has to follow the call, which clears the flag.
    mShowIfNotSelected = true;
}

void MenuDrawObject::MoveTo(float x, float y, float seconds)
{
    const MenuRectF target{x, y, x + GetWidth(), y + GetHeight()};
    // No time means no modifier: the rectangle is replaced at once. The size is kept in both
    // cases, and a widget that was hidden becomes shown.
    if (seconds == 0.0f)
    {
        mRect = target;
    }
    else
    {
        AddModifier(new WidgetRectModifier(this, target, seconds), kModifierPlain);
    }
    Show();
}

void MenuDrawObject::MoveRelative(float dx, float dy, float seconds)
{
    // Counts from mRect, not from the place currently displayed: a left edge of 40 with dx 10
    // moves to 50.
    MoveTo(mRect.mLeft + dx, mRect.mTop + dy, seconds);
}

void MenuDrawObject::RemoveModifiers()
{
    for (const RunningModifier& running : mModifiers)
    {
        // The modifiers are not applied a last time, so a value stays wherever it was when its
        // modifier was cut off.
        delete running.mModifier;
    }
    mModifiers.Clear(false);
}

void MenuDrawObject::ResetScrolling()
{
    mScrollOffset = 0.0f;
    // Without this the speed left over would carry the text away from the top again.
    mScrollVelocity = 0.0f;
}

void MenuDrawObject::SetColor(const String& text)
{
    (void)ParseColourText(text, mColour);
}

void MenuDrawObject::FadeColor(const String& text, float seconds)
{
    // Starts from the current colour; a text that cannot be parsed adds no modifier and leaves a
    // running fade alone.
    Colour target = mColour;
    if (!ParseColourText(text, target))
    {
        return;
    }
    AddModifier(new WidgetColourModifier(this, target, seconds), kModifierPlain);
}

Colour MenuDrawObject::GetDrawColour() const
{
    const int alpha = int(float(mColour.GetAlpha()) * mVisibility);
    const int k = int(mActiveBlend * 255.0f);
    // Blends from the inactive colour at k 0 towards white at k 255. An inactive value of 128
    // gives 128 and 254, as the division by 256 stops just short of 255.
    const auto tint = [k](uint8_t inactive) { return int(inactive) + ((255 - int(inactive)) * k) / 256; };
    // The tint multiplies the widget's colour: 255 with a tint of 128 gives 127. Alpha goes
    // through the same path, so the inactive colour's alpha also fades the widget.
    const auto channel = [](int c, int t) { return uint8_t(std::clamp(c * t / 256, 0, 255)); };
    return Colour(channel(mColour.GetRed(), tint(mInactiveColour.GetRed())),
                  channel(mColour.GetGreen(), tint(mInactiveColour.GetGreen())),
                  channel(mColour.GetBlue(), tint(mInactiveColour.GetBlue())),
                  channel(std::clamp(alpha, 0, 255), tint(mInactiveColour.GetAlpha())));
}

Colour MenuDrawObject::ApplyTextState(StyledText& text, Colour modulate, const String& style) const
{
    // Each call sets typeface, style and parser again, so one text object can serve widgets in
    // different states. A style passed in wins over the state, and disabled wins over selected.
    text.SetTypeface(mTypeface.Get());
    (void)text.SetStyle(style.GetLength() > 0 ? style
                        : !mEnabled           ? String("disabled")
                        : mSelected           ? String("selected")
                                              : String("normal"));
    text.SetParser(GetMenuWidgetContext().mParser);
    Colour colour = mColour;
    // The visibility is worked in here, so callers get a colour ready for drawing. The inactive
    // tint of GetDrawColour is not part of it.
    colour.SetAlpha(Colour::SaturateByte(float(mColour.GetAlpha()) * mVisibility));
    return ModulateColour(colour, modulate);
}

void MenuDrawObject::DrawStyledTextInRect(StyledText& text, Colour modulate, const String& style,
                                          const MenuRectF& rect) const
{
    const Colour colour = ApplyTextState(text, modulate, style);
    // A fully transparent text is not drawn, though its style has been set. The rectangle is
    // passed on as it came, without the mapping that DrawBackgrounds does.
    if (colour.GetAlpha() != 0)
    {
        text.DrawInRect(TextRect{rect.mLeft, rect.mTop, rect.mRight, rect.mBottom}, colour, MenuTextScale, 1.0f);
    }
}

void MenuDrawObject::DrawBackgrounds()
{
    const Texture* reference = nullptr;
    // The first image found in this order sets the size for all four, so that images fading into
    // each other cover the same area.
    for (int background : {kBackgroundInactiveSelected, kBackgroundInactive, kBackgroundSelected, kBackgroundNormal})
    {
        if (reference == nullptr && mBackground[background] != nullptr)
        {
            reference = mBackground[background].Get();
        }
    }
    if (reference == nullptr)
    {
        return;
    }
    MenuRectF rect;
    rect.mLeft = mDisplayRect.mLeft + float(mBackgroundOffset[0]);
    rect.mTop = mDisplayRect.mTop + float(mBackgroundOffset[1]);
    HwTexture* referenceTexture = const_cast<Texture*>(reference)->GetHwTexture();
    const float width = mBackgroundStretched          ? mDisplayRect.mRight - mDisplayRect.mLeft
                        : referenceTexture != nullptr ? float(referenceTexture->GetWidth())
                                                      : 0.0f;
    const float height = mBackgroundStretched          ? mDisplayRect.mBottom - mDisplayRect.mTop
                         : referenceTexture != nullptr ? float(referenceTexture->GetHeight())
                                                       : 0.0f;
    rect.mRight = rect.mLeft + width;
    rect.mBottom = rect.mTop + height;
    // Offset and size are added in menu units first, then the whole rectangle is mapped to the
    // screen.
    rect = ToScreenRectF(rect, mAdjust);
    for (int background = 0; background < 4; ++background)
    {
        Texture* texture = mBackground[background].Get();
        HwTexture* hardware = texture != nullptr ? texture->GetHwTexture() : nullptr;
        // Skips images that have faded out fully or have no hardware texture.
        if (mBackgroundWeight[background] == 0.0f || hardware == nullptr)
        {
            continue;
        }
        // Also stores this image's size, which the texel corner below needs; mWidth - 1 is the
        // last texel, as DrawQuad expects.
        SetTexture(hardware);
        const Colour colour(255, 255, 255, Colour::SaturateByte(mBackgroundWeight[background] * mVisibility * 255.0f));
        DrawQuadRect(colour, rect, 0.0f, 0.0f, mWidth - 1.0f, mHeight - 1.0f);
    }
}

void MenuDrawObject::DrawSelectionFrame(const MenuRectF& rect) const
{
    if (mSelection == nullptr || !mSelection->mFrameVisible)
    {
        return;
    }
    Colour colour = mSelection->mFrameColour;
    // The sixth power keeps the frame faint until the widget is nearly there: at visibility 0.5
    // about 1.6% of its alpha is left, at 0.9 about 53%.
    colour.SetAlpha(Colour::SaturateByte(float(colour.GetAlpha()) * std::pow(mVisibility, 6.0f)));
    DrawFrameShape(rect, mSelection->mFrameKind, colour);
}

void MenuDrawObject::DrawFrameShape(const MenuRectF& rect, int kind, const Colour& colour) const
{
    if (kind != 0 && kind != 1)
    {
        return;
    }
    // Turns texturing off, so the quads below come out in plain colour.
    HwRenderer::Get()->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
    const float width = rect.mRight - rect.mLeft;
    const float height = rect.mBottom - rect.mTop;
    if (kind == 1)
    {
        // Kind 1 is one filled box that reaches mSelectSize beyond the rectangle on each side:
        // width 100 and size 4 give 108.
        const float size = float(mSelectSize);
        Draw2D::DrawQuad(colour, rect.mLeft - size - 0.5f, rect.mTop - size - 0.5f, width + 2.0f * size,
                         height + 2.0f * size, 0.0f, 0.0f, 1.0f, 1.0f);
        return;
    }
    // Kind 0 is an outline of four bars, each 2 thick. The top and bottom bars run from left - 4.5
    // to right + 1.5, exactly where the right bar begins.
    Draw2D::DrawQuad(colour, rect.mLeft - 4.5f, rect.mTop - 4.5f, 2.0f, height + 6.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    Draw2D::DrawQuad(colour, rect.mLeft - 4.5f, rect.mTop - 4.5f, width + 6.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    Draw2D::DrawQuad(colour, rect.mLeft - 4.5f, rect.mBottom - 0.5f, width + 6.0f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    Draw2D::DrawQuad(colour, rect.mRight + 1.5f, rect.mTop - 4.5f, 2.0f, height + 6.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}
