#include "tests/ui/hud/PlayerHudFixture.h"

namespace
{

TEST_F(PlayerHudTest, TheLogicalHeightAndTheAnchorsFollowTheVideoMode)
{
    struct Case
    {
        const char* mName;
        int mVideoMode;
        float mViewportHeight;
        float mHeight;
        // y 0, 244 and 448 through the top, centre and bottom anchors.
        float mTop;
        float mCentre;
        float mBottom;
    };
    const float pal = 8.0f / 7.0f;
    const Case cases[] = {
        {"NTSC", 0, 448.0f, 448.0f, 0.0f, 244.0f, 448.0f},
        {"PAL, a 512-line viewport", 1, 512.0f, 448.0f, 0.0f, 244.0f * pal, 448.0f * pal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        UpdateMenuScreenScale(c.mVideoMode, 0);
        // Without an application the aspect is 4:3 (the menus' screen mapping has the wide cases).
        PlayerHudFrame frame;
        frame.mViewportWidth = 512.0f;
        frame.mViewportHeight = c.mViewportHeight;
        PlayerHud::Draw(mHud.Get(), frame);
        EXPECT_FLOAT_EQ(mHud->GetViewWidth(), 512.0f);
        EXPECT_FLOAT_EQ(mHud->GetViewHeight(), c.mHeight);
        const float lines[3] = {0.0f, 244.0f, 448.0f};
        const float expected[3] = {c.mTop, c.mCentre, c.mBottom};
        for (int adjust = 0; adjust < 3; ++adjust)
        {
            const HudAnchor& anchor = mHud->GetAnchor(adjust);
            EXPECT_NEAR(lines[adjust] * anchor.mScale + anchor.mOffset, expected[adjust], 1e-3f) << adjust;
        }
        // A point off the base lines moves with the scale.
        EXPECT_NEAR(mHud->GetAnchor(kAdjustBottom).mScale, c.mVideoMode != 0 ? pal : 1.0f, 1e-5f);
    }
}

TEST_F(PlayerHudTest, ADeadOwnerStopsTheHudAtOnceAndItResumesWithItsTimers)
{
    mView->GetHudState()->mReceivedHits.Add(HitInfo());
    Frame(0.1f);
    EXPECT_EQ(mHud->GetHitFlashMs(), 700);
    gTranscript.clear();
    Notify("Hold", 10.0f, 0.0f, 0.0f);
    mOwner->SetAliveForTest(false);
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.1f);
    }
    EXPECT_EQ(mHud->GetHitFlashMs(), 700);
    EXPECT_FLOAT_EQ(mHud->GetDamageTimers()[PlayerHud::kBandFront], 1.4f);
    EXPECT_TRUE(gTranscript.empty());
    // The posted notice waited in the state.
    EXPECT_EQ(mView->GetHudState()->mNotifications.GetCount(), 1);
    mOwner->SetAliveForTest(true);
    mView->GetHudState()->mReceivedHits.Clear(true);
    Frame(0.1f);
    EXPECT_EQ(mHud->GetHitFlashMs(), 600);
    EXPECT_NEAR(mHud->GetDamageTimers()[PlayerHud::kBandFront], 1.3f, 1e-6f);
    ASSERT_EQ(mHud->GetNotices().GetCount(), 1);
}

TEST_F(PlayerHudTest, TwoNoticesOfOneTextInAFrameLeaveOneRestartedByTheSecond)
{
    Notify("Go", 5.0f, 1.0f, 1.0f);
    Frame(0.5f);
    ASSERT_EQ(mHud->GetNotices().GetCount(), 1);
    Notify("Go", 2.0f, 0.25f, 0.5f);
    Notify("Other", 2.0f, 0.5f, 0.5f);
    Notify("Go", 3.0f, 1.0f, 2.0f);
    Frame(0.25f);
    ASSERT_EQ(mHud->GetNotices().GetCount(), 2);
    const GameNotice& go = mHud->GetNotices()[0];
    EXPECT_STREQ(go.mText.GetText(), "Go");
    EXPECT_EQ(go.mPhase, GameNotice::kFadeIn);
    EXPECT_FLOAT_EQ(go.mTimer, 0.75f);
    EXPECT_FLOAT_EQ(go.mHoldTime, 3.0f);
    EXPECT_FLOAT_EQ(go.mFadeOutTime, 2.0f);
    EXPECT_STREQ(mHud->GetNotices()[1].mText.GetText(), "Other");
    EXPECT_TRUE(mView->GetHudState()->mNotifications.IsEmpty());
    // Drawn in the middle of the view, one line each, at their fade-in's opacity.
    const std::vector<std::string> expected = {
        "text \"Go\" at (256, 224) align 2 alpha 63",
        "text \"Other\" at (256, 225) align 2 alpha 127",
    };
    ASSERT_GE(gTranscript.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(gTranscript.end() - 2, gTranscript.end()), expected);
}

TEST_F(PlayerHudTest, ANoticeRunsThroughItsPhasesAndGoes)
{
    struct Step
    {
        float mDt;
        int mPhase;
        int mCount;
    };
    Notify("N", 1.0f, 0.5f, 0.5f);
    const Step steps[] = {{0.25f, GameNotice::kFadeIn, 1},  {0.25f, GameNotice::kHold, 1},
                          {0.75f, GameNotice::kHold, 1},    {0.25f, GameNotice::kFadeOut, 1},
                          {0.25f, GameNotice::kFadeOut, 1}, {0.25f, -1, 0}};
    int frame = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(frame++);
        Frame(step.mDt);
        ASSERT_EQ(mHud->GetNotices().GetCount(), step.mCount);
        if (step.mCount > 0)
        {
            EXPECT_EQ(mHud->GetNotices()[0].mPhase, step.mPhase);
        }
    }
}

TEST_F(PlayerHudTest, TheTextPassSkipsEmptyTextsAndTextsAtTheOrigin)
{
    mHud->AddText({String("origin"), Colour(255, 255, 255), 0.0f, 0.0f, 1});
    mHud->AddText({String(""), Colour(255, 255, 255), 10.0f, 10.0f, 1});
    mHud->AddText({String("x only"), Colour(255, 255, 255), 0.0f, 5.0f, 1});
    mHud->AddText({String("y only"), Colour(255, 255, 255), 5.0f, 0.0f, -1});
    Frame(0.0f);
    const std::vector<std::string> expected = {
        "text \"x only\" at (0, 5) align 1 alpha 255",
        "text \"y only\" at (5, 0) align -1 alpha 255",
    };
    EXPECT_EQ(gTranscript, expected);
    // The list is the frame's.
    gTranscript.clear();
    Frame(0.0f);
    EXPECT_TRUE(gTranscript.empty());
}

TEST_F(PlayerHudTest, TheFadeScalesAlphaAndTheTimersRunUnderIt)
{
    const struct
    {
        float mFade;
        int mAlpha;
    } cases[] = {{0.0f, 200}, {0.5f, 100}, {0.75f, 50}, {1.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mFade);
        PlayerHud::SetFade(mHud.Get(), c.mFade);
        EXPECT_EQ(mHud->FadeColour(Colour(10, 20, 30, 200)).GetAlpha(), c.mAlpha);
        EXPECT_EQ(mHud->FadeColour(Colour(10, 20, 30, 200)).GetRed(), 10);
    }
    mView->GetHudState()->mReceivedHits.Add(HitInfo());
    Frame(0.25f);
    EXPECT_EQ(mHud->GetHitFlashMs(), 550);
    Notify("Kept", 1.0f, 0.0f, 0.0f);
    Frame(0.0f);
    // The notices keep their own colour under the fade.
    EXPECT_EQ(gTranscript.back(), "text \"Kept\" at (256, 224) align 2 alpha 255");
}

TEST_F(PlayerHudTest, AQuadPassesItsAnchorAndTexelCentres)
{
    HudSpriteBatch batch;
    batch.mName = "Parts";
    batch.SetTexture(nullptr, 8);
    batch.Begin();
    const HudAnchor anchor{2.0f, 10.0f};
    batch.AddQuad(batch.TexelRect(0, 0, 1, 1), {1.0f, 2.0f, 3.0f, 4.0f}, anchor, Colour(1, 2, 3, 4));
    HudQuad quad;
    const Vector2 corners[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        quad.mCorners[i] = corners[i];
        quad.mColours[i] = Colour(uint8_t(i), 0, 0, 255);
    }
    batch.AddFreeQuad(quad, 5, 6, anchor, 0.0f, 0.0f);
    batch.End();
    ASSERT_EQ(batch.GetVertices().GetCount(), 8);
    // The order (x0, y0), (x0, y1), (x1, y0), (x1, y1); y through the anchor; texel centres of a 1 x 1 texture.
    const float expected[8][4] = {{1, 14, 0.5f, 0.5f}, {1, 18, 0.5f, 1.5f}, {3, 14, 1.5f, 0.5f}, {3, 18, 1.5f, 1.5f},
                                  {5, 22, 0.5f, 0.5f}, {5, 24, 0.5f, 1.5f}, {7, 22, 2.5f, 0.5f}, {7, 24, 2.5f, 1.5f}};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const HudVertex& v = batch.GetVertices()[i];
        EXPECT_FLOAT_EQ(v.mX, expected[i][0]);
        EXPECT_FLOAT_EQ(v.mY, expected[i][1]);
        EXPECT_FLOAT_EQ(v.mZ, 0.5f);
        EXPECT_FLOAT_EQ(v.mU, expected[i][2]);
        EXPECT_FLOAT_EQ(v.mV, expected[i][3]);
    }
    EXPECT_EQ(batch.GetVertices()[5].mColour.GetRed(), 1);
    EXPECT_EQ(gTranscript.size(), 2u);
}

TEST_F(PlayerHudTest, QuadsBeyondABatchsCapacityAreDroppedAndSaidOncePerHud)
{
    HudSpriteBatch& batch = mHud->mIconsBatch;
    Frame(0.0f); // the set-up gives the capacities
    ASSERT_EQ(batch.GetCapacity(), PlayerHud::kIconsCapacity);
    SystemReportCapture reports;
    for (int frame = 0; frame < 2; ++frame)
    {
        batch.Begin();
        for (int i = 0; i < 10; ++i)
        {
            batch.AddQuad(batch.TexelRect(0, 0, 1, 1), {0.0f, 0.0f, 1.0f, 1.0f}, HudAnchor{}, Colour(255, 255, 255));
        }
        EXPECT_EQ(batch.GetVertices().GetCount(), PlayerHud::kIconsCapacity);
        mHud->mCrosshairBatch.Begin();
        for (int i = 0; i < 3; ++i)
        {
            mHud->mCrosshairBatch.AddQuad({}, {0.0f, 0.0f, 1.0f, 1.0f}, HudAnchor{}, Colour(255, 255, 255));
        }
        EXPECT_EQ(mHud->mCrosshairBatch.GetVertices().GetCount(), PlayerHud::kCrosshairCapacity);
    }
    const std::vector<std::string>& said = SystemReportCapture::Reports();
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& report)
                            { return report.find("more than its") != std::string::npos; }),
              1);
}

// The game system's side: a player entry that receives a view gets its HUD through the hooks the registration
// installed; the same view again keeps it; losing the view or the entry gives it up and takes it from the view.
TEST_F(PlayerHudTest, AnEntryMakesItsViewsHudAndGivesItUp)
{
    SendCreateCallback callback(nullptr);
    Counted<FirstPerson> view(
        RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
    Counted<FirstPerson> other(
        RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
    view->SetOwner(mOwner.Get());
    Counted<GamePlayInfo> game{new GamePlayInfo()};
    (void)game->AddPlayerConfiguration(String("P"), String("Corwell"), String("UCF"), String(), String(), -1);

    game->SetPlayerActor(0, mOwner.Get(), view.Get());
    auto* hud = RttiCast<PlayerHud>(view->GetPlayerHud());
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->NeedsSetup());
    game->SetPlayerActor(0, mOwner.Get(), view.Get());
    EXPECT_EQ(view->GetPlayerHud(), hud);

    // It draws over that view: the view's notices reach it.
    HudState::Notification notice;
    notice.mText = String("Mine");
    notice.mValues[0] = 1.0f;
    view->GetHudState()->mNotifications.Add(notice);
    PlayerHudFrame frame;
    PlayerHud::Draw(hud, frame);
    EXPECT_EQ(hud->GetNotices().GetCount(), 1);

    game->SetPlayerActor(0, mOwner.Get(), other.Get());
    EXPECT_EQ(view->GetPlayerHud(), nullptr);
    ASSERT_NE(other->GetPlayerHud(), nullptr);
    game->SetPlayerActor(0, mOwner.Get(), nullptr);
    EXPECT_EQ(other->GetPlayerHud(), nullptr);

    game->SetPlayerActor(0, mOwner.Get(), view.Get());
    EXPECT_NE(view->GetPlayerHud(), nullptr);
    game->RemovePlayer(0);
    EXPECT_EQ(view->GetPlayerHud(), nullptr);
}

// The prompt icon rises while an action is offered and halves away after; the fade scales it. Without a character the
// icons texture is a texel wide, so the texture coordinates are the texel rectangle's own.
TEST_F(PlayerHudTest, ThePromptIconRisesWhileOfferedAndHalvesAfter)
{
    struct Step
    {
        int mPrompt;
        float mFade;
        int mFlash;
        const char* mQuad; // null: no quad
    };
    const Step steps[] = {
        {1, 0.0f, 127, "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 127"},
        {1, 0.0f, 191, "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 191"},
        {1, 0.5f, 223, "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 111"},
        {HudState::kNoPrompt, 0.0f, 111,
         "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 111"},
        {0, 1.0f, 55, "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 0"},
        {HudState::kNoPrompt, 0.0f, 27,
         "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 27"},
        {HudState::kNoPrompt, 0.0f, 13,
         "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 13"},
        {HudState::kNoPrompt, 0.0f, 6,
         "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 6"},
        {HudState::kNoPrompt, 0.0f, 3,
         "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 3"},
        {HudState::kNoPrompt, 0.0f, 1,
         "Icons quad (240, 360)-(273, 399) uv (16.5, 0.5)-(49.5, 39.5) rgba 255 255 255 1"},
        {HudState::kNoPrompt, 0.0f, 0, nullptr},
    };
    int frame = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(frame++);
        gTranscript.clear();
        mView->GetHudState()->mActionPrompt = step.mPrompt;
        PlayerHud::SetFade(mHud.Get(), step.mFade);
        Frame(1.0f / 60.0f);
        EXPECT_EQ(mHud->GetPromptFlash(), step.mFlash);
        const std::vector<std::string> expected =
            step.mQuad != nullptr ? std::vector<std::string>{step.mQuad} : std::vector<std::string>{};
        EXPECT_EQ(gTranscript, expected);
    }
}

// A checkpoint shows "CheckPoint" for a second, fades it over the next; a new one restarts it. Without a character's
// font the line has no height, so the text sits on line 155.
TEST_F(PlayerHudTest, TheCheckpointNoticeHoldsASecondAndFadesOverTheNext)
{
    struct Step
    {
        bool mTaken;
        float mDt;
        float mFade;
        int mAlpha; // -1: no text
    };
    const Step steps[] = {{true, 0.5f, 0.0f, 255},  {false, 0.5f, 0.0f, 255}, {false, 0.5f, 0.0f, 127},
                          {false, 0.25f, 0.5f, 31}, {true, 0.25f, 0.0f, 255}, {false, 1.75f, 0.0f, 0},
                          {false, 0.1f, 0.0f, -1}};
    int frame = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(frame++);
        gTranscript.clear();
        mView->GetHudState()->mFrameFlag = step.mTaken ? 1 : 0;
        PlayerHud::SetFade(mHud.Get(), step.mFade);
        Frame(step.mDt);
        std::vector<std::string> expected;
        if (step.mAlpha >= 0)
        {
            expected.push_back("text \"CheckPoint\" at (256, 155) align 0 alpha " + std::to_string(step.mAlpha));
        }
        EXPECT_EQ(gTranscript, expected);
    }
}

// A hit lights the band of the side it came from: within half the view's horizontal angle (30 degrees here) the top,
// beyond 160 degrees the bottom, between them the side; from another entity by where it stands, else along the hit.
TEST_F(PlayerHudTest, AHitLightsTheBandOfItsSide)
{
    struct Case
    {
        const char* mName;
        float mDegrees; // the hit's direction, positive to the left; ignored with an attacker
        bool mAttacker; // another entity at mAt strikes
        Vector3 mAt;
        int mBand;
    };
    const Case cases[] = {
        {"ahead", 0.0f, false, {}, PlayerHud::kBandFront},
        {"inside the view", 29.0f, false, {}, PlayerHud::kBandFront},
        {"just left of it", 31.0f, false, {}, PlayerHud::kBandLeft},
        {"just right of it", -31.0f, false, {}, PlayerHud::kBandRight},
        {"far left", 159.0f, false, {}, PlayerHud::kBandLeft},
        {"behind on the left", 161.0f, false, {}, PlayerHud::kBandBack},
        {"behind on the right", -161.0f, false, {}, PlayerHud::kBandBack},
        {"exactly behind", 180.0f, false, {}, PlayerHud::kBandBack},
        {"an attacker behind", 90.0f, true, {0.0f, -5.0f, 0.0f}, PlayerHud::kBandBack},
        {"an attacker to the right", 0.0f, true, {5.0f, 0.5f, 0.0f}, PlayerHud::kBandRight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mHud->Reset();
        HitInfo hit;
        hit.mVictim.Reset(mOwner.Get());
        const float radians = c.mDegrees / 57.2958f;
        hit.mDirection = Vector3(-std::sin(radians), std::cos(radians), 0.0f);
        Counted<HudOwner> attacker{new HudOwner()};
        if (c.mAttacker)
        {
            (void)attacker->Teleport(c.mAt, Quaternion::Identity, true);
            hit.mAttacker.Reset(attacker.Get());
        }
        mView->GetHudState()->mReceivedHits.Clear(true);
        mView->GetHudState()->mReceivedHits.Add(hit);
        Frame(0.25f);
        for (int band = 0; band < 4; ++band)
        {
            EXPECT_FLOAT_EQ(mHud->GetDamageTimers()[band], band == c.mBand ? 1.25f : 0.0f) << band;
        }
    }
}

// The bands cover the viewport's edges a quarter of its height deep, opaque for half a second and fading over the
// last, whatever the HUD's fade.
TEST_F(PlayerHudTest, TheBandsFadeOverTheirLastSecondAndIgnoreTheHudsFade)
{
    HitInfo hit;
    hit.mDirection = Vector3(0.0f, -1.0f, 0.0f);
    mView->GetHudState()->mReceivedHits.Add(hit);
    hit.mDirection = Vector3(1.0f, 0.0f, 0.0f);
    mView->GetHudState()->mReceivedHits.Add(hit);
    PlayerHud::SetFade(mHud.Get(), 1.0f);
    Frame(0.75f);
    const std::vector<std::string> first = {
        "Hit overlay quad (400, 0)-(512, 448) uv (0, 1)-(1, 0) rgba 255 255 255 255",
        "Hit overlay quad (0, 336)-(512, 448) uv (0, 1)-(1, 0) rgba 255 255 255 255",
    };
    EXPECT_EQ(gTranscript, first);
    mView->GetHudState()->mReceivedHits.Clear(true);
    gTranscript.clear();
    Frame(0.5f); // 0.75 left
    gTranscript.clear();
    Frame(0.5f); // 0.25 left when drawn
    EXPECT_EQ(gTranscript.size(), 2u);
    EXPECT_NE(gTranscript[0].find("rgba 255 255 255 63"), std::string::npos) << gTranscript[0];
    gTranscript.clear();
    Frame(0.5f);
    EXPECT_TRUE(gTranscript.empty());
}

TEST_F(PlayerHudTest, TheHealthBarShowsItsSegmentsInTheHealthColour)
{
    mOwner->mCharacter = 3;
    mOwner->SetStaticHealthAttribute(1000.0f);
    const struct
    {
        float mHealth;
        int mLit;
        // Segment 0's colour: the health colour times the grey of level 0.5 (127).
        int mRed, mGreen, mBlue;
    } cases[] = {
        // Red to orange below 0.3: t = 0.299 · 3.333, int(t · 255) = 254.
        {299.0f, 5, 126, 76, 0},
        // Exactly 0.7 starts the last blend at its first colour.
        {700.0f, 14, 93, 126, 58},
        {699.0f, 13, 93, 126, 58},
        {1000.0f, 20, 125, 126, 115},
        {1.0f, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mHealth);
        mOwner->SetStaticHealth(c.mHealth);
        gTranscript.clear();
        Frame(0.0f);
        // Four frame pieces, then the 20 segments.
        const std::vector<std::string> parts = LinesOf("Parts");
        ASSERT_GE(parts.size(), 24u);
        int lit = 0;
        for (size_t i = 4; i < 24; ++i)
        {
            lit += parts[i].find("rgba 76 76 76 127") == std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(lit, c.mLit);
        if (c.mLit > 0)
        {
            char expected[64];
            std::snprintf(expected, sizeof(expected), "rgba %d %d %d 254", c.mRed, c.mGreen, c.mBlue);
            EXPECT_NE(parts[4].find(expected), std::string::npos) << parts[4] << " / " << parts[0];
        }
    }
    // 699 of 1000 is at the middle blend's end, one step of blue short of the last blend's start.
    EXPECT_EQ(PlayerHud::HealthColour(0.699f).GetBlue(), 117);
    EXPECT_EQ(PlayerHud::HealthColour(0.7f).GetBlue(), 118);
}

TEST_F(PlayerHudTest, TheHealthBarFramesAndStaminaStandOnTheBottomLine)
{
    mOwner->mCharacter = 1;
    mOwner->SetStaticHealthAttribute(100.0f);
    mView->GetHudState()->mStamina = 20.0f;
    Frame(0.0f);
    const std::vector<std::string> parts = LinesOf("Parts");
    // 4 frame pieces, 20 segments, int(20 · 0.2 + 0.5) = 4 stamina marks, red below 30.
    ASSERT_EQ(parts.size(), 28u);
    // NTSC: the bottom line is 448 - 16 = 432, the panel 33 high above it.
    EXPECT_EQ(parts[0].substr(0, parts[0].find(" uv")), "Parts quad (0, 399)-(9, 432)");
    EXPECT_EQ(parts[2].substr(0, parts[2].find(" uv")), "Parts quad (33, 399)-(126, 432)");
    EXPECT_EQ(parts[24].substr(0, parts[24].find(" uv")), "Parts quad (31, 423.5)-(38, 427.5)");
    EXPECT_NE(parts[24].find("rgba 126 0 0 254"), std::string::npos) << parts[24];
    // No character: no panel.
    mOwner->mCharacter = 0;
    gTranscript.clear();
    Frame(0.0f);
    EXPECT_TRUE(LinesOf("Parts").empty());
}

TEST_F(PlayerHudTest, AHitDarkensTheHealthBarTwiceOverItsFlash)
{
    mOwner->mCharacter = 2;
    mOwner->SetStaticHealthAttribute(100.0f);
    mView->GetHudState()->mReceivedHits.Add(HitInfo());
    Frame(0.0f);
    const std::vector<std::string> lines = LinesOf("Parts");
    ASSERT_GE(lines.size(), 5u);
    // 800 ms left as the bar is drawn: 800 mod 400 = 0, not dark; the colour at full health times the grey. The flash
    // counts down after the panels are drawn.
    EXPECT_NE(lines[4].find("rgba 125 126 115 254"), std::string::npos) << lines[4];
    const char* const light = "rgba 125 126 115 254";
    const char* const dark = "rgba 62 63 57 253";
    const struct
    {
        float mStep;
        int mFlashDrawn;
        const char* mColour;
    } steps[] = {{0.1f, 800, light},  {0.0f, 700, dark}, {0.2f, 700, dark},  {0.0f, 500, light},
                 {0.25f, 500, light}, {0.0f, 250, dark}, {0.25f, 250, dark}, {0.0f, 0, light}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mFlashDrawn);
        mView->GetHudState()->mReceivedHits.Clear(false);
        gTranscript.clear();
        EXPECT_EQ(mHud->GetHitFlashMs(), step.mFlashDrawn);
        Frame(step.mStep);
        EXPECT_NE(LinesOf("Parts")[4].find(step.mColour), std::string::npos) << LinesOf("Parts")[4];
    }
}

TEST_F(PlayerHudTest, TheReloadBlendRisesAtEightAndFallsAtTen)
{
    mOwner->mCharacter = 3;
    const struct
    {
        int mStage;
        float mStep;
        float mBlend;
    } steps[] = {{1, 0.05f, 0.4f}, {1, 0.1f, 1.0f},  {2, 0.05f, 0.5f},
                 {2, 0.1f, 0.0f},  {1, 0.05f, 0.4f}, {0, 0.0f, 0.0f}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mBlend);
        mView->GetHudState()->mReloadStage = step.mStage;
        Frame(step.mStep);
        EXPECT_NEAR(mHud->GetReloadBlend(), step.mBlend, 1e-5f);
    }
}

TEST_F(PlayerHudTest, TheCrosshairTakesTheTargetsColourAndSkipsAMissingLayer)
{
    Frame(0.0f);
    Counted<Texture> texture(new Texture());
    Counted<Material> spread(new Material());
    Counted<Material> bare(new Material());
    Material::Layer layer;
    layer.SetTexture(texture.Get());
    ASSERT_TRUE(spread->InsertLayer(0, layer));
    const struct
    {
        int32_t mTarget;
        float mFade;
        const char* mColour;
    } cases[] = {{1, 0.0f, "rgba 255 0 0 255"},
                 {2, 0.0f, "rgba 0 255 0 255"},
                 {0, 0.0f, "rgba 255 255 255 255"},
                 {5, 0.0f, "rgba 255 255 255 255"},
                 {1, 0.5f, "rgba 255 0 0 127"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTarget);
        mView->GetHudState()->mAimResult = c.mTarget;
        PlayerHud::SetFade(mHud.Get(), c.mFade);
        gTranscript.clear();
        // The centre layer has no texture and the spread one is there: one quad, in the middle of the view.
        Material* const both[2] = {spread.Get(), bare.Get()};
        mHud->DrawCrosshairLayers(both, 0.0f, 0.0f);
        ASSERT_EQ(gTranscript.size(), 1u);
        EXPECT_EQ(gTranscript[0].rfind("Crosshair quad (256, 224)-(256, 224)", 0), 0u) << gTranscript[0];
        EXPECT_NE(gTranscript[0].find(c.mColour), std::string::npos) << gTranscript[0];
    }
    gTranscript.clear();
    Material* const none[2] = {nullptr, bare.Get()};
    mHud->DrawCrosshairLayers(none, 0.0f, 0.0f);
    EXPECT_TRUE(gTranscript.empty());
}

// A lock-on crosshair shows the frame of how long the trigger has been held, wrapping every lock time, and frame 0
// while it is up; the animation does not run by itself then. Without a lock time it is left to run.
TEST_F(PlayerHudTest, ALockOnCrosshairShowsTheFrameOfTheTimeHeldWrappingEveryLockTime)
{
    Frame(0.0f);
    std::vector<Counted<Texture>> pictures;
    Array<AnimatedTexture::TextureInfo> frames;
    for (int i = 0; i < 4; ++i)
    {
        pictures.emplace_back(new Texture());
        AnimatedTexture::TextureInfo frame;
        frame.SetTexture(pictures.back().Get());
        frame.mDuration = 0.1f;
        frames.Add(frame);
    }
    Counted<AnimatedTexture> animated(new AnimatedTexture());
    const_cast<Array<AnimatedTexture::TextureInfo>&>(animated->GetFrames()) = frames;
    ASSERT_TRUE(animated->BuildFrameList(nullptr));
    ASSERT_FLOAT_EQ(animated->GetTotalDuration(), 0.4f);
    Counted<Material> lockOn(new Material());
    Material::Layer layer;
    layer.SetTexture(animated.Get());
    ASSERT_TRUE(lockOn->InsertLayer(0, layer));
    Material* const layers[2] = {lockOn.Get(), nullptr};
    const struct
    {
        float mHeld;
        float mClock;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.1f}, {0.5f, 0.2f}, {1.25f, 0.1f}, {2.75f, 0.3f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mHeld);
        mHud->DrawCrosshairLayers(layers, 1.0f, c.mHeld);
        EXPECT_NEAR(animated->GetClock(), c.mClock, 1e-5f);
        EXPECT_EQ(animated->mSpeed, 0.0f);
    }
    animated->mSpeed = 1.0f;
    animated->SetClock(0.3f);
    mHud->DrawCrosshairLayers(layers, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(animated->GetClock(), 0.3f);
    EXPECT_EQ(animated->mSpeed, 1.0f);
}

TEST_F(PlayerHudTest, HintRequestsQueueBehindTheShownHintWhichEndsAfterItsPhase)
{
    struct Request
    {
        float mAt;
        int mHint;
        float mHold;
    };
    const struct
    {
        const char* mName;
        std::vector<Request> mRequests;
        const char* mShown;
        // When the queue is empty: each phase ends in the frame whose step takes its time past its length (some 20
        // steps of 0.05 s a second), a hold of 0 after one step.
        float mGoneBy;
    } cases[] = {
        // Three requests in a second: the first is shown and then only the last.
        {"three in a second", {{0.0f, 1, 5.0f}, {0.5f, 2, 5.0f}, {0.9f, 3, 5.0f}}, "1 3 ", 9.0f},
        // The same hint again while it shows: it fades out and comes back.
        {"the same twice", {{0.0f, 4, 5.0f}, {2.0f, 4, 5.0f}}, "4 4 ", 10.0f},
        // A hold of 0: a second in, a second out.
        {"hold 0", {{0.0f, 5, 0.0f}}, "5 ", 2.0f},
    };
    constexpr float kStep = 0.05f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        PlayerHud::ReleaseHud(mHud);
        PlayerHud::Create(mHud, mView.Get(), mView->GetHudState());
        // Each hint that starts (from its fade-in, after none or after one that faded out).
        std::string shown;
        int previousPhase = -1;
        float goneAt = -1.0f;
        for (int frame = 0; frame < 240; ++frame)
        {
            const float now = float(frame) * kStep;
            HudState& state = *mView->GetHudState();
            state.mMessageItem = HudState::kNoMessage;
            for (const Request& request : c.mRequests)
            {
                if (std::fabs(request.mAt - now) < kStep * 0.5f)
                {
                    state.mMessageItem = request.mHint;
                    state.mMessageValue = request.mHold;
                }
            }
            Frame(kStep);
            const Array<HintQueueEntry>& queue = mHud->GetHintQueue();
            if (!queue.IsEmpty() && queue[0].mPhase == 0 && previousPhase != 0)
            {
                shown += std::to_string(queue[0].mHint) + " ";
            }
            previousPhase = queue.IsEmpty() ? -1 : queue[0].mPhase;
            if (queue.IsEmpty() && goneAt < 0.0f && now > 0.0f)
            {
                goneAt = now;
            }
        }
        EXPECT_EQ(shown, c.mShown);
        EXPECT_NEAR(goneAt, c.mGoneBy, 0.15f);
    }
}

TEST_F(PlayerHudTest, AHintsButtonHighlightComesFromItsKeyAndTheSticksAxesLightTheStick)
{
    const HudRect* l3 = PlayerHud::GetHintHighlight(14);
    ASSERT_NE(l3, nullptr);
    for (int32_t axis : {100, -100, 101, -101})
    {
        SCOPED_TRACE(axis);
        const HudRect* lit = PlayerHud::GetHintHighlight(axis);
        ASSERT_NE(lit, nullptr);
        EXPECT_EQ(lit->mX0, l3->mX0);
        EXPECT_EQ(lit->mY0, l3->mY0);
    }
    const HudRect* r3 = PlayerHud::GetHintHighlight(15);
    ASSERT_NE(r3, nullptr);
    ASSERT_NE(PlayerHud::GetHintHighlight(-102), nullptr);
    EXPECT_EQ(PlayerHud::GetHintHighlight(-102)->mX0, r3->mX0);
    EXPECT_EQ(l3->mX0, 186.0f);
    EXPECT_EQ(l3->mY1, 127.0f);
    // The d-pad, select and start have none.
    for (int32_t key : {0, 1, 2, 3, 12, 13, -1})
    {
        SCOPED_TRACE(key);
        EXPECT_EQ(PlayerHud::GetHintHighlight(key), nullptr);
    }
}

TEST_F(PlayerHudTest, TheHintBoxSlidesInFromAboveAndIgnoresTheFade)
{
    PlayerHud::SetFade(mHud.Get(), 1.0f);
    HudState& state = *mView->GetHudState();
    // Hint 8 ("$Tutorial.Stamina") has no button: the box without a highlight.
    state.mMessageItem = 8;
    state.mMessageValue = 5.0f;
    Frame(0.5f);
    std::vector<std::string> box = LinesOf("Tutorial");
    // The band, the bar's three pieces and the pad picture: half way in, smoothstep(0.5) = 0.5, the top at -58.
    ASSERT_EQ(box.size(), 5u);
    EXPECT_EQ(box[0].substr(0, box[0].find(" uv")), "Tutorial quad (0, -58)-(512, 14)");
    EXPECT_NE(box[0].find("rgba 255 255 255 255"), std::string::npos) << box[0];
    EXPECT_EQ(box[4].substr(0, box[4].find(" uv")), "Tutorial quad (389.5, -43)-(500.5, 43)");
    state.mMessageItem = HudState::kNoMessage;
    gTranscript.clear();
    Frame(0.6f);
    box = LinesOf("Tutorial");
    ASSERT_EQ(box.size(), 5u);
    EXPECT_EQ(box[0].substr(0, box[0].find(" uv")), "Tutorial quad (0, 0)-(512, 72)");
}

TEST_F(PlayerHudTest, APickupShowsItsCountAndUpToThreeRoundsOfItsWeaponType)
{
    const struct
    {
        int32_t mType;
        int32_t mCount;
        std::vector<std::string> mLines;
    } cases[] = {
        // The rifle's round (7 x 28) from the right edge less 20, three of them 1 pixel apart, their bottom on the
        // row's at H/2 - H/4 + 28 (no character font here: the count's width and the font's line are 0).
        {2,
         5,
         {"Message quad (485, 112)-(492, 140)", "Message quad (477, 112)-(484, 140)",
          "Message quad (469, 112)-(476, 140)", "text \"+5\" at (492, 140) align -1 alpha 255"}},
        {8,
         2,
         {"Message quad (479, 112)-(492, 138)", "Message quad (465, 112)-(478, 138)",
          "text \"+2\" at (492, 138) align -1 alpha 255"}},
        // A type without a picture: the count alone.
        {1, 4, {"text \"+4\" at (492, 112) align -1 alpha 255"}},
        // No rounds: nothing.
        {2, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mCount);
        HudState& state = *mView->GetHudState();
        state.mPickupNotice.mShown = 1;
        state.mPickupNotice.mWeaponType = c.mType;
        state.mPickupNotice.mCount = c.mCount;
        gTranscript.clear();
        // A quarter second fades it in at 4 a second.
        Frame(0.25f);
        std::vector<std::string> lines;
        for (const std::string& line : gTranscript)
        {
            lines.push_back(line.substr(0, line.find(" uv")));
        }
        EXPECT_EQ(lines, c.mLines);
        EXPECT_EQ(mHud->GetPickupMessage().mAlpha, 1.0f);
        state.mPickupNotice.mShown = 0;
    }
    // Two seconds shown (the fade-out rate applies from the frame after the timer ran out), a second to fade out, then
    // it is over.
    EXPECT_TRUE(mHud->GetPickupMessage().mActive);
    Frame(1.75f);
    EXPECT_EQ(mHud->GetPickupMessage().mAlpha, 1.0f);
    Frame(0.25f);
    EXPECT_EQ(mHud->GetPickupMessage().mAlpha, 1.0f);
    Frame(0.5f);
    EXPECT_NEAR(mHud->GetPickupMessage().mAlpha, 0.5f, 1e-5f);
    EXPECT_TRUE(mHud->GetPickupMessage().mActive);
    Frame(0.5f);
    EXPECT_FALSE(mHud->GetPickupMessage().mActive);
}

} // namespace

TEST_F(PlayerHudTest, TheAmmunitionPanelsIconComesFromTheWeaponType)
{
    const struct
    {
        int32_t mType;
        bool mHeated;
        int mX, mY, mW, mH, mWidth;
    } cases[] = {
        {2, false, 54, 0, 25, 7, 29},    {22, false, 2, 15, 30, 16, 34},   {27, false, 187, 24, 44, 9, 48},
        {26, false, 118, 1, 57, 13, 61}, {20, false, 93, 1, 23, 12, 27},   {23, false, 181, 0, 75, 23, 75},
        {19, false, 79, 0, 7, 24, 39},   {28, false, 132, 77, 40, 39, 44}, {4, false, 54, 16, 15, 5, 19},
        {2, true, 3, 70, 36, 42, 36},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mType << (c.mHeated ? " heated" : ""));
        const PlayerHud::AmmoPanelIcon icon = PlayerHud::GetAmmoPanelIcon(c.mType, c.mHeated);
        EXPECT_EQ(icon.mRect.mX, c.mX);
        EXPECT_EQ(icon.mRect.mY, c.mY);
        EXPECT_EQ(icon.mRect.mW, c.mW);
        EXPECT_EQ(icon.mRect.mH, c.mH);
        EXPECT_EQ(icon.mWidth, c.mWidth);
    }
}

// The rounds a clip shows: at most 30, but the belt of the light machine gun shows its whole clip in rows of ten.
TEST_F(PlayerHudTest, AClipShowsItsRoundsByWeaponType)
{
    Frame(0.0f);
    const struct
    {
        const char* mName;
        int32_t mType;
        int32_t mClipSize;
        size_t mRounds;
    } cases[] = {
        {"rifle", 2, 45, 30},           {"light machine gun", 18, 45, 45},  {"pistol", 4, 12, 12},
        {"missile launcher", 10, 1, 1}, {"a type without rounds", 1, 8, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        const HudFireMode primary = FireMode(c.mType, c.mClipSize, c.mClipSize);
        gTranscript.clear();
        mHud->DrawAmmunitionPanels(&primary, nullptr, 432.0f);
        // Four frame pieces and the left cap around the rounds.
        EXPECT_EQ(LinesOf("Parts").size(), 5 + c.mRounds);
    }
    // The belt's 45 rounds stand in five rows, between x0 = c - 2.5 w = 477 - 17.5 and x0 + 0.9 · 5 w: every row
    // reaches the left end (the even rows begin there, the odd ones end there), the right end all but the last row,
    // which holds five rounds.
    const HudFireMode belt = FireMode(18, 45, 45);
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&belt, nullptr, 432.0f);
    const std::vector<std::string> rounds = LinesOf("Parts quad (459.5, ");
    EXPECT_EQ(rounds.size(), 5u);
    EXPECT_EQ(LinesOf("Parts quad (491, ").size(), 4u);
}

// The round just fired shows for one more frame; during a reload the rounds go with the blend and the spare count
// never counts up.
TEST_F(PlayerHudTest, AFiredRoundStaysAFrameAndAReloadNeverCountsTheSpareUp)
{
    Frame(0.0f);
    HudFireMode pistol = FireMode(4, 12, 12, 24);
    mHud->DrawAmmunitionPanels(&pistol, nullptr, 432.0f);
    pistol.mClip = 11;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&pistol, nullptr, 432.0f);
    EXPECT_EQ(CountWith(LinesOf("Parts"), "rgba 127 127 127 76"), 0u) << "the fired round still shows";
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&pistol, nullptr, 432.0f);
    EXPECT_EQ(CountWith(LinesOf("Parts"), "rgba 127 127 127 76"), 1u);
    // Half way into the reload's blend half the rounds are gone.
    mView->GetHudState()->mReloadStage = 1;
    Frame(0.0625f);
    pistol.mReloading = true;
    pistol.mSpare = 30;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&pistol, nullptr, 432.0f);
    EXPECT_EQ(CountWith(LinesOf("Parts"), "rgba 127 127 127 76"), 12u - 5u) << "int(11 * 0.5) rounds shown";
    EXPECT_EQ(CountWith(gTranscript, "text \"24\""), 1u) << "the spare count does not rise while reloading";
    pistol.mSpare = 13;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&pistol, nullptr, 432.0f);
    EXPECT_EQ(CountWith(gTranscript, "text \"13\""), 1u) << "it falls";
    pistol.mReloading = false;
    pistol.mSpare = 40;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&pistol, nullptr, 432.0f);
    EXPECT_EQ(CountWith(gTranscript, "text \"40\""), 1u);
}

// A secondary fire mode that shares the primary's clip has no panel of its own; one with its own clip has one, with
// "Full" for an unlimited one.
TEST_F(PlayerHudTest, ASecondaryThatSharesThePrimarysClipShowsOnePanel)
{
    Frame(0.0f);
    const HudFireMode primary = FireMode(99, 8, 8);
    HudFireMode secondary = FireMode(3, 1, 1, 2);
    secondary.mIsPrimary = false;
    secondary.mSharesPrimary = true;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&primary, &secondary, 432.0f);
    EXPECT_EQ(LinesOf("Parts").size(), 5u);
    secondary.mSharesPrimary = false;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&primary, &secondary, 432.0f);
    EXPECT_EQ(LinesOf("Parts").size(), 5u + 4u + 1u) << "its frame and its icon";
    EXPECT_EQ(CountWith(gTranscript, "text \"2\""), 1u);
    secondary.mUnlimited = true;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(&primary, &secondary, 432.0f);
    EXPECT_EQ(CountWith(gTranscript, "text \"Full\""), 1u);
}

// Without a panel the grenades start 22 px from the right edge: the odd ones first, lower and grey, then the even.
TEST_F(PlayerHudTest, TheGrenadesStandInTwoStaggeredRows)
{
    Frame(0.0f);
    mView->GetHudState()->mGrenadeCount = 3;
    gTranscript.clear();
    mHud->DrawAmmunitionPanels(nullptr, nullptr, 432.0f);
    const std::vector<std::string> parts = LinesOf("Parts");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].substr(0, parts[0].find(" uv")), "Parts quad (482, 404)-(499, 436)");
    EXPECT_NE(parts[0].find("rgba 127 127 127 255"), std::string::npos) << parts[0];
    EXPECT_EQ(parts[1].substr(0, parts[1].find(" uv")), "Parts quad (490, 396)-(507, 428)");
    EXPECT_EQ(parts[2].substr(0, parts[2].find(" uv")), "Parts quad (478, 396)-(495, 428)");
}

// Select held keeps the weapon icon up; released, it slides out 2.25 s later.
TEST_F(PlayerHudTest, TheWeaponIconStaysWhileSelectIsHeldAndSlidesOutAfterRelease)
{
    mHud->UpdateWeaponIcon(0.0f, true);
    for (int frame = 0; frame < 600; ++frame)
    {
        mHud->UpdateWeaponIcon(1.0f / 60.0f, true);
        if (frame > 60)
        {
            ASSERT_GT(mHud->GetWeaponIconSlide(), 0.99f) << frame;
        }
    }
    // Pressed once and let go.
    PlayerHud::ReleaseHud(mHud);
    PlayerHud::Create(mHud, mView.Get(), mView->GetHudState());
    mHud->UpdateWeaponIcon(0.0f, true);
    const struct
    {
        float mAfter;
        float mSlide;
    } cases[] = {{2.25f, 1.0f}, {0.375f, 0.5f}, {0.375f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mSlide);
        mHud->UpdateWeaponIcon(c.mAfter, false);
        EXPECT_NEAR(mHud->GetWeaponIconSlide(), c.mSlide, 0.01f);
    }
}

// Layout B's gauge: the health line parallel to the slant, the part below it full, shaded along the slant.
TEST(PlayerHudGauge, TheHealthLineOfTheSlantedGaugeFollowsTheHealth)
{
    const auto corner = [](const HudQuad& piece, int i)
    { return std::to_string(int(piece.mCorners[i].x)) + "," + std::to_string(int(piece.mCorners[i].y)); };
    const struct
    {
        float mHealth;
        int mPieces;
        int mEmpty; // the pieces above the line
        // The line's two ends, as corners of the last empty piece.
        const char* mLineStart;
        const char* mLineEnd;
    } cases[] = {
        {0.5f, 4, 2, "0,66", "61,35"},
        {0.1f, 4, 3, "40,94", "61,83"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mHealth);
        HudQuad pieces[4];
        ASSERT_EQ(PlayerHud::BuildHealthGauge(c.mHealth, pieces), c.mPieces);
        for (int i = 0; i < c.mPieces; ++i)
        {
            SCOPED_TRACE(i);
            // The empty colours are a fifth transparent, the full ones opaque.
            EXPECT_EQ(pieces[i].mColours[0].GetAlpha(), i < c.mEmpty ? 200 : 255);
        }
        const HudQuad& last = pieces[c.mEmpty - 1];
        EXPECT_EQ(corner(last, 1), c.mLineStart);
        EXPECT_EQ(corner(last, 3), c.mLineEnd);
    }
    // Full health is one full piece, its top corners the full top colour and its bottom ones the full bottom colour;
    // none is one empty piece.
    for (const float health : {1.0f, 0.0f})
    {
        SCOPED_TRACE(health);
        HudQuad pieces[4];
        ASSERT_EQ(PlayerHud::BuildHealthGauge(health, pieces), 1);
        EXPECT_EQ(corner(pieces[0], 0), "0,0");
        EXPECT_EQ(corner(pieces[0], 3), "61,94");
        const Colour top = health == 1.0f ? Colour(190, 202, 153, 255) : Colour(208, 166, 146, 200);
        const Colour bottom = health == 1.0f ? Colour(78, 88, 46, 255) : Colour(50, 30, 20, 200);
        EXPECT_EQ(pieces[0].mColours[0].GetRed(), top.GetRed());
        EXPECT_EQ(pieces[0].mColours[2].GetGreen(), top.GetGreen());
        EXPECT_EQ(pieces[0].mColours[1].GetBlue(), bottom.GetBlue());
        EXPECT_EQ(pieces[0].mColours[3].GetAlpha(), bottom.GetAlpha());
    }
}

// Layout B's panels: the grenade and its count, the gauge's pieces at (35, B - 94), unfaded, and the two frames.
TEST_F(PlayerHudTest, LayoutBDrawsTheGrenadeTheGaugeAndBothFrames)
{
    mOwner->mCharacter = 4;
    mOwner->SetStaticHealthAttribute(100.0f);
    mOwner->SetStaticHealth(50.0f);
    PlayerHud::SetFade(mHud.Get(), 0.5f);
    Frame(0.0f);
    const std::vector<std::string> parts = LinesOf("Parts");
    ASSERT_EQ(parts.size(), 1u + 4u + 2u);
    EXPECT_EQ(parts[0].substr(0, parts[0].find(" uv")), "Parts quad (12, 314)-(29, 346)");
    EXPECT_NE(parts[0].find("rgba 127 127 127 63"), std::string::npos) << "no grenade, faded: " << parts[0];
    // The first gauge piece's first corner is the gauge's top left, the empty top colour, the fade left out.
    EXPECT_EQ(parts[1].rfind("Parts quad (35, 338)", 0), 0u) << parts[1];
    EXPECT_NE(parts[1].find("rgba 208 166 146 200"), std::string::npos) << parts[1];
    EXPECT_EQ(parts[5].substr(0, parts[5].find(" uv")), "Parts quad (0, 338)-(93, 432)");
    EXPECT_EQ(parts[6].substr(0, parts[6].find(" uv")), "Parts quad (419, 338)-(512, 432)");
    EXPECT_EQ(CountWith(gTranscript, "text \"0\""), 1u);
}

// The same icon shown again restarts the message where its fade is; another icon starts a new fade-in. A weapon pickup
// at hand holds the prompt up, and it fades out four times as fast once the pickup is gone; it never replaces an icon
// that is showing.
TEST_F(PlayerHudTest, TheIconMessageRestartsInPlaceAndThePickupPromptFollowsThePickup)
{
    Frame(0.0f);
    Counted<Texture> icon(new Texture());
    Counted<Texture> other(new Texture());
    Counted<Texture> pickup(new Texture());
    const struct
    {
        const char* mName;
        Texture* mIcon;
        Texture* mPickup;
        float mAlpha;
    } steps[] = {
        {"shown", icon.Get(), nullptr, 0.4f},
        {"the same again", icon.Get(), nullptr, 0.8f},
        {"another", other.Get(), nullptr, 0.4f},
        {"a pickup while it shows", nullptr, pickup.Get(), 0.8f},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.mName);
        gTranscript.clear();
        mHud->UpdateIconMessage(step.mIcon, step.mPickup, 0.1f);
        EXPECT_NEAR(mHud->GetIconMessage().mAlpha, step.mAlpha, 1e-4f);
        // Centred on (W/2, B - 123) through the bottom anchor.
        ASSERT_EQ(LinesOf("Message").size(), 1u);
        EXPECT_EQ(LinesOf("Message")[0].rfind("Message quad (256, 309)", 0), 0u) << LinesOf("Message")[0];
    }
    EXPECT_EQ(mHud->GetIconMessage().mIcon, other.Get());
    // The icon's two seconds and its fade-out at 1 a second, then the prompt.
    for (int frame = 0; frame < 40; ++frame)
    {
        mHud->UpdateIconMessage(nullptr, nullptr, 0.1f);
    }
    EXPECT_EQ(mHud->GetIconMessage().mIcon, nullptr);
    for (const float alpha : {0.4f, 0.8f, 1.0f})
    {
        mHud->UpdateIconMessage(nullptr, pickup.Get(), 0.1f);
        EXPECT_NEAR(mHud->GetIconMessage().mAlpha, alpha, 1e-4f);
    }
    EXPECT_EQ(mHud->GetIconMessage().mIcon, pickup.Get());
    mHud->UpdateIconMessage(nullptr, nullptr, 0.1f);
    EXPECT_NEAR(mHud->GetIconMessage().mAlpha, 0.6f, 1e-4f);
}

// The view's resource request reaches the HUD it holds through the service the menus' registration installs.
TEST_F(PlayerHudTest, TheViewsPrecacheReachesItsHud)
{
    EXPECT_EQ(PlayerHudService::Get(), &GetPlayerHudStreaming());
    struct Recording final : PlayerHudService
    {
        void RequestResources(CoreObject* hud, StreamingRequest* request) override
        {
            mHud = hud;
            mRequest = request;
        }
        CoreObject* mHud = nullptr;
        StreamingRequest* mRequest = nullptr;
    } recording;
    PlayerHudService* const previous = PlayerHudService::Install(&recording);
    StreamingRequest request;
    mView->Precache(&request);
    EXPECT_EQ(recording.mHud, nullptr) << "a view without a HUD asks nothing";
    mView->SetPlayerHud(mHud.Get());
    mView->Precache(&request);
    EXPECT_EQ(recording.mHud, mHud.Get());
    EXPECT_EQ(recording.mRequest, &request);
    (void)PlayerHudService::Install(previous);
    // Without a character nor a weapon the HUD has nothing to ask, and the request's settings are left as they were.
    request.mImportance = 7;
    request.mPriority = 9;
    mHud->RequestResources(&request);
    EXPECT_EQ(request.mImportance, 7u);
    EXPECT_EQ(request.mPriority, 9u);
    mView->SetPlayerHud(nullptr);
}
