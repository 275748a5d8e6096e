#include "tools/sceneview/SceneShadow.h"

#include "base/math/Matrix.h"
#include "collision/trees/AABBTreeTraversal.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "lighting/LightingManager.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwLayer.h"
#include "render/material/Material.h"
#include "render/material/MaterialPasses.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"
#include "tools/sceneview/SceneBox.h"
#include "tools/sceneview/SceneRoom.h"

namespace
{
// Grey stone, as blue, green, red, alpha: opaque, so that the pillar's silhouette fills the shadow's alpha.
constexpr uint8_t kPillarTint[4] = {140, 150, 160, 255};

// The pillar alone, for the lighting manager's caster query.
class PillarVisibility : public VisibilitySystem
{
public:
    explicit PillarVisibility(ScenePillar& pillar) : mPillar(pillar) {}

    void Draw(RenderView&, RenderQueue&) override {}
    void Add(DrawableObject*) override {}
    void Remove(DrawableObject*) override {}
    void Update(DrawableObject*) override {}
    void QueryVolume(const ConvexVolume& volume, Array<DrawableObject*>& out) override
    {
        out.Clear(false);
        // The test keeps working state in the volume.
        ConvexVolume copy = volume;
        if (copy.IntersectsBox(ScenePillar::kBox))
        {
            out.Add(&mPillar);
        }
    }
    void QuerySphere(const Sphere&, Array<DrawableObject*>& out) override { out.Clear(false); }
    void QueryBox(const Box& box, Array<DrawableObject*>& out) override
    {
        out.Clear(false);
        if (aabbtree::BoxesOverlap(box, ScenePillar::kBox))
        {
            out.Add(&mPillar);
        }
    }
    void QueryBoxCallback(const Box& box, Callback callback, void* context) override
    {
        if (aabbtree::BoxesOverlap(box, ScenePillar::kBox))
        {
            callback(context, &mPillar);
        }
    }

private:
    ScenePillar& mPillar;
};

} // namespace

const Box ScenePillar::kBox(Vector3(0.5f, 11.0f, 0.0f), Vector3(0.9f, 11.4f, 1.0f));

ScenePillar::ScenePillar() : mBox(MakeSceneBox(1.0f, kPillarTint))
{
    mState.SetCastDynamicShadows(true);
}

ScenePillar::~ScenePillar() = default;

void ScenePillar::Draw(RenderView* view)
{
    // The unit box stretched over the pillar's box.
    const Vector3 size = kBox.mMax - kBox.mMin;
    Matrix4x4 world = Matrix4x4::Identity;
    world.SetRow3(0, Vector3(size.x, 0, 0));
    world.SetRow3(1, Vector3(0, size.y, 0));
    world.SetRow3(2, Vector3(0, 0, size.z));
    world.SetRow3(3, (kBox.mMin + kBox.mMax) * 0.5f);
    DrawSceneBox(mBox.get(), world, kBox, view != nullptr ? view->mLightingManager : nullptr);
}

SceneShadow::SceneShadow() = default;

SceneShadow::~SceneShadow()
{
    Destroy();
}

void SceneShadow::Create(const Array<CoreObject*>& loaded)
{
    mPillar = std::make_unique<ScenePillar>();
    mCasters = std::make_unique<PillarVisibility>(*mPillar);
    for (CoreObject* object : loaded)
    {
        if (SceneRoom* room = RttiCast<SceneRoom>(object))
        {
            DrawableRenderState state = *room->GetRenderState();
            state.SetReceivesDynamicShadows(true);
            room->SetRenderState(state);
        }
    }
}

void SceneShadow::Destroy()
{
    mCasters.reset();
    mPillar.reset();
}

SceneShadow::Casting::Casting(SceneShadow& shadow) : mSaved(gGlobalContext.mVisibilitySystem)
{
    if (shadow.mCasters != nullptr)
    {
        gGlobalContext.mVisibilitySystem = shadow.mCasters.get();
    }
}

SceneShadow::Casting::~Casting()
{
    gGlobalContext.mVisibilitySystem = mSaved;
}

void SceneShadow::Draw(RenderView& view)
{
    if (mPillar != nullptr)
    {
        mPillar->Draw(&view);
    }
}

bool DrawProjectedTile(const HwLayer& layer, Texture* texture, VertexArray& strip, const Box& bounds,
                       const LightingRecord& record, const RenderView* view)
{
    const ProjectorTable* projectors = view != nullptr ? view->mProjectors : nullptr;
    if (projectors == nullptr || record.mProjectorSlots[0] == LightingRecord::kEmptySlot)
    {
        return false;
    }
    // Only the few tiles a projector reaches come here, so the material lives for the one draw.
    Material material;
    // A reference that is never given back, so no handle: the material lives on the stack, and a holder that lets
    // go of it during the draw must never bring its count to zero and delete it.
    material.AddRef();
    Material::Layer materialLayer;
    materialLayer.mState = layer;
    // The layered draw samples the layer's texture resource, not the state's.
    materialLayer.SetTexture(texture);
    if (!material.InsertLayer(0, materialLayer))
    {
        return false;
    }
    material.UpdateLayerSummary();
    MaterialPrimitiveInfo primitive;
    primitive.mVertexArray = &strip;
    primitive.mVertexArrayBorrowed = 1;
    primitive.mPrimitiveType = kPrimitiveTriangleStrip;
    primitive.SetRange(-1, 0);
    material.DrawPrimitive(primitive, bounds, projectors, &record);
    return true;
}
