/*
 * Gives vehicle tests a bumpy, sloping road to drive on. A height function is sampled into
 * triangles, these are packed into a collision tree image, and the image is read back into a shape
 * placed in a collision world that becomes the global one.
 */
#pragma once

#include "base/files/MemoryBufferStream.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/GlobalContext.h"
#include "tests/entity/vehicles/VehicleTestSupport.h"
#include "tools/collpack/CollisionPacker.h"

#include <cmath>
#include <vector>

// The road: rising 0.1 along +y, with gentle bumps across and along it; x in [-4, 4], y in [-10, 10].
inline float RoadHeight(float x, float y)
{
    // The bumps add at most 0.04 to the slope, so the height at y = 10 stays within 0.96 to 1.04.
    return 0.1f * y + 0.04f * std::sin(1.3f * x) * std::cos(0.9f * y);
}

inline std::vector<collpack::MeshPolygon> RoadPolygons()
{
    std::vector<collpack::MeshPolygon> polygons;
    auto corner = [](float x, float y) { return collpack::Vec3{x, y, RoadHeight(x, y)}; };
    // A half is exact in binary, so the loops end exactly at 4 and 10: 16 by 40 cells, two
    // triangles each, 1280 in all.
    const float step = 0.5f;
    for (float x = -4.0f; x < 4.0f; x += step)
    {
        for (float y = -10.0f; y < 10.0f; y += step)
        {
            // Both triangles run counter-clockwise seen from above and share the diagonal, and
            // neighbouring cells compute equal corner heights, so the surface has no gaps.
            polygons.push_back(collpack::MakeTriangle(corner(x, y), corner(x + step, y), corner(x + step, y + step)));
            polygons.push_back(collpack::MakeTriangle(corner(x, y), corner(x + step, y + step), corner(x, y + step)));
        }
    }
    return polygons;
}

class RoadWorld : public VehicleWorld
{
protected:
    ~RoadWorld() override
    {
        // Still null when MakeRoad stopped early at its assertion.
        if (mRoad != nullptr)
        {
            mWorld->Remove(mRoad.Get());
        }
        gGlobalContext.mCollisionInterface = mSavedCollision;
    }

    // The road in a collision world of its own, made current.
    void MakeRoad()
    {
        // Call MakeRoad once per test: a second call would save the road's own world as the
        // previous one.
        mSavedCollision = gGlobalContext.mCollisionInterface;
        mWorld.Reset(new CollisionWorld());
        gGlobalContext.mCollisionInterface = mWorld.Get();
        collpack::TreeOptions options;
        options.mLeafSize = 4;
        std::vector<uint8_t> image = collpack::BuildAABBTreeImage(RoadPolygons(), options);
        mRoadShape.Reset(new CollisionResourceAABBTree());
        MemoryBufferStream stream(false, image.data(), uint32_t(image.size()));
        // A failed read leaves only MakeRoad; the calling test runs on without a road.
        ASSERT_TRUE(mRoadShape->GetTree().Read(stream));
        mRoad.Reset(new CollisionInstance());
        mRoad->SetResource(mRoadShape.Get(), kAttributeReasonDefault);
        mRoad->SetLocalTransform(Matrix4x4::Identity);
        mRoad->SetChanged();
        mWorld->Add(mRoad.Get());
    }

    CollisionInterface* mSavedCollision = nullptr;
    Counted<CollisionWorld> mWorld;
    Counted<CollisionResourceAABBTree> mRoadShape;
    Counted<CollisionInstance> mRoad;
};
