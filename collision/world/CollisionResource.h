#pragma once

#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "core/world/CollisionInterface.h"

#include <cstdint>

struct Matrix4x4;
struct StreamingRequest;

// The base of every collision shape kind (box, sphere, polygon soup, trees, several combined). A shape lives in its own
// local space and never knows where it stands: a transform object (CollisionTransformObject) carries each query into
// that space and the answers back out. The resource keeps the shape's local box and the group word that every kind
// shares; a kind answers the queries of its shape and keeps the interface's answers (nothing found) for the others.
// Resources never set the object field of a hit: their owner does.
//
// Shared read-only level data: any number of instances may use one resource. Main thread only.
class CollisionResource : public Resource, public CollisionInterface
{
    DROVMARK_DECLARE_CLASS(CollisionResource)

public:
    static constexpr uint32_t kClassFlags = 0x1001;

    CollisionResource() = default;
    ~CollisionResource() override;

    // Adds one to counters[type] for the material type of every part of the shape; types not below count are
    // skipped.
    virtual void CountMaterialUse(uint32_t* counters, int count) = 0;
    // Requests the shape's streamed data for an owner placed by the matrix; nothing in the base.
    virtual void SubmitStreaming(StreamingRequest& request, const Matrix4x4& world);

    // The local bounds.
    Box GetBounds() const override { return mLocalBounds; }

    const Box& GetLocalBounds() const { return mLocalBounds; }
    void SetLocalBounds(const Box& bounds) { mLocalBounds = bounds; }

protected:
    // Adds one to counters[type] when the type is below count: what the one-material kinds count.
    static void CountOneMaterial(uint16_t type, uint32_t* counters, int count);

    Box mLocalBounds = Box::Infinite;
};
