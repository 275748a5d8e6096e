#include "tools/sceneview/SceneRunner.h"

#include "base/files/FileSystem.h"
#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/system/ScratchpadStack.h"
#include "collision/physics/PhysicsInstance.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/streaming/Resource.h"
#include "core/world/RendererFrameCounter.h"
#include "effects/game/Fade.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "effects/sky/SkyScene.h"
#include "host/adapters/HostFolderDevice.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/GsOutput.h"
#include "lighting/LightingManager.h"
#include "lighting/projectors/ShadowProjector.h"
#include "mesh/static/RegularStaticMeshResourcePS2.h"
#include "mesh/static/SkyBox.h"
#include "mesh/static/StaticMeshInstance.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/Held.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"
#include "tools/sceneview/SceneCaption.h"
#include "tools/sceneview/SceneProgram.h"
#include "tools/sceneview/SceneRoom.h"
#include "tools/sceneview/SceneShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 448;
constexpr uint32_t kClearColour = 0xFF101418;

// The renderer on the scene's frame size in virtual time, the scene's classes registered, the built scene's folder
// mounted as the locator's root; all put back afterwards.
class SceneRunnerTest : public testing::Test
{
protected:
    SceneRunnerTest() : mSavedContext(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        SceneRunner::RegisterClasses();
        EXPECT_TRUE(FileSystem::Mount("scene:", new HostFolderDevice(DROVMARK_SCENE_DIR, "scene:"), false));
        ResourceLocator::GetGlobal().SetCacheRoot("scene:");
        mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
        gGlobalContext.mDatabase = mDatabase;
        LightingManager::ResetStatistics();
    }
    ~SceneRunnerTest() override
    {
        if (HwRenderer::Get()->IsInitialised())
        {
            HwRenderer::Get()->Shutdown();
        }
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        gGlobalContext.Assign(mSavedContext);
        LightingManager::ResetStatistics();
        LightingManager::ReleaseShadowLightList();
        SetRandomSeed(0);
        MicroprogramCache::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    bool DatabaseIsEmpty() const
    {
        Array<CoreObject*> left;
        mDatabase->FindAllObjectsOfClass(&CoreObject::StaticClassDescriptor, left);
        return left.IsEmpty();
    }

    // Every report the test's run made is a failure.
    static void ExpectNoReports()
    {
        for (const std::string& report : SystemReportCapture::Reports())
        {
            ADD_FAILURE() << report;
        }
    }

    void InitRenderer() { ASSERT_EQ(HwRenderer::Get()->Init(SceneDisplaySettings(kWidth, kHeight)), 1); }

    // Steps and draws the scene frame by frame as sceneview does, and reads the last frame.
    static void RunFrames(SceneRunner& scene, int frames, GsPicture& picture)
    {
        HwRenderer* renderer = HwRenderer::Get();
        RenderTarget* drawn = nullptr;
        for (int frame = 0; frame < frames; ++frame)
        {
            scene.Step();
            renderer->BeginFrame();
            // The buffer this frame draws into, read back once its list has completed.
            drawn = renderer->GetFrameBuffer(0);
            renderer->Clear(1, kClearColour, 1, 1.0f);
            scene.Draw(kWidth, kHeight);
            renderer->EndFrame();
            renderer->StampFrameTime();
            renderer->WaitForFrameShown();
        }
        const RenderTarget& buffer = *drawn;
        picture.mWidth = buffer.mWidth;
        picture.mHeight = buffer.mHeight;
        picture.mRgba.assign(size_t(buffer.mWidth) * size_t(buffer.mHeight) * 4, 0);
        ASSERT_TRUE(GraphicsPath::Get().GetGs().ReadImageAtBlock(buffer.mGsBlock, buffer.mBufferWidth,
                                                                 buffer.mPixelFormat, 0, 0, buffer.mWidth,
                                                                 buffer.mHeight, picture.mRgba.data()));
        for (size_t i = 3; i < picture.mRgba.size(); i += 4)
        {
            picture.mRgba[i] = 0xFF;
        }
    }

    TimeGuard mTime;
    HostSettingsGuard mSettings;
    MountTableGuard mMounts;
    RenderHooksGuard mHooks;
    SystemReportCapture mReports;
    GlobalContext mSavedContext;
    PathString mSavedRoot;
    uint32_t mSavedFrameCounter;
    ObjectDatabase* mDatabase = new ObjectDatabase();
};

} // namespace

// The zone walk: from the first room, the second is drawn only while the eye sees it through the doorway.
TEST_F(SceneRunnerTest, TheSecondRoomIsDrawnOnlyThroughThePortal)
{
    InitRenderer();
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    struct Case
    {
        const char* mName;
        Vector3 mEye;
        float mYaw;
        int mDrawn;
    };
    constexpr float kHalfTurn = 3.14159265f;
    const Case cases[] = {
        // Both rooms, the pillar standing beyond the doorway, the nearer crate at the edge of the view and the coronas
        // of the first room's two lights; each other view holds its room and the one corona whose bounds it meets.
        {"facing the doorway", Vector3(0.0f, 4.0f, 1.6f), 0.0f, 6},
        {"facing away from it", Vector3(0.0f, 4.0f, 1.6f), kHalfTurn, 2},
        {"facing the wall beside it", Vector3(3.5f, 7.0f, 1.6f), 0.0f, 2},
        {"standing in the second room", Vector3(0.0f, 12.0f, 1.6f), kHalfTurn / 2, 2},
    };
    GsPicture picture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        scene.SetCamera(c.mEye, c.mYaw, 0.0f);
        RunFrames(scene, 1, picture);
        EXPECT_EQ(scene.GetDrawnCount(), c.mDrawn);
    }
}

// The spot casts the pillar's shadow: the lighting manager finds the pillar as the spot's caster and draws it into a
// shadow projector, whose pass darkens the second room's floor beyond the pillar. The same frame with the pillar
// casting no shadow is lighter there and nowhere darker.
TEST_F(SceneRunnerTest, TheSpotCastsThePillarsShadowOntoTheSecondRoomsFloor)
{
    InitRenderer();
    SceneRunner scene;
    // Over the doorway, looking down into the second room at the pillar's foot.
    const Vector3 eye(0.0f, 8.6f, 2.2f);
    constexpr float kPitch = -0.6f;
    GsPicture pictures[2];
    for (bool casts : {true, false})
    {
        SCOPED_TRACE(casts ? "casting" : "not casting");
        ASSERT_TRUE(scene.Load("scene", mDatabase));
        ScenePillar* pillar = scene.GetShadow().GetPillar();
        ASSERT_NE(pillar, nullptr);
        DrawableRenderState state = *pillar->GetRenderState();
        (void)state.SetCastDynamicShadows(casts);
        (void)pillar->SetRenderState(state);
        scene.SetCamera(eye, 0.0f, kPitch);
        RunFrames(scene, 1, pictures[casts ? 0 : 1]);
        LightingManager& lighting = scene.GetLighting();
        ASSERT_EQ(lighting.GetShadowProjectorsInUse(), casts ? 1 : 0);
        if (casts)
        {
            EXPECT_EQ(lighting.GetShadowPool()[0]->GetCaster(), pillar);
        }
    }
    constexpr int kDarker = 24;
    int darker = 0;
    int lighter = 0;
    for (size_t i = 0; i < pictures[0].mRgba.size(); i += 4)
    {
        int difference = 0;
        for (size_t channel = 0; channel < 3; ++channel)
        {
            difference += int(pictures[1].mRgba[i + channel]) - int(pictures[0].mRgba[i + channel]);
        }
        darker += difference > kDarker ? 1 : 0;
        lighter += difference < 0 ? 1 : 0;
    }
    EXPECT_GT(darker, 500);
    EXPECT_EQ(lighter, 0);
    ExpectNoReports();
}

// The scene's caption is drawn over the rooms in its styles: its amber and sky-blue words show in the band it sits
// in, and nowhere else.
TEST_F(SceneRunnerTest, TheCaptionShowsItsStyledWords)
{
    InitRenderer();
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    GsPicture picture;
    RunFrames(scene, 1, picture);
    constexpr int kBandRows = 40;
    constexpr int kNear = 24;
    constexpr size_t kLeastPixels = 20;
    for (uint32_t colour : {SceneCaption::kAmber, SceneCaption::kSky})
    {
        SCOPED_TRACE(colour);
        size_t inBand = 0;
        size_t below = 0;
        for (int y = 0; y < picture.mHeight; ++y)
        {
            for (int x = 0; x < picture.mWidth; ++x)
            {
                const uint8_t* pixel = &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4];
                const bool near = std::abs(pixel[0] - int(colour >> 16 & 0xFF)) < kNear &&
                                  std::abs(pixel[1] - int(colour >> 8 & 0xFF)) < kNear &&
                                  std::abs(pixel[2] - int(colour & 0xFF)) < kNear;
                (y < kBandRows ? inBand : below) += near ? 1 : 0;
            }
        }
        EXPECT_GE(inBand, kLeastPixels);
        EXPECT_EQ(below, 0u);
    }
}

// Each surface is cut into metre tiles; the ones inside the doorway or the opening are left out.
TEST(SceneRoom, TilesLeaveTheDoorwayOpen)
{
    struct Case
    {
        const char* mName;
        Box mBox;
        Box mDoorway;
        int mTiles;
        Box mOpening = Box::Empty;
    };
    const Case cases[] = {
        // Floor and ceiling 8 x 8, four walls 8 x 3.
        {"a closed room", Box(Vector3(-4, 0, 0), Vector3(4, 8, 3)), Box::Empty, 64 + 64 + 4 * 24},
        // A doorway two tiles wide and two high (its top at 2.2 leaves the third row whole).
        {"a doorway", Box(Vector3(-4, 0, 0), Vector3(4, 8, 3)), Box(Vector3(-1, 8, 0), Vector3(1, 8, 2.2f)),
         64 + 64 + 4 * 24 - 4},
        {"a doorway in no wall", Box(Vector3(-4, 0, 0), Vector3(4, 8, 3)), Box(Vector3(-1, 4, 0), Vector3(1, 4, 2.2f)),
         64 + 64 + 4 * 24},
        {"an empty box", Box::Empty, Box::Empty, 0},
        // An opening six tiles by five in the ceiling, and one in the floor's plane that leaves the floor open too.
        {"an opening in the ceiling", Box(Vector3(-4, 0, 0), Vector3(4, 8, 3)), Box::Empty, 64 + 64 + 4 * 24 - 30,
         Box(Vector3(-3, 2, 3), Vector3(3, 7, 3))},
        {"an opening in the floor", Box(Vector3(-4, 0, 0), Vector3(4, 8, 3)), Box::Empty, 64 + 64 + 4 * 24 - 4,
         Box(Vector3(0, 0, 0), Vector3(2, 2, 0))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SceneRoom room;
        room.SetOpening(c.mOpening, 0);
        room.SetDoorway(c.mDoorway, 0);
        room.SetBox(c.mBox, 0);
        EXPECT_EQ(room.GetTileCount(), c.mTiles);
    }
}

// The sky box lives in the scene's sky scene, not in the scene's database, under a rotator that sways it by at most
// its 6 degrees about the vertical. With the looks on, the view is graded by the preset "Default" (the disc's set also
// holds "HitTint" and "Heat"), and the start fade's black filter darkens the first frames (the drawn looks follow
// their values over a few updates) and is gone after its 1.5 s: the fade slot's value falls to 0.
TEST_F(SceneRunnerTest, TheSkySwaysInItsOwnSceneAndTheViewFadesInUnderItsLook)
{
    InitRenderer();
    SceneRunner scene;
    scene.SetLooks(true);
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    SkyScene* sky = scene.GetSkyScene();
    ASSERT_NE(sky, nullptr);
    ASSERT_TRUE(sky->IsInitialized());
    Array<CoreObject*> boxes;
    mDatabase->FindAllObjectsOfClass(&SkyBox::StaticClassDescriptor, boxes);
    EXPECT_TRUE(boxes.IsEmpty());
    sky->GetDatabase()->FindAllObjectsOfClass(&SkyBox::StaticClassDescriptor, boxes);
    ASSERT_EQ(boxes.GetCount(), 1);
    for (const char* name : {"Default", "HitTint", "Heat"})
    {
        EXPECT_NE(PostProcessState::FindPreset(String(name)), nullptr) << name;
    }
    PostProcessState* looks = scene.GetPostProcess();
    ASSERT_NE(looks, nullptr);
    EXPECT_EQ(looks->GetBasePreset(), PostProcessState::FindPreset(String("Default")));
    ASSERT_NE(scene.GetFade(), nullptr);

    // The mean of the picture's red, green and blue.
    const auto mean = [](const GsPicture& picture)
    {
        double sum = 0.0;
        for (size_t i = 0; i < picture.mRgba.size(); i += 4)
        {
            sum += picture.mRgba[i] + picture.mRgba[i + 1] + picture.mRgba[i + 2];
        }
        return sum / double(picture.mRgba.size() / 4 * 3);
    };
    GsPicture picture;
    RunFrames(scene, 8, picture);
    const double dark = mean(picture);
    EXPECT_LT(dark, 8.0);
    EXPECT_GT(looks->GetSlot(PostProcessState::kSlotFade).mValue, 0.95f);
    RunFrames(scene, 100, picture);
    EXPECT_GT(mean(picture), 4.0 * dark + 40.0);
    EXPECT_EQ(looks->GetSlot(PostProcessState::kSlotFade).mValue, 0.0f);
    EXPECT_TRUE(scene.GetFade()->IsFinished());

    const Matrix4x4 turned = static_cast<SkyBox*>(boxes[0])->GetWorldTransform();
    constexpr float kDegrees = 57.29578f;
    const float yaw = std::atan2(turned.GetRow3(0).y, turned.GetRow3(0).x) * kDegrees;
    EXPECT_NE(yaw, 0.0f);
    EXPECT_LE(std::fabs(yaw), 6.0f);
    EXPECT_NEAR(turned.GetRow3(2).z, 1.0f, 1e-5f);
    ExpectNoReports();
}

// The sky box takes its faces from the disc's sky mesh and is drawn around the eye wherever the eye goes, out at the
// far plane: looking up, the sky shows through the first room's opening, and the second room's ceiling hides it.
TEST_F(SceneRunnerTest, TheSkyFollowsTheEyeAndShowsThroughTheOpening)
{
    InitRenderer();
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    SkyBox* sky = scene.GetSky();
    ASSERT_NE(sky, nullptr);
    for (int face = 0; face < SkyBox::FaceCount; ++face)
    {
        SCOPED_TRACE(face);
        const Material* material = sky->GetMaterial(face);
        ASSERT_NE(material, nullptr);
        ASSERT_EQ(material->GetLayerCount(), 1);
        ASSERT_NE(material->GetLayer(0).GetTexture(), nullptr);
        EXPECT_NE(material->GetLayer(0).GetTexture()->GetHwTexture(), nullptr);
    }
    struct Case
    {
        const char* mName;
        Vector3 mEye;
        bool mSkyAbove;
    };
    const Case cases[] = {
        {"under the opening", Vector3(0.0f, 4.0f, 1.6f), true},
        {"elsewhere under the opening", Vector3(-2.0f, 6.5f, 1.0f), true},
        {"under the second room's ceiling", Vector3(0.0f, 12.0f, 1.6f), false},
    };
    constexpr float kLookingUp = 1.5f;
    constexpr float kFarPlane = 100.0f;
    constexpr float kNear = 1e-3f;
    GsPicture picture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        scene.SetCamera(c.mEye, 0.0f, kLookingUp);
        RunFrames(scene, 1, picture);
        const Matrix4x4 drawn = sky->ComputeDrawMatrix(&scene.GetView());
        const Vector3 at = drawn.GetTranslation();
        EXPECT_NEAR(at.x, c.mEye.x, kNear);
        EXPECT_NEAR(at.y, c.mEye.y, kNear);
        EXPECT_NEAR(at.z, c.mEye.z, kNear);
        // Its corners, the farthest points of the cube, reach the far plane and no farther.
        EXPECT_NEAR(drawn.GetRow3(0).Length() * std::sqrt(3.0f), kFarPlane, kFarPlane * kNear);
        // The sky is blue; the ceiling's panel is grey.
        const uint8_t* centre =
            &picture.mRgba[(size_t(picture.mHeight / 2) * size_t(picture.mWidth) + size_t(picture.mWidth / 2)) * 4];
        constexpr int kBlueOverRed = 50;
        const bool blue = int(centre[2]) - int(centre[0]) > kBlueOverRed;
        EXPECT_EQ(blue, c.mSkyAbove) << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);
    }
    ExpectNoReports();
}

// Sums the picture's rows below the caption: the changes of brightness larger than a step between pixels a few apart
// along a row (filtered textures change over several pixels), and the brightness.
struct PictureFigures
{
    int64_t mEdges = 0;
    int64_t mBrightness = 0;
};
PictureFigures MeasureBelowCaption(const GsPicture& picture)
{
    constexpr int kCaptionRows = 40;
    constexpr int kEdgeStep = 60;
    constexpr int kApart = 6;
    PictureFigures figures;
    for (int y = kCaptionRows; y < picture.mHeight; ++y)
    {
        for (int x = 0; x + kApart < picture.mWidth; ++x)
        {
            const uint8_t* pixel = &picture.mRgba[(size_t(y) * size_t(picture.mWidth) + size_t(x)) * 4];
            const int here = pixel[0] + pixel[1] + pixel[2];
            const int next = pixel[4 * kApart] + pixel[4 * kApart + 1] + pixel[4 * kApart + 2];
            figures.mEdges += std::abs(here - next) > kEdgeStep ? 1 : 0;
            figures.mBrightness += here;
        }
    }
    return figures;
}

// The rooms' floors, walls and ceilings draw with the materials the scene's file gives them, whose textures it loads
// from the disc: looking down at the first room's floor, its checks show (many more edges than the flat floor without
// its material), and the tiles keep their own light (the floor with the scene's lights taken away is much darker).
TEST_F(SceneRunnerTest, TheRoomsSampleTheirTexturesUnderTheirTilesLight)
{
    InitRenderer();
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    Array<CoreObject*> rooms;
    mDatabase->FindAllObjectsOfClass(&SceneRoom::StaticClassDescriptor, rooms);
    ASSERT_EQ(rooms.GetCount(), 2);
    const char* const textures[SceneRoom::SurfaceCount] = {"room_floor", "room_brick", "room_panel"};
    for (CoreObject* object : rooms)
    {
        const SceneRoom* room = static_cast<SceneRoom*>(object);
        for (int surface = 0; surface < SceneRoom::SurfaceCount; ++surface)
        {
            SCOPED_TRACE(textures[surface]);
            const Material* material = room->GetMaterial(surface);
            ASSERT_NE(material, nullptr);
            ASSERT_GE(material->GetLayerCount(), 1);
            Texture* texture = material->GetLayer(0).GetTexture();
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetName(), String(textures[surface]));
            ASSERT_NE(texture->GetHwTexture(), nullptr) << "the texture's pixels were not loaded";
            const HwLayer layer = room->GetSurfaceLayer(surface);
            EXPECT_EQ(layer.mTexture, texture->GetHwTexture());
            EXPECT_EQ(layer.mTextured, 1);
            // Lit per tile, although the material's pass is unlit.
            EXPECT_EQ(material->GetLayer(0).mState.mLightingMode, 0);
            EXPECT_NE(layer.mLightingMode, 0);
        }
    }

    // Above the first room's floor near the omni light, looking straight down.
    scene.SetCamera(Vector3(-2.0f, 2.0f, 2.6f), 0.0f, -1.55f);
    GsPicture textured;
    RunFrames(scene, 1, textured);
    Material* floors[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        SceneRoom* room = static_cast<SceneRoom*>(rooms[i]);
        floors[i] = room->GetFloor();
        floors[i]->AddRef();
        room->SetMaterial(SceneRoom::Floor, nullptr);
    }
    GsPicture flat;
    RunFrames(scene, 1, flat);
    for (int i = 0; i < 2; ++i)
    {
        static_cast<SceneRoom*>(rooms[i])->SetMaterial(SceneRoom::Floor, floors[i]);
        floors[i]->Release();
    }
    scene.GetLighting().RemoveAllObjects();
    GsPicture unlit;
    RunFrames(scene, 1, unlit);

    const PictureFigures a = MeasureBelowCaption(textured);
    const PictureFigures b = MeasureBelowCaption(flat);
    const PictureFigures c = MeasureBelowCaption(unlit);
    constexpr int64_t kFewestCheckEdges = 2000;
    EXPECT_GT(a.mEdges, 2 * b.mEdges + kFewestCheckEdges) << a.mEdges << " " << b.mEdges;
    EXPECT_LT(c.mBrightness * 2, a.mBrightness) << c.mBrightness << " " << a.mBrightness;
    ExpectNoReports();
}

// The disc's crate and pillar meshes stand where the scene's file places them, each in its room's zone: drawn through
// the zone walk when the eye looks their way (the pillar through the doorway), textured as the disc made them, and
// what they cover changes when they are taken away.
TEST_F(SceneRunnerTest, TheDiscsMeshesStandInTheirRoomsAndAreDrawnThroughTheZones)
{
    InitRenderer();
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    Array<CoreObject*> found;
    mDatabase->FindAllObjectsOfClass(&StaticMeshInstance::StaticClassDescriptor, found);
    ASSERT_EQ(found.GetCount(), 3);
    StaticMeshInstance* crates[2] = {};
    StaticMeshInstance* pillar = nullptr;
    const Box firstRoom(Vector3(-4, 0, 0), Vector3(4, 8, 3));
    const Box secondRoom(Vector3(-4, 8.2f, 0), Vector3(4, 16, 3));
    for (CoreObject* object : found)
    {
        StaticMeshInstance* mesh = static_cast<StaticMeshInstance*>(object);
        auto* resource = RttiCast<RegularStaticMeshResourcePS2>(mesh->GetResource());
        ASSERT_NE(resource, nullptr);
        SCOPED_TRACE(resource->GetName().GetText());
        EXPECT_TRUE(resource->GetData().IsCached());
        for (const StaticMeshBatch* batch : resource->GetData().GetBatches())
        {
            ASSERT_NE(batch->mMaterial, nullptr);
            ASSERT_EQ(batch->mMaterial->GetLayerCount(), 1);
            ASSERT_NE(batch->mMaterial->GetLayer(0).GetTexture(), nullptr);
        }
        const bool isPillar = resource->GetName() == String("pillar");
        (isPillar ? pillar : crates[crates[0] == nullptr ? 0 : 1]) = mesh;
        // Inside its room, standing on the floor.
        const Box& room = isPillar ? secondRoom : firstRoom;
        Box bounds = Box::Empty;
        mesh->GetBounds(bounds);
        EXPECT_TRUE(bounds.mMin.x > room.mMin.x && bounds.mMax.x < room.mMax.x && bounds.mMin.y > room.mMin.y &&
                    bounds.mMax.y < room.mMax.y && bounds.mMax.z <= room.mMax.z);
        EXPECT_NEAR(bounds.mMin.z, 0.0f, 1e-4f);
    }
    ASSERT_NE(crates[1], nullptr);
    ASSERT_NE(pillar, nullptr);

    struct Case
    {
        const char* mName;
        float mYaw;
        bool mCrates;
        bool mPillar;
    };
    constexpr float kHalfTurn = 3.14159265f;
    const Case cases[] = {
        {"towards the crates", 0.85f, true, false},
        {"through the doorway", -0.3f, false, true},
        {"away from both", kHalfTurn, false, false},
    };
    const Vector3 eye(0.0f, 3.0f, 1.2f);
    GsPicture picture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        scene.SetCamera(eye, c.mYaw, 0.0f);
        RunFrames(scene, 1, picture);
        const auto& visible = scene.GetZoneManager().GetVisibleSet();
        EXPECT_EQ(visible.Find(crates[0]) != nullptr, c.mCrates);
        EXPECT_EQ(visible.Find(crates[1]) != nullptr, c.mCrates);
        EXPECT_EQ(visible.Find(pillar) != nullptr, c.mPillar);
    }

    // Towards the crates, with and without them.
    scene.SetCamera(eye, 0.85f, 0.0f);
    GsPicture with;
    RunFrames(scene, 1, with);
    Held<StaticMeshResource> crate(crates[0]->GetResource());
    for (StaticMeshInstance* mesh : crates)
    {
        mesh->SetResource(nullptr, 0);
    }
    GsPicture without;
    RunFrames(scene, 1, without);
    for (StaticMeshInstance* mesh : crates)
    {
        mesh->SetResource(crate.Get(), 0);
    }
    size_t changed = 0;
    for (size_t i = 0; i < with.mRgba.size(); i += 4)
    {
        changed += std::memcmp(&with.mRgba[i], &without.mRgba[i], 3) != 0 ? 1 : 0;
    }
    constexpr size_t kFewestCovered = 2000;
    EXPECT_GT(changed, kFewestCovered);
    ExpectNoReports();
}

// A scene that cannot be read, or holds no zone, is refused with a report and leaves nothing loaded.
TEST_F(SceneRunnerTest, UnusableScenesAreRefusedWithAReport)
{
    MemoryFileDevice* device = new MemoryFileDevice("mem:");
    ASSERT_TRUE(FileSystem::Mount("mem:", device, false));
    ResourceLocator::GetGlobal().SetCacheRoot("mem:");
    CoreFileWriter writer;
    std::string bytes;
    std::string error;
    ASSERT_TRUE(ParseCoreFileText("record \"OmniLight\"\nentry \"Color.Intensity\" float\nobject 1\n"
                                  "set \"Color.Intensity\" 2\nown u32 1\n",
                                  writer, error))
        << error;
    ASSERT_TRUE(writer.Build(bytes, error)) << error;
    device->SetFile("lights.Core", bytes);
    struct Case
    {
        const char* mName;
        const char* mFile;
        const char* mReport;
    };
    const Case cases[] = {
        {"a missing file", "missing", "cannot be read"},
        {"a scene of lights only", "lights", "holds no zone"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture::Clear();
        SceneRunner scene;
        EXPECT_FALSE(scene.Load(c.mFile, mDatabase));
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport));
        Array<CoreObject*> left;
        mDatabase->FindAllObjectsOfClass(&CoreObject::StaticClassDescriptor, left);
        EXPECT_TRUE(left.IsEmpty());
    }
}

// The crates fall from under the ceiling and come to rest on the first room's floor, inside the room; unloading the
// scene takes their worlds out of the database and puts the collision world that was current back.
TEST_F(SceneRunnerTest, CratesFallAndComeToRestOnTheFloor)
{
    constexpr int kSettleFrames = 180;
    constexpr float kSlack = 0.03f;
    constexpr float kRestingSpeed = 0.05f;
    const float half = 0.5f * SceneCrates::kCrateSize;
    // A crate resting on an edge holds its centre at most half a face diagonal up.
    const float highestRest = half * std::sqrt(2.0f) + kSlack;
    CollisionInterface* before = gGlobalContext.mCollisionInterface;
    {
        SceneRunner scene;
        ASSERT_TRUE(scene.Load("scene", mDatabase));
        const SceneCrates& crates = scene.GetCrates();
        ASSERT_GT(crates.GetCrateCount(), 0);
        for (int i = 0; i < crates.GetCrateCount(); ++i)
        {
            EXPECT_GT(crates.GetCrate(i)->GetWorldTransform().GetTranslation().z, highestRest + half);
        }
        for (int frame = 0; frame < kSettleFrames; ++frame)
        {
            scene.Step();
        }
        for (int i = 0; i < crates.GetCrateCount(); ++i)
        {
            SCOPED_TRACE(i);
            const Vector3 at = crates.GetCrate(i)->GetWorldTransform().GetTranslation();
            EXPECT_GE(at.z, half - kSlack);
            EXPECT_LE(at.z, highestRest);
            EXPECT_TRUE(at.x > -4.0f && at.x < 4.0f && at.y > 0.0f && at.y < 8.0f);
            EXPECT_LT(crates.GetCrate(i)->GetLinearVelocity().Length(), kRestingSpeed);
        }
        scene.Unload();
        Array<CoreObject*> left;
        mDatabase->FindAllObjectsOfClass(&CoreObject::StaticClassDescriptor, left);
        EXPECT_TRUE(left.IsEmpty());
    }
    EXPECT_EQ(gGlobalContext.mCollisionInterface, before);
}

// The figure rests, is asked to walk, walks one lap of its loop in its walk state and rests again before its next lap:
// always on the loop, facing along it, moving only while the machine is in the walk state.
TEST_F(SceneRunnerTest, TheFigureRestsThenWalksALapOfItsLoopThroughItsStates)
{
    constexpr float kOnLoop = 1e-3f;
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    const SceneFigure& figure = scene.GetFigure();
    ASSERT_TRUE(figure.IsCreated());
    const Vector3 centre = figure.GetCentre();
    const float radius = figure.GetRadius();
    const Vector3 start = figure.GetPosition();
    const float lap = 2.0f * 3.14159265f * radius;
    const int frames = int((2.0f * SceneFigure::kRestTime + lap / SceneFigure::kWalkSpeed) / SceneRunner::kStep) + 60;
    std::vector<std::string> states;
    int firstWalk = -1;
    float farthest = 0.0f;
    for (int frame = 0; frame < frames; ++frame)
    {
        const float before = figure.GetDistance();
        scene.Step();
        const std::string state = figure.GetStateName().GetText();
        if (states.empty() || states.back() != state)
        {
            states.push_back(state);
        }
        if (state == SceneFigure::kWalkState && firstWalk < 0)
        {
            firstWalk = frame;
        }
        const Vector3 at = figure.GetPosition();
        const Vector3 out = at - centre;
        ASSERT_NEAR(out.Length(), radius, kOnLoop) << "frame " << frame;
        ASSERT_EQ(at.z, centre.z) << "frame " << frame;
        ASSERT_NEAR(figure.GetFacing().Length(), 1.0f, kOnLoop);
        ASSERT_NEAR(Vector3::Dot(figure.GetFacing(), out), 0.0f, kOnLoop) << "frame " << frame;
        if (state == SceneFigure::kWalkState)
        {
            ASSERT_GT(figure.GetDistance(), before) << "frame " << frame;
        }
        else
        {
            ASSERT_EQ(figure.GetDistance(), before) << "frame " << frame;
        }
        farthest = std::max(farthest, (at - start).Length());
    }
    const std::vector<std::string> expected = {SceneFigure::kIdleState, SceneFigure::kWalkState,
                                               SceneFigure::kIdleState, SceneFigure::kWalkState};
    EXPECT_EQ(states, expected);
    EXPECT_GE(float(firstWalk + 1) * SceneRunner::kStep, SceneFigure::kRestTime);
    EXPECT_EQ(figure.GetLaps(), 1);
    // Across the loop from where it started, at some time.
    EXPECT_GT(farthest, 2.0f * radius - 0.05f);
}

// Each cycle of the walk gives one footfall, where the figure stands; resting gives none.
TEST_F(SceneRunnerTest, TheFigureFallsOnItsFeetOncePerWalkCycleWhereItStands)
{
    constexpr float kWalkCycle = 1.0f;
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    const SceneFigure& figure = scene.GetFigure();
    const float lapTime = 2.0f * 3.14159265f * figure.GetRadius() / SceneFigure::kWalkSpeed;
    const int frames = int((SceneFigure::kRestTime + lapTime) / SceneRunner::kStep);
    int footfalls = 0;
    bool walked = false;
    for (int frame = 0; frame < frames; ++frame)
    {
        scene.Step();
        walked = walked || figure.GetStateName() == String(SceneFigure::kWalkState);
        for (const Vector3& at : figure.GetFootfalls())
        {
            EXPECT_TRUE(walked) << "frame " << frame;
            // Where it stood at the start of the step, at most one step's walk behind.
            EXPECT_LE((at - figure.GetPosition()).Length(), SceneFigure::kWalkSpeed * SceneRunner::kStep + 1e-4f)
                << "frame " << frame;
            ++footfalls;
        }
    }
    EXPECT_GE(footfalls, int(lapTime / kWalkCycle) - 1);
    EXPECT_LE(footfalls, int(lapTime / kWalkCycle) + 1);
}

// A figure whose files are missing, or whose state machine file holds no machine, is refused with a report and leaves
// nothing of its files in the database.
TEST_F(SceneRunnerTest, FiguresThatCannotBeReadAreRefusedWithAReport)
{
    struct Case
    {
        const char* mName;
        const char* mFigure;
        const char* mStates;
    };
    const Case cases[] = {
        {"a missing figure", "chars/figure/missing", "figure_states"},
        {"missing states", "chars/figure/figure", "missing_states"},
        {"states without a machine", "chars/figure/figure", "scene"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture::Clear();
        SceneFigure figure;
        EXPECT_FALSE(figure.Create(c.mFigure, c.mStates, mDatabase, Vector3(0.0f, 0.0f, 0.0f), 1.0f));
        EXPECT_FALSE(figure.IsCreated());
        EXPECT_TRUE(SystemReportCapture::Contains("cannot be read"));
        figure.Step(SceneRunner::kStep);
        EXPECT_TRUE(DatabaseIsEmpty());
    }
}

// The figure wears its skinned mesh, read from beside its own file and bound to its skeleton; without that file it is
// still made, the missing mesh is reported and its boxes stand in.
TEST_F(SceneRunnerTest, TheFigureWearsItsSkinnedMeshOrFallsBackToBoxesWithAReport)
{
    // The figure and its machine copied without the mesh.
    HostTemporaryFolder bare;
    ASSERT_TRUE(bare.MakeDirectory("chars"));
    ASSERT_TRUE(bare.MakeDirectory("chars/figure"));
    for (const char* file : {"chars/figure/figure.Core", "figure_states.Core"})
    {
        std::filesystem::copy_file(std::string(DROVMARK_SCENE_DIR) + "/" + file, bare.GetPath() + "/" + file);
    }
    ASSERT_TRUE(FileSystem::Mount("bare:", new HostFolderDevice(bare.GetPath(), "bare:"), false));
    struct Case
    {
        const char* mName;
        const char* mRoot;
        bool mHasMesh;
    };
    const Case cases[] = {
        {"the mesh beside the figure", "scene:", true},
        {"no mesh beside the figure", "bare:", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ResourceLocator::GetGlobal().SetCacheRoot(c.mRoot);
        SystemReportCapture::Clear();
        SceneFigure figure;
        ASSERT_TRUE(figure.Create("chars/figure/figure", "figure_states", mDatabase, Vector3(0.0f, 0.0f, 0.0f), 1.0f));
        EXPECT_EQ(figure.HasMesh(), c.mHasMesh);
        EXPECT_EQ(SystemReportCapture::Contains("drawn as boxes"), !c.mHasMesh);
        figure.Destroy();
        EXPECT_TRUE(DatabaseIsEmpty());
    }
}

// The columns are optional: a scene folder without their file still loads and runs, with the missing file reported
// and no column stood or drawn.
TEST_F(SceneRunnerTest, TheSceneStandsItsColumnsOrRunsWithoutThemWithAReport)
{
    // The scene copied without the column's file and its stream.
    HostTemporaryFolder bare;
    std::filesystem::copy(DROVMARK_SCENE_DIR, bare.GetPath(), std::filesystem::copy_options::recursive);
    for (const char* file : {"meshes/column.Core", "meshes/column.CoreStream"})
    {
        ASSERT_TRUE(std::filesystem::remove(bare.GetPath() + "/" + file)) << file;
    }
    ASSERT_TRUE(FileSystem::Mount("bare:", new HostFolderDevice(bare.GetPath(), "bare:"), false));
    InitRenderer();
    struct Case
    {
        const char* mName;
        const char* mRoot;
        int mColumns;
    };
    const Case cases[] = {
        {"the columns beside the scene", "scene:", SceneColumns::kPlaceCount},
        {"no columns beside the scene", "bare:", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ResourceLocator::GetGlobal().SetCacheRoot(c.mRoot);
        SystemReportCapture::Clear();
        SceneRunner scene;
        ASSERT_TRUE(scene.Load("scene", mDatabase));
        EXPECT_EQ(scene.GetColumns().GetCount(), c.mColumns);
        EXPECT_EQ(SystemReportCapture::Contains("columns"), c.mColumns == 0);
        GsPicture picture;
        RunFrames(scene, 2, picture);
        scene.Unload();
        EXPECT_TRUE(DatabaseIsEmpty());
    }
}

// The ragdoll falls limp from its tilted stand, comes to rest lying on the first room's floor (above it, not through
// it) and stays where it rests.
TEST_F(SceneRunnerTest, TheRagdollFallsAndComesToRestLyingOnTheFloor)
{
    constexpr int kMostFrames = 900;
    constexpr float kSlack = 0.01f;
    constexpr float kLyingHeight = 0.6f;
    // A resting body's particles stay put; its bones are rebuilt from them each step, to within rounding.
    constexpr float kStill = 1e-4f;
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    const SceneRagdoll& ragdoll = scene.GetRagdoll();
    ASSERT_TRUE(ragdoll.IsCreated());
    EXPECT_GT(ragdoll.GetLowestPoint(), 0.5f);
    // It steps at its own rate: one of its steps for as many of the scene's as make up its length.
    const int sceneStepsPerStep = int(std::lround(SceneRagdoll::kStepTime / SceneRunner::kStep));
    for (int step = 1; step <= 2 * sceneStepsPerStep; ++step)
    {
        scene.Step();
        EXPECT_EQ(ragdoll.GetStepCount(), step / sceneStepsPerStep) << "scene step " << step;
    }
    int frame = 0;
    for (; frame < kMostFrames && !(ragdoll.GetStepCount() > 0 && ragdoll.IsAtRest()); ++frame)
    {
        scene.Step();
        ASSERT_GT(ragdoll.GetLowestPoint(), -kSlack) << "frame " << frame;
    }
    ASSERT_LT(frame, kMostFrames) << "not at rest";
    const Array<Vector3> rested = ragdoll.GetJoints();
    for (const Vector3& joint : rested)
    {
        EXPECT_TRUE(std::isfinite(joint.x) && std::isfinite(joint.y) && std::isfinite(joint.z));
        EXPECT_TRUE(joint.x > -4.0f && joint.x < 4.0f && joint.y > 0.0f && joint.y < 8.0f);
        EXPECT_LT(joint.z, kLyingHeight);
    }
    for (int more = 0; more < 60; ++more)
    {
        scene.Step();
    }
    EXPECT_TRUE(ragdoll.IsAtRest());
    ASSERT_EQ(ragdoll.GetJoints().GetCount(), rested.GetCount());
    for (int i = 0; i < rested.GetCount(); ++i)
    {
        EXPECT_LT((ragdoll.GetJoints()[i] - rested[i]).Length(), kStill) << "joint " << i;
    }
}

// The fire and the smoke column stand in the first room: their instances are stepped by the particle manager (the
// scene's camera seeing them) and drawn after the rest of the frame, each system keeping within its capacity.
TEST_F(SceneRunnerTest, TheFireAndTheSmokeColumnBurnInTheFirstRoom)
{
    InitRenderer();
    SceneRunner scene;
    ASSERT_TRUE(scene.Load("scene", mDatabase));
    Array<CoreObject*> found;
    mDatabase->FindAllObjectsOfClass(&ParticleSystemInstance::StaticClassDescriptor, found);
    ASSERT_EQ(found.GetCount(), 2);
    scene.SetCamera(Vector3(0.0f, 3.0f, 1.6f), 0.0f, 0.0f);
    GsPicture picture;
    RunFrames(scene, 60, picture);
    for (CoreObject* object : found)
    {
        auto* instance = RttiCast<ParticleSystemInstance>(object);
        SCOPED_TRACE(instance->GetResource()->GetName().GetText());
        ASSERT_TRUE(instance->IsActive());
        ASSERT_NE(instance->GetState(), nullptr);
        EXPECT_GT(instance->GetState()->mCount, 4);
        EXPECT_LE(instance->GetState()->mCount, instance->GetResource()->GetMaxParticles());
        EXPECT_TRUE(instance->IsVisible());
        EXPECT_EQ(instance->GetDrawStamp(), scene.GetView().mDrawStamp);
    }
    EXPECT_GT(scene.GetParticles().CountParticles(), 10);
    scene.Unload();
}
