#include "entity/view/FirstPerson.h"

#include "base/math/Matrix.h"
#include "core/object/GlobalContext.h"
#include "entity/movers/SlideMovement.h"
#include "tests/entity/view/ViewHandsSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float kFrameTimes[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};
constexpr float kMostLag = 0.17453295f;

void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_NEAR(actual(row, column), expected(row, column), 1e-6f) << row << ", " << column;
        }
    }
}

class FirstPersonLag : public ViewHandsWorld
{
protected:
    FirstPersonLag() : mSavedTime(gGlobalContext.mTime)
    {
        MakePlayer(false, false);
        gGlobalContext.mTime = 0.0f;
    }
    ~FirstPersonLag() override { gGlobalContext.mTime = mSavedTime; }

    float mSavedTime;
};

// The hands trail the turn of the frame by the weapon class's share of it, and keep of that what the frame time
// leaves: all of it at no time, none at a tenth of a second or more.
TEST_F(FirstPersonLag, TheHandsLagByTheWeaponClassAndTheFrameTime)
{
    struct Case
    {
        int32_t mWeaponClass; // -1: no weapon
        float mHeading;
        float mPitch;
    };
    const Case cases[] = {{-1, 0.7f, 0.8f}, {2, 0.7f, 0.8f}, {4, 0.1f, 0.1f}, {1, 1.0f, 1.0f}, {0, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        for (float dt : kFrameTimes)
        {
            SCOPED_TRACE(testing::Message() << "class " << c.mWeaponClass << " dt " << dt);
            MakePlayer(false, false);
            if (c.mWeaponClass >= 0)
            {
                actor_test::TestFireMode* fireMode = GiveWeapon("Rifle", 1);
                ASSERT_NE(fireMode, nullptr);
                fireMode->mWeaponClass = c.mWeaponClass;
            }
            mView->UpdateAim(dt, 0.01f, -0.02f);
            const float keep = (0.1f - dt) * 10.0f;
            EXPECT_NEAR(mView->GetHandsLag().x, -0.01f * c.mHeading * keep, 1e-7f);
            EXPECT_NEAR(mView->GetHandsLag().y, 0.02f * c.mPitch * keep, 1e-7f);
            EXPECT_NEAR(mView->GetAimYaw(), 0.01f, 1e-7f);
            EXPECT_NEAR(mView->GetAimPitch(), -0.02f, 1e-7f);
        }
    }
}

TEST_F(FirstPersonLag, ATenthOfASecondOrMoreClearsTheLagAndItNeverPassesTenDegrees)
{
    for (float dt : {0.1f, 0.25f, 3.0f})
    {
        SCOPED_TRACE(dt);
        mView->SetHandsLag(Vector2(0.1f, -0.1f));
        mView->UpdateAim(dt, 0.05f, 0.05f);
        EXPECT_EQ(mView->GetHandsLag().x, 0.0f);
        EXPECT_EQ(mView->GetHandsLag().y, 0.0f);
    }
    for (float dt : kFrameTimes)
    {
        SCOPED_TRACE(dt);
        mView->SetHandsLag(Vector2(1.0f, -1.0f));
        mView->UpdateAim(dt, -0.5f, 0.5f);
        EXPECT_EQ(mView->GetHandsLag().x, kMostLag);
        EXPECT_EQ(mView->GetHandsLag().y, -kMostLag);
    }
}

// The aim assist and the lag do not add when they point the same way: the larger wins; opposed, both stay.
TEST_F(FirstPersonLag, AnAssistAndALagOfTheSameSignGiveTheLargerAndOpposedOnesBoth)
{
    struct Case
    {
        float mAssist;
        float mLag;
        float mHandsPitch;
        float mLagAfter;
    };
    const Case cases[] = {{0.05f, 0.02f, 0.05f, 0.05f},     {0.05f, -0.02f, 0.03f, -0.02f},
                          {-0.05f, -0.02f, -0.05f, -0.05f}, {-0.05f, 0.02f, -0.03f, 0.02f},
                          {0.0f, 0.02f, 0.02f, 0.02f},      {0.02f, 0.05f, 0.05f, 0.05f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "assist " << c.mAssist << " lag " << c.mLag);
        mView->SetAimAssist(c.mAssist, c.mAssist);
        mView->SetHandsLag(Vector2(c.mLag, c.mLag));
        // No turn and no frame time: the lag stays as it is until the assist meets it.
        mView->UpdateAim(0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(mView->GetHandsPitch(), c.mHandsPitch, 1e-6f);
        EXPECT_NEAR(mView->GetHandsLag().x, c.mLagAfter, 1e-7f);
        EXPECT_NEAR(mView->GetHandsLag().y, c.mLagAfter, 1e-7f);
        EXPECT_EQ(mView->GetHandsYaw(), 0.0f);
    }
}

// The idle sway follows the shared noise at a third of the game time, the pitch 22 further on; zoomed, or with the
// sway switched off, lag and sway stay at zero.
TEST_F(FirstPersonLag, TheIdleSwayFollowsTheNoiseOfTheGameTimeAndStopsZoomedOrSwitchedOff)
{
    const float times[] = {0.0f, 1.25f, 10.0f, 123.5f};
    for (float time : times)
    {
        SCOPED_TRACE(time);
        MakePlayer(false, false);
        gGlobalContext.mTime = time;
        mView->UpdateAim(0.02f, 0.0f, 0.0f);
        const float a = SmoothNoise1(time * 0.33f) * 0.1f;
        const float b = SmoothNoise1(time * 0.33f + 22.0f) * 0.1f;
        EXPECT_FLOAT_EQ(mView->GetIdleSway().x, a * 0.03f);
        EXPECT_FLOAT_EQ(mView->GetIdleSway().y, b * 0.03f);
        mView->UpdateAim(0.02f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(mView->GetIdleSway().x, a * 0.03f * 0.97f + a * 0.03f);
    }
    gGlobalContext.mTime = 10.0f;
    mView->UpdateAim(0.02f, 0.0f, 0.0f);
    ASSERT_NE(mView->GetIdleSway().x, 0.0f);
    for (bool zoomed : {true, false})
    {
        SCOPED_TRACE(zoomed);
        mActor->SetViewMode(zoomed ? 2 : 0);
        mView->SetSwayEnabled(zoomed);
        mView->SetHandsLag(Vector2(0.1f, 0.1f));
        mView->UpdateAim(0.02f, 0.3f, 0.3f);
        EXPECT_EQ(mView->GetHandsLag().x, 0.0f);
        EXPECT_EQ(mView->GetHandsLag().y, 0.0f);
        EXPECT_EQ(mView->GetIdleSway().x, 0.0f);
        EXPECT_EQ(mView->GetIdleSway().y, 0.0f);
    }
}

// Hands whose animation drives the heading take the heading offset as the view's aim heading.
TEST_F(FirstPersonLag, HandsThatDriveTheHeadingTakeTheOffsetAsTheAim)
{
    MakePlayer(false, true);
    mView->SetSwayEnabled(false);
    mView->SetAimAssist(0.0f, 0.0f);
    mView->SetAimYaw(0.4f);
    mView->SetHandsLag(Vector2(0.03f, 0.0f));
    mView->UpdateAim(0.0f, 0.0f, 0.0f);
    // Sway switched off clears the lag first: what remains is the view's zoom offset, none here.
    EXPECT_EQ(mView->GetHandsYaw(), 0.0f);
    EXPECT_EQ(mView->GetAimYaw(), 0.0f);
    mView->SetSwayEnabled(true);
    gGlobalContext.mTime = 0.0f;
    mView->SetHandsLag(Vector2(0.03f, 0.0f));
    mView->UpdateAim(0.0f, 0.0f, 0.0f);
    const float heading = 0.03f + mView->GetIdleSway().x;
    EXPECT_NEAR(mView->GetHandsYaw(), heading, 1e-7f);
    EXPECT_NEAR(mView->GetAimYaw(), heading, 1e-7f);
}

TEST_F(FirstPersonLag, TheRecoilStillToComeIsTheKickTimesItsProgressAndTurnsOnlyWhenAsked)
{
    EXPECT_EQ(FirstPerson::GetRecoilOffset(nullptr), Vector2());
    actor_test::TestFireMode* fireMode = GiveWeapon("Rifle", 1);
    ASSERT_NE(fireMode, nullptr);
    fireMode->mRecoil = FireModeRecoil{0.2f, -0.4f, 0.5f, 0.25f};
    const Vector2 recoil = FirstPerson::GetRecoilOffset(fireMode);
    EXPECT_FLOAT_EQ(recoil.x, 0.1f);
    EXPECT_FLOAT_EQ(recoil.y, -0.1f);
    struct Case
    {
        bool mWithRecoil;
        float mPitch;
        float mHeading;
    };
    const Case cases[] = {{false, 0.3f, 0.6f}, {true, 0.2f, 0.7f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWithRecoil);
        Matrix4x4 pitch;
        FirstPerson::MakePitchMatrix(fireMode, c.mWithRecoil, 0.3f, pitch);
        Matrix4x4 expected;
        expected.SetRotationX(c.mPitch);
        ExpectNear(pitch, expected);
        Matrix4x4 heading;
        FirstPerson::MakeHeadingMatrix(fireMode, c.mWithRecoil, 0.6f, heading);
        expected.SetRotationZ(c.mHeading);
        ExpectNear(heading, expected);
    }
}

} // namespace
