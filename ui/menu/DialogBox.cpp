/*
 * Runs a modal message box from its opening to the player's answer, with its movement read from
 * the keyframe tracks in mFades. The first Update sizes the box and starts the opening.
 * HandleInput then waits for a control's key and stores it in mResult, and Update raises mDone
 * once the closing has run, or as soon as there is a result if mWaitForClose is off. Draw places
 * panel, texts and footer from the current track values and writes the animated top and bottom
 * back to mBoxRect. Layout is done in a menu space of 512 by 448.
 */
#include "ui/menu/DialogBox.h"

#include "entity/control/ControllerBindings.h"
#include "entity/control/PadKeys.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/screen/Draw2D.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "ui/menu/ZORMenu.h"
#include "ui/text/GameStyledTextParser.h"

#include <algorithm>

namespace
{

constexpr float kMenuWidth = 512.0f;
constexpr float kMenuHeight = 448.0f;
// Counts in the height of an auto-sized box and also in the body's offset in Draw, so a change
// moves both.
constexpr float kHeaderGap = 18.0f;
constexpr float kBodyMargins = 44.0f + 44.0f;
constexpr float kResizeSeconds = 0.2f;
constexpr float kBumpSeconds = 0.05f;

struct TimedKey
{
    int mTrack;
    float mTime;
    float mValue;
};

// Times are seconds from the start of the animation. The stages overlap: the panel widens, then
// grows in height, and header, body and footer fade in one after another.
constexpr TimedKey kOpenKeys[] = {
    {DialogBox::kTrackBackground, 0.0f, 0.0f}, {DialogBox::kTrackBackground, 0.27f, 1.0f},
    {DialogBox::kTrackWidth, 0.0f, 0.0f},      {DialogBox::kTrackWidth, 0.1f, 1.0f},
    {DialogBox::kTrackHeight, 0.1f, 0.0f},     {DialogBox::kTrackHeight, 0.27f, 1.0f},
    {DialogBox::kTrackHeader, 0.2f, 0.0f},     {DialogBox::kTrackHeader, 0.33f, 1.0f},
    {DialogBox::kTrackBody, 0.27f, 0.0f},      {DialogBox::kTrackBody, 0.4f, 1.0f},
    {DialogBox::kTrackFooter, 0.3f, 0.0f},     {DialogBox::kTrackFooter, 0.5f, 1.0f},
};
// Roughly the opening in reverse: the texts go first, then the height shrinks and last the width.
// Each track starts from 1, the value the opening left it at.
constexpr TimedKey kCloseKeys[] = {
    {DialogBox::kTrackFooter, 0.0f, 1.0f},      {DialogBox::kTrackFooter, 0.2f, 0.0f},
    {DialogBox::kTrackHeader, 0.17f, 1.0f},     {DialogBox::kTrackHeader, 0.3f, 0.0f},
    {DialogBox::kTrackBody, 0.2f, 1.0f},        {DialogBox::kTrackBody, 0.23f, 0.0f},
    {DialogBox::kTrackBackground, 0.23f, 1.0f}, {DialogBox::kTrackBackground, 0.5f, 0.0f},
    {DialogBox::kTrackHeight, 0.23f, 1.0f},     {DialogBox::kTrackHeight, 0.4f, 0.0f},
    {DialogBox::kTrackWidth, 0.4f, 1.0f},       {DialogBox::kTrackWidth, 0.5f, 0.0f},
};
// The time of the last key in both tables. If a table gets longer, this has to follow, or the box
// counts as opened or closed while it still moves.
constexpr float kAnimationSeconds = 0.5f;

void AddKeys(FadeTrackSet& fades, const TimedKey* keys, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        fades.AddKey(keys[i].mTrack, keys[i].mTime, keys[i].mValue);
    }
}

Colour White(float alpha)
{
    return ScaleColourAlpha(Colour(0xFFFFFFFFu), alpha);
}

} // namespace

DialogBox::DialogBox()
{
    if (const GameSystem* application = GetApplication())
    {
        mTypeface.Reset(application->GetDialogTypeface());
    }
    mHeader.SetTransitionMode(1);
    mBody.SetTransitionMode(1);
}

DialogBox::~DialogBox() = default;

void DialogBox::SetUpText(AnimatedStyledText& text, const char* style, const String& content)
{
    text.SetParser(&GetGameStyledTextParser());
    text.SetTypeface(mTypeface.Get());
    (void)text.SetStyle(String(style));
    (void)text.SetText(content.GetLength() > 0 ? ExpandLocalizedText(content) : String());
}

void DialogBox::SetHeader(const String& header)
{
    SetUpText(mHeader, "header", header);
    // Tested on the text after localization, so a header that expands to nothing takes no room in
    // the box.
    mHasHeader = mHeader.GetText().GetLength() > 0;
    // Before the box has opened no resize is started; Open measures the texts that were set before
    // the first Update.
    if (IsOpened())
    {
        AnimateResize();
    }
}

// The wrap width is set before the text because the auto-sized height is taken from the wrapped
// body.
void DialogBox::SetText(const String& text)
{
    (void)mBody.SetMaxWidth(kBodyWrapWidth);
    SetUpText(mBody, "normal", text);
    if (IsOpened())
    {
        AnimateResize();
    }
}

// Builds a line such as "<buttonimage name=KEY>  Label", where KEY is the name ControllerBindings
// gives the code. Duplicates are not looked for: the same key can be added twice, and
// RemoveControl then removes both.
void DialogBox::AddControl(int32_t keyCode, const String& label)
{
    auto control = std::make_unique<DialogControl>();
    control->mKeyCode = keyCode;
    String text("<buttonimage name=");
    text += ControllerBindings::KeyCodeToName(keyCode);
    text += ">  ";
    text += ExpandLocalizedText(label);
    SetUpText(control->mControlText, "controls", text);
    mControls.push_back(std::move(control));
}

void DialogBox::RemoveControl(int32_t keyCode)
{
    std::erase_if(mControls, [keyCode](const std::unique_ptr<DialogControl>& c) { return c->mKeyCode == keyCode; });
    if (mControls.empty())
    {
        mControls.shrink_to_fit();
    }
}

void DialogBox::ClearControls()
{
    mControls.clear();
    mControls.shrink_to_fit();
}

bool DialogBox::IsOpened() const
{
    return mFades.IsEventDue(kEventOpened);
}

MenuRectF DialogBox::GetAutoSizedRect(bool hasHeader, float headerHeight, float bodyHeight)
{
    // With a header of 20 and a body of 100 the height is 20 + 18 + 100 + 88 = 226, so the box
    // runs from 111 to 337. A box higher than 448 extends past the menu equally at top and bottom.
    const float h = (hasHeader ? headerHeight + kHeaderGap : 0.0f) + bodyHeight + kBodyMargins;
    const float top = (kMenuHeight - h) * 0.5f;
    return MenuRectF{0.0f, top, kMenuWidth, top + h};
}

MenuRectF DialogBox::GetTargetRect()
{
    if (!mAutoSize)
    {
        return mBoxRect;
    }
    return GetAutoSizedRect(mHasHeader, mHeader.GetLayout().mHeight, mBody.GetLayout().mHeight);
}

void DialogBox::Open()
{
    // No width or no height means the box has not been placed yet. The edges go into the tracks as
    // well, because Draw takes top and bottom from there and overwrites mBoxRect with them.
    if (mBoxRect.mRight - mBoxRect.mLeft == 0.0f || mBoxRect.mBottom - mBoxRect.mTop == 0.0f)
    {
        mBoxRect = GetTargetRect();
        mFades.GetKeyAt(kTrackTop, true, mFades.mTime)->mValue = mBoxRect.mTop;
        mFades.GetKeyAt(kTrackBottom, true, mFades.mTime)->mValue = mBoxRect.mBottom;
    }
    StartOpenAnimation();
}

void DialogBox::StartOpenAnimation()
{
    // Events of an earlier run must go first: an old kEventOpened would let input through during
    // the opening, and an old kEventClosed would raise mDone.
    mFades.ClearEvents();
    AddKeys(mFades, kOpenKeys, std::size(kOpenKeys));
    mFades.SetEvent(kEventOpened, kAnimationSeconds);
}

void DialogBox::StartCloseAnimation()
{
    // Due at once: Draw reads this event to turn the direction in which the texts slide.
    mFades.SetEvent(kEventClosing, 0.0f);
    AddKeys(mFades, kCloseKeys, std::size(kCloseKeys));
    mFades.SetEvent(kEventClosed, kAnimationSeconds);
}

void DialogBox::AnimateResize()
{
    const MenuRectF target = GetTargetRect();
    mFades.FadeTo(kTrackTop, kResizeSeconds, target.mTop);
    mFades.FadeTo(kTrackBottom, kResizeSeconds, target.mBottom);
}

void DialogBox::Update(float dt)
{
    // A clock of exactly 0 marks the first call, which is why the time is advanced at the very
    // end. An Update with dt 0 leaves it at 0, and the next one opens the box again.
    if (mFades.mTime == 0.0f)
    {
        Open();
    }
    (void)mHeader.Update(dt);
    (void)mBody.Update(dt);
    for (const std::unique_ptr<DialogControl>& control : mControls)
    {
        (void)control->mControlText.Update(dt);
    }
    // -1 turns the automatic close off. Setting mResult is what keeps this branch from starting
    // the close again on the next frame, so a timed box needs an mDefaultResult other than
    // kNoResult.
    if (mResult == kNoResult && mAutoCloseTime != -1.0f && mAutoCloseTime < mFades.mTime)
    {
        mResult = mDefaultResult;
        StartCloseAnimation();
    }
    mDone = mFades.IsEventDue(kEventClosed) || (!mWaitForClose && mResult != kNoResult);
    mFades.mTime += dt;
}

void DialogBox::Bump(int control)
{
    // Bump tracks go by the control's index and start at 10, clear of the fixed tracks 0 to 7.
    const int track = kTrackFirstBump + control;
    mFades.AddKey(track, 0.0f, 0.0f);
    mFades.AddKey(track, kBumpSeconds, 1.0f);
}

void DialogBox::HandleInput(const PadReading& pad)
{
    if (mResult != kNoResult)
    {
        return;
    }
    if (!IsOpened())
    {
        // Overwritten on each call while the box opens, so the last reading before it is open
        // decides.
        mKeyHeldAtOpen = std::any_of(mControls.begin(), mControls.end(),
                                     [&pad](const auto& c) { return PadKeys::IsKeyDown(pad, c->mKeyCode); });
        return;
    }
    // A key still down from before the box opened must not answer it. Until every control's key is
    // up at once, held keys just bump their labels.
    if (mKeyHeldAtOpen)
    {
        bool held = false;
        for (size_t i = 0; i < mControls.size(); ++i)
        {
            if (PadKeys::IsKeyDown(pad, mControls[i]->mKeyCode))
            {
                Bump(int(i));
                held = true;
            }
        }
        if (held)
        {
            return;
        }
        mKeyHeldAtOpen = false;
    }
    for (size_t i = 0; i < mControls.size(); ++i)
    {
        if (PadKeys::IsKeyDown(pad, mControls[i]->mKeyCode))
        {
            // Every control is looked at: of several keys down together the last in the list is the answer.
            const bool first = mResult == kNoResult;
            mResult = mControls[i]->mKeyCode;
            // The first key found starts the closing, so two keys down together do not start it
            // twice. Without mWaitForClose no animation starts here and the next Update sets
            // mDone.
            if (mWaitForClose && first)
            {
                StartCloseAnimation();
            }
            Bump(int(i));
        }
    }
}

TextRect DialogBox::HeaderRect() const
{
    // 86 on each side of a 512 wide box leaves 340, the same as kBodyWrapWidth.
    return TextRect{mBoxRect.mLeft + 86.0f, mBoxRect.mTop + 44.0f, mBoxRect.mRight - 86.0f, mBoxRect.mBottom + 44.0f};
}

void DialogBox::Draw()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (renderer == nullptr || !renderer->IsInitialised() ||
        (mHeader.GetText().GetLength() == 0 && mBody.GetText().GetLength() == 0))
    {
        return;
    }
    if (mBlurBackground)
    {
        ZORMenu::BlurBackdrop(mFades.GetValue(kTrackBackground));
    }
    mBoxRect.mTop = mFades.GetValue(kTrackTop);
    mBoxRect.mBottom = mFades.GetValue(kTrackBottom);
    const float cx = (mBoxRect.mLeft + mBoxRect.mRight) * 0.5f;
    const float cy = (mBoxRect.mTop + mBoxRect.mBottom) * 0.5f;
    // Width and height scale about the centre, so the panel unfolds from the middle of the box.
    const float halfWidth = (mBoxRect.mRight - mBoxRect.mLeft) * 0.5f * mFades.GetValue(kTrackWidth);
    const float halfHeight = (mBoxRect.mBottom - mBoxRect.mTop) * 0.5f * mFades.GetValue(kTrackHeight);
    const MenuRectF panel =
        ToScreenRectF(MenuRectF{cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight}, kAdjustCentre);

    renderer->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
    Draw2D::DrawQuad(Colour(0, 0, 0, 128), panel.mLeft, panel.mTop, panel.mRight - panel.mLeft,
                     panel.mBottom - panel.mTop, 0.0f, 0.0f, 1.0f, 1.0f);
    const GameSystem* application = GetApplication();
    SetTextureOf(application != nullptr ? application->GetDialogTexture() : nullptr);
    for (float y : {panel.mTop - 2.0f, panel.mBottom - 1.0f})
    {
        Draw2D::DrawQuad(Colour(0xFFFFFFFFu), panel.mLeft, y, panel.mRight - panel.mLeft, 5.0f, 0.0f, 0.71875f, 0.5f,
                         0.875f);
    }

    const float direction = mFades.IsEventDue(kEventClosing) ? -1.0f : 1.0f;
    const float scale = MenuScreenScale;
    TextRect header = HeaderRect();
    // Opening texts slide in from 20 units to the right, closing ones leave to the left: at a
    // track value of 0.25 the shift is 15 or -15.
    const float headerShift = (1.0f - mFades.GetValue(kTrackHeader)) * direction * 20.0f;
    MenuRectF mapped = ToScreenRectF(
        MenuRectF{header.mLeft + headerShift, header.mTop, header.mRight + headerShift, header.mBottom}, kAdjustCentre);
    mHeader.DrawInRect(TextRect{mapped.mLeft, mapped.mTop, mapped.mRight, mapped.mBottom},
                       White(mFades.GetValue(kTrackHeader)), scale, 1.0f);
    const float down = mHeader.GetLayout().mHeight + kHeaderGap;
    const float bodyShift = (1.0f - mFades.GetValue(kTrackBody)) * direction * 20.0f;
    mapped = ToScreenRectF(
        MenuRectF{header.mLeft + bodyShift, header.mTop + down, header.mRight + bodyShift, header.mBottom + down},
        kAdjustCentre);
    mBody.DrawInRect(TextRect{mapped.mLeft, mapped.mTop, mapped.mRight, mapped.mBottom},
                     White(mFades.GetValue(kTrackBody)), scale, 1.0f);

    if (mControls.empty())
    {
        return;
    }
    const float alpha = mFades.GetValue(kTrackFooter);
    // The 60 and the 28 per control leave 44 free at both ends. Labels 80 and 60 wide give 256, so
    // around a centre of 256 the row runs from 128 to 384, with texts at 172 and 280, the last
    // ending at 340.
    float total = 60.0f;
    for (const std::unique_ptr<DialogControl>& control : mControls)
    {
        total += control->mControlText.GetLayout().mWidth + 28.0f;
    }
    const float left = cx - total * 0.5f;
    const float right = cx + total * 0.5f;
    const float barY = ToScreenY(mBoxRect.mBottom + 17.0f + (1.0f - alpha) * 15.0f, kAdjustCentre);
    const float barHeight = 21.0f * scale;
    renderer->ApplyBlendMode(HwLayer(kBlendMul2x, 0, 0, kCompareAlways, mTexture, 0, 1, 0));
    struct Piece
    {
        float mX0, mX1, mU0, mU1;
    };
    // Neighbouring pieces share their edges, so the bar has no gaps. The outer two use a single
    // texture column, stretched out to the box's sides.
    const Piece pieces[] = {
        {mBoxRect.mLeft, left - 20.0f, 0.015625f, 0.015625f},
        {left - 20.0f, left, 0.015625f, 0.3125f},
        {left, right, 0.3125f, 0.328125f},
        {right, right + 20.0f, 0.3125f, 0.625f},
        {right + 20.0f, mBoxRect.mRight, 0.015625f, 0.015625f},
    };
    for (const Piece& piece : pieces)
    {
        Draw2D::DrawQuad(White(alpha), piece.mX0, barY, piece.mX1 - piece.mX0, barHeight, piece.mU0, 0.0f, piece.mU1,
                         0.65625f);
    }
    // The first control's height centres the whole row in a strip of 38, which keeps all labels on
    // one line.
    const float textY = mBoxRect.mBottom + (38.0f - mControls.front()->mControlText.GetLayout().mHeight) * 0.5f;
    float x = left + 44.0f;
    for (size_t i = 0; i < mControls.size(); ++i)
    {
        const int track = kTrackFirstBump + int(i);
        // A control that was never pressed has no bump track yet and stays in place.
        const float v = mFades.HasTrack(track) ? mFades.GetValue(track) : 0.0f;
        // A parabola that is 0 at v = 0 and v = 1 and peaks at 3 for v = 0.5, so a label hops out
        // and back within kBumpSeconds.
        const float bump = (1.0f - (2.0f * v - 1.0f) * (2.0f * v - 1.0f)) * 3.0f;
        AnimatedStyledText& text = mControls[i]->mControlText;
        text.Draw(White(alpha), x + bump, ToScreenY(textY + bump, kAdjustCentre), scale, 1.0f);
        x += text.GetLayout().mWidth + 28.0f;
    }
}
