#include "tests/ui/hud/PlayerHudFixture.h"

namespace
{

// A quad of the parts batch as drawn: its top-left and bottom-right corners.
struct DrawnQuad
{
    float mX0, mY0, mX1, mY1;
    Colour mColour;
};

class PlayerHudLayoutBTest : public PlayerHudTest
{
protected:
    PlayerHudLayoutBTest()
    {
        // NTSC 512 x 448: the bottom line is 432, the panel's centre int(512 - 87) = 425.
        Frame(0.0f);
    }
    std::vector<DrawnQuad> Draw(const HudFireMode* primary, const HudFireMode* secondary)
    {
        gTranscript.clear();
        mHud->DrawAmmunitionPanels(primary, secondary, 432.0f, true);
        std::vector<DrawnQuad> quads;
        const Array<HudVertex>& vertices = mHud->mPartsBatch.GetVertices();
        for (int i = 0; i + 3 < vertices.GetCount(); i += 4)
        {
            quads.push_back(
                {vertices[i].mX, vertices[i].mY, vertices[i + 3].mX, vertices[i + 3].mY, vertices[i].mColour});
        }
        return quads;
    }
};

// The rounds stand in a column over the line S - 4 and lean with the gauge's slant (tan 27.5 degrees = 0.5206 px to
// the right for every pixel up); the belt and the designator's cells stand upright.
TEST_F(PlayerHudLayoutBTest, TheRoundsLeanWithTheSlantFromTheirBaseByWeaponType)
{
    const struct
    {
        const char* mName;
        int32_t mType;
        int32_t mClipSize;
        // Round 0 (drawn last, or first for the belt and the cells) and round 1 (the quad before round 0).
        size_t mQuads;
        float mX0, mY0;
        float mX1, mY1;
        bool mUpright;
    } cases[] = {
        {"pistol: 6 px right of x0", 4, 3, 3, 424.0f, 423.0f, 426.603f, 418.0f, false},
        {"sniper rifle: a step of its height", 6, 3, 3, 403.0f, 419.0f, 407.685f, 410.0f, false},
        {"shotgun: a step of 7 px", 8, 3, 3, 414.0f, 416.0f, 417.644f, 409.0f, false},
        {"grenade launcher: a step of 10 px", 3, 3, 3, 410.0f, 412.0f, 415.206f, 402.0f, false},
        {"rifle: two interleaved columns", 2, 4, 4, 411.0f, 421.0f, 415.458f, 418.2f, false},
        {"missile launcher: a step of its width", 10, 2, 2, 394.0f, 405.0f, 433.043f, 330.0f, false},
        {"light machine gun: the belt, upright", 18, 10, 10, 407.5f, 404.0f, 0.0f, 0.0f, true},
        {"designator: the cells from (c - 20, S - 10)", 28, 1, 3, 405.0f, 422.0f, 0.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const HudFireMode primary = FireMode(c.mType, c.mClipSize, c.mClipSize);
        const std::vector<DrawnQuad> quads = Draw(&primary, nullptr);
        ASSERT_EQ(quads.size(), c.mQuads);
        const DrawnQuad& first = c.mUpright ? quads.front() : quads.back();
        EXPECT_NEAR(first.mX0, c.mX0, 1e-3f);
        EXPECT_NEAR(first.mY0, c.mY0, 1e-3f);
        if (!c.mUpright)
        {
            const DrawnQuad& second = quads[quads.size() - 2];
            EXPECT_NEAR(second.mX0, c.mX1, 1e-3f);
            EXPECT_NEAR(second.mY0, c.mY1, 1e-3f);
        }
    }
}

// A ready fire mode pushes its topmost shown round out to the left, a grenade launcher only with two rounds in it;
// the rifle's odd rounds are darker.
TEST_F(PlayerHudLayoutBTest, TheReadyRoundIsEjectedAndTheRiflesOddRoundsAreDarker)
{
    HudFireMode pistol = FireMode(4, 3, 3);
    EXPECT_NEAR(Draw(&pistol, nullptr).front().mX0, 429.206f, 1e-3f);
    pistol.mReady = true;
    EXPECT_NEAR(Draw(&pistol, nullptr).front().mX0, 429.206f - 0.35f * 15.0f, 1e-3f);
    HudFireMode launcher = FireMode(3, 3, 1);
    launcher.mReady = true;
    const std::vector<DrawnQuad> single = Draw(&launcher, nullptr);
    EXPECT_NEAR(single.back().mX0, 410.0f, 1e-3f) << "one round: not ejected";
    EXPECT_EQ(single.front().mColour.GetAlpha(), 76) << "the empty places are dim";
    const HudFireMode rifle = FireMode(2, 4, 4);
    const std::vector<DrawnQuad> rounds = Draw(&rifle, nullptr);
    ASSERT_EQ(rounds.size(), 4u);
    EXPECT_EQ(rounds[0].mColour.GetRed(), 207) << "round 3";
    EXPECT_EQ(rounds[1].mColour.GetRed(), 255) << "round 2";
}

// A heated fire mode shows its gauge and its clip instead of rounds; an unlimited one, a knife or a grenade in hand
// show no primary panel at all.
TEST_F(PlayerHudLayoutBTest, AHeatedPrimaryShowsItsGaugeAndSomeShowNothing)
{
    HudFireMode heated = FireMode(2, 30, 5, 60);
    heated.mHeatIncrease = 1.0f;
    heated.mHeat = 0.5f;
    const std::vector<DrawnQuad> gauge = Draw(&heated, nullptr);
    ASSERT_EQ(gauge.size(), 2u);
    // floor(0.5 · 35) + 1 = 18 px filled, then the empty gauge over 36 x 42, at (c - 19, S - 44).
    EXPECT_FLOAT_EQ(gauge[0].mX0, 406.0f);
    EXPECT_FLOAT_EQ(gauge[0].mY0, 388.0f);
    EXPECT_FLOAT_EQ(gauge[0].mX1, 424.0f);
    EXPECT_FLOAT_EQ(gauge[1].mX1, 442.0f);
    EXPECT_FLOAT_EQ(gauge[1].mY1, 430.0f);
    EXPECT_EQ(CountWith(gTranscript, "text "), 1u) << "the clip, no spare count";
    EXPECT_EQ(CountWith(gTranscript, "text \"5\" at (425, 422)"), 1u);
    HudFireMode unlimited = FireMode(4, 3, 3, 9);
    unlimited.mUnlimited = true;
    EXPECT_TRUE(Draw(&unlimited, nullptr).empty());
    const HudFireMode knife = FireMode(1, 1, 1, 9);
    EXPECT_TRUE(Draw(&knife, nullptr).empty());
    const HudFireMode pistol = FireMode(4, 3, 3, 9);
    mView->GetHudState()->mViewModeCode = 1;
    EXPECT_TRUE(Draw(&pistol, nullptr).empty());
    EXPECT_TRUE(gTranscript.empty());
    mView->GetHudState()->mViewModeCode = 0;
    EXPECT_EQ(Draw(&pistol, nullptr).size(), 3u);
    EXPECT_EQ(CountWith(gTranscript, "text \"9\" at (425, 422)"), 1u) << "the spare count";
}

// A secondary with a clip of its own shows its icon above the right frame's corner, dim when empty, with "Full" or
// its spare count under it; one sharing the primary's clip shows nothing.
TEST_F(PlayerHudLayoutBTest, ASecondaryShowsItsIconAboveTheCornerUnlessItSharesTheClip)
{
    HudFireMode secondary = FireMode(3, 1, 1, 2);
    secondary.mIsPrimary = false;
    std::vector<DrawnQuad> quads = Draw(nullptr, &secondary);
    ASSERT_EQ(quads.size(), 1u);
    // The launcher's 30 x 16 icon centred on (W - 15.5, S - 94).
    EXPECT_FLOAT_EQ(quads[0].mX0, 481.5f);
    EXPECT_FLOAT_EQ(quads[0].mY0, 330.0f);
    EXPECT_FLOAT_EQ(quads[0].mX1, 511.5f);
    EXPECT_EQ(quads[0].mColour.GetAlpha(), 255);
    EXPECT_EQ(CountWith(gTranscript, "text \"2\" at (496.5, 422)"), 1u);
    secondary.mClip = 0;
    secondary.mUnlimited = true;
    quads = Draw(nullptr, &secondary);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].mColour.GetAlpha(), 76);
    EXPECT_EQ(CountWith(gTranscript, "text \"Full\""), 1u);
    secondary.mSharesPrimary = true;
    EXPECT_TRUE(Draw(nullptr, &secondary).empty());
}

} // namespace
