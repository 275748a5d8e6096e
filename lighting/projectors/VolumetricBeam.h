#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "mesh/drawable/DrawableObject.h"

#include <cstdint>
#include <memory>

class ConvexVolume;
class MaterialPrimitiveInfo;
class MsgInit;
class ObjectDatabase;
class Projector;

// A texture projector's light made visible in the air: a stack of see-through slices filling the projector's volume,
// drawn with the projector's own texture and texture matrix. A beam belongs to one projector, which creates it when
// its volumetric "Active" turns on and removes it when it turns off; the beam holds a reference on the projector and
// removes itself from its database at the first draw that finds it holds the last one. The slices are built once, in
// world space, at the first draw (and again only when "Num Slices" outgrows the arrays): moving the projector later
// does not move them. While it is in a database the beam is kept by the current visibility system. Main thread only.
class VolumetricBeam : public CoreObject, public DrawableObject
{
    DROVMARK_DECLARE_CLASS(VolumetricBeam)

public:
    static constexpr uint32_t kDefaultSlices = 40;
    // The slice count a beam has until its attributes are assigned.
    static constexpr uint32_t kConstructionSlices = 5;
    static constexpr uint8_t kDefaultAlpha = 5;
    // Array room per slice of each direction: two clipped polygons' corners, and their fans' indices.
    static constexpr uint32_t kVerticesPerSlice = 48;
    static constexpr uint32_t kIndicesPerSlice = 16;
    // The most slices whose corners 16-bit indices still reach.
    static constexpr uint32_t kMaxSlices = 65535 / kVerticesPerSlice;

    VolumetricBeam();
    ~VolumetricBeam() override;

    // Makes sure the primitive has a material of one layer copied from the projector's layer, set for the slices.
    void EnsureMaterial();
    void OnInit(MsgInit& message);

    void OnAddedToDatabase(ObjectDatabase* database) override;
    void OnRemovedFromDatabase(ObjectDatabase* database) override;
    void Draw(RenderView* view) override;
    // The projector's world box; the unit box without a projector.
    void GetBounds(Box& bounds) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState& state) override;

    Projector* GetProjector() const { return mProjector.Get(); }
    // Holds a reference on the projector (null lets go).
    void SetProjector(Projector* const& projector, int reason);
    const MaterialPrimitiveInfo* GetPrimitive() const { return mPrimitive.get(); }

    Counted<Projector> mProjector;
    uint32_t mNumSlices = kConstructionSlices;
    uint8_t mAlpha = kDefaultAlpha;

private:
    // Lets go of the projector and the material and leaves the database.
    void RemoveOrphan();
    // Builds the slices into the arrays when they are new; false when they cannot be made.
    bool EnsureGeometry();

    std::unique_ptr<MaterialPrimitiveInfo> mPrimitive;
};

// The slices of a beam through a convex volume, in world space: for the x and then the y axis, sliceCount squares
// across the volume's bounding box at the centres of equal cells (min + (k - 1/2) x cell, k = 1..sliceCount), each
// wide enough to cover the box, clipped to the volume; each piece of three corners or more is appended with its
// corners and a fan of triangles. No more than vertexLimit corners are kept: a piece that would pass it is dropped.
void BuildBeamSlices(const ConvexVolume& volume, uint32_t sliceCount, uint32_t vertexLimit, Array<Vector3>& vertices,
                     Array<uint16_t>& indices);
