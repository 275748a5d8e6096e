#include "game/system/GameView.h"

#include "base/system/ScratchpadStack.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "game/GameLibrary.h"
#include "render/DrawList.h"
#include "render/core/HwRenderer.h"
#include "render/material/RenderZone.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// A registry with the game's classes, a world database with its render zone manager and the renderer made afresh;
// the renderer's zoom and fog and the default field of view are put back afterwards.
class GameViewTest : public testing::Test
{
protected:
    GameViewTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterGameClasses();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mWorld.mDatabase = mDatabase;
        mWorld.mRenderZones =
            static_cast<RenderZoneManager*>(mDatabase->GetManagerOfClass(&RenderZoneManager::StaticClassDescriptor));
        ScratchpadStack::Reset();
        HwRenderer::Create();
    }
    ~GameViewTest() override
    {
        GameView::sDefaultFieldOfView = mSavedDefault;
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        HwRenderer::Create();
        ScratchpadStack::Reset();
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // A fogged zone over x and y in [-10, 10], 10 high, whose far plane is 40.
    void AddFoggedZone()
    {
        RenderZone* zone = new RenderZone();
        Array<Vector2> points;
        points.Add(Vector2(-10.0f, -10.0f));
        points.Add(Vector2(10.0f, -10.0f));
        points.Add(Vector2(10.0f, 10.0f));
        points.Add(Vector2(-10.0f, 10.0f));
        zone->SetPoints(points);
        zone->SetHeight(10.0f);
        zone->mFarPlane = 40.0f;
        zone->mFogEnabled = true;
        zone->mFogStart = 5.0f;
        zone->mFogEnd = 30.0f;
        zone->mFogColour = Colour(0xFF336699u);
        mDatabase->AddObject(zone);
    }

    // A camera at the place looking along +y, z up.
    static GameViewCamera CameraAt(const Vector3& place)
    {
        GameViewCamera camera;
        camera.mTransform.SetRow3(0, Vector3(1.0f, 0.0f, 0.0f));
        camera.mTransform.SetRow3(1, Vector3(0.0f, 1.0f, 0.0f));
        camera.mTransform.SetRow3(2, Vector3(0.0f, 0.0f, 1.0f));
        camera.mTransform.SetRow3(3, place);
        camera.mFar = 100.0f;
        return camera;
    }

    GlobalContext mSaved;
    float mSavedDefault = GameView::sDefaultFieldOfView;
    ObjectDatabase* mDatabase = nullptr;
    GameViewWorld mWorld;
    const IntRect mViewport = {0, 0, 64, 48};
};

// The zoom factor is 1 at the default field of view and grows as the view narrows; a field of view that has no zoom
// (0, or not a number) leaves distances as they are.
TEST_F(GameViewTest, TheZoomFactorComparesTheFieldOfViewWithTheDefault)
{
    struct Case
    {
        float mFieldOfView;
        float mScale;
    };
    const float narrow = std::tan(37.5f * 0.017453294f) / std::tan(15.0f * 0.017453294f);
    const Case cases[] = {
        {75.0f, 1.0f}, {30.0f, narrow}, {0.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "field of view " << c.mFieldOfView);
        HwRenderer::Get()->SetDistanceScale(-5.0f);
        GameView::SetZoomFactor(c.mFieldOfView);
        EXPECT_FLOAT_EQ(DrawList::GetDistanceScale(), c.mScale);
    }
    // A program whose own camera sets the default draws at its field of view with distances as they are.
    GameView::sDefaultFieldOfView = 70.0f;
    GameView::SetZoomFactor(70.0f);
    EXPECT_EQ(DrawList::GetDistanceScale(), 1.0f);
}

// The render zone at the camera sets its far distance and the fog of the world drawing; away from the zone the
// camera keeps its far distance and the fog is off.
TEST_F(GameViewTest, TheRenderZoneAtTheEyeSetsTheFarPlaneAndTheFog)
{
    AddFoggedZone();
    struct Case
    {
        Vector3 mEye;
        float mFar;
        int32_t mFogMode;
    };
    const Case cases[] = {{Vector3(0.0f, 0.0f, 2.0f), 40.0f, GameView::kFogOn & 0xFF},
                          {Vector3(50.0f, 0.0f, 2.0f), 100.0f, 0}};
    GameView view;
    MsgUpdate message;
    message.mDelta = 0.04f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "eye x " << c.mEye.x);
        ++message.mCounter;
        GameViewCamera camera = CameraAt(c.mEye);
        const int32_t stamp = view.GetRenderView().mDrawStamp;
        view.Prepare(message, camera, mViewport, mWorld);
        EXPECT_EQ(camera.mFar, c.mFar);
        EXPECT_EQ(view.GetRenderView().mDrawStamp, stamp + 1);
        EXPECT_EQ(view.GetRenderView().mTimeStep, 0.04f);
        EXPECT_EQ(view.GetRenderView().mDatabase, mDatabase);
        EXPECT_EQ(view.GetRenderView().mEyePosition.x, c.mEye.x);
        view.DrawWorld(mWorld);
        HwRenderer* renderer = HwRenderer::Get();
        EXPECT_EQ(renderer->GetFogMode(), c.mFogMode);
        if (c.mFogMode != 0)
        {
            EXPECT_EQ(renderer->GetFogStart(), 5.0f);
            EXPECT_EQ(renderer->GetFogEnd(), 30.0f);
        }
        EXPECT_EQ(renderer->GetCameraMode(), kCamera3D);
    }
}
// A new level's frames count from the start again: a view prepared with the stamp of the last level's last frame
// still draws the new level's world, not the database that went with the old one.
TEST_F(GameViewTest, AViewPreparedAgainWithTheSameStampTakesTheCurrentWorld)
{
    GameView view;
    MsgUpdate message;
    message.mCounter = 7;
    GameViewCamera camera = CameraAt(Vector3(50.0f, 0.0f, 2.0f));
    GameViewWorld gone = mWorld;
    gone.mDatabase = nullptr;
    gone.mLighting = nullptr;
    view.Prepare(message, camera, mViewport, gone);
    EXPECT_EQ(view.GetRenderView().mDatabase, nullptr);
    view.Prepare(message, camera, mViewport, mWorld);
    EXPECT_EQ(view.GetRenderView().mDatabase, mDatabase);
    EXPECT_EQ(view.GetRenderView().mLightingManager, mWorld.mLighting);
}
} // namespace
