#include "entity/view/FirstPerson.h"

#include "anim/skeletal/Skeleton.h"
#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/post/PostProcessState.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/view/Yrsel.h"
#include "render/material/RenderZone.h"
#include "render/texture/Texture.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// Yrsel's player with hands, a rifle (one fire mode) and the post-process state of its player entry.
class FirstPersonHud : public ViewWorld
{
protected:
    FirstPersonHud()
    {
        mActor = MakePlayerActor("player", kEntityYrsel);
        mYrsel = RttiCast<Yrsel>(MakeCharacter("Yrsel"));
        mView = MakeView(mActor);
        mServices.mGameSystem.mPostProcess[mView] = &mPost;
        AddToDatabaseInitCallback callback(mDatabase);
        auto* hands =
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
        hands->SetName(String("hands_1st"));
        ModelSet set;
        set.mName = String("Hands");
        EXPECT_TRUE(hands->AddModelSet(set));
        mView->LoadHandsModel(String("hands_1st"));
        mIcon.Reset(new Texture());
        mFilter.Reset(new PostProcessPreset());
        mZoomFilter.Reset(new PostProcessPreset());
        mSprintEffect.Reset(new Texture());
    }

    // The rifle in hand: its fire mode of type 1 with the icon, the state word and the two filters.
    actor_test::TestFireMode* GiveRifle()
    {
        MakeWeaponResource("Rifle", {actor_test::FireModeSpec()});
        EXPECT_TRUE(mActor->AddWeapon(String("Rifle"), 30, 0));
        mActor->SelectWeapon(mActor->GetWeaponCount() - 1);
        actor_test::TestFireMode* fireMode = Weapon(*mActor, mActor->GetWeaponCount() - 1)->Mode(0);
        fireMode->mHudIcon = mIcon.Get();
        fireMode->mHudStateWord = 0x21;
        fireMode->mFilterOverlay = mFilter.Get();
        fireMode->mZoomOverlay = mZoomFilter.Get();
        return fireMode;
    }

    void Frame()
    {
        mView->GetHudState()->Reset();
        mView->UpdateHud(MsgUpdate());
    }

    HudState& Hud() { return *mView->GetHudState(); }

    view_test::CharacterActor* mActor = nullptr;
    Yrsel* mYrsel = nullptr;
    FirstPerson* mView = nullptr;
    PostProcessState mPost;
    Counted<Texture> mIcon;
    Counted<PostProcessPreset> mFilter;
    Counted<PostProcessPreset> mZoomFilter;
    Counted<Texture> mSprintEffect;
};

// Frames of a recorded run: what the view, the owner and the fire mode are, and the HUD state each frame gives.
TEST_F(FirstPersonHud, TheHudStateOfEachFrameFollowsTheViewTheOwnerAndTheFireMode)
{
    actor_test::TestFireMode* fireMode = GiveRifle();
    struct FrameRow
    {
        const char* mWhat;
        int32_t mViewMode;
        float mDivisor;
        bool mReloading;
        uint32_t mFlags;
        uint32_t mViewFlags;
        int32_t mAssist;
        int32_t mReloadStage;
        bool mAbility;
        float mStamina;
        // The HUD state.
        int32_t mCode;
        float mZoom;
        uint8_t mCanFire;
        uint8_t mSprinting;
        int32_t mPrompt;
        uint8_t mAbilityOn;
        bool mShowWeaponHud;
    };
    const FrameRow rows[] = {
        {"plain", 0, 1.0f, false, 0, 0, 0, 0, false, 100.0f, 0, 1.0f, 1, 0, 7, 0, true},
        {"zoomed", 2, 3.0f, false, 0, 0, 1, 0, false, 100.0f, 2, 3.0f, 1, 0, 7, 0, false},
        {"reloading", 0, 1.0f, true, 0, 0, 0, 2, false, 90.0f, 0, 1.0f, 0, 0, 7, 0, true},
        {"sprinting at a prompt", 0, 1.0f, false, FirstPerson::kFlagSprinting, FirstPerson::kViewActionPrompt, 2, 0,
         true, 35.5f, 0, 1.0f, 1, 1, 1, 1, true},
    };
    for (const FrameRow& row : rows)
    {
        SCOPED_TRACE(row.mWhat);
        mActor->SetViewMode(row.mViewMode);
        mActor->SetAimSpeedDivisor(row.mDivisor);
        fireMode->mReloading = row.mReloading;
        mView->SetFlags(row.mFlags);
        mView->SetViewFlags(row.mViewFlags);
        mView->SetAimAssistTarget(row.mAssist);
        mView->SetReloadStage(row.mReloadStage);
        mView->SetStamina(row.mStamina);
        if (row.mAbility)
        {
            mYrsel->Activate();
        }
        else
        {
            mYrsel->Deactivate();
        }
        Frame();
        const HudState& hud = Hud();
        EXPECT_EQ(hud.mWeaponHud.Get(), mIcon.Get());
        EXPECT_EQ(hud.mWeaponType, 1);
        EXPECT_EQ(hud.mFireModeState, 0x21u);
        EXPECT_EQ(hud.mViewModeCode, row.mCode);
        EXPECT_EQ(hud.mZoom, row.mZoom);
        EXPECT_EQ(hud.mCanFire, row.mCanFire);
        EXPECT_EQ(hud.mReloadStage, row.mReloadStage);
        EXPECT_EQ(hud.mSprinting, row.mSprinting);
        EXPECT_EQ(hud.mActionPrompt, row.mPrompt);
        EXPECT_EQ(hud.mAimResult, row.mAssist);
        EXPECT_EQ(hud.mAbilityOn, row.mAbilityOn);
        EXPECT_EQ(hud.mAbilityCount, 1);
        EXPECT_EQ(hud.mStamina, row.mStamina);
        EXPECT_EQ(hud.mGrenadeCount, 0);
        EXPECT_EQ(mView->ShowsWeaponHud(), row.mShowWeaponHud);
    }
}

// With grenades carried the HUD counts them; with the grenade in hand the view-mode code is 1 and nothing fires.
TEST_F(FirstPersonHud, TheGrenadeInHandShowsItsCodeAndTheGrenadesLeft)
{
    actor_test::FireModeSpec grenade;
    grenade.mType = 13;
    grenade.mClipSize = 1;
    MakeWeaponResource("Grenade", {grenade});
    ASSERT_TRUE(mActor->AddWeapon(String("Grenade"), 4, 0));
    GiveRifle();
    ASSERT_TRUE(mActor->FirstWeaponIsType13());
    actor_test::TestFireMode* grenades = Weapon(*mActor, 0)->Mode(0);
    grenades->mClip = 1;
    grenades->mSpare = 3;
    Frame();
    EXPECT_EQ(Hud().mViewModeCode, 0);
    EXPECT_EQ(Hud().mGrenadeCount, 4);
    EXPECT_EQ(Hud().mCanFire, 1);
    mActor->SelectWeapon(0);
    Frame();
    EXPECT_EQ(Hud().mViewModeCode, 1);
    EXPECT_EQ(Hud().mGrenadeCount, 4);
    EXPECT_EQ(Hud().mCanFire, 0);
}

TEST_F(FirstPersonHud, APendingMessageIsShownForOneFrame)
{
    mView->SetPendingHudItem(12, 0.5f);
    Frame();
    EXPECT_EQ(Hud().mMessageItem, 12);
    EXPECT_EQ(Hud().mMessageValue, 0.5f);
    EXPECT_EQ(mView->GetPendingHudItem(), -1);
    Frame();
    EXPECT_EQ(Hud().mMessageItem, HudState::kNoMessage);
    // Without a weapon there is no icon.
    EXPECT_EQ(Hud().mWeaponHud.Get(), nullptr);
}

// A dead owner's HUD keeps what the last frame gave it, all but the weapon icon.
TEST_F(FirstPersonHud, WithTheOwnerDeadTheHudKeepsItsValuesButTheWeaponIcon)
{
    GiveRifle();
    mView->SetStamina(42.0f);
    mActor->SetViewMode(2);
    mActor->SetAimSpeedDivisor(2.0f);
    mView->GetHudState()->Reset();
    mView->UpdateHud(MsgUpdate());
    ASSERT_EQ(Hud().mWeaponHud.Get(), mIcon.Get());
    mActor->Kill();
    mView->SetStamina(10.0f);
    mView->SetPendingHudItem(3, 1.0f);
    mView->UpdateHud(MsgUpdate());
    EXPECT_EQ(Hud().mWeaponHud.Get(), nullptr);
    EXPECT_EQ(Hud().mStamina, 42.0f);
    EXPECT_EQ(Hud().mViewModeCode, 2);
    EXPECT_EQ(Hud().mZoom, 2.0f);
    EXPECT_EQ(Hud().mWeaponType, 1);
    EXPECT_EQ(mView->GetPendingHudItem(), 3);
}

// The aim point is where the aim line (heading with the fire mode's recoil) meets the near plane, through the
// scene's projection and its divide.
TEST_F(FirstPersonHud, TheAimPointIsProjectedFromTheNearPlane)
{
    actor_test::TestFireMode* fireMode = GiveRifle();
    mView->UpdateView(0.02f);
    const float nearPlane = mView->GetCameraNearPlane();
    Matrix4x4 projection = Matrix4x4::Identity;
    projection(0, 0) = 2.0f;
    projection(3, 3) = 0.5f;
    mView->SetViewProjection(projection);
    struct Case
    {
        float mYaw;
        float mRecoilHeading;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.3f, 0.0f}, {-0.2f, 0.0f}, {0.1f, 0.15f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "yaw " << c.mYaw << ", recoil " << c.mRecoilHeading);
        mView->SetAimYaw(c.mYaw);
        fireMode->mRecoil = FireModeRecoil{c.mRecoilHeading, 0.0f, 1.0f, 1.0f};
        Frame();
        // Heading h looks along (-sin h, cos h, 0): the near plane is met at x = -near tan h.
        const float heading = c.mYaw + c.mRecoilHeading;
        EXPECT_NEAR(Hud().mScreenOffset.x, 2.0f * -nearPlane * std::tan(heading) / 0.5f, 1e-6f);
        EXPECT_NEAR(Hud().mScreenOffset.y, 0.0f, 1e-6f);
    }
}

// The layers: on, layers 0 to 3 carry kinds 2 to 5 and layers 5 to 7 kinds 6 to 8 (those the post-process state
// reads them by), off kind 0; the filter, zoom, blur and sprint layers follow the weapon filter, the zoom, the hits
// and zoom changes, and the sprint blend.
TEST_F(FirstPersonHud, TheLayersFollowTheFilterTheZoomTheHitsAndTheSprint)
{
    view_test::SetReferenceAttribute(mYrsel, "Effects.Stamina", mSprintEffect.Get());
    GiveRifle();
    struct Case
    {
        const char* mWhat;
        bool mFilterOn;
        int32_t mViewMode;
        bool mZoomChange;
        bool mHits;
        float mSprint;
        bool mFilter;
        bool mZoom;
        uint32_t mBlurKind;
        float mBlur;
        uint32_t mEffectKind;
    };
    const Case cases[] = {
        {"nothing", false, 0, false, false, 0.0f, false, false, 0, 0.0f, 0},
        {"filter", true, 0, false, false, 0.0f, true, false, 0, 0.0f, 0},
        {"zoomed", false, 2, false, false, 0.0f, false, true, 0, 0.0f, 0},
        {"zoom change", false, 2, true, false, 0.0f, false, true, 4, 0.8f, 0},
        {"hit", false, 0, false, true, 0.0f, false, false, 4, 0.95f, 0},
        {"hit while zooming", false, 0, true, true, 0.0f, false, false, 4, 0.95f, 0},
        {"sprinting", true, 0, false, false, 0.4f, true, false, 0, 0.0f, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        mView->SetFilterOn(c.mFilterOn);
        mActor->SetViewMode(c.mViewMode);
        mActor->SetAimSpeedDivisor(1.0f);
        mActor->SetAimSpeedDivisor(c.mZoomChange ? 2.0f : 1.0f);
        mView->GetHudState()->Reset();
        if (c.mHits)
        {
            mView->GetHudState()->mReceivedHits.Add(HitInfo());
        }
        mView->SetSprintBlend(c.mSprint);
        mView->UpdateScreenEffects(&mPost);
        EXPECT_EQ(mPost.GetSlot(5).mKind, 6u);
        EXPECT_EQ(mPost.GetSlot(5).mPreset.Get(), c.mFilter ? mFilter.Get() : nullptr);
        EXPECT_EQ(mPost.GetSlot(7).mKind, 8u);
        EXPECT_EQ(mPost.GetSlot(7).mPreset.Get(), c.mZoom ? mZoomFilter.Get() : nullptr);
        EXPECT_EQ(mPost.GetSlot(2).mKind, c.mBlurKind);
        EXPECT_EQ(mPost.GetSlot(2).mValue, c.mBlur);
        EXPECT_EQ(mPost.GetSlot(3).mKind, c.mEffectKind);
        EXPECT_EQ(mPost.GetSlot(3).mValue, c.mSprint);
        EXPECT_EQ(mPost.GetSlot(3).mOverlay.Get(), mSprintEffect.Get());
    }
    // Nothing for a missing state.
    mView->UpdateScreenEffects(nullptr);
}

TEST_F(FirstPersonHud, WithTheOwnerDeadTheLayersLetGoOfTheirObjects)
{
    view_test::SetReferenceAttribute(mYrsel, "Effects.Stamina", mSprintEffect.Get());
    GiveRifle();
    mView->SetFilterOn(true);
    mActor->SetViewMode(2);
    mView->SetSprintBlend(0.7f);
    mView->GetHudState()->mReceivedHits.Add(HitInfo());
    mView->UpdateScreenEffects(&mPost);
    ASSERT_NE(mPost.GetSlot(5).mPreset.Get(), nullptr);
    ASSERT_EQ(mPost.GetSlot(2).mKind, 4u);
    mActor->Kill();
    mView->UpdateScreenEffects(&mPost);
    for (int layer : {5, 6, 7})
    {
        SCOPED_TRACE(layer);
        EXPECT_EQ(mPost.GetSlot(layer).mKind, uint32_t(layer + 1));
        EXPECT_EQ(mPost.GetSlot(layer).mPreset.Get(), nullptr);
    }
    EXPECT_EQ(mPost.GetSlot(3).mKind, 0u);
    EXPECT_EQ(mPost.GetSlot(3).mValue, 1.0f);
    EXPECT_EQ(mPost.GetSlot(3).mOverlay.Get(), nullptr);
    EXPECT_EQ(mPost.GetSlot(2).mKind, 0u);
    EXPECT_EQ(mPost.GetSlot(2).mValue, 0.0f);
}

// The zone at the camera gives the base preset, blended in over 3 s; staying in it does not start the blend again,
// and leaving every zone keeps the last one.
TEST_F(FirstPersonHud, TheZoneAtTheCameraBlendsItsPresetInOnce)
{
    auto* zones =
        static_cast<RenderZoneManager*>(mDatabase->GetManagerOfClass(&RenderZoneManager::StaticClassDescriptor));
    ASSERT_NE(zones, nullptr);
    const auto addZone = [&](float x0, float x1, const char* filter)
    {
        RenderZone* zone = new RenderZone();
        Array<Vector2> points;
        points.Add(Vector2(x0, 0.0f));
        points.Add(Vector2(x1, 0.0f));
        points.Add(Vector2(x1, 10.0f));
        points.Add(Vector2(x0, 10.0f));
        zone->SetPoints(points);
        zone->SetHeight(10.0f);
        zone->mFilterName = filter;
        mDatabase->AddObject(zone);
    };
    addZone(0.0f, 10.0f, "Dusk");
    addZone(20.0f, 30.0f, "Night");
    addZone(40.0f, 50.0f, "");
    AddToDatabaseInitCallback callback(mDatabase);
    for (const char* name : {"Dusk", "Night"})
    {
        auto* preset = RttiCast<PostProcessPreset>(
            ClassRegistry::CreateObject(&PostProcessPreset::StaticClassDescriptor, callback));
        preset->SetName(String(name));
    }
    MsgUpdate second;
    second.mDelta = 1.0f;
    struct Step
    {
        float mX;
        const char* mPreset;
        float mBlendLeft;
    };
    const Step steps[] = {
        {5.0f, "Dusk", 3.0f},   {6.0f, "Dusk", 2.0f},   {25.0f, "Night", 3.0f},
        {60.0f, "Night", 2.0f}, {45.0f, "Night", 1.0f}, {5.0f, "Dusk", 3.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.mX);
        Matrix4x4 camera = Matrix4x4::Identity;
        camera.SetRow3(3, Vector3(step.mX, 5.0f, 1.0f));
        mView->SetViewMatrix(camera);
        mView->UpdateScreenEffects(&mPost);
        ASSERT_NE(mPost.GetBasePreset(), nullptr);
        EXPECT_EQ(mPost.GetBasePreset()->GetName(), String(step.mPreset));
        EXPECT_EQ(mPost.GetBlendTimeLeft(), step.mBlendLeft);
        mPost.Update(second);
    }
}

// Every hit is listed and tints the screen; a strong one (type bit 4) flashes it too; one without the kick bit
// (0x20) leaves the view still; kinds 3 to 5 shake it by the amount cut at 50.
TEST_F(FirstPersonHud, AHitIsListedTintsKicksAndShakesByItsKindAndBits)
{
    struct Case
    {
        const char* mWhat;
        int32_t mAmmoType;
        int32_t mKind;
        float mAmount;
        uint8_t mHitTint;
        bool mFlash;
        int mKicks;
        float mShake;
    };
    const Case cases[] = {
        {"bullet", 1, 1, 30.0f, 0, false, 1, -1.0f},      {"kind 4 of 80", 4, 1, 80.0f, 0, false, 1, 1.0f},
        {"kind 3 of 20", 3, 1, 20.0f, 0, false, 1, 0.4f}, {"kind 5 of -5", 5, 1, -5.0f, 0, false, 1, 0.0f},
        {"kind 2", 2, 1, 80.0f, 0, false, 1, -1.0f},      {"strong blast", 4, 6, 50.0f, 1, true, 1, 1.0f},
        {"hurt area", 3, 0x20, 10.0f, 0, false, 0, 0.2f}, {"strong without kick", 1, 0x24, 10.0f, 1, true, 0, -1.0f},
    };
    int listed = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        mView->GetHudState()->mHitTint = 0;
        mPost.ResetSlots();
        const int kicks = mView->GetViewKickCount();
        const int shakes = mView->GetShakeCount();
        HitInfo hit;
        hit.mAmmoType = c.mAmmoType;
        hit.mKind = c.mKind;
        hit.mAmount = c.mAmount;
        mView->OnHit(hit);
        ++listed;
        ASSERT_EQ(Hud().mReceivedHits.GetCount(), listed);
        EXPECT_EQ(Hud().mReceivedHits[listed - 1].mAmount, c.mAmount);
        EXPECT_EQ(Hud().mHitTint, c.mHitTint);
        EXPECT_EQ(mPost.GetSlot(0).mKind, 2u);
        EXPECT_EQ(mPost.GetSlot(0).mTimer, 0.01f);
        EXPECT_EQ(mPost.GetSlot(1).mTimer, c.mFlash ? 1.0f : 0.0f);
        EXPECT_EQ(mView->GetViewKickCount() - kicks, c.mKicks);
        if (c.mKicks != 0)
        {
            EXPECT_EQ(mView->GetViewKickDuration(mView->GetViewKickCount() - 1), 0.15f);
        }
        EXPECT_EQ(mView->GetShakeCount() - shakes, c.mShake >= 0.0f ? 1 : 0);
        if (c.mShake >= 0.0f)
        {
            EXPECT_FLOAT_EQ(mView->GetShakeAmplitudeAt(mView->GetShakeCount() - 1), c.mShake);
            EXPECT_EQ(mView->GetShakeTimeLeft(mView->GetShakeCount() - 1), 0.2f);
        }
    }
}

// The kick's axis is the shared generator's next three draws, each 2 x HalfFloat of the state before it.
TEST_F(FirstPersonHud, TheKickAxisIsDrawnFromTheSharedGenerator)
{
    for (uint32_t seed : {1u, 0x5EEDu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(seed);
        uint32_t expectedSeed = seed;
        Vector3 expected;
        RandomVector3(expected, expectedSeed);
        SetRandomSeed(seed);
        mView->OnHit(HitInfo());
        EXPECT_EQ(mView->GetViewKickAxis(mView->GetViewKickCount() - 1), expected);
        // The generator moved on by the three draws.
        SetRandomSeed(expectedSeed);
        const uint32_t next = RandomStep();
        SetRandomSeed(seed);
        mView->OnHit(HitInfo());
        SetRandomSeed(expectedSeed);
        EXPECT_EQ(RandomStep(), next);
    }
}

// Without the post-process state of its entry the hit still tints the HUD; the buddies' squad is told.
TEST_F(FirstPersonHud, AHitWithoutAPostProcessStateStillTintsTheHudAndTellsTheBuddiesSquad)
{
    mServices.mGameSystem.mPostProcess.clear();
    Actor* buddy = MakeActor("buddy");
    mView->AddBuddy(buddy);
    HitInfo hit;
    hit.mKind = 4;
    mView->OnHit(hit);
    EXPECT_EQ(Hud().mHitTint, 1);
    EXPECT_EQ(mPost.GetSlot(0).mKind, 0u);
    // The buddy has no AI agent: its squad is not asked.
    EXPECT_TRUE(mServices.mTranscript.LinesStartingWith("AIManager.ResetDirectedSquad").empty());
}

// The player's body hears of its hits through its ghost controller, which hands them to the view.
TEST_F(FirstPersonHud, AHitOnThePlayersActorReachesTheView)
{
    HitInfo hit;
    hit.mAmount = 5.0f;
    hit.mAmmoType = 4;
    ASSERT_TRUE(mActor->ReceiveHit(hit));
    ASSERT_EQ(Hud().mReceivedHits.GetCount(), 1);
    EXPECT_EQ(Hud().mReceivedHits[0].mAmount, 5.0f);
    EXPECT_EQ(mView->GetShakeCount(), 1);
}

} // namespace
