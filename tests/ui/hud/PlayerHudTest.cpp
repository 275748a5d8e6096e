#include "ui/hud/PlayerHud.h"

#include "core/object/ClassRegistry.h"
#include "entity/actor/Actor.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "game/description/GamePlayInfo.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "ui/UILibrary.h"
#include "ui/screen/MenuScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// An owner whose life the test switches.
class HudOwner : public Actor
{
public:
    void SetAliveForTest(bool alive) { mAlive = alive; }
};

std::vector<std::string> gTranscript;

void RecordText(const HudText& text)
{
    char line[256];
    std::snprintf(line, sizeof(line), "text \"%s\" at (%g, %g) align %d alpha %d", text.mText.GetText(), text.mX,
                  text.mY, text.mAlign, text.mColour.GetAlpha());
    gTranscript.emplace_back(line);
}

void RecordBatch(const HudSpriteBatch& batch)
{
    const Array<HudVertex>& vertices = batch.GetVertices();
    for (int i = 0; i + 3 < vertices.GetCount(); i += 4)
    {
        const HudVertex& a = vertices[i];
        const HudVertex& d = vertices[i + 3];
        char line[256];
        std::snprintf(line, sizeof(line), "%s quad (%g, %g)-(%g, %g) uv (%g, %g)-(%g, %g) rgba %08x", batch.mName, a.mX,
                      a.mY, d.mX, d.mY, a.mU, a.mV, d.mU, d.mV, a.mColour.GetValue());
        gTranscript.emplace_back(line);
    }
}

// A view with an owner, its HUD, the transcript of what the HUD hands on; NTSC, 4:3 unless a test says otherwise.
class PlayerHudTest : public LumpWorld
{
protected:
    PlayerHudTest()
    {
        RegisterUI();
        SendCreateCallback callback(nullptr);
        mView.Reset(RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
        mView->SetOwner(mOwner.Get());
        PlayerHud::Create(mHud, mView.Get(), mView->GetHudState());
        mSavedTextSink = PlayerHud::SetTextSink(&RecordText);
        mSavedBatchSink = HudSpriteBatch::SetSink(&RecordBatch);
        UpdateMenuScreenScale(0, 0);
        gTranscript.clear();
    }
    ~PlayerHudTest() override
    {
        (void)PlayerHud::SetTextSink(mSavedTextSink);
        (void)HudSpriteBatch::SetSink(mSavedBatchSink);
        PlayerHud::ReleaseHud(mHud);
        UpdateMenuScreenScale(0, 0);
    }

    // One frame of dt seconds on a 512 x height viewport.
    void Frame(float dt, float height = 448.0f)
    {
        PlayerHudFrame frame;
        frame.mViewportWidth = 512.0f;
        frame.mViewportHeight = height;
        frame.mTimeStep = dt;
        frame.mTimeStepMs = int(dt * 1000.0f + 0.5f);
        frame.mGameTimeStep = dt;
        PlayerHud::Draw(mHud.Get(), frame);
    }
    void Notify(const char* text, float hold, float fadeIn, float fadeOut)
    {
        HudState::Notification notice;
        notice.mText = String(text);
        notice.mValues[0] = hold;
        notice.mValues[1] = fadeIn;
        notice.mValues[2] = fadeOut;
        mView->GetHudState()->mNotifications.Add(notice);
    }

    Counted<HudOwner> mOwner{new HudOwner()};
    Counted<FirstPerson> mView;
    Counted<PlayerHud> mHud;
    PlayerHud::TextSink mSavedTextSink = nullptr;
    HudSpriteBatch::Sink mSavedBatchSink = nullptr;
};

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
    Notify("Hold", 10.0f, 0.0f, 0.0f);
    mOwner->SetAliveForTest(false);
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.1f);
    }
    EXPECT_EQ(mHud->GetHitFlashMs(), 700);
    EXPECT_TRUE(gTranscript.empty());
    // The posted notice waited in the state.
    EXPECT_EQ(mView->GetHudState()->mNotifications.GetCount(), 1);
    mOwner->SetAliveForTest(true);
    mView->GetHudState()->mReceivedHits.Clear(true);
    Frame(0.1f);
    EXPECT_EQ(mHud->GetHitFlashMs(), 600);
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

} // namespace
