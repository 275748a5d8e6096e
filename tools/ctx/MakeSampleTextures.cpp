// make_sample_textures: draws the sample disc's source images as PNG files into a folder.
//   make_sample_textures folder
// brick.png (64 x 64, many colours), floor.png (32 x 32, a two-tone checker), panel.png (128 x 64, a 200-step
// gradient with a frame), sky.png (64 x 64, a smooth gradient) and cloth.png (32 x 32, the figure's striped blue
// cloth with a light seam), loading.png (128 x 128, the loading screen's background: dark blue bands, its first
// pixel in the colour of the loading bar, which the game reads from that pixel's palette index), and the particles'
// images with their alpha: fire.png (64 x 32, eight 16 x 16 frames of a flickering flame, four to a row), smoke.png
// (32 x 32, a soft grey puff), spark.png (16 x 16, a bright point), dust.png (32 x 32, a pale brown puff) and the
// impact marks' hole.png (16 x 16, a dark round mark with a soft edge), and the trip wires' laserbeam.png (16 x 16, a
// red band across, brightest in its middle, faintly banded along), and the test menu's pictures: menu_gradient.png
// (64 x 32, dark blue to light blue from left to right), menu_arrows.png (32 x 16, a left and a right arrow, white on
// clear), menu_burn.png (32 x 64, four 32 x 16 rows of an orange glow, one stronger than the last) and
// menu_buttons.png (272 x 16, the pad's button pictures in the markup's picture order, one 16 x 16 cell each: cross,
// triangle, square, circle, the four d-pad directions, L1, L2, L3, R1, R2, R3, up-down, confirm and cancel, each a
// coloured disc with its own mark), and the controller screen's pictures: menu_controller.png (256 x 256, a grey pad
// seen from above with its shoulder buttons, d-pad, four face buttons and two sticks, on clear), menu_stripe.png
// (512 x 16, the function drawer's dark band with a light top line) and menu_selected.png (128 x 32, the chosen
// function's soft glow), and the HUD's pictures: hud_parts.png (256 x 128, the panels' pieces where the HUD takes
// them: frames, caps, health segments and stamina marks, the rounds of each weapon type, the grenade and the heat
// gauge), hud_icons.png (64 x 64, the action prompt's hand), hud_ammo.png (128 x 128, the pickup message's rounds) and
// hud_hit.png (64 x 64, the damage band's red glow fading from its top edge), hud_tutorial.png (256 x 256, the
// tutorial hints' box pieces, pad picture, lit pad and highlight ring), and the weapons' crosshairs:
// crosshair_spread.png (32 x 32, four ticks pointing in), crosshair_centre.png (8 x 8, a dot) and crosshair_lock0.png
// to crosshair_lock3.png (32 x 32, the lock-on crosshair's frames, corner brackets closing in). The drawings are
// arithmetic, so every build makes the same bytes.
#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/ctx/CtxWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24;
}

// A soft round puff of radius r about the centre of a size x size image: full alpha at the centre, none at the rim,
// falling with the squared distance; the colour grows a little darker outwards.
uint32_t Puff(uint32_t x, uint32_t y, uint32_t size, uint32_t r, uint32_t g, uint32_t b, uint32_t peak)
{
    const int32_t half = int32_t(size) / 2;
    const int32_t dx = 2 * int32_t(x) + 1 - 2 * half;
    const int32_t dy = 2 * int32_t(y) + 1 - 2 * half;
    const int32_t rim = 4 * half * half;
    const int32_t d2 = dx * dx + dy * dy;
    if (d2 >= rim)
    {
        return Rgba(r, g, b, 0);
    }
    const uint32_t fade = uint32_t(rim - d2) * 255u / uint32_t(rim);
    const uint32_t shade = 200 + fade * 55 / 255;
    // A faint grain, so that the puffs are not perfectly smooth.
    const uint32_t grain = (x * 7 + y * 11) % 5;
    return Rgba(r * shade / 255, g * shade / 255, b * shade / 255, (peak * fade / 255) * (20 - grain) / 20);
}

// Frame k (0 to 7) of the flame: a tongue whose tip sways and whose height changes from frame to frame.
uint32_t Flame(uint32_t x, uint32_t y)
{
    const uint32_t frame = (y / 16) * 4 + x / 16;
    const int32_t px = int32_t(x % 16);
    const int32_t py = int32_t(y % 16);
    // Sway of the tip in pixels (-2 to 2) and the tongue's height (11 to 15 rows).
    const int32_t sway = int32_t((frame * 3) % 5) - 2;
    const int32_t height = 11 + int32_t((frame * 5) % 5);
    const int32_t up = 15 - py;
    if (up >= height)
    {
        return Rgba(255, 200, 60, 0);
    }
    // The flame narrows towards its tip: half width 6 at the base, 1 at the top.
    const int32_t halfWidth = 6 - 5 * up / height;
    const int32_t centre = 8 + sway * up / height;
    const int32_t off = px >= centre ? px - centre : centre - px - 1;
    if (off >= halfWidth)
    {
        return Rgba(255, 120, 20, 0);
    }
    // Hot white-yellow at the core, orange then red towards the edges and the tip.
    const uint32_t heat = uint32_t(255 - 255 * off / halfWidth) * uint32_t(height - up) / uint32_t(height);
    return Rgba(255, 80 + heat * 170 / 255, 10 + heat * heat / 400, 80 + heat * 175 / 255);
}

// A left (x < 16) or right arrow in a 16 x 16 cell: a triangle pointing out of the picture's middle.
uint32_t Arrow(uint32_t x, uint32_t y)
{
    const int32_t px = x < 16 ? int32_t(15 - x) : int32_t(x - 16);
    const int32_t py = int32_t(y) * 2 + 1 - 16;
    const int32_t reach = 12 - px;
    return (py < 0 ? -py : py) < reach && px >= 2 ? Rgba(255, 255, 255) : Rgba(255, 255, 255, 0);
}

// Button picture k: a disc in the button's colour, with a lighter mark whose shape tells the pictures apart (k bars
// of one pixel across its middle, at most four, and a dot for the pictures beyond).
uint32_t ButtonPicture(uint32_t x, uint32_t y)
{
    static const uint32_t kColours[17] = {
        Rgba(90, 140, 230),  Rgba(60, 200, 150),  Rgba(220, 120, 200), Rgba(230, 80, 80),   Rgba(200, 200, 200),
        Rgba(200, 200, 200), Rgba(200, 200, 200), Rgba(200, 200, 200), Rgba(150, 150, 160), Rgba(150, 150, 160),
        Rgba(150, 150, 160), Rgba(120, 120, 130), Rgba(120, 120, 130), Rgba(120, 120, 130), Rgba(200, 200, 120),
        Rgba(90, 200, 90),   Rgba(200, 90, 90),
    };
    const uint32_t picture = x / 16;
    const int32_t dx = 2 * int32_t(x % 16) + 1 - 16;
    const int32_t dy = 2 * int32_t(y) + 1 - 16;
    if (picture >= 17 || dx * dx + dy * dy >= 15 * 15)
    {
        return Rgba(0, 0, 0, 0);
    }
    const uint32_t row = y;
    const uint32_t bars = picture % 5;
    const bool mark = (row >= 6 && row < 6 + 2 * bars && (row - 6) % 2 == 0 && x % 16 >= 4 && x % 16 < 12) ||
                      (picture >= 5 && x % 16 >= 7 && x % 16 < 9 && row >= 11 && row < 13);
    return mark ? Rgba(255, 255, 255) : kColours[picture];
}

} // namespace

// Inside the ellipse of centre (cx, cy) and half axes (rx, ry).
bool InEllipse(int x, int y, int cx, int cy, int rx, int ry)
{
    const int dx = x - cx;
    const int dy = y - cy;
    return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

uint32_t ControllerPicture(uint32_t ux, uint32_t uy)
{
    const int x = int(ux);
    const int y = int(uy);
    // The sticks and the buttons over the body, the body over its two grips, the shoulders behind.
    if (InEllipse(x, y, 88, 140, 18, 18) || InEllipse(x, y, 168, 140, 18, 18))
    {
        return InEllipse(x, y, 88, 140, 12, 12) || InEllipse(x, y, 168, 140, 12, 12) ? Rgba(70, 70, 76)
                                                                                     : Rgba(40, 40, 44);
    }
    const struct
    {
        int mX, mY;
        uint32_t mColour;
    } face[] = {{196, 72, Rgba(60, 200, 140)},
                {180, 88, Rgba(220, 120, 200)},
                {212, 88, Rgba(230, 80, 80)},
                {196, 104, Rgba(110, 150, 240)}};
    for (const auto& button : face)
    {
        if (InEllipse(x, y, button.mX, button.mY, 7, 7))
        {
            return button.mColour;
        }
    }
    const bool pad = (x >= 52 && x < 68 && y >= 74 && y < 102) || (x >= 46 && x < 74 && y >= 80 && y < 96);
    if (pad)
    {
        return Rgba(50, 50, 56);
    }
    if (InEllipse(x, y, 128, 96, 108, 56) || InEllipse(x, y, 60, 150, 32, 60) || InEllipse(x, y, 196, 150, 32, 60))
    {
        // The menus draw pictures at twice their colour: the body comes out a light grey.
        const uint32_t shade = uint32_t(80 - y / 8);
        return Rgba(shade, shade, shade + 8);
    }
    if ((x >= 36 && x < 92 && y >= 30 && y < 48) || (x >= 164 && x < 220 && y >= 30 && y < 48))
    {
        return y < 39 ? Rgba(60, 60, 64) : Rgba(50, 50, 54);
    }
    return Rgba(0, 0, 0, 0);
}

// A piece of the HUD's parts picture: a rectangle and how it is filled.
enum class PartFill
{
    Frame,   // a dark translucent panel with a light rim
    Bar,     // a white bar, lighter at its top
    Round,   // a brass round with a grey tip
    Grenade, // an olive egg with a lever
    Gauge,   // the heat gauge's empty frame
    Heat,    // the heat gauge's filling, yellow to red
};

struct PartPiece
{
    uint32_t mX, mY, mW, mH;
    PartFill mFill;
};

// Where the HUD reads its pieces; later pieces are drawn over earlier ones.
constexpr PartPiece kPartPieces[] = {
    {0, 35, 143, 33, PartFill::Frame},  {85, 101, 12, 18, PartFill::Bar},   {87, 122, 7, 4, PartFill::Bar},
    {34, 0, 17, 32, PartFill::Grenade}, {54, 0, 25, 7, PartFill::Round},    {2, 15, 30, 16, PartFill::Round},
    {187, 24, 44, 9, PartFill::Round},  {118, 1, 57, 13, PartFill::Round},  {93, 1, 23, 12, PartFill::Round},
    {181, 0, 75, 23, PartFill::Round},  {79, 0, 7, 24, PartFill::Round},    {54, 16, 15, 5, PartFill::Round},
    {3, 70, 36, 42, PartFill::Gauge},   {41, 70, 36, 42, PartFill::Heat},   {132, 77, 40, 12, PartFill::Frame},
    {132, 103, 40, 7, PartFill::Frame}, {132, 110, 40, 6, PartFill::Frame}, {135, 120, 34, 6, PartFill::Bar},
};

uint32_t FillPart(PartFill fill, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    switch (fill)
    {
        case PartFill::Frame:
        {
            const bool rim = y == 0 || y + 1 == h || y == 1;
            return rim ? Rgba(200, 210, 190, 230) : Rgba(20, 28, 24, 150);
        }
        case PartFill::Bar:
            return y * 3 < h ? Rgba(255, 255, 255) : Rgba(210, 210, 210);
        case PartFill::Round:
        {
            // The longer side is the round's length, its last fifth the tip.
            const uint32_t along = w >= h ? x : h - 1 - y;
            const uint32_t length = w >= h ? w : h;
            return along * 5 >= length * 4 ? Rgba(150, 150, 160) : Rgba(210, 170, 70);
        }
        case PartFill::Grenade:
            if (InEllipse(int(x), int(y), 8, 19, 8, 12))
            {
                return Rgba(90, 110, 50);
            }
            return x >= 6 && x < 11 && y < 8 ? Rgba(120, 120, 120) : Rgba(0, 0, 0, 0);
        case PartFill::Gauge:
            return x < 2 || y < 2 || x + 2 >= w || y + 2 >= h ? Rgba(220, 220, 220) : Rgba(0, 0, 0, 0);
        case PartFill::Heat:
            return Rgba(255, 220 - x * 5, 40, 220);
    }
    return 0;
}

// The pickup message's rounds, upright, by weapon type.
constexpr PartPiece kAmmoPieces[] = {
    {101, 99, 7, 28, PartFill::Round},   {27, 96, 13, 30, PartFill::Round}, {27, 32, 13, 30, PartFill::Round},
    {110, 47, 5, 15, PartFill::Round},   {81, 88, 8, 39, PartFill::Round},  {81, 24, 8, 39, PartFill::Round},
    {15, 81, 9, 46, PartFill::Round},    {15, 17, 9, 46, PartFill::Round},  {66, 100, 13, 26, PartFill::Round},
    {66, 36, 13, 26, PartFill::Round},   {1, 77, 12, 49, PartFill::Round},  {1, 13, 12, 49, PartFill::Round},
    {42, 94, 20, 32, PartFill::Grenade}, {92, 94, 7, 33, PartFill::Round},
};

template <size_t kCount>
uint32_t FillPieces(const PartPiece (&pieces)[kCount], uint32_t x, uint32_t y)
{
    uint32_t colour = Rgba(0, 0, 0, 0);
    for (const PartPiece& piece : pieces)
    {
        if (x >= piece.mX && x < piece.mX + piece.mW && y >= piece.mY && y < piece.mY + piece.mH)
        {
            colour = FillPart(piece.mFill, x - piece.mX, y - piece.mY, piece.mW, piece.mH);
        }
    }
    return colour;
}

uint32_t HudParts(uint32_t x, uint32_t y)
{
    return FillPieces(kPartPieces, x, y);
}

uint32_t HudAmmo(uint32_t x, uint32_t y)
{
    return FillPieces(kAmmoPieces, x, y);
}

// The prompt's pointing hand at (16, 0) over 33 x 39: a palm and a raised finger.
uint32_t HudIcons(uint32_t ux, uint32_t uy)
{
    const int x = int(ux) - 16;
    const int y = int(uy);
    const bool finger = x >= 13 && x < 20 && y >= 2 && y < 20;
    const bool palm = InEllipse(x, y, 16, 27, 13, 10);
    return finger || palm ? Rgba(250, 230, 200) : Rgba(0, 0, 0, 0);
}

// The spread crosshair (32 x 32): four white ticks pointing at the centre, one on each side, with a dark edge.
uint32_t CrosshairSpread(uint32_t ux, uint32_t uy)
{
    const int x = int(ux);
    const int y = int(uy);
    const bool vertical = (x == 15 || x == 16) && (y < 10 || y > 21);
    const bool horizontal = (y == 15 || y == 16) && (x < 10 || x > 21);
    const bool edge = (x >= 14 && x <= 17 && (y < 11 || y > 20)) || (y >= 14 && y <= 17 && (x < 11 || x > 20));
    return vertical || horizontal ? Rgba(255, 255, 255) : edge ? Rgba(0, 0, 0, 128) : Rgba(0, 0, 0, 0);
}

// The centre crosshair (8 x 8): a white dot.
uint32_t CrosshairCentre(uint32_t x, uint32_t y)
{
    return InEllipse(int(x), int(y), 4, 4, 3, 3) ? Rgba(255, 255, 255) : Rgba(0, 0, 0, 0);
}

// Frame `step` of the lock-on crosshair's four (32 x 32): four corner brackets that close in on the centre frame by
// frame, the last one a full square.
uint32_t CrosshairLock(uint32_t step, uint32_t ux, uint32_t uy)
{
    const int inset = 2 + int(step) * 3;
    const int x = int(ux);
    const int y = int(uy);
    if (x < inset || y < inset || x > 31 - inset || y > 31 - inset)
    {
        return Rgba(0, 0, 0, 0);
    }
    const bool onSide = x - inset < 2 || y - inset < 2 || 31 - inset - x < 2 || 31 - inset - y < 2;
    const int fromCorner = std::min(std::min(x - inset, 31 - inset - x), std::min(y - inset, 31 - inset - y));
    const int along = std::max(std::min(x - inset, 31 - inset - x), std::min(y - inset, 31 - inset - y));
    const bool bracket = step == 3 || along < 6;
    return onSide && fromCorner < 2 && bracket ? Rgba(255, 255, 255) : Rgba(0, 0, 0, 0);
}

// A pad seen from above in a 111 x 86 cell: two grips and a body, the d-pad left, four face buttons right and two
// sticks below; lit, its buttons glow yellow.
uint32_t TutorialPad(int x, int y, bool lit)
{
    const bool button = InEllipse(x, y, 84, 30, 5, 5) || InEllipse(x, y, 94, 40, 5, 5) ||
                        InEllipse(x, y, 84, 50, 5, 5) || InEllipse(x, y, 74, 40, 5, 5) ||
                        InEllipse(x, y, 40, 62, 8, 8) || InEllipse(x, y, 70, 62, 8, 8) ||
                        (x >= 22 && x < 30 && y >= 30 && y < 50) || (x >= 16 && x < 36 && y >= 36 && y < 44);
    const bool body =
        InEllipse(x, y, 28, 48, 26, 34) || InEllipse(x, y, 82, 48, 26, 34) || (x >= 28 && x < 82 && y >= 16 && y < 72);
    if (button)
    {
        return lit ? Rgba(255, 230, 60) : Rgba(70, 70, 80);
    }
    return body ? Rgba(170, 170, 180) : Rgba(0, 0, 0, 0);
}

// The tutorial hints' texture (256 x 256): the pad at (0, 0), the highlight's ring at (112, 0) over 53 x 63, the
// box's pieces at (192, 0) over 64 x 45 (a light top line over dark blue) and the lit pad at (153, 56).
uint32_t HudTutorial(uint32_t ux, uint32_t uy)
{
    const int x = int(ux);
    const int y = int(uy);
    if (x < 111 && y < 86)
    {
        return TutorialPad(x, y, false);
    }
    if (x >= 112 && x < 165 && y < 63)
    {
        const bool ring = InEllipse(x, y, 138, 31, 24, 28) && !InEllipse(x, y, 138, 31, 20, 24);
        return ring ? Rgba(255, 255, 255) : Rgba(0, 0, 0, 0);
    }
    if (x >= 192 && y < 45)
    {
        return y == 0 ? Rgba(140, 170, 230, 230) : Rgba(16, 24, 56, 200);
    }
    if (x >= 153 && y >= 56 && y < 142)
    {
        return TutorialPad(x - 153, y - 56, true);
    }
    return Rgba(0, 0, 0, 0);
}

int main(int argc, char** argv)
{
    OptionReader reader("make_sample_textures", "make_sample_textures folder");
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    const std::vector<std::string>& arguments = reader.Positional();
    std::string folder = arguments[0].c_str();
    struct Named
    {
        const char* mName;
        ctx::Image mImage;
    };
    const Named images[] = {
        {"brick.png", ctx::DrawImage(64, 64,
                                     [](uint32_t x, uint32_t y)
                                     {
                                         uint32_t row = y / 8;
                                         uint32_t shifted = x + (row & 1) * 8;
                                         bool mortar = y % 8 == 7 || shifted % 16 == 15;
                                         uint32_t grain = (x * 7 + y * 13) % 24;
                                         return mortar ? Rgba(170, 165, 150) : Rgba(140 + grain, 60 + grain / 2, 40);
                                     })},
        {"floor.png", ctx::DrawImage(32, 32,
                                     [](uint32_t x, uint32_t y)
                                     { return ((x / 8 + y / 8) & 1) ? Rgba(60, 60, 70) : Rgba(200, 200, 190); })},
        {"panel.png", ctx::DrawImage(128, 64,
                                     [](uint32_t x, uint32_t y)
                                     {
                                         bool frame = x < 2 || y < 2 || x > 125 || y > 61;
                                         uint32_t step = (x * 200) / 128;
                                         return frame ? Rgba(20, 20, 20) : Rgba(step, 40 + step / 4, 255 - step);
                                     })},
        {"sky.png", ctx::DrawImage(64, 64, [](uint32_t, uint32_t y) { return Rgba(90 + y, 140 + y, 230); })},
        {"cloth.png", ctx::DrawImage(32, 32,
                                     [](uint32_t x, uint32_t y)
                                     {
                                         bool seam = x == 0 || x == 16;
                                         bool stripe = (y / 4) % 2 == 0;
                                         return seam     ? Rgba(230, 220, 170)
                                                : stripe ? Rgba(40, 60, 170)
                                                         : Rgba(80, 110, 220);
                                     })},
        {"fire.png", ctx::DrawImage(64, 32, Flame)},
        {"smoke.png",
         ctx::DrawImage(32, 32, [](uint32_t x, uint32_t y) { return Puff(x, y, 32, 150, 150, 155, 200); })},
        {"spark.png",
         ctx::DrawImage(16, 16, [](uint32_t x, uint32_t y) { return Puff(x, y, 16, 255, 230, 160, 255); })},
        {"dust.png", ctx::DrawImage(32, 32, [](uint32_t x, uint32_t y) { return Puff(x, y, 32, 170, 140, 100, 160); })},
        {"hole.png", ctx::DrawImage(16, 16, [](uint32_t x, uint32_t y) { return Puff(x, y, 16, 30, 28, 26, 230); })},
        {"loading.png", ctx::DrawImage(128, 128,
                                       [](uint32_t x, uint32_t y)
                                       {
                                           if (x == 0 && y == 0)
                                           {
                                               return Rgba(232, 160, 48);
                                           }
                                           uint32_t band = (y / 16) * 12;
                                           return Rgba(10 + band / 3, 20 + band / 2, 60 + band);
                                       })},
        {"laserbeam.png", ctx::DrawImage(16, 16,
                                         [](uint32_t x, uint32_t y)
                                         {
                                             // Around the tube (x) a peak in the middle; along it (y) a faint band.
                                             const uint32_t off = x < 8 ? 7 - x : x - 8;
                                             const uint32_t glow = 255 - off * 32;
                                             const uint32_t band = (y / 4) % 2 == 0 ? 0 : 24;
                                             return Rgba(glow - band / 2, glow / 6, glow / 8, glow - band);
                                         })},
        {"menu_gradient.png",
         ctx::DrawImage(64, 32, [](uint32_t x, uint32_t) { return Rgba(20 + x * 2, 40 + x * 2, 120 + x * 2); })},
        {"menu_arrows.png", ctx::DrawImage(32, 16, Arrow)},
        {"menu_burn.png", ctx::DrawImage(32, 64,
                                         [](uint32_t x, uint32_t y)
                                         {
                                             const uint32_t strength = 60 + (y / 16) * 60;
                                             const uint32_t edge = x < 16 ? x : 31 - x;
                                             return Rgba(255, 140, 40, strength * (edge + 1) / 16);
                                         })},
        {"menu_buttons.png", ctx::DrawImage(272, 16, ButtonPicture)},
        {"menu_controller.png", ctx::DrawImage(256, 256, ControllerPicture)},
        {"hud_parts.png", ctx::DrawImage(256, 128, HudParts)},
        {"hud_icons.png", ctx::DrawImage(64, 64, HudIcons)},
        {"hud_ammo.png", ctx::DrawImage(128, 128, HudAmmo)},
        {"hud_hit.png", ctx::DrawImage(64, 64, [](uint32_t, uint32_t y) { return Rgba(220, 20, 10, 255 - y * 4); })},
        {"hud_tutorial.png", ctx::DrawImage(256, 256, HudTutorial)},
        {"crosshair_spread.png", ctx::DrawImage(32, 32, CrosshairSpread)},
        {"crosshair_centre.png", ctx::DrawImage(8, 8, CrosshairCentre)},
        {"crosshair_lock0.png", ctx::DrawImage(32, 32, [](uint32_t x, uint32_t y) { return CrosshairLock(0, x, y); })},
        {"crosshair_lock1.png", ctx::DrawImage(32, 32, [](uint32_t x, uint32_t y) { return CrosshairLock(1, x, y); })},
        {"crosshair_lock2.png", ctx::DrawImage(32, 32, [](uint32_t x, uint32_t y) { return CrosshairLock(2, x, y); })},
        {"crosshair_lock3.png", ctx::DrawImage(32, 32, [](uint32_t x, uint32_t y) { return CrosshairLock(3, x, y); })},
        {"menu_stripe.png", ctx::DrawImage(512, 16,
                                           [](uint32_t, uint32_t y)
                                           { return y == 0 ? Rgba(120, 150, 220, 220) : Rgba(12, 20, 48, 200); })},
        {"menu_selected.png", ctx::DrawImage(128, 32,
                                             [](uint32_t x, uint32_t y)
                                             {
                                                 const uint32_t across = x < 64 ? x : 127 - x;
                                                 const uint32_t down = y < 16 ? y : 31 - y;
                                                 return Rgba(80, 200, 255,
                                                             (across < 16 ? across * 16 : 255) * down / 16);
                                             })},
    };
    for (const Named& named : images)
    {
        std::string error;
        if (!ctx::WritePng(folder + "/" + named.mName, named.mImage, error))
        {
            std::fprintf(stderr, "make_sample_textures: %s\n", MessageSafeText(error).c_str());
            return 1;
        }
    }
    return 0;
}
