#pragma once

#include "base/math/Vector.h"
#include "core/world/CollisionInterface.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/decal/DecalResource.h"
#include "render/material/Material.h"
#include "render/vertex/VertexArray.h"
#include "tests/mesh/MeshTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

// A collision world of fixed polygons (already in world space) that answers polygon queries with all of them and
// notes the box and the group mask it was asked with.
class PolygonWorld : public CollisionInterface
{
public:
    Box GetBounds() const override { return Box::Infinite; }
    int QueryPolygons(const Box& box, PolygonHitResult* polygons, int maxPolygons,
                      const CollisionFilter& filter) override
    {
        mBox = box;
        mMask = filter.mMask;
        int count = 0;
        for (const PolygonHitResult& polygon : mPolygons)
        {
            if (count == maxPolygons)
            {
                break;
            }
            polygons[count].mPoints = polygon.mPoints;
            polygons[count].mPlane = polygon.mPlane;
            ++count;
        }
        return count;
    }

    // A polygon of the plane n . x + d = 0 from world corners, which it expresses in the plane's tangent basis.
    void AddPolygon(const Vector3& normal, float d, const std::vector<Vector3>& corners);

    std::vector<PolygonHitResult> mPolygons;
    Box mBox = Box::Empty;
    uint64_t mMask = 0;
};

// A decal resource with a textured one-layer material, an instance of it, and the instance's updates as a frame of the
// draw queue would run them.
class DecalTest : public ::testing::Test
{
protected:
    DecalTest();
    ~DecalTest() override;

    // One update of the instance with the time step.
    bool Update(float timeStep = 0.0f);
    // The mark at index of the first batch.
    DecalEntry& Entry(int index) { return mInstance->GetBatch(0).mEntries[index]; }
    // The positions and first texture coordinates of the ring's vertices [first, first + count).
    std::vector<Vector3> Positions(const DecalBatch& batch, int first, int count) const;
    std::vector<Vector2> Coordinates(const DecalBatch& batch, int first, int count) const;
    uint8_t Alpha(const DecalBatch& batch, int vertex) const;

    MeshWorldStateGuard mGuard;
    Material* mMaterial = nullptr;
    DecalResource* mResource = nullptr;
    DecalInstance* mInstance = nullptr;
};
