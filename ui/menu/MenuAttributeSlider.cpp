/*
 * Moves a value between 0 and 1 by a velocity that the d-pad's pressure feeds and that decays on
 * each update, and writes it to a float attribute. BindAttribute reads the attribute once as the
 * starting value; from then on the widget's own copy leads and Update writes it out while it
 * moves. Draw lays the bar out through GetBarPieces and adds a fine column for the part of a unit
 * that the whole pieces leave out.
 */
#include "ui/menu/MenuAttributeSlider.h"

#include "core/object/AttributeRecord.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/PadKeys.h"
#include "game/text/QJLocalizer.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"
#include "ui/text/AnimatedStyledText.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kMinLength = 1.0f;
constexpr float kMaxLength = 10.0f;
// The decay alone would never reach zero, so a velocity this small counts as rest. From full speed
// at 0.9 an update that takes about 110 updates.
constexpr float kStillVelocity = 0.00001f;
constexpr float kVelocityDecay = 0.9f;
constexpr float kCapWidth = 5.0f;
constexpr float kInactiveBarAlpha = 0.4f;
constexpr int kLeftSlot = 0;
constexpr int kRightSlot = 1;

// The callers hand the record a pointer to a float, so an attribute of another type is refused
// here, as are a null object and an unknown name.
AttributeRecord* FindFloatAttribute(CoreObject* object, const String& name)
{
    if (object == nullptr)
    {
        return nullptr;
    }
    AttributeRecord* record = object->GetClassDescriptor()->FindAttribute(name.GetText());
    return record != nullptr && record->GetTypeCode() == kTypeCodeFloat ? record : nullptr;
}

// The cube gives fine control under light pressure: half pressure (128) gives about 0.13, full
// pressure (255) gives 1.
float Cubed(uint8_t pressure)
{
    const float f = float(pressure) / 255.0f;
    return f * f * f;
}

} // namespace

DROVMARK_DEFINE_CLASS(MenuAttributeSlider, MenuText) {}

MenuAttributeSlider::MenuAttributeSlider()
{
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        mSliderTexture = Counted<Texture>(
            RttiCast<Texture>(database->FindObject(&Texture::StaticClassDescriptor, String("Slider"), String(), true)));
    }
}

void MenuAttributeSlider::BindAttribute(CoreObject* object, const String& label, const String& attribute, float length,
                                        float speed)
{
    mSpeed = speed;
    mLength = std::clamp(length, kMinLength, kMaxLength);
    mObject = object;
    mAttributeName = attribute;
    (void)mLabelText.SetText(ExpandLocalizedText(label));
    // The value is zeroed first because a refused attribute leaves it untouched, and the slider
    // then starts empty.
    mValue = 0.0f;
    if (AttributeRecord* record = FindFloatAttribute(object, attribute))
    {
        record->GetValue(object, &mValue);
    }
}

void MenuAttributeSlider::Update(int32_t elapsedMs)
{
    MenuText::Update(elapsedMs);
    const ZORMenu* menu = ZORMenu::Current;
    const PadReading* pad = GetMenuWidgetContext().mPadState;
    if (mSelected && mActive && menu != nullptr && pad != nullptr)
    {
        if (menu->IsHeld(kLeftSlot))
        {
            mVelocity -= Cubed(pad->mPressure[PadKeys::kLeft]);
        }
        else if (menu->IsHeld(kRightSlot))
        {
            mVelocity += Cubed(pad->mPressure[PadKeys::kRight]);
        }
        // The clamp bounds the speed while the key is held: at velocity 1 the value changes by
        // mSpeed a second, so with a speed of 1 the whole track takes one second.
        mVelocity = std::clamp(mVelocity, -1.0f, 1.0f);
    }
    // This stands outside the input test, so the slide glides to a stop even after the widget
    // loses the selection. At rest the return leaves the attribute unwritten.
    if (std::fabs(mVelocity) <= kStillVelocity)
    {
        mVelocity = 0.0f;
        return;
    }
    mValue = std::clamp(mValue + mVelocity * mSpeed * float(elapsedMs) * 0.001f, 0.0f, 1.0f);
    mVelocity *= kVelocityDecay;
    if (AttributeRecord* record = FindFloatAttribute(mObject, mAttributeName))
    {
        record->SetValue(mObject, &mValue, kAttributeReasonChange);
    }
}

// The fill is rounded down to whole units. Value 0.5 from 100 over a length of 100 has a track of
// 90 between the caps, so the fill covers 105 to 150, the empty track 150 to 195 and the caps the
// 5 units at either end.
void MenuAttributeSlider::GetBarPieces(float value, float left, float length, std::vector<BarPiece>& out)
{
    out.clear();
    const float fill = value * (length - 2.0f * kCapWidth);
    const float whole = std::floor(fill);
    if (fill >= 1.0f)
    {
        out.push_back({left + kCapWidth, left + kCapWidth + whole, 5.5f, 0.0f, 10.5f, 32.0f});
    }
    // The exact comparison holds because Update clamps to 1.0 itself; a full bar has no empty
    // track left to draw.
    if (value != 1.0f)
    {
        out.push_back({left + kCapWidth + whole, left + length - kCapWidth, 20.0f, 0.0f, 26.5f, 32.0f});
    }
    out.push_back({left, left + kCapWidth, 0.0f, 0.0f, 4.5f, 32.0f});
    // The right cap is the left one mirrored, by running its texture coordinates backwards.
    out.push_back({left + length - kCapWidth, left + length, 4.5f, 0.0f, 0.0f, 32.0f});
}

void MenuAttributeSlider::Draw()
{
    DrawBackgrounds();
    MenuRectF r = ToScreenRectF(mDisplayRect, mAdjust);
    r.mLeft += mIndent;
    r.mRight += mIndent;
    if (mSelected)
    {
        DrawSelectionFrame(r);
    }
    (void)ApplyTextState(mLabelText, Colour(0xFFFFFFFFu), String());
    const float h = mLabelText.GetLayout().mHeight;
    const float y = mVerticalAlign == 0   ? (r.mTop + r.mBottom - h) * 0.5f
                    : mVerticalAlign == 1 ? r.mBottom - h
                                          : r.mTop;
    const Colour drawColour = GetDrawColour();
    const bool hasLabel = mLabelText.GetLayout().mLines.GetCount() > 0;
    if (hasLabel)
    {
        mLabelText.Draw(drawColour, r.mLeft, y, MenuTextScale, 1.0f);
    }
    if (mSliderTexture.Get() == nullptr)
    {
        return;
    }
    SetTextureOf(mSliderTexture.Get());
    const float length = mLength * mWidth;
    // As a label takes the left edge, the bar then goes to the right whatever the widget's own
    // alignment.
    const int align = hasLabel ? 1 : mHorizontalAlign;
    const float left = align == 0    ? r.mLeft + (r.mRight - r.mLeft - length) * 0.5f
                       : align == 1  ? r.mRight - length + 2.0f
                       : align == -1 ? r.mLeft
                                     : 100.0f;
    Colour bar = drawColour;
    if (!(mActive && mSelected))
    {
        bar = ScaleColourAlpha(bar, kInactiveBarAlpha);
    }
    std::vector<BarPiece> pieces;
    GetBarPieces(mValue, left, length, pieces);
    for (const BarPiece& piece : pieces)
    {
        DrawQuad(bar, piece.mX0, y + 3.0f, piece.mX1, y + 35.0f, piece.mU0, piece.mV0, piece.mU1, piece.mV1);
    }
    // One unit's column, faded by the lost fraction, lets the fill grow smoothly: a fill of 45.5
    // has its whole piece end at 45 and a half-strength column from 44.5 to 45.5. Alpha and colour
    // are scaled together.
    const float fill = mValue * (length - 2.0f * kCapWidth);
    const float fraction = fill - std::floor(fill);
    if (fraction > 0.0f)
    {
        const Colour smooth(uint8_t(float(bar.GetRed()) * fraction), uint8_t(float(bar.GetGreen()) * fraction),
                            uint8_t(float(bar.GetBlue()) * fraction), uint8_t(float(bar.GetAlpha()) * fraction));
        DrawQuad(smooth, left + 4.0f + fill, y + 8.0f, left + 5.0f + fill, y + 13.0f, 5.5f, 5.5f, 6.5f, 9.5f);
    }
}
