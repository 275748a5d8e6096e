#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/MeshResource.h"

#include <cstdint>

class ObjectDatabase;
struct RenderView;
struct StreamingRequest;

// The abstract base of the rigid mesh resources. It adds to the mesh resource an optional shadow mesh (a counted
// reference), the entry points through which the draw queue and the instances draw one record, and the drawing of
// many placements held as Instance records. The geometry and the actual drawing belong to the concrete classes; here
// a record is only built and handed to DrawRecord. Main thread only.
class StaticMeshResource : public MeshResource
{
    DROVMARK_DECLARE_CLASS(StaticMeshResource)

public:
    // One placement of the mesh: a world matrix, an ambient colour (red, green, blue, alpha bytes) and clip flags.
    struct alignas(16) Instance : public CoreStruct
    {
        DROVMARK_DECLARE_DERIVED_TYPE_RECORD(Instance)

    public:
        // Aligned to 4, then 16 matrix words, the colour and the clip flags.
        void ReadBinary(CoreStreamReader& reader) override;

        Matrix4x4 mWorldMatrix;
        uint32_t mColor = 0;
        uint32_t mClipFlags = 0;
    };

    StaticMeshResource() = default;
    // The shadow mesh is released first.
    ~StaticMeshResource() override;

    // A StaticMeshInstance of this mesh, initialised for the database and added to it when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    void CollectMaterials(Array<Material*>& materials) override;

    // Draws one record; the concrete mesh draws, the base draws nothing.
    virtual void DrawRecord(RenderView* view, ::DrawRecord& record);
    // Asks for the data the mesh needs to draw; nothing here.
    virtual void Prefetch(StreamingRequest* request, const Matrix4x4& world, const Box& worldBounds);
    // True when DrawInstances can keep the geometry in the vector unit across placements; false here.
    virtual bool CanDrawInstanced();
    // One DrawRecord per placement, ambient colours from the placement's colour, no lights and no projectors.
    virtual void DrawInstances(RenderView* view, const Instance* instances, int count);
    // The same for the listed placements, in list order.
    virtual void DrawInstanceList(RenderView* view, const Instance* instances, const uint32_t* indices, int count);

    void DrawRecords(RenderView* view, ::DrawRecord* records, const uint32_t* indices, int count) override;
    // One record: this mesh at the matrix, with its local bounds carried by the matrix (the given bounds are unused).
    void AddToDrawList(RenderView* view, const Matrix4x4& world, const Box& worldBounds, Array<::DrawRecord>& records,
                       LightingRecord* lightInfo, const void* boneMatrices) override;

    StaticMeshResource* GetShadowMesh() const { return mShadowMesh.Get(); }
    void SetShadowMesh(StaticMeshResource* const& mesh, int reason);

protected:
    Counted<StaticMeshResource> mShadowMesh;

private:
    void DrawInstance(RenderView* view, const Instance& instance, ::DrawRecord& record, LightingRecord& light);
};
