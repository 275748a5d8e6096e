/*
 * Draws the health, stamina, grenade and ammunition panels at the bottom of the HUD, in one of two
 * layouts chosen by the owner's character id. DrawPanels is the entry: ids 1 to 3 get a segmented
 * health bar, a weapon icon and ammunition, id 4 gets DrawPanelsB with its slanted gauge, and
 * other ids get nothing. Both layouts take health from GetOwnerHealthFraction and fire modes from
 * ReadFireMode. BuildHealthGauge computes plain geometry and colours, which DrawPanelsB then
 * places on the screen. The health panels add quads to mPartsBatch and leave beginning and ending
 * it to the caller.
 */
#include "entity/actor/Actor.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "ui/hud/PlayerHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// The playable characters whose panels take layout A.
constexpr int kFirstLayoutA = 1;
constexpr int kLastLayoutA = 3;
constexpr int kLayoutB = 4;
constexpr int kHealthSegments = 20;
constexpr int kReloadRunning = 1;
constexpr int kReloadFinishing = 2;

// Level 256 gives exactly the second value, while 255 falls just short: 0 to 255 ends at 254.
// Falling values round down too, so 255 to 0 at level 128 gives 255 - 128 = 127.
int Channel(int from, int to, int level)
{
    // Arithmetic shift, as the colours are blended byte by byte.
    return from + (((to - from) * level) >> 8);
}

// The multiplication of two colours byte by byte, a · b / 256 rounded down.
Colour Modulate(const Colour& a, const Colour& b)
{
    // Dividing by 256 means that even white times white gives 254.
    return Colour(uint8_t(a.GetRed() * b.GetRed() / 256), uint8_t(a.GetGreen() * b.GetGreen() / 256),
                  uint8_t(a.GetBlue() * b.GetBlue() / 256), uint8_t(a.GetAlpha() * b.GetAlpha() / 256));
}

// The grey of level g, opaque.
Colour Grey(float level)
{
    // The level must lie within 0 to 1 for the cast to a byte. The callers here go from 0.5 to
    // 0.975.
    const auto byte = uint8_t(255.0f * level);
    return Colour(byte, byte, byte, 255);
}
} // namespace

// Expects t within 0 to 1, as channels are cast to bytes without a clamp. The level is cut to at
// most 255, so the second colour is approached but not always reached.
Colour PlayerHud::BlendColour(const Colour& from, const Colour& to, float t)
{
    const int level = int(t * 255.0f);
    return Colour(
        uint8_t(Channel(from.GetRed(), to.GetRed(), level)), uint8_t(Channel(from.GetGreen(), to.GetGreen(), level)),
        uint8_t(Channel(from.GetBlue(), to.GetBlue(), level)), uint8_t(Channel(from.GetAlpha(), to.GetAlpha(), level)));
}

// Three ranges run from red over orange and light green to near white, each starting with the
// colour the previous one ends on. The factors stretch a range to 0 to 1: at 0.5 the blend is half
// way, level 127, and gives (222, 205, 58).
Colour PlayerHud::HealthColour(float fraction)
{
    if (fraction < 0.3f)
    {
        return BlendColour(Colour(255, 0, 0), Colour(255, 156, 0), fraction * 3.333f);
    }
    if (fraction < 0.7f)
    {
        return BlendColour(Colour(255, 156, 0), Colour(189, 255, 118), (fraction - 0.3f) * 2.5f);
    }
    return BlendColour(Colour(189, 255, 118), Colour(254, 255, 234), (fraction - 0.7f) * 3.3333f);
}

// Rises from 0 to 1 in an eighth of a second and falls back in a tenth. In any other stage it
// drops to 0 at once, so an interrupted reload leaves nothing behind.
void PlayerHud::UpdateReloadBlend(float dt)
{
    const int32_t stage = mHudState->mReloadStage;
    mReloadBlend = stage == kReloadRunning     ? std::min(mReloadBlend + 8.0f * dt, 1.0f)
                   : stage == kReloadFinishing ? std::max(mReloadBlend - 10.0f * dt, 0.0f)
                                               : 0.0f;
}

void PlayerHud::DrawPanels(float bottom, float dt)
{
    const int code = mFirstPerson->GetOwnerCharacterId();
    if (code >= kFirstLayoutA && code <= kLastLayoutA)
    {
        DrawHealthPanelA(bottom);
        UpdateWeaponIcon(dt, mHudState->mSelectButtonDown != 0);
        // The line returned by the icon is where the ammunition is placed, so the icon has to come
        // first.
        const float line = DrawWeaponIconA(bottom);
        HudFireMode primary;
        HudFireMode secondary;
        const bool hasPrimary = ReadFireMode(mFirstPerson->GetFireMode(0), primary);
        const bool hasSecondary = ReadFireMode(mFirstPerson->GetFireMode(1), secondary);
        // A fire mode that could not be read is passed as null. The pointers lead to locals and
        // are good for this call only.
        DrawAmmunitionA(hasPrimary ? &primary : nullptr, hasSecondary ? &secondary : nullptr, line);
    }
    else if (code == kLayoutB)
    {
        DrawPanelsB(bottom);
    }
}

void PlayerHud::DrawHealthPanelA(float bottom)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const float top = bottom - 33.0f;
    const Colour white = FadeColour(Colour(255, 255, 255));
    // Source and screen columns of the frame. The third piece is stretched from 17 texels to 93,
    // and the others keep their width.
    const struct
    {
        int mX, mW;
        float mX0, mX1;
    } frame[] = {{0, 9, 0.0f, 9.0f}, {9, 24, 9.0f, 33.0f}, {35, 17, 33.0f, 126.0f}, {59, 11, 126.0f, 137.0f}};
    for (const auto& piece : frame)
    {
        mPartsBatch.AddQuad(mPartsBatch.TexelRect(piece.mX, 35, piece.mW, 33), {piece.mX0, top, piece.mX1, bottom},
                            anchor, white);
    }
    const float fraction = GetOwnerHealthFraction();
    // Rounded down, so the last segment lights at full health only, and health below a twentieth
    // lights none.
    const int filled = int(fraction * float(kHealthSegments));
    Colour colour = HealthColour(fraction);
    // Two dark phases in the 800 ms after a hit.
    if (mHitFlashMs % 400 > 200)
    {
        colour = Modulate(colour, Colour(128, 128, 128, 255));
    }
    const HudRect segment = mPartsBatch.TexelRect(85, 101, 12, 18);
    const Colour dim = FadeColour(Colour(76, 76, 76, 127));
    for (int i = 0; i < kHealthSegments; ++i)
    {
        // Segments are 12 wide but 5 apart, so each overlaps the one before it. The last spans 120
        // to 132.
        const float x = 25.0f + 5.0f * float(i);
        const Colour shade = i < filled ? FadeColour(Modulate(colour, Grey(0.5f + 0.025f * float(i)))) : dim;
        mPartsBatch.AddQuad(segment, {x, top + 3.5f, x + 12.0f, top + 3.5f + 18.0f}, anchor, shade);
    }
    // The stamina bar under it, red while low.
    const float stamina = mHudState->mStamina;
    // One mark for 5 points, rounded to the nearest: 52 gives 10 and 53 gives 11. The count is not
    // clamped, and 100 gives 20 marks, the last ending at 133 inside the frame.
    const int marks = int(stamina * 0.2f + 0.5f);
    const Colour staminaColour = stamina < 30.0f ? Colour(255, 0, 0) : Colour(255, 255, 255);
    const HudRect mark = mPartsBatch.TexelRect(87, 122, 7, 4);
    for (int i = 0; i < marks; ++i)
    {
        const float x = 31.0f + 5.0f * float(i);
        mPartsBatch.AddQuad(mark, {x, top + 24.5f, x + 7.0f, top + 24.5f + 4.0f}, anchor,
                            FadeColour(Modulate(staminaColour, Grey(0.5f + 0.025f * float(i)))));
    }
}

namespace
{
// The slanted gauge of layout B: 61 by 94 pixels, its lines slanted by 27.5 degrees rising to the right.
constexpr int kGaugeWidth = 61;
constexpr int kGaugeHeight = 94;
// A corner's level that takes the pair's top colour exactly (256), or its bottom colour (0).
constexpr int kTopLevel = 256;
constexpr int kBottomLevel = 0;

// The colours at the two ends of the gauge's gradient, which runs across the slanted lines and not
// straight down.
struct GaugePair
{
    Colour mTop;
    Colour mBottom;
};
const GaugePair kFull{Colour(190, 202, 153, 255), Colour(78, 88, 46, 255)};
const GaugePair kEmpty{Colour(208, 166, 146, 200), Colour(50, 30, 20, 200)};

// A point in gauge pixels from its upper left corner, with its place in the gradient from 0 to
// 256.
struct GaugeCorner
{
    int mX;
    int mY;
    int mLevel;
};

Colour PairColour(const GaugePair& pair, int level)
{
    const auto blend = [level](int bottom, int top) { return uint8_t(Channel(bottom, top, level)); };
    return Colour(
        blend(pair.mBottom.GetRed(), pair.mTop.GetRed()), blend(pair.mBottom.GetGreen(), pair.mTop.GetGreen()),
        blend(pair.mBottom.GetBlue(), pair.mTop.GetBlue()), blend(pair.mBottom.GetAlpha(), pair.mTop.GetAlpha()));
}

// The corners go upper left, lower left, upper right, lower right. A triangle is passed by giving
// one point twice.
HudQuad GaugePiece(const GaugePair& pair, const GaugeCorner (&corners)[4])
{
    HudQuad piece;
    for (int i = 0; i < 4; ++i)
    {
        piece.mCorners[i] = Vector2(float(corners[i].mX), float(corners[i].mY));
        piece.mColours[i] = PairColour(pair, corners[i].mLevel);
    }
    return piece;
}
} // namespace

float PlayerHud::GetOwnerHealthFraction() const
{
    auto* actor = RttiCast<Actor>(mFirstPerson->GetOwner());
    const float maximum = actor != nullptr ? actor->GetMaxHealth() : 0.0f;
    // A missing actor leaves the maximum at 0, so this test also keeps the null pointer from being
    // used.
    return maximum > 0.0f ? std::clamp(actor->GetHealth() / maximum, 0.0f, 1.0f) : 0.0f;
}

// Cuts the gauge along slanted lines through its corners and along the health line, and returns
// how many pieces it wrote. No branch adds more than four, which is the size of the array. Expects
// health within 0 to 1.
int PlayerHud::BuildHealthGauge(float health, HudQuad (&pieces)[4])
{
    constexpr int w = kGaugeWidth;
    constexpr int g = kGaugeHeight;
    // Full and empty need a single piece. The negated comparison also sends a health that is not a
    // number to the empty gauge.
    if (health == 1.0f || !(std::fabs(health) >= 0x1p-79f))
    {
        const GaugePair& pair = health == 1.0f ? kFull : kEmpty;
        pieces[0] =
            GaugePiece(pair, {{0, 0, kTopLevel}, {0, g, kBottomLevel}, {w, 0, kTopLevel}, {w, g, kBottomLevel}});
        return 1;
    }
    const float tangent = std::tan(PlayerHud::kLayoutBSlant);
    const float cosine = std::cos(PlayerHud::kLayoutBSlant);
    // The slanted line through the upper right corner meets the left edge at k = 31, and the one
    // through the lower left corner meets the right edge at 94 - 31 = 63.
    const int k = int(float(w) * tangent);
    // The gradient levels on those two lines, 200 and 67. Each is 255 times the health at which
    // the health line passes there, so the shading continues smoothly across pieces.
    const int upper = int(255.0f * cosine * cosine);
    const int lower = int(255.0f * float(w) * std::sin(PlayerHud::kLayoutBSlant) * cosine / float(g));
    // How far up the right edge the health line ends, measured from the bottom. At 0.5 it is 59,
    // so yR is 35, yL is 66 and the level of the line is 127.
    const int d = int(health * float(g) / (cosine * cosine));
    const int a = int(float(d) / tangent);
    const int yR = std::clamp(g - d, 0, g);
    const int xB = std::clamp(w - a, 0, w);
    const int yL = a < w ? g : int(float(g - d) + float(w) * tangent);
    const int xT = d < g ? w : int(float(w) - float(d - g) / tangent);
    const int line = int(255.0f * health);
    int count = 0;
    const auto add = [&pieces, &count](const GaugePair& pair, const GaugeCorner(&corners)[4])
    { pieces[count++] = GaugePiece(pair, corners); };
    const GaugeCorner top{0, 0, kTopLevel};
    const GaugeCorner bottom{w, g, kBottomLevel};
    // Low health: the line crosses the bottom and right edges, cutting a full triangle off the
    // lower right corner.
    if (a < w)
    {
        add(kEmpty, {top, {0, k, upper}, top, {w, 0, upper}});
        add(kEmpty, {{0, k, upper}, {0, g, lower}, {w, 0, upper}, {w, g - k, lower}});
        if (xB < w)
        {
            add(kEmpty, {{0, g, lower}, {xB, g, line}, {w, g - k, lower}, {w, yR, line}});
        }
        add(kFull, {{xB, g, line}, bottom, {w, yR, line}, bottom});
    }
    else if (d <= g)
    {
        add(kEmpty, {top, {0, k, upper}, top, {w, 0, upper}});
        if (yR > 0)
        {
            add(kEmpty, {{0, k, upper}, {0, yL, line}, {w, 0, upper}, {w, yR, line}});
        }
        if (yR < g - k)
        {
            add(kFull, {{0, yL, line}, {0, g, lower}, {w, yR, line}, {w, g - k, lower}});
        }
        add(kFull, {{0, g, lower}, bottom, {w, g - k, lower}, bottom});
    }
    else
    {
        add(kEmpty, {top, {0, yL, line}, top, {xT, 0, line}});
        if (yL < k)
        {
            add(kFull, {{0, yL, line}, {0, k, upper}, {xT, 0, line}, {w, 0, upper}});
        }
        add(kFull, {{0, k, upper}, {0, g, lower}, {w, 0, upper}, {w, g - k, lower}});
        add(kFull, {{0, g, lower}, bottom, {w, g - k, lower}, bottom});
    }
    return count;
}

void PlayerHud::DrawPanelsB(float bottom)
{
    const HudAnchor& anchor = GetAnchor(kAdjustBottom);
    const Colour white = FadeColour(Colour(255, 255, 255));
    const int grenades = mHudState->mGrenadeCount;
    mPartsBatch.AddQuad(mPartsBatch.TexelRect(34, 0, 17, 32), {12.0f, bottom - 118.0f, 29.0f, bottom - 86.0f}, anchor,
                        FadeColour(grenades > 0 ? Colour(255, 255, 255) : Colour(127, 127, 127, 127)));
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", grenades);
    QueueCount(String(digits), 20.0f, bottom);
    // The gauge's pieces carry their own colours: the HUD's fade leaves them.
    HudQuad pieces[4];
    const int count = BuildHealthGauge(GetOwnerHealthFraction(), pieces);
    for (int i = 0; i < count; ++i)
    {
        // The pieces start at the gauge's own origin. This moves them so that the gauge's lower
        // edge meets the bottom of the frame, which is added after them.
        mPartsBatch.AddFreeQuad(pieces[i], 35, int(bottom - float(kGaugeHeight)), anchor, 0.0f, 33.0f);
    }
    const HudRect frame = mPartsBatch.TexelRect(83, 33, 93, 94);
    mPartsBatch.AddQuad(frame, {0.0f, bottom - 94.0f, 93.0f, bottom}, anchor, white);
    HudFireMode primary;
    HudFireMode secondary;
    const bool hasPrimary = ReadFireMode(mFirstPerson->GetFireMode(0), primary);
    const bool hasSecondary = ReadFireMode(mFirstPerson->GetFireMode(1), secondary);
    DrawAmmunitionB(hasPrimary ? &primary : nullptr, hasSecondary ? &secondary : nullptr, bottom);
    // The right frame is the same picture mirrored.
    mPartsBatch.AddQuad({frame.mX1, frame.mY0, frame.mX0, frame.mY1},
                        {mViewWidth - 93.0f, bottom - 94.0f, mViewWidth, bottom}, anchor, white);
}
