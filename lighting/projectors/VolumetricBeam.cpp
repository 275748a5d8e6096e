/*
 * Turns a projector's volume into a drawable stack of clipped polygons. Draw runs the sequence:
 * leave the database if nothing else holds the projector, refresh the material from the
 * projector's layer, make the geometry if needed, then submit it. The material settings are copied
 * again at each draw, while the vertex and index arrays stay in mPrimitive for reuse.
 * EnsureGeometry relies on Draw having checked the projector and the primitive, and fills the
 * arrays from BuildBeamSlices.
 */
#include "lighting/projectors/VolumetricBeam.h"

#include "base/math/ConvexVolume.h"
#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/projectors/Projector.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "render/DrawList.h"
#include "render/core/LightingRecord.h"
#include "render/material/DrawableRenderState.h"
#include "render/material/Material.h"
#include "render/material/MaterialPrimitiveInfo.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr uint32_t kPositionColourFormat = 0xa0;
constexpr uint32_t kArrayUsage = 3;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kEveryPlane = ~0u;
constexpr int kSquareCorners = 4;
constexpr int32_t kSliceDepthCompare = 3;
constexpr int32_t kSliceCoordinateSource = Projector::kSourceProjection;
constexpr float kLargest = 3.4028235e38f;
// Passed to the material draw as bounds that hold whatever slices were built.
const Box kEnclosingBox(Vector3(-kLargest, -kLargest, -kLargest), Vector3(kLargest, kLargest, kLargest));

} // namespace

void BuildBeamSlices(const ConvexVolume& volume, uint32_t sliceCount, uint32_t vertexLimit, Array<Vector3>& vertices,
                     Array<uint16_t>& indices)
{
    vertices.Clear(true);
    indices.Clear(true);
    Box box = Box::Empty;
    // Zero is ruled out first because the cell size divides by the count. Both outputs are already
    // empty here, so a caller gets no triangles.
    if (sliceCount == 0 || !volume.GetBounds(box))
    {
        return;
    }
    const Vector3 centre = (box.mMin + box.mMax) * 0.5f;
    const Vector3 half = (box.mMax - box.mMin) * 0.5f;
    // Half the diagonal is at least as long as half of any side, so squares reaching this far from
    // the centre cover the box's whole cross-section.
    const float reach = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    Array<Vector3> square;
    Array<Vector3> piece;
    // The first pass cuts across x, the second across y. Both share one vertexLimit, so the y
    // slices get only the room the x slices left.
    for (int a = 0; a < 2; ++a)
    {
        const int b = (a + 2) % 3;
        const int c = (a + 1) % 3;
        const float step = (box.mMax[a] - box.mMin[a]) / float(sliceCount);
        static constexpr float kCornerSigns[kSquareCorners][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (uint32_t k = 1; k <= sliceCount; ++k)
        {
            square.Clear(true);
            for (const auto& sign : kCornerSigns)
            {
                Vector3 corner;
                // From 0 to 10 with 5 slices the step is 2 and the cuts fall at 1, 3, 5, 7 and 9,
                // so none lies on the box's own faces.
                corner[a] = box.mMin[a] + (float(k) - 0.5f) * step;
                corner[b] = centre[b] + sign[0] * reach;
                corner[c] = centre[c] + sign[1] * reach;
                square.Add(corner);
            }
            piece.Clear(true);
            // A piece is refused whole, before any corner is added. The loop goes on, as a later
            // piece with fewer corners may still fit.
            if (!volume.ClipPolygon(square, piece, kEveryPlane) || piece.GetCount() <= 2 ||
                uint32_t(vertices.GetCount() + piece.GetCount()) > vertexLimit)
            {
                continue;
            }
            // Indices count from the start of the whole list, so vertexLimit must stay within 16
            // bits. The cap in EnsureGeometry gives at most 1365 x 48 = 65520.
            const uint16_t first = uint16_t(vertices.GetCount());
            for (int i = 0; i < piece.GetCount(); ++i)
            {
                vertices.Add(piece[i]);
            }
            // A square clipped to a convex volume stays convex, so a fan from its first corner
            // fills it: five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4), each offset by
            // first.
            for (int i = 0; i + 2 < piece.GetCount(); ++i)
            {
                indices.Add(first);
                indices.Add(uint16_t(first + 1 + i));
                indices.Add(uint16_t(first + 2 + i));
            }
        }
    }
}

DROVMARK_DEFINE_CLASS(VolumetricBeam, CoreObject)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Projector", Projector, DROVMARK_ACCESSORS(GetProjector, SetProjector));
    DROVMARK_ATTRIBUTE(UIntAttribute, "Num Slices", DROVMARK_MEMBER(mNumSlices), VolumetricBeam::kDefaultSlices);
    // EnsureMaterial copies this into the layer, so a change shows at the next draw.
    DROVMARK_ATTRIBUTE(UInt8Attribute, "Alpha Modulate", DROVMARK_MEMBER(mAlpha), VolumetricBeam::kDefaultAlpha);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

VolumetricBeam::VolumetricBeam() = default;

// The primitive goes before the projector.
VolumetricBeam::~VolumetricBeam() = default;

void VolumetricBeam::SetProjector(Projector* const& projector, int)
{
    mProjector.Reset(projector);
}

void VolumetricBeam::OnInit(MsgInit&)
{
    EnsureMaterial();
}

void VolumetricBeam::EnsureMaterial()
{
    if (mPrimitive == nullptr)
    {
        mPrimitive = std::make_unique<MaterialPrimitiveInfo>();
    }
    if (mPrimitive->mMaterial == nullptr)
    {
        SendCreateCallback callback(gGlobalContext.mDatabase);
        auto* material =
            static_cast<Material*>(ClassRegistry::CreateObject(&Material::StaticClassDescriptor, callback));
        // mMaterial stays null; Draw checks for that and draws nothing.
        if (material == nullptr)
        {
            return;
        }
        mPrimitive->SetMaterial(material);
    }
    // The material is the beam's own: it never has more than the one layer.
    Material& material = *mPrimitive->mMaterial;
    if (material.GetLayerCount() == 0)
    {
        material.InsertLayer(0, Material::Layer());
    }
    if (mProjector == nullptr)
    {
        return;
    }
    // The slices show the projected image itself: unlit, never culled, tested but not written into depth.
    HwLayer& state = material.GetLayer(0).mState;
    // This overwrites the whole state, so the slice settings below must come after it. As Draw
    // passes through here each time, the beam follows later changes to the projector's layer.
    state = mProjector->GetLayer();
    state.mDepthCompare = kSliceDepthCompare;
    state.mTexCoordSource = kSliceCoordinateSource;
    state.mCullMode = 0;
    state.mNormalRequest = 0;
    state.mAlphaValue = mAlpha;
    material.UpdateLayerSummary();
}

void VolumetricBeam::OnAddedToDatabase(ObjectDatabase* database)
{
    CoreObject::OnAddedToDatabase(database);
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Add(this);
    }
}

void VolumetricBeam::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // Leaves the visibility system before the base handles the removal, the reverse of the order
    // on adding.
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Remove(this);
    }
    CoreObject::OnRemovedFromDatabase(database);
}

void VolumetricBeam::RemoveOrphan()
{
    SetProjector(nullptr, kAttributeReasonDefault);
    if (mPrimitive != nullptr)
    {
        mPrimitive->SetMaterial(nullptr);
    }
    if (gGlobalContext.mDatabase != nullptr)
    {
        // Comes last because it can drop a reference that keeps this beam alive; Draw returns
        // straight afterwards without touching a member.
        gGlobalContext.mDatabase->RemoveObject(this);
    }
}

bool VolumetricBeam::EnsureGeometry()
{
    const uint32_t slices = std::min(mNumSlices, kMaxSlices);
    const int32_t vertexCount = int32_t(slices * kVerticesPerSlice);
    // The array grows but does not shrink: 40 slices take 1920 vertices, so going down to 20 keeps
    // the slices already built, while 50 needs 2400 and builds afresh.
    if (mPrimitive->mVertexArray != nullptr && mPrimitive->mVertexArray->GetVertexCount() < vertexCount)
    {
        delete mPrimitive->mVertexArray;
        mPrimitive->mVertexArray = nullptr;
    }
    bool build = false;
    if (mPrimitive->mVertexArray == nullptr)
    {
        mPrimitive->mVertexArray = VertexArray::Create(vertexCount, kPositionColourFormat, kArrayUsage);
        mPrimitive->mVertexArrayBorrowed = 0;
        build = true;
    }
    if (mPrimitive->mIndexArray == nullptr)
    {
        mPrimitive->mIndexArray = IndexArray::Create(int32_t(slices * kIndicesPerSlice), kArrayUsage);
        mPrimitive->mIndexArrayBorrowed = 0;
    }
    if (mPrimitive->mVertexArray == nullptr || mPrimitive->mIndexArray == nullptr)
    {
        return false;
    }
    if (!build)
    {
        return true;
    }
    Array<Vector3> corners;
    Array<uint16_t> indices;
    BuildBeamSlices(mProjector->GetVolume(), slices, uint32_t(vertexCount), corners, indices);
    VertexArray& vertices = *mPrimitive->mVertexArray;
    vertices.Lock(kVertexLockWrite);
    uint8_t* positions = vertices.GetMappedStream(kVertexStreamPosition);
    uint8_t* colours = vertices.GetMappedStream(kVertexStreamDiffuse);
    for (int i = 0; i < corners.GetCount(); ++i)
    {
        // Both streams are written tightly packed, one element straight after another.
        std::memcpy(positions + sizeof(Vector3) * size_t(i), &corners[i].x, sizeof(Vector3));
        std::memcpy(colours + sizeof(kWhite) * size_t(i), &kWhite, sizeof(kWhite));
    }
    vertices.Unlock(kVertexLockWrite);
    IndexArray& list = *mPrimitive->mIndexArray;
    // The starting room of 16 indices a slice covers two four-corner pieces (12) but not two
    // six-corner ones (24), so the array is enlarged to the real count. Corners need no such step,
    // as vertexLimit already caps them.
    if (list.GetIndexCount() < indices.GetCount())
    {
        list.Resize(indices.GetCount());
    }
    list.Lock(kVertexLockWrite);
    // With nothing cut there is no indices[0] to take the address of.
    if (indices.GetCount() > 0)
    {
        std::memcpy(list.GetIndices(), &indices[0], sizeof(uint16_t) * size_t(indices.GetCount()));
    }
    list.Unlock(kVertexLockWrite);
    mPrimitive->mPrimitiveType = kPrimitiveTriangleList;
    // Draws only the indices just written; the arrays may have room beyond them.
    mPrimitive->SetRange(0, indices.GetCount());
    return true;
}

void VolumetricBeam::Draw(RenderView*)
{
    // The level dropped the projector: the beam is all that keeps it.
    if (mProjector == nullptr || mProjector->GetReferenceCount() <= 1)
    {
        // The count includes mProjector's own reference: 2 means one other holder and the beam is
        // drawn, 1 means the beam alone is left.
        RemoveOrphan();
        return;
    }
    EnsureMaterial();
    if (mPrimitive == nullptr || mPrimitive->mMaterial == nullptr)
    {
        return;
    }
    // The slices are already in world space, so they must not be transformed again.
    DrawList::SetWorldMatrixScaled(Matrix4x4::Identity);
    if (!EnsureGeometry())
    {
        return;
    }
    const LightingRecord unlit;
    mPrimitive->mMaterial->Draw(*mPrimitive, kEnclosingBox, nullptr, &unlit);
}

void VolumetricBeam::GetBounds(Box& bounds)
{
    bounds = mProjector != nullptr ? mProjector->GetWorldBox() : Box::Unit;
}

const DrawableRenderState* VolumetricBeam::GetRenderState() const
{
    return &DrawableRenderState::GetDefault();
}

// The beam's look comes from the projector's layer, so it reports the shared default state and
// turns down any other.
bool VolumetricBeam::SetRenderState(const DrawableRenderState&)
{
    return false;
}
