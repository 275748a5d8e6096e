/*
 * Checks what drawing the first-person hands asks of the renderer and in which order: depth clear,
 * projection changes, model draws and muzzle flash. A recording renderer takes the place of the
 * installed one for the fixture's lifetime and turns these calls into short strings. The fixture
 * builds the player, view, hands, rifle and a fired flash; a test then changes part of that state,
 * calls Draw() and compares the strings. Matrices and draw records are gathered beside the strings
 * and compared separately.
 */
#include "entity/view/FirstPersonHandsRenderer.h"

#include "anim/skeletal/Skeleton.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/world/WorldNode.h"
#include "effects/game/MuzzleFlash.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/Kovra.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/material/Material.h"
#include "tests/entity/view/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// A renderer that writes one line per call of the hands' drawing and answers a projection of its own.
class RecordingHandsRenderer : public FirstPersonHandsRenderer
{
public:
    // Install answers the renderer it replaces, which is kept so that the destructor can put it
    // back. Two recorders alive at once would have to end in the reverse order of their creation.
    RecordingHandsRenderer() : mPrevious(FirstPersonHandsRenderer::Install(this))
    {
        // 56.25 is 75 degrees over the 4:3 aspect (75 / 1.3333334), the angle and aspect the
        // fixture gives SetCamera. The hands' projection has another angle, near plane and far
        // plane, so the two can be told apart.
        mProjection.SetPerspectiveFov(56.25f, 1.3333334f, 0.01f, 100.0f);
        mSceneProjection = mProjection;
    }
    ~RecordingHandsRenderer() override { FirstPersonHandsRenderer::Install(mPrevious); }

    Matrix4x4 GetProjection() override { return mProjection; }
    void SetProjection(const Matrix4x4& projection) override
    {
        mProjection = projection;
        // The label comes from comparing with mSceneProjection, so a test that changes the scene's
        // projection must change both members; otherwise putting it back would be recorded as
        // "projection hands".
        mCalls.push_back(projection == mSceneProjection ? "projection scene" : "projection hands");
        mProjections.push_back(projection);
    }
    void ClearDepth() override { mCalls.push_back("clear depth"); }
    // The expected lists use parts as a bit mask: 1 for the arms, 2 for the weapon, 3 for both in
    // one draw. The suffix " heat" marks a record that carries a material override.
    void DrawModel(ModelSetBinding&, RenderView* camera, const DrawRecord& record, uint32_t parts) override
    {
        EXPECT_EQ(camera, mCamera);
        mCalls.push_back("draw " + std::to_string(parts) +
                         (SkinnedMeshResource::GetMaterialOverride(record) != nullptr ? " heat" : ""));
        mRecords.push_back(record);
    }
    // The flash itself is left undrawn, so recording it does not bring it to its end.
    void DrawMuzzleFlash(MuzzleFlashInstance&, RenderView* camera, const Matrix4x4& world) override
    {
        EXPECT_EQ(camera, mCamera);
        mCalls.push_back("flash");
        mFlashPlaces.push_back(world);
    }

    FirstPersonHandsRenderer* mPrevious;
    RenderView* mCamera = nullptr;
    Matrix4x4 mProjection;
    Matrix4x4 mSceneProjection;
    std::vector<std::string> mCalls;
    std::vector<Matrix4x4> mProjections;
    std::vector<DrawRecord> mRecords;
    std::vector<Matrix4x4> mFlashPlaces;
};

// Kovra's player with hands, a rifle whose fire mode has a fired muzzle flash, and a recording renderer.
class FirstPersonHands : public ViewWorld
{
protected:
    FirstPersonHands()
    {
        mActor = MakePlayerActor("player", kEntityKovra);
        mKovra = RttiCast<Kovra>(MakeCharacter("Kovra"));
        mView = MakeView(mActor);
        mCamera.Reset(new WorldNode());
        mView->SetCamera(mCamera.Get(), 75.0f, 1.3333334f);

        AddToDatabaseInitCallback callback(mDatabase);
        auto* hands =
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback));
        // The name and the model set are in place before LoadHandsModel is given the same name.
        hands->SetName(String("hands_1st"));
        ModelSet set;
        set.mName = String("Hands");
        hands->AddModelSet(set);
        mView->LoadHandsModel(String("hands_1st"));

        MakeWeaponResource("Rifle", {actor_test::FireModeSpec()});
        mActor->AddWeapon(String("Rifle"), 30, 0);
        mActor->SelectWeapon(0);
        mFlashLook.Reset(new MuzzleFlashResource());
        auto* flash = RttiCast<MuzzleFlashInstance>(
            ClassRegistry::CreateObject(&MuzzleFlashInstance::StaticClassDescriptor, callback));
        flash->SetResource(mFlashLook.Get());
        flash->Fire();
        mFlash = flash;
        // The fire mode and mFlash point at one object, so firing or ending mFlash changes what
        // the view finds on the rifle.
        Weapon(*mActor, 0)->Mode(0)->mMuzzleFlash = flash;
        mView->UpdateView(0.02f);
        // The camera that Draw() passes on; a model or flash drawn during the setup above would
        // fail the recorder's check against null.
        mRenderer.mCamera = &mScene;
    }

    // Clears the call list alone. Records, projections and flash places pile up over several
    // draws, so a test that reads them in a loop empties them itself.
    std::vector<std::string> Draw()
    {
        mRenderer.mCalls.clear();
        mView->DrawHands(&mScene);
        return mRenderer.mCalls;
    }

    view_test::CharacterActor* mActor = nullptr;
    Kovra* mKovra = nullptr;
    FirstPerson* mView = nullptr;
    Counted<WorldNode> mCamera;
    Counted<MuzzleFlashResource> mFlashLook;
    MuzzleFlashInstance* mFlash = nullptr;
    RenderView mScene;
    // Declared last, so it is installed before the constructor's body runs and destroyed first:
    // the previous renderer is back before the members above and the world go.
    RecordingHandsRenderer mRenderer;
};

TEST_F(FirstPersonHands, TheArmsDrawAloneOrWithTheWeaponAndTheHeatVisionDrawsTheWeaponApart)
{
    Counted<Material> heatMaterial(new Material());
    struct Case
    {
        bool mHeat;
        bool mWeaponDrawn;
        std::vector<std::string> mCalls;
    };
    // Without heat vision the arms and the weapon share one draw (1 + 2 = 3). With it the arms
    // carry the override and the weapon does not, so the draw splits into 1 and 2 with the flash
    // between them. The flash comes even when the weapon is hidden.
    const Case cases[] = {
        {false, true, {"clear depth", "projection hands", "draw 3", "projection scene"}},
        {false, false, {"clear depth", "projection hands", "draw 1", "projection scene"}},
        {true, true, {"clear depth", "projection hands", "draw 1 heat", "flash", "draw 2", "projection scene"}},
        {true, false, {"clear depth", "projection hands", "draw 1 heat", "flash", "projection scene"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "heat " << c.mHeat << ", weapon " << c.mWeaponDrawn);
        mKovra->SetHeatVisionOn(c.mHeat);
        // Set in the rows without heat vision too, which shows that the switch decides on the
        // override and not the mere presence of a material.
        view_test::SetReferenceAttribute(mKovra, "HeatVision.Draw material", heatMaterial.Get());
        mActor->SetHeldWeaponDrawn(c.mWeaponDrawn);
        mFlash->Fire();
        mRenderer.mRecords.clear();
        EXPECT_EQ(Draw(), c.mCalls);
        // A split draw leaves two records, and both must agree. An empty list would pass this
        // loop, but the call list compared above rules that out.
        for (const DrawRecord& record : mRenderer.mRecords)
        {
            EXPECT_EQ(record.mWorldMatrix, mView->GetHandsMatrix());
            // The owner's drawable's lighting record; a player's actor that is not drawn has none.
            EXPECT_EQ(record.mLightInfo,
                      mActor->GetDrawable() != nullptr ? &mActor->GetDrawable()->GetLightInfo() : nullptr);
            EXPECT_EQ(record.mClipFlags, DrawRecord::kAllClipPlanes);
        }
        // The view keeps the projection it found before the hands' own replaced it.
        EXPECT_EQ(mView->GetViewProjection(), mRenderer.mSceneProjection);
    }
}

TEST_F(FirstPersonHands, TheHandsHaveTheirOwnProjectionInFrontOfAClearedDepth)
{
    struct Case
    {
        float mZoom;
        float mFieldOfView;
    };
    // Sixty degrees over the 4:3 aspect, narrowed by the zoom divisor.
    const Case cases[] = {{1.0f, 45.0f}, {2.0f, 22.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mZoom);
        mActor->SetAimSpeedDivisor(c.mZoom);
        mView->UpdateView(0.02f);
        mRenderer.mProjections.clear();
        (void)Draw();
        // One draw sets the hands' projection first and the scene's last; the assert ends the test
        // before a shorter list is indexed.
        ASSERT_EQ(mRenderer.mProjections.size(), 2u);
        Matrix4x4 expected;
        expected.SetPerspectiveFov(c.mFieldOfView, 1.3333334f, 0.0001f, 6.0f);
        EXPECT_EQ(mRenderer.mProjections[0], expected);
        EXPECT_EQ(mRenderer.mProjections[1], mRenderer.mSceneProjection);
    }
}

TEST_F(FirstPersonHands, ZoomedNothingIsDrawnButTheScenesProjectionIsKept)
{
    mActor->SetViewMode(2);
    // An angle other than the constructor's 56.25 shows that the view reads the projection during
    // this draw, although it records no call.
    mRenderer.mProjection.SetPerspectiveFov(14.0f, 1.3333334f, 0.01f, 100.0f);
    mRenderer.mSceneProjection = mRenderer.mProjection;
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(mView->GetViewProjection(), mRenderer.mProjection);
}

TEST_F(FirstPersonHands, TheDeathCameraDrawsNothingAndKeepsNoProjection)
{
    mView->SetViewFlags(mView->GetViewFlags() | FirstPerson::kViewDeathCamera);
    EXPECT_TRUE(Draw().empty());
    // Nothing has drawn before in this test, so the identity shows that no projection was taken,
    // unlike in the zoomed case.
    EXPECT_EQ(mView->GetViewProjection(), Matrix4x4::Identity);
}

TEST_F(FirstPersonHands, SharingTheScenesDepthKeepsItsProjection)
{
    mView->SetViewFlags(mView->GetViewFlags() | FirstPerson::kViewSharedDepth);
    // Neither the depth clear nor the hands' projection appears, yet the scene's projection is
    // still set once at the end.
    EXPECT_EQ(Draw(), (std::vector<std::string>{"draw 3", "projection scene"}));
}

// Without the heat vision the flash needs the weapon's muzzle bone and stands at it; the flag 8 or a flash that is
// over draws none.
TEST_F(FirstPersonHands, TheMuzzleFlashStandsAtTheWeaponsMuzzleBone)
{
    actor_test::ActorWeaponInstance* rifle = Weapon(*mActor, 0);
    struct Case
    {
        int mBone;
        uint32_t mFlags;
        bool mFired;
        bool mDrawn;
    };
    // The second row is the one that draws; each of the others differs from it in a single field,
    // so each condition is tested alone.
    const Case cases[] = {
        {-1, 0, true, false},
        {0, 0, true, true},
        {0, FirstPerson::kFlagNoMuzzleFlash, true, false},
        {0, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bone " << c.mBone << ", flags " << c.mFlags << ", fired " << c.mFired);
        rifle->mMuzzleBone = c.mBone;
        mView->SetFlags(c.mFlags);
        if (c.mFired)
        {
            mFlash->Fire();
        }
        else
        {
            // A flash without meshes is over at its first draw.
            mFlash->DrawAt(&mScene, Matrix4x4::Identity);
            ASSERT_FALSE(mFlash->IsActive());
        }
        // Emptied here because Draw() does not do it; the size check below then counts this case's
        // flash alone.
        mRenderer.mFlashPlaces.clear();
        const std::vector<std::string> calls = Draw();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "flash"), c.mDrawn ? 1 : 0);
        if (c.mDrawn)
        {
            ASSERT_EQ(mRenderer.mFlashPlaces.size(), 1u);
            // The hands have no posed bones: the bone's matrix is the identity.
            EXPECT_EQ(mRenderer.mFlashPlaces[0], mView->GetHandsMatrix());
        }
    }
}

} // namespace
