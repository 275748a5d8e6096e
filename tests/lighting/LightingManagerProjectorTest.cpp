#include "core/object/GlobalContext.h"
#include "lighting/Light.h"
#include "lighting/LightingManager.h"
#include "lighting/projectors/Projector.h"
#include "lighting/projectors/ShadowProjector.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "tests/lighting/LightingTestSupport.h"
#include "tests/lighting/MeshDrawables.h"
#include "tests/lighting/projectors/ProjectorTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

// A receiver (or caster) of dynamic shadows with fixed bounds.
std::unique_ptr<LitDrawable> MakeDrawable(const Box& bounds, bool receives, bool casts)
{
    auto drawable = std::make_unique<LitDrawable>(bounds);
    (void)drawable->mState.SetReceivesDynamicShadows(receives);
    (void)drawable->mState.SetCastDynamicShadows(casts);
    return drawable;
}

class LightingManagerProjectorTest : public LightingTest
{
protected:
    LightingManagerProjectorTest() : mSavedVisibility(gGlobalContext.mVisibilitySystem)
    {
        gGlobalContext.mVisibilitySystem = &mVisibility;
    }
    ~LightingManagerProjectorTest() override
    {
        mManager.RemoveAllObjects();
        gGlobalContext.mVisibilitySystem = mSavedVisibility;
    }

    // A visible projector of the class at the origin looking along +y, owned by the manager.
    template <typename T>
    T* AddProjector(const Vector3& position = Vector3(0, 0, 0))
    {
        T* projector = MakeHeld<T>();
        projector->SetTranslation(position.x, position.y, position.z);
        projector->SetVisible(true);
        mManager.AddObject(projector);
        projector->Release();
        return projector;
    }

    VisibilitySystem* mSavedVisibility;
    ListVisibility mVisibility;
    LightingManager mManager;
    RenderView mView;
};

// The projector tests with the renderer running a frame seen from (0, -6, 0) along +y.
class ProjectedMeshTest : public LightingManagerProjectorTest
{
protected:
    // One opaque layer; the test holds a reference, the meshes drawing with it take their own.
    static void MakeOneLayer(Material& material)
    {
        material.AddRef();
        Material::Layer layer;
        layer.mState.mBlendMode = kBlendWrite;
        layer.mState.mAlphaValue = 255;
        EXPECT_TRUE(material.InsertLayer(0, layer));
        material.UpdateLayerSummary();
    }

    static void BeginFrame()
    {
        HwRenderer* renderer = HwRenderer::Get();
        renderer->BeginFrame();
        renderer->ResetRenderState();
        Matrix4x4 projection;
        projection.SetPerspective(-1.0f, 1.0f, -0.5f, 0.5f, 1.0f, 100.0f);
        Matrix4x4 view = Matrix4x4::Identity;
        view.SetRow3(3, Vector3(0.0f, 6.0f, 0.0f));
        renderer->SetCamera(kCamera3D);
        renderer->SetProjectionMatrix(projection);
        renderer->SetViewMatrix(view);
    }

    // The projector byte of the only program the material's cache holds, and whether that program has the projector
    // pass's entry.
    static std::pair<uint64_t, bool> DrawnKey(Material& material)
    {
        const ProgramReferenceList& cache = material.GetProgramCache();
        EXPECT_EQ(cache.GetCount(), 1);
        if (cache.GetCount() != 1)
        {
            return {0, false};
        }
        return {cache[0].mKey >> 32, cache[0].mProgram->mSecondEntry != 0};
    }

    RunningRenderer mRenderer{64, 32, 256 * 1024};
};

} // namespace

// AssignLights points the view at the frame's projector table, through which the console meshes find the projectors
// their lighting records name: a static and a skinned mesh in a projector's volume draw its pass (one used slot, a
// program with the projector entry); the same meshes outside it draw their layer passes only.
TEST_F(ProjectedMeshTest, StaticAndSkinnedMeshesInAProjectorsVolumeDrawItsPassThroughTheView)
{
    ASSERT_TRUE(mRenderer.IsStarted());
    Projector* projector = AddProjector<TextureProjector>();
    struct Case
    {
        const char* mName;
        Vector3 mCentre;
        std::pair<uint64_t, bool> mKey;
    };
    const Case cases[] = {
        {"in the projector's volume", Vector3(0, 5, 0), {1, true}},
        {"behind the projector", Vector3(0, -3, 0), {0, false}},
    };
    for (const Case& c : cases)
    {
        for (bool skinned : {false, true})
        {
            SCOPED_TRACE(std::string(c.mName) + (skinned ? ", skinned" : ", static"));
            BeginFrame();
            RenderView view;
            mManager.AssignLights(&view);
            ASSERT_NE(view.mProjectors, nullptr);
            EXPECT_EQ(view.mProjectors->Find(0), &projector->GetLayer());
            const Box bounds = BoxAround(c.mCentre, 1.0f);
            const Vector3& p = c.mCentre;
            const Vector3 corners[4] = {p + Vector3(-1, 0, -1), p + Vector3(1, 0, -1), p + Vector3(1, 0, 1),
                                        p + Vector3(-1, 0, 1)};
            Material material;
            MakeOneLayer(material);
            std::unique_ptr<LitDrawable> mesh;
            if (skinned)
            {
                mesh = std::make_unique<SkinnedMeshDrawable>(bounds, material);
            }
            else
            {
                mesh = std::make_unique<StaticMeshDrawable>(bounds, corners, material);
            }
            mManager.LightDrawable(mesh.get());
            mesh->Draw(&view);
            HwRenderer::Get()->EndFrame();
            RunningRenderer::Settle();
            EXPECT_EQ(DrawnKey(material), c.mKey);
        }
    }
    for (const std::string& report : SystemReportCapture::Reports())
    {
        ADD_FAILURE() << report;
    }
}

// A receiver takes the projector's slot whether or not it is lit: a surface drawn without lighting still shows the
// shadows and projected textures cast on it, and only its static and dynamic lighting are skipped (its ambient cube
// keeps what it held). An unlit surface that receives nothing is left wholly untouched.
TEST_F(LightingManagerProjectorTest, ReceiversInAProjectorsVolumeTakeItsTableIndex)
{
    Projector* projector = AddProjector<TextureProjector>();
    mManager.AssignLights(&mView);
    ASSERT_EQ(mManager.GetProjectors().GetCount(), 1);
    EXPECT_EQ(projector->mActiveThisFrame, 1);
    EXPECT_EQ(mManager.GetProjectorTable().Find(0), &projector->GetLayer());

    constexpr uint32_t kOldColour = 0x12345678;
    constexpr uint8_t kOldSlot = 9;
    const Box inside = BoxAround(Vector3(0, 5, 0), 0.5f);
    struct Case
    {
        const char* name;
        Box bounds;
        bool receives;
        bool unlit;
        uint8_t slot;
        uint32_t ambient;
    } cases[] = {
        {"inside the frustum", inside, true, false, 0, 0},
        {"behind the projector", BoxAround(Vector3(0, -5, 0), 0.5f), true, false, LightingRecord::kEmptySlot, 0},
        {"receives no shadows", inside, false, false, LightingRecord::kEmptySlot, 0},
        {"unlit, inside the frustum", inside, true, true, 0, kOldColour},
        {"unlit, behind the projector", BoxAround(Vector3(0, -5, 0), 0.5f), true, true, LightingRecord::kEmptySlot,
         kOldColour},
        {"unlit, receives no shadows", inside, false, true, kOldSlot, kOldColour},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LitDrawable> receiver = MakeDrawable(c.bounds, c.receives, false);
        receiver->mState.SetMaterialUnusable(c.unlit);
        receiver->GetLightInfo().mAmbient[0] = kOldColour;
        receiver->GetLightInfo().mProjectorSlots[0] = kOldSlot;
        mManager.LightDrawable(receiver.get());
        EXPECT_EQ(receiver->GetLightInfo().mProjectorSlots[0], c.slot);
        EXPECT_EQ(receiver->GetLightInfo().mProjectorSlots[1], LightingRecord::kEmptySlot);
        EXPECT_EQ(receiver->GetLightInfo().mAmbient[0], c.ambient);
        if (!c.unlit)
        {
            EXPECT_EQ(mManager.LightBounds(c.bounds, false, receiver.get()).mProjectorSlots[0], c.slot);
        }
    }
}

// A level unload releases the projectors; a view drawn before it must not lead a mesh to their layers.
TEST_F(LightingManagerProjectorTest, AnUnloadEmptiesTheTableADrawnViewPointsAt)
{
    AddProjector<TextureProjector>();
    mManager.AssignLights(&mView);
    ASSERT_NE(mView.mProjectors, nullptr);
    ASSERT_EQ(mView.mProjectors->mCount, 1);
    mManager.RemoveAllObjects();
    EXPECT_EQ(mView.mProjectors->mCount, 0);
    EXPECT_EQ(mView.mProjectors->Find(0), nullptr);
}

TEST_F(LightingManagerProjectorTest, WindowAndHiddenProjectorsStayOutOfTheTable)
{
    TextureWindowProjector* window = AddProjector<TextureWindowProjector>();
    Projector* hidden = AddProjector<TextureProjector>();
    hidden->SetVisible(false);
    Projector* shown = AddProjector<SpotLightProjector>();
    mManager.AssignLights(&mView);
    ASSERT_EQ(mManager.GetProjectors().GetCount(), 1);
    EXPECT_EQ(mManager.GetProjectors()[0], shown);
    EXPECT_EQ(shown->GetTableIndex(), 0);
    EXPECT_EQ(window->mActiveThisFrame, 0);
    EXPECT_EQ(hidden->mActiveThisFrame, 0);
}

TEST_F(LightingManagerProjectorTest, SlotsStopAtMaxProjectors)
{
    for (int i = 0; i < 6; ++i)
    {
        AddProjector<TextureProjector>(Vector3(0.1f * float(i), 0, 0));
    }
    mManager.AssignLights(&mView);
    ASSERT_EQ(mManager.GetProjectors().GetCount(), 6);
    std::unique_ptr<LitDrawable> receiver = MakeDrawable(BoxAround(Vector3(0, 5, 0), 0.5f), true, false);
    for (int limit : {8, 2})
    {
        SCOPED_TRACE(limit);
        mManager.SetMaxProjectors(limit, 0);
        mManager.LightDrawable(receiver.get());
        const int expected = std::min(limit, LightingRecord::kSlotCount);
        EXPECT_EQ(receiver->GetLightInfo().CountProjectorSlots(), expected);
        for (int slot = 0; slot < expected; ++slot)
        {
            EXPECT_EQ(receiver->GetLightInfo().mProjectorSlots[slot], slot);
        }
    }
}

TEST_F(LightingManagerProjectorTest, EachShadowLightTakesPoolProjectorsForItsNearestCasters)
{
    SpotLight* light = MakeHeld<SpotLight>();
    // Bright enough to reach every caster but the far one.
    light->SetIntensity(64.0f, 1);
    light->mCastDynamicShadows = true;
    light->SetLookAt(Vector3(0, 0, -1), Vector3(0, 0, 10), Vector3(0, 1, 0));
    light->SetVisible(true);
    mManager.AddObject(light);
    light->Release();
    // Six casters at growing distances from the eye, one that casts no shadow, one beyond the radius.
    std::vector<std::unique_ptr<LitDrawable>> drawables;
    for (int i = 0; i < 6; ++i)
    {
        drawables.push_back(MakeDrawable(BoxAround(Vector3(float(i), 0, 0), 0.25f), true, true));
    }
    drawables.push_back(MakeDrawable(BoxAround(Vector3(0.5f, 0, 0), 0.25f), true, false));
    drawables.push_back(MakeDrawable(BoxAround(Vector3(100, 0, 0), 0.25f), true, true));
    // Filed far first: the walk follows distance, not query order.
    for (auto it = drawables.rbegin(); it != drawables.rend(); ++it)
    {
        mVisibility.Add(it->get());
    }
    mManager.SetMaxShadows(4, 0);
    mManager.AssignLights(&mView);
    ASSERT_EQ(mManager.GetShadowProjectorsInUse(), 4);

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(mManager.GetShadowPool()[i]->GetCaster(), drawables[size_t(i)].get());
        EXPECT_EQ(mManager.GetShadowPool()[i]->GetLight(), light);
    }
    // With no frame open the shadow passes are not drawn, so the pool projectors stay out of the table.
    EXPECT_TRUE(mManager.GetProjectors().IsEmpty());
    // Eight a frame, whatever the lights ask for.
    for (int i = 4; i < LightingManager::kShadowPoolSize; ++i)
    {
        EXPECT_NE(mManager.AcquireShadowProjector(light, drawables[0].get(), mView), nullptr);
    }
    EXPECT_EQ(mManager.AcquireShadowProjector(light, drawables[0].get(), mView), nullptr);

    mManager.SetMaxShadows(0, 0);
    mManager.AssignLights(&mView);
    EXPECT_EQ(mManager.GetShadowProjectorsInUse(), 0);
}
