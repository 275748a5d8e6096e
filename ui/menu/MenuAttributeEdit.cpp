/*
 * Parses an attribute's name, its allowed values and their display texts from one list, then lets
 * left and right step the attribute through those values. The attribute itself holds the current
 * value: stepping and drawing both read it back as text and look it up in the list, so a change
 * made elsewhere shows at the next draw. Update moves the arrows and turns presses into Step,
 * which writes plain attributes directly but takes video ones through a menu fade and a mode
 * change. SetAttribute has to come first, since it fills the lists and measures the widest text,
 * by which the arrows are placed.
 */
#include "ui/menu/MenuAttributeEdit.h"

#include "base/containers/TextUtilities.h"
#include "base/system/Report.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/PadKeys.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwRenderer.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"

#include <algorithm>

namespace
{

constexpr float kArrowKick = 3.0f;
constexpr int kLeftSlot = 0;
constexpr int kRightSlot = 1;
constexpr int kCancelSlot = 5;
constexpr float kVideoTestSeconds = 15.0f;
constexpr uint32_t kTypeCodeVideoMode = MakeTypeCode("VMDE");
constexpr uint32_t kTypeCodeAspect = MakeTypeCode("VSPT");
constexpr int kEmptyFrames = 3;

// The parts of the text between the separators; an empty text gives none.
void Split(const String& text, char separator, Array<String>& out)
{
    out.Clear(false);
    if (text.GetLength() == 0)
    {
        return;
    }
    int start = 0;
    for (;;)
    {
        const int end = text.Find(separator, start);
        if (end < 0)
        {
            // The part after the last separator counts even when it is empty, so "a;b;" gives
            // three parts. Values and texts are paired by place, and dropping empty parts would
            // shift the pairs.
            out.Add(text.Mid(start));
            return;
        }
        out.Add(text.Mid(start, end - start));
        start = end + 1;
    }
}

// Alignment 0 centres, 1 puts the text at the bottom and any other value at the top: between 100
// and 140 a text 20 high starts at 110, 120 or 100.
float Aligned(int alignment, float top, float bottom, float height)
{
    return alignment == 0 ? (top + bottom - height) * 0.5f : alignment == 1 ? bottom - height : top;
}

} // namespace

DROVMARK_DEFINE_CLASS(MenuAttributeEdit, MenuText)
{
    DROVMARK_SCRIPT_METHOD(EnableToggle, "b", "");
}

MenuAttributeEdit::MenuAttributeEdit()
{
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        mArrowTexture = Counted<Texture>(RttiCast<Texture>(
            database->FindObject(&Texture::StaticClassDescriptor, String("ToggleArrows"), String(), true)));
    }
}

// "Mode|0;1|Off;On" splits at the first bar into the name "Mode" and the rest "0;1|Off;On", which
// splits again into the values 0 and 1 and the texts Off and On. A further bar would stay part of
// the texts.
void MenuAttributeEdit::SetAttribute(CoreObject* object, const String& list)
{
    mObject = object;
    const int first = list.Find('|');
    mAttributeName = first < 0 ? list : list.Left(first);
    const String rest = first < 0 ? String() : list.Mid(first + 1);
    const int second = rest.Find('|');
    Split(second < 0 ? rest : rest.Left(second), ';', mValues);
    Split(second < 0 ? String() : rest.Mid(second + 1), ';', mValueTexts);
    if (first < 0 || second < 0)
    {
        ReportUnder("Menu", "The attribute edit \"%s\" lacks its %s: it is taken as empty", list.GetText(),
                    first < 0 ? "values and texts" : "texts");
    }
    if (mValues.GetCount() != mValueTexts.GetCount())
    {
        ReportUnder("Menu",
                    "The attribute edit \"%s\" has %d values and %d texts: each value shows the text of its place",
                    list.GetText(), mValues.GetCount(), mValueTexts.GetCount());
    }
    (void)ApplyTextState(mValueText, Colour(0xFFFFFFFFu), String());
    // Each text is set in turn just to be measured, after the text state is applied, so that the
    // widest one is known before the first draw.
    mMaxTextWidth = 0.0f;
    for (const String& text : mValueTexts)
    {
        (void)mValueText.SetText(ExpandLocalizedText(text));
        mMaxTextWidth = std::max(mMaxTextWidth, mValueText.GetLayout().mWidth);
    }
    // Measuring leaves the last text of the list set, so its transition is ended here and does not
    // run on into the value's own text.
    mValueText.FinishTransition();
}

String MenuAttributeEdit::GetCurrentValue() const
{
    String text;
    if (mObject != nullptr && mAttributeName.GetLength() > 0)
    {
        (void)mObject->GetAttributeText(mAttributeName.GetText(), text);
    }
    return text;
}

String MenuAttributeEdit::GetShownText() const
{
    const String current = GetCurrentValue();
    String shown = current;
    // The comparison ignores case, and the loop runs to the end, so with a value listed twice the
    // later text wins. A value without a text at its place is shown as it is.
    for (int i = 0; i < mValues.GetCount(); ++i)
    {
        if (i < mValueTexts.GetCount() && mValues[i].EqualsNoCase(current))
        {
            shown = ExpandLocalizedText(mValueTexts[i]);
        }
    }
    return shown;
}

// The arrows are kicked before the object is looked at, so they move even when there is nothing to
// edit. Direction 0 kicks both and steps forward like +1.
void MenuAttributeEdit::Step(int direction)
{
    if (!mToggleEnabled)
    {
        return;
    }
    if (direction <= 0)
    {
        mArrowVelocity[0] = -kArrowKick;
    }
    if (direction >= 0)
    {
        mArrowVelocity[1] = kArrowKick;
    }
    const int step = direction < 0 ? -1 : 1;
    const String current = GetCurrentValue();
    // A current value that is not in the list leaves next equal to it, so the step then writes the
    // same value back.
    String next = current;
    const int count = mValues.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (mValues[i].EqualsNoCase(current))
        {
            // Adding the count keeps the index from going negative: with three values, going left
            // from place 0 gives (0 - 1 + 3) % 3 = 2, and going right from place 2 gives 0.
            next = mValues[(i + step + count) % count];
        }
    }
    if (mObject == nullptr)
    {
        return;
    }
    AttributeRecord* record = mObject->GetClassDescriptor()->FindAttribute(mAttributeName.GetText());
    const uint32_t type = record != nullptr ? record->GetTypeCode() : 0;
    // The type code of the attribute decides the way it is written: an aspect change needs the
    // video path but no confirmation, a mode change needs both. An unknown attribute has type 0
    // and falls through to the plain write.
    if (type == kTypeCodeAspect)
    {
        ApplyVideoAttribute(next);
        return;
    }
    if (type == kTypeCodeVideoMode)
    {
        ApplyVideoAttribute(next);
        ZORMenu* menu = ZORMenu::Current;
        if (menu == nullptr)
        {
            return;
        }
        const int answer = menu->RunDialogBoxWithTimeout(
            String("$Frontend.TestscreenPAL/NTSC Title"), String("$Frontend.TestscreenPAL/NTSC"),
            String("JOY_SELECT;$Conditions.Yes|JOY_CANCEL;$Conditions.No"), PadKeys::kCancel, kVideoTestSeconds);
        // The old value was read before the change, so a cancelled test goes back through the same
        // fade and mode change as the new one did.
        if (answer == kCancelSlot)
        {
            ApplyVideoAttribute(current);
        }
        return;
    }
    (void)mObject->SetAttributeText(mAttributeName.GetText(), next);
}

// The object must not be null here; Step has checked it. The menu may be missing, and then the
// mode changes without the fade.
void MenuAttributeEdit::ApplyVideoAttribute(const String& value)
{
    ZORMenu* menu = ZORMenu::Current;
    if (menu != nullptr)
    {
        menu->ClearPressedKeys();
        menu->FadeOut();
    }
    (void)mObject->SetAttributeText(mAttributeName.GetText(), value);
    if (GameSystem* application = GetApplication())
    {
        application->ApplyVideoMode();
    }
    HwRenderer* renderer = HwRenderer::Get();
    // A few empty frames are pushed through the new mode before the menu fades in again. The
    // renderer's state is tested before each one.
    for (int frame = 0; renderer != nullptr && renderer->IsInitialised() && frame < kEmptyFrames; ++frame)
    {
        // EndFrame belongs only to a frame that BeginFrame has opened; a refused frame still
        // counts towards the three.
        if (renderer->BeginFrame() != 0)
        {
            renderer->EndFrame();
        }
        renderer->StampFrameTime();
    }
    if (menu != nullptr)
    {
        // The mode change took long: that frame's time is not the menu's.
        menu->SkipFrameTime();
        menu->FadeIn();
    }
}

void MenuAttributeEdit::Activate()
{
    // With two values, stepping forward is a toggle: place 0 goes to 1, and place 1 to (1 + 1 + 2)
    // % 2 = 0. With a longer list activation does nothing.
    if (mValues.GetCount() == 2)
    {
        Step(0);
    }
}

void MenuAttributeEdit::Update(int32_t elapsedMs)
{
    MenuText::Update(elapsedMs);
    (void)mValueText.Update(float(elapsedMs) * 0.001f);
    for (int arrow = 0; arrow < 2; ++arrow)
    {
        // A damped spring brings each arrow back to rest: after a kick of 3 the offset runs 3, 3,
        // 1.5, 0, -0.75 and dies away. It advances once an update, whatever the elapsed time.
        mArrowOffset[arrow] += mArrowVelocity[arrow];
        mArrowVelocity[arrow] = 0.5f * mArrowVelocity[arrow] - 0.5f * mArrowOffset[arrow];
    }
    const ZORMenu* menu = ZORMenu::Current;
    if (mSelected && mActive && mToggleEnabled && menu != nullptr)
    {
        if (menu->IsPressed(kLeftSlot))
        {
            Step(-1);
        }
        else if (menu->IsPressed(kRightSlot))
        {
            Step(1);
        }
    }
}

void MenuAttributeEdit::Draw()
{
    DrawBackgrounds();
    MenuRectF r = ToScreenRectF(mDisplayRect, mAdjust);
    r.mLeft += mIndent;
    r.mRight += mIndent;
    if (mSelected)
    {
        DrawSelectionFrame(r);
    }
    const String label = ExpandLocalizedText(mText);
    (void)mLabelText.SetText(label);
    (void)ApplyTextState(mLabelText, Colour(0xFFFFFFFFu), String());
    (void)ApplyTextState(mValueText, Colour(0xFFFFFFFFu), String());
    (void)mValueText.SetText(GetShownText());
    const float height = std::max(mLabelText.GetLayout().mHeight, mValueText.GetLayout().mHeight);
    const float y = Aligned(mVerticalAlign, r.mTop, r.mBottom, height);
    const Colour colour = GetDrawColour();
    const bool hasLabel = label.GetLength() > 0;
    if (hasLabel)
    {
        mLabelText.Draw(colour, r.mLeft, y, MenuTextScale, 1.0f);
    }
    const float w = mValueText.GetLayout().mWidth;
    // With a label at the left edge the value always goes to the right; the widget's own alignment
    // counts only when there is no label.
    const int align = hasLabel ? 1 : mHorizontalAlign;
    const float x = align == -1  ? r.mLeft
                    : align == 0 ? (r.mLeft + r.mRight - w) * 0.5f
                    : align == 1 ? r.mRight - w
                                 : 0;
    mValueText.Draw(colour, x, y, MenuTextScale, 1.0f);
    if (!mSelected || !mToggleEnabled || mArrowTexture.Get() == nullptr)
    {
        return;
    }
    const float alpha = mVisibility * (mActive ? 1.0f : 0.5f);
    const Colour white = ScaleColourAlpha(Colour(0xFFFFFFFFu), alpha);
    float a = 0.0f;
    float b = 0.0f;
    // The arrows stand around the widest text, not the present one, so they keep their places
    // while the values change. With a centre at 320 and a widest text of 80 they are placed from
    // 280 and 360.
    if (align == 0)
    {
        a = x + w * 0.5f - mMaxTextWidth * 0.5f;
        b = x + w * 0.5f + mMaxTextWidth * 0.5f;
    }
    else if (align == 1)
    {
        a = r.mRight - mMaxTextWidth;
        b = r.mRight;
    }
    else if (align == -1)
    {
        a = x;
        b = x + mMaxTextWidth;
    }
    SetTextureOf(mArrowTexture.Get());
    // Both arrows are 11 by 9 texels drawn at their own size, 8 units clear of the text's edges;
    // the spring's offset is added to the x positions alone.
    DrawQuad(white, a + mArrowOffset[0] - 19.0f, y + 6.0f, a + mArrowOffset[0] - 8.0f, y + 15.0f, 0.0f, 0.0f, 11.0f,
             9.0f);
    DrawQuad(white, b + mArrowOffset[1] + 8.0f, y + 6.0f, b + mArrowOffset[1] + 19.0f, y + 15.0f, 16.0f, 0.0f, 27.0f,
             9.0f);
}
