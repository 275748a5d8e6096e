/*
 * Runs a sky scene beside a level and checks that the two worlds stay apart. The fixture makes a
 * level's database, visibility and queue current and hands three probes to the scene; Initialize
 * moves them into the scene's own world, and Render draws them there. The probes note the renderer
 * and view state at the moment they are drawn, which can't be read afterwards because Render puts
 * it back. The picture test then looks at the depth and colour the pass leaves behind.
 */
#include "effects/sky/SkyScene.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/LightingManager.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/visibility/KdTreeVisibility.h"
#include "mesh/drawable/GeometryObject.h"
#include "mesh/drawable/RenderView.h"
#include "tests/effects/SmallFrameTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A sky object that notes what it was drawn with: the renderer's zoom, its own world place, and the view's lights.
class SkyProbe : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(SkyProbe)

public:
    SkyProbe() { SetVisible(true); }

    // Points into the probe itself, so the box is good for as long as the probe lives.
    const Box* GetLocalBounds() override { return &mBox; }
    const DrawableRenderState* GetRenderState() const override { return &mState; }
    bool SetRenderState(const DrawableRenderState& state) override
    {
        mState = state;
        return true;
    }
    // The zoom and lights are copied here because both may have changed again by the time Render
    // returns.
    void Draw(RenderView* view) override
    {
        GeometryObject::Draw(view);
        ++mDraws;
        mZoom = HwRenderer::Get()->GetDistanceScale();
        mLighting = view->mLightingManager;
        mPlace = GetWorldTransform().GetRow3(3);
    }

    Box mBox = Box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    DrawableRenderState mState;
    int mDraws = 0;
    float mZoom = 0.0f;
    LightingManager* mLighting = nullptr;
    Vector3 mPlace;
};

DROVMARK_DEFINE_CLASS(SkyProbe, GeometryObject) {}

// A level world current (database, visibility, queue) with a sky scene of three probes: a parentless nonmoving one, a
// nonmoving one under a parent, and a moving one.
class SkySceneTest : public SmallFrameTest
{
protected:
    // The globals are copied before the body replaces them, so the destructor can put the same set
    // back.
    SkySceneTest() : mSaved(gGlobalContext)
    {
        mLevel = std::make_unique<ObjectDatabase>();
        mLevelLighting =
            static_cast<LightingManager*>(mLevel->AddManagerOfClass(&LightingManager::StaticClassDescriptor));
        // The visibility system and queue are members of this fixture, so these pointers must not
        // stay in the globals after it is gone.
        gGlobalContext.mDatabase = mLevel.get();
        gGlobalContext.mVisibilitySystem = &mLevelVisibility;
        gGlobalContext.mRenderQueue = &mLevelQueue;
        // The parent is added neither to the level nor to the scene. It exists to give one
        // nonmoving probe a parent, which exempts that probe from being re-centred.
        mParent = Counted<SkyProbe>(new SkyProbe());
        for (Counted<SkyProbe>* probe : {&mLoose, &mChild, &mMover})
        {
            *probe = Counted<SkyProbe>(new SkyProbe());
            (*probe)->SetTranslation(0.0f, 50.0f, 0.0f);
            mLevel->AddObject(probe->Get());
        }
        // Linked before SetNonmovingObjects, so the scene is given the probe with its parent
        // already in place.
        mChild->SetHierarchyParent(mParent.Get());
        mScene = Counted<SkyScene>(new SkyScene());
        Array<WorldNode*> nonmoving;
        nonmoving.Add(mLoose.Get());
        nonmoving.Add(mChild.Get());
        mScene->SetNonmovingObjects(nonmoving, 1);
        Array<WorldNode*> moving;
        moving.Add(mMover.Get());
        mScene->SetMovingObjects(moving, 1);
    }
    // The scene lets go of the probes while the level database still exists, and the child is
    // unlinked while its parent is alive. The globals are restored in the body because the members
    // they point at are destroyed right after it.
    ~SkySceneTest() override
    {
        mScene->Clear();
        mScene = Counted<SkyScene>();
        mChild->SetHierarchyParent(nullptr);
        mLevel.reset();
        gGlobalContext = mSaved;
    }

    GlobalContext mSaved;
    std::unique_ptr<ObjectDatabase> mLevel;
    LightingManager* mLevelLighting = nullptr;
    KdTreeVisibility mLevelVisibility;
    SortedRenderQueue mLevelQueue;
    Counted<SkyProbe> mParent;
    Counted<SkyProbe> mLoose;
    Counted<SkyProbe> mChild;
    Counted<SkyProbe> mMover;
    Counted<SkyScene> mScene;
};

} // namespace

TEST_F(SkySceneTest, InitializeMovesTheNodesIntoAWorldOfItsOwnAndRestoresTheLevels)
{
    // A copy, since Initialize has to make the sky's world current while it moves the nodes and a
    // reference would follow that change.
    const GlobalContext level = gGlobalContext;
    mScene->Initialize();
    ASSERT_TRUE(mScene->IsInitialized());
    EXPECT_EQ(gGlobalContext.mDatabase, level.mDatabase);
    EXPECT_EQ(gGlobalContext.mVisibilitySystem, level.mVisibilitySystem);
    // Each probe is checked on both sides, database and visibility tree. One left in the level's
    // tree could be drawn with the level too.
    for (SkyProbe* probe : {mLoose.Get(), mChild.Get(), mMover.Get()})
    {
        EXPECT_FALSE(mLevel->Contains(probe));
        EXPECT_TRUE(mScene->GetDatabase()->Contains(probe));
        EXPECT_FALSE(mLevelVisibility.IsInTree(probe));
        EXPECT_TRUE(static_cast<KdTreeVisibility*>(mScene->GetVisibilitySystem())->IsInTree(probe));
    }
    ASSERT_NE(mScene->GetLightingManager(), nullptr);
    EXPECT_NE(mScene->GetLightingManager(), mLevelLighting);
}

// Render re-centres only the parentless nonmoving node on the camera, draws at zoom 1 with the sky's own lights, and
// puts back the zoom and the level's world.
TEST_F(SkySceneTest, RenderRecentresLooseNonmovingNodesAtZoomOneWithItsOwnLights)
{
    StartRenderer();
    mScene->Initialize();
    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    // Any zoom other than 1 would do: it makes both the switch to 1 for the sky and the return to
    // 2.5 visible.
    renderer->SetDistanceScale(2.5f);
    RenderView view;
    view.mDatabase = mLevel.get();
    // The view arrives with the level's lights, so a probe that sees the scene's own proves that
    // Render swapped them.
    view.mLightingManager = mLevelLighting;
    Matrix4x4 camera = Matrix4x4::Identity;
    camera.SetRow3(3, Vector3(10.0f, -40.0f, 3.0f));
    const GlobalContext level = gGlobalContext;
    mScene->Render(view, camera, 75.0f, float(kFrameWidth) / float(kFrameHeight));
    renderer->EndFrame();
    Settle();
    EXPECT_EQ(renderer->GetDistanceScale(), 2.5f);
    // Outside Render no zoom is held; the saved value is back at 0.
    EXPECT_EQ(mScene->GetSavedZoom(), 0.0f);
    EXPECT_EQ(gGlobalContext.mDatabase, level.mDatabase);
    EXPECT_EQ(gGlobalContext.mRenderQueue, level.mRenderQueue);
    // Only the translation row of the camera matters here. The loose probe takes it over from (0,
    // 50, 0), while the other two keep their starting place.
    EXPECT_EQ(mLoose->GetLocalTransform().GetRow3(3), Vector3(10.0f, -40.0f, 3.0f));
    EXPECT_EQ(mChild->GetLocalTransform().GetRow3(3), Vector3(0.0f, 50.0f, 0.0f));
    EXPECT_EQ(mMover->GetLocalTransform().GetRow3(3), Vector3(0.0f, 50.0f, 0.0f));
    EXPECT_EQ(mMover->mDraws, 1);
    EXPECT_EQ(mMover->mZoom, 1.0f);
    EXPECT_EQ(mMover->mLighting, mScene->GetLightingManager());
    EXPECT_EQ(mScene->GetCamera().mFar, 2000.0f);
    ExpectNoGsErrors();
}

// The pass ends with depth back at the far plane and the colour untouched.
TEST_F(SkySceneTest, RenderClearsDepthToFarWithColourMasked)
{
    StartRenderer();
    mScene->Initialize();
    HwRenderer* renderer = HwRenderer::Get();
    RenderTarget* depth = renderer->GetFrameBuffer(2);

    renderer->BeginFrame();
    // This first frame does nothing but clear depth to 1, which gives a reference picture of the
    // far plane in the target's own encoding.
    renderer->Clear(1, 0xFF000000, 1, 1.0f);
    renderer->EndFrame();
    Settle();
    const GsPicture far = ReadTarget(*depth);

    renderer->BeginFrame();
    RenderTarget* colour = renderer->GetFrameBuffer(0);
    // Depth starts at 0, the opposite end from the reference, so a pass that failed to clear it
    // could not match by luck.
    renderer->Clear(1, 0xFF3060A0, 1, 0.0f);
    RenderView view;
    mScene->Render(view, Matrix4x4::Identity, 75.0f, 1.0f);
    renderer->EndFrame();
    Settle();
    const GsPicture after = ReadTarget(*depth);
    // The whole depth picture is compared, so a clear that covers just part of the frame fails as
    // well.
    EXPECT_EQ(after.mRgba, far.mRgba);
    const GsPicture picture = ReadTarget(*colour);
    // The probes draw nothing of their own: the frame keeps the clear colour.
    EXPECT_EQ(picture.mRgba[0], 0x30);
    // The clear colour 0xFF3060A0 has alpha in its top byte, followed by red, green and blue; the
    // picture stores red first.
    EXPECT_EQ(picture.mRgba[1], 0x60);
    EXPECT_EQ(picture.mRgba[2], 0xA0);
    ExpectNoGsErrors();
}
