#pragma once

#include "anim/ragdoll/RagdollPart.h"
#include "base/containers/Array.h"
#include "base/math/Matrix.h"

class CollisionFilter;
class RagdollResource;

// One limp body: the particles and part states of one ragdoll of a RagdollResource, stepped by the resource's
// simulation (no rigid-body library). A plain record owned by its user (the dead-body object), which fills it before
// the first step (SetUp does so from the rest pose) and steps it at a fixed rate until IsAtRest.
//
// Particles live in world space, since they collide with the collision world. The transform is the user's: it is
// applied to the root bone when the pose is written. The resource is not counted: it must outlive the instance.
// Main thread only; several instances of one resource may be stepped one after another.
class RagdollInstance
{
public:
    RagdollInstance() = default;

    // Fills the instance for a built resource: the particles at the rest positions carried by the placement, both
    // positions equal (no velocity) and every flag clear, the template part states, and an identity transform. False
    // (reported, the instance left alone) for an unbuilt resource or a placement with a non-finite entry.
    [[nodiscard]] bool SetUp(RagdollResource* resource, const Matrix4x4& placement);
    // RagdollResource::Step of its resource; false, reported, for an instance without one.
    [[nodiscard]] bool Step(const CollisionFilter& filter, Matrix4x4& root, Array<Matrix4x4>& bones);
    // Every particle moved less than the rest distance in the last step (true with no particles).
    bool IsAtRest() const;

    Matrix4x4 mTransform = Matrix4x4::Identity;
    Array<RagdollParticle> mParticles;
    Array<RagdollPartState> mStates;
    RagdollResource* mResource = nullptr;
};
