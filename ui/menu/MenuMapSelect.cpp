/*
 * Drives a vertical stack of map pictures whose positions, crops and colours live in fade
 * channels. ComputeLayout turns the present selection into a target for a map, ApplyLayout writes
 * that target into the channels, ReadLayouts copies the channels' present values into the entries,
 * and Draw paints the entries. Update advances the channel clock and starts a movement when a key
 * changes the selection. The maps have to be added before Appear, because Appear keys the channels
 * and their numbers depend on how many maps there are.
 */
#include "ui/menu/MenuMapSelect.h"

#include "base/math/Random.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/screen/Draw2D.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"
#include "ui/widgets/MenuWidgetContext.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr float kPanFactor = 50.0f;
constexpr float kColourFactor = 3.0f;
// Unavailable maps are tinted grey-green.
constexpr float kUnavailable[3] = {0.404f, 0.447f, 0.38f};

Counted<Texture> FindTexture(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    return Counted<Texture>(
        database != nullptr && name.GetLength() > 0
            ? RttiCast<Texture>(database->FindObject(&Texture::StaticClassDescriptor, name, String(), true))
            : nullptr);
}

// A slot outside the menu's table counts as not pressed, so a script can switch a key off by
// handing SetButtons a value such as -1.
bool Pressed(int slot)
{
    return ZORMenu::Current != nullptr && ZORMenu::Current->IsPressed(slot);
}

float ScreenWidth()
{
    const HwRenderer* renderer = HwRenderer::Get();
    if (renderer == nullptr)
    {
        return 512.0f;
    }
    const IntRect rect = renderer->GetRenderTargetRect();
    return float(rect.mX1 - rect.mX0);
}

} // namespace

DROVMARK_DEFINE_CLASS(MenuMapSelect, MenuDrawObject)
{
    DROVMARK_SCRIPT_METHOD(AddMap, "ssb", "");
    DROVMARK_SCRIPT_METHOD(GetSelectedMapIndex, "", "i");
    DROVMARK_SCRIPT_METHOD(GetSelectedMapName, "", "s");
    DROVMARK_SCRIPT_METHOD(SetButtons, "iiii", "");
    DROVMARK_SCRIPT_METHOD(Clear, "", "");
}

MenuMapSelect::MenuMapSelect() : mPictureState(HwLayer::GetDefault()), mGradient(FindTexture(String("Gradient")))
{
    mPictureState.mBlendMode = kBlendAlphaBlend;
}

void MenuMapSelect::SetupWidget(int x, int y, int w, int h, const MenuWidgetStyle& style)
{
    MenuDrawObject::SetupWidget(x, y, w, h, style);
    (void)ApplyTextState(mCaption, Colour(0xFFFFFFFFu), String());
}

// The name serves both as the texture to look up and as the answer of GetSelectedMapName. A name
// without a texture takes no index: if the second of three is dropped, the third gets index 1.
void MenuMapSelect::AddMap(const String& name, const String& displayText, bool available)
{
    Counted<Texture> picture = FindTexture(name);
    if (picture.Get() == nullptr)
    {
        return;
    }
    Entry entry;
    entry.mPicture = picture;
    entry.mName = name;
    entry.mDisplayText = displayText;
    entry.mAvailable = available;
    mMaps.Add(entry);
}

String MenuMapSelect::GetSelectedMapName() const
{
    return mSelectedMap >= 0 && mSelectedMap < mMaps.GetCount() ? mMaps[mSelectedMap].mName : String();
}

void MenuMapSelect::SetButtons(int previous, int next, int third, int fourth)
{
    mPreviousKey = previous;
    mNextKey = next;
    mThirdKey = third;
    mFourthKey = fourth;
}

void MenuMapSelect::Clear()
{
    mSelectedMap = 0;
    mClosing = false;
    (void)mCaption.SetText(String());
    mMaps.Clear(false);
    // Channel numbers are computed from the number of maps, so keys kept from the old list could
    // answer for other maps of the next one.
    mFades.Clear();
}

MenuMapSelect::Layout MenuMapSelect::ComputeLayout(int map) const
{
    MenuRectF rect = ToScreenRectF(mDisplayRect, kAdjustCentre);
    const float q = MenuTextScale;
    float big = 128.0f;
    float small = 8.0f;
    float gap = 2.0f;
    if (q != 1.0f)
    {
        rect.mTop += 40.0f;
        big = 115.0f * q;
        small = 5.0f * q;
        gap = 2.0f * q;
    }
    const int s = mSelectedMap;
    const int n = mMaps.GetCount();
    Layout layout;
    layout.mX = rect.mLeft;
    layout.mWidth = ScreenWidth();
    // Maps below the open one are pushed down by its extra height. With a top of 100, a scale of 1
    // and map 1 selected, map 0 lies at 100, map 1 at 110 and map 2 at 100 + 20 + 120 = 240, two
    // units under the open picture's end at 238.
    layout.mY = rect.mTop + float(map) * (gap + small) + (map > s ? big - small : 0.0f);
    layout.mHeight = map == s ? big : small;
    // A slice shows the share of the picture that its height covers, 8 / 128 = 0.0625, so the
    // picture keeps its vertical scale while it opens. Maps above show their top edge, maps below
    // their bottom edge.
    const float slice = small / big;
    const float region[3][4] = {{0.0f, 0.0f, 1.0f, slice}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f - slice, 1.0f, 1.0f}};
    const float* chosen = region[map < s ? 0 : map == s ? 1 : 2];
    std::copy(chosen, chosen + 4, layout.mRegion);
    const float d = float(std::abs(s - map));
    // Of four maps with the first selected, the alphas are 1, 0.75, 0.5 and 0.25; the distance
    // stays below the count, so the farthest slice is still visible.
    const float alpha = n > 0 ? 1.0f - d / float(n) : 1.0f;
    if (map >= 0 && map < n && !mMaps[map].mAvailable)
    {
        for (int c = 0; c < 3; ++c)
        {
            layout.mColour[c] = kUnavailable[c] * 255.0f;
        }
        layout.mColour[3] = 0.9f * alpha * 255.0f;
    }
    else
    {
        layout.mColour[3] = alpha * 255.0f;
    }
    std::copy(layout.mRegion, layout.mRegion + 4, layout.mPan);
    if (map == s)
    {
        const float a = 2.0f * kPi * RandomFloat();
        const float z = 0.85f + 0.0999999642f * RandomFloat();
        // The window of size z moves inside the margin it leaves: dx and dy lie between 0 and 2m =
        // 1 - z. For z = 0.9 and a = 0, m is 0.05 and the window is 0 to 0.9 across and 0.05 to
        // 0.95 down, which keeps the pan inside the picture.
        const float m = (1.0f - z) * 0.5f;
        const float dx = m - m * std::cos(a);
        const float dy = m + m * std::sin(a);
        layout.mPan[0] = layout.mRegion[0] * z + dx;
        layout.mPan[1] = layout.mRegion[1] * z + dy;
        layout.mPan[2] = layout.mRegion[2] * z + dx;
        layout.mPan[3] = layout.mRegion[3] * z + dy;
    }
    return layout;
}

void MenuMapSelect::ApplyLayout(int map, const Layout& layout, float seconds)
{
    const float position[4] = {layout.mX, layout.mY, layout.mWidth, layout.mHeight};
    for (int k = 0; k < 4; ++k)
    {
        mFades.FadeTo(GetChannel(map, 1 + k), seconds, position[k]);
        mFades.FadeTo(GetChannel(map, 5 + k), seconds, layout.mRegion[k]);
        mFades.FadeTo(GetChannel(map, 9 + k), seconds * kColourFactor, layout.mColour[k]);
        // Setting at once leaves no time for a pan, whose key would fall on the same moment as the
        // region's. For a move of 0.25 s the position settles at 0.25 s, the colour at 0.75 s and
        // the pan at 12.5 s.
        if (seconds > 0.0f)
        {
            mFades.AddKey(GetChannel(map, 5 + k), seconds * kPanFactor, layout.mPan[k]);
        }
    }
}

void MenuMapSelect::ReadLayouts()
{
    for (int map = 0; map < mMaps.GetCount(); ++map)
    {
        Layout& layout = mMaps[map].mLayout;
        layout.mX = mFades.GetValue(GetChannel(map, 1));
        layout.mY = mFades.GetValue(GetChannel(map, 2));
        layout.mWidth = mFades.GetValue(GetChannel(map, 3));
        layout.mHeight = mFades.GetValue(GetChannel(map, 4));
        for (int k = 0; k < 4; ++k)
        {
            // mPan is not read back, because its movement plays in the region channels.
            layout.mRegion[k] = mFades.GetValue(GetChannel(map, 5 + k));
            layout.mColour[k] = mFades.GetValue(GetChannel(map, 9 + k));
        }
    }
}

void MenuMapSelect::Update(int32_t elapsedMs)
{
    MenuDrawObject::Update(elapsedMs);
    const float dt = float(elapsedMs) * 0.001f;
    (void)mCaption.Update(dt);
    // The channel clock stands still while the widget leaves, so the strips hold their places and
    // fade through mVisibility in Draw.
    if (mClosing)
    {
        ReadLayouts();
        return;
    }
    mFades.mTime += dt;
    const bool previous = Pressed(mPreviousKey);
    const bool next = Pressed(mNextKey);
    if ((previous || next) && !mMaps.IsEmpty())
    {
        const int before = mSelectedMap;
        mSelectedMap = std::clamp(mSelectedMap + (previous ? -1 : 1), 0, mMaps.GetCount() - 1);
        // Each layout of the open map draws a new random pan, so without this test a press at the
        // end of the stack would restart the movement for an unchanged selection.
        if (mSelectedMap != before)
        {
            for (int map = 0; map < mMaps.GetCount(); ++map)
            {
                ApplyLayout(map, ComputeLayout(map), kMoveSeconds);
            }
        }
    }
    ReadLayouts();
}

void MenuMapSelect::Appear(float seconds)
{
    mClosing = false;
    mFades.Clear();
    MenuDrawObject::Appear(seconds);
    for (int map = 0; map < mMaps.GetCount(); ++map)
    {
        // Computed once for both calls, since a second ComputeLayout would draw another random
        // pan. The transparent layout is set first and at once, so the strips fade in at their
        // places instead of sliding there.
        const Layout layout = ComputeLayout(map);
        Layout transparent = layout;
        std::fill(std::begin(transparent.mColour), std::end(transparent.mColour), 0.0f);
        ApplyLayout(map, transparent, 0.0f);
        ApplyLayout(map, layout, seconds);
    }
    ReadLayouts();
}

void MenuMapSelect::Disappear(float seconds)
{
    MenuDrawObject::Disappear(seconds);
    mClosing = true;
}

void MenuMapSelect::DrawPicture(Texture* texture, float x, float y, float w, float h, const float region[4],
                                Colour colour)
{
    HwTexture* hardware = texture != nullptr ? texture->GetHwTexture() : nullptr;
    HwRenderer* renderer = HwRenderer::Get();
    if (hardware == nullptr || renderer == nullptr)
    {
        return;
    }
    mPictureState.mTexture = hardware;
    mPictureState.mTextured = 1;
    renderer->ApplyBlendMode(mPictureState);
    Draw2D::DrawQuadGradient(colour, colour, colour, colour, x, y, w, h, region[0], region[1], region[2], region[3]);
}

void MenuMapSelect::Draw()
{
    const Colour white(255, 255, 255, Colour::SaturateByte(255.0f * mVisibility));
    const float q = MenuTextScale;
    const MenuRectF rect = ToScreenRectF(mDisplayRect, kAdjustCentre);
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The height is measured from the scaled top, so the backdrop ends 60 units under the widget's
    // bottom whatever the scale.
    DrawPicture(mGradient.Get(), rect.mLeft, (rect.mTop - 50.0f) * q, rect.mRight - rect.mLeft,
                rect.mBottom + 60.0f - (rect.mTop - 50.0f) * q, whole, white);
    for (const Entry& map : mMaps)
    {
        const Layout& layout = map.mLayout;
        const auto byte = [](float value) { return Colour::SaturateByte(value); };
        const Colour colour(byte(layout.mColour[0]), byte(layout.mColour[1]), byte(layout.mColour[2]),
                            byte(layout.mColour[3] * mVisibility));
        DrawPicture(map.mPicture.Get(), layout.mX, layout.mY, layout.mWidth, layout.mHeight, layout.mRegion, colour);
    }
    (void)mCaption.SetText(mSelectedMap >= 0 && mSelectedMap < mMaps.GetCount()
                               ? ExpandLocalizedText(mMaps[mSelectedMap].mDisplayText)
                               : String());
    const Colour caption = ApplyTextState(mCaption, white, String());
    mCaption.DrawInRect(TextRect{0.0f, 80.0f, 512.0f, 100.0f}, caption, q, 1.0f);
}
