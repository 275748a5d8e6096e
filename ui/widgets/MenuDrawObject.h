#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "ui/screen/ScreenRectangle.h"
#include "ui/widgets/MenuSelectionFrame.h"
#include "ui/widgets/MenuWidgetStyle.h"

#include <memory>

class StyledText;
class TimedModifier;

// The base of every widget of the script-driven menus: a layout rectangle and a separately animated display
// rectangle in menu coordinates, the enabled, active and selected states with the smooth cross-fades between them,
// a visibility value, the timed modifiers that move, fade and recolour it (appearing and disappearing among them),
// up to four state backgrounds, the burn flag, a draw order, automatic scrolling of over-tall content, and the script
// methods every widget has. The menu manager creates widgets by class name, places them with SetupWidget, updates
// the shown ones each frame and draws them in ascending draw order. Abstract: Draw is the concrete widget's. Main
// thread only.
class MenuDrawObject : public CoreObject, public ScreenRectangle
{
    DROVMARK_DECLARE_CLASS(MenuDrawObject)

public:
    // The kinds of running modifiers: moves and fades a script started, and those of appearing and disappearing.
    enum ModifierKind
    {
        kModifierPlain = 0,
        kModifierAppear = 1,
        kModifierDisappear = 2,
    };
    struct RunningModifier
    {
        TimedModifier* mModifier = nullptr;
        int mKind = kModifierPlain;
    };
    // The backgrounds by state.
    enum Background
    {
        kBackgroundNormal = 0,
        kBackgroundSelected = 1,
        kBackgroundInactive = 2,
        kBackgroundInactiveSelected = 3,
    };

    MenuDrawObject() = default;
    ~MenuDrawObject() override;

    virtual void SetupWidget(int x, int y, int w, int h, const MenuWidgetStyle& style);
    // Once a frame, with the frame's elapsed menu time in milliseconds.
    virtual void Update(int32_t elapsedMs);
    virtual void Draw() = 0;
    virtual void Activate() {}
    virtual void Appear(float seconds);
    virtual bool HasAppeared() const;
    virtual void Disappear(float seconds);
    virtual bool HasDisappeared() const;
    virtual void InvalidateLayout(float /*seconds*/) {}
    virtual float GetContentHeight() const;
    // Add the widget to the running menu's shown list (once) and take it off.
    virtual void Show();
    virtual void Hide();
    virtual void SetActive(bool active);
    virtual void UpdateScrolling();

    // Script methods.
    float GetLeft() const { return mRect.mLeft; }
    float GetTop() const { return mRect.mTop; }
    float GetRight() const { return mRect.mRight; }
    float GetBottom() const { return mRect.mBottom; }
    float GetWidth() const { return mRect.mRight - mRect.mLeft; }
    float GetHeight() const { return mRect.mBottom - mRect.mTop; }
    bool IsActive() const { return mActive; }
    bool IsEnabled() const { return mEnabled; }
    // Nothing of the base widget's update would change: no modifier runs, no show-if link or scrolling is read, and
    // the indent and the blends stand at their targets.
    bool IsAtRest() const;
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool GetBurn() const { return mBurn; }
    void SetBurn(bool burn) { mBurn = burn; }
    void SetHiddenRect(float x, float y, float w, float h);
    void SetBackgroundImage(const String& normal, const String& selected, int x, int y);
    void SetBackgroundImageStretch(bool stretched) { mBackgroundStretched = stretched; }
    void SetInactiveBackgroundImage(const String& inactive, const String& inactiveSelected);
    void SetStretchedBackgroundImage(const String& normal, const String& selected, int x, int y);
    // Stored as it is: callers keep it within 0..1.
    void SetVisibility(float visibility) { mVisibility = visibility; }
    bool GetAppearManually() const { return mAppearManually; }
    void SetAppearManually(bool manually) { mAppearManually = manually; }
    void SetInactiveColor(const String& text);
    void SetDrawOrder(int order) { mDrawOrder = order; }
    void ShowIfSelected(MenuDrawObject* widget, float rate);
    void ShowIfNotSelected(MenuDrawObject* widget, float rate);
    // With a duration of 0 the layout rectangle moves and the drawn one stays; otherwise the drawn one slides there
    // and the layout rectangle stays. Shows the widget in either case.
    void MoveTo(float x, float y, float seconds);
    void MoveRelative(float dx, float dy, float seconds);
    // Destroys the running modifiers without a last Apply.
    void RemoveModifiers();
    void SetScrollable(int mode) { mScrollMode = mode; }
    void ResetScrolling();
    void SetColor(const String& text);
    void FadeColor(const String& text, float seconds);

    // Helpers of the derived widgets.
    // value approaches target at a rate of 10 per second, snapping once within a hundredth of range.
    static void ApproachValue(float& value, float target, float range, float dt);
    // The colour of solid shapes: the widget's colour at its visibility, tinted by the inactive colour as the widget
    // is inactive.
    Colour GetDrawColour() const;
    // Gives the styled text the widget's typeface, the style name (else "disabled", "selected" or "normal" by state)
    // and the menus' parser; answers the widget colour at its visibility, modulated by the colour given.
    Colour ApplyTextState(StyledText& text, Colour modulate, const String& style) const;
    // The same, then the text drawn in the rectangle (screen coordinates) at the menus' text scale, unless it is
    // fully transparent.
    void DrawStyledTextInRect(StyledText& text, Colour modulate, const String& style, const MenuRectF& rect) const;
    void DrawBackgrounds();
    // The selection list's frame around the rectangle, fading with the widget's visibility to the sixth power; nothing
    // outside a selection list or when the list hides its frame.
    void DrawSelectionFrame(const MenuRectF& rect) const;
    // Kind 1 a filled quad around the rectangle, kind 0 four bars 4 units away; any other kind nothing.
    void DrawFrameShape(const MenuRectF& rect, int kind, const Colour& colour) const;
    void AddModifier(TimedModifier* modifier, int kind);

    Array<RunningModifier> mModifiers;
    // The selection list the widget was added to, whose frame style it draws.
    MenuSelectionFrame* mSelection = nullptr;
    int mSelectIndent = 0;
    bool mHasHiddenRect = false;
    bool mAppearManually = false;
    float mVisibility = 0.0f;
    int mSelectSize = 0;
    bool mEnabled = true;
    bool mActive = true;
    bool mSelected = false;
    bool mBurn = true;
    int mAdjust = 0;
    MenuRectF mRect;
    MenuRectF mDisplayRect;
    MenuRectF mHiddenRect;
    int mHorizontalAlign = -1;
    int mVerticalAlign = -1;
    Counted<Typeface> mTypeface;
    Colour mColour = Colour(0xFFFFFFFFu);
    Colour mInactiveColour = Colour(0xFFFFFFFFu);
    int mDrawOrder = 500;
    float mIndent = 0.0f;
    float mActiveBlend = 0.0f;
    Counted<Texture> mBackground[4];
    int mBackgroundOffset[2] = {0, 0};
    float mBackgroundWeight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool mBackgroundStretched = false;
    MenuDrawObject* mShowIfObject = nullptr;
    float mShowIfRate = 0.0f;
    bool mShowIfNotSelected = false;
    float mScrollOffset = 0.0f;
    int mScrollMode = 0;
    float mScrollVelocity = 0.0f;
};
