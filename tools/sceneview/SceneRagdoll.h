#pragma once

#include "anim/ragdoll/RagdollInstance.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <memory>

class LightingManager;
class RagdollResource;
class VertexArray;

// The sample scene's ragdoll: a humanoid figure (fifteen limbs on a skeleton made here) let go limp from a tilted
// stand above the floor, falling and coming to rest on whatever the current collision world holds (the crates'
// floor). Its simulation steps at its own fixed rate, as many steps as the scene's steps add up to, until it rests.
// Draw shows the limbs as lit boxes between the joints. Main thread only.
class SceneRagdoll
{
public:
    // The ragdoll's own step, in seconds: its simulation's gravity is per step of this length.
    static constexpr float kStepTime = 1.0f / 15.0f;

    SceneRagdoll();
    ~SceneRagdoll();
    SceneRagdoll(const SceneRagdoll&) = delete;
    SceneRagdoll& operator=(const SceneRagdoll&) = delete;

    // Builds the ragdoll with its feet at the place given, turned about z, then tipped over about x. False, with a
    // report, when the ragdoll cannot be built.
    [[nodiscard]] bool Create(const Vector3& feet, float turn, float tip);
    void Destroy();

    // Adds the scene's step to the time owed and runs the ragdoll's steps that fall due.
    void Step(float step);
    void Draw(LightingManager* lighting);

    bool IsCreated() const { return mResource != nullptr; }
    bool IsAtRest() const { return mInstance.IsAtRest(); }
    int GetStepCount() const { return mSteps; }
    // The lowest point of the body's collision spheres.
    float GetLowestPoint() const;
    // Where each bone's joint is in the world.
    const Array<Vector3>& GetJoints() const { return mJoints; }

private:
    Counted<RagdollResource> mResource;
    RagdollInstance mInstance;
    Matrix4x4 mRoot = Matrix4x4::Identity;
    Array<Matrix4x4> mBones;
    Array<Vector3> mJoints;
    Array<int> mParents;
    float mOwed = 0.0f;
    int mSteps = 0;
    std::unique_ptr<VertexArray> mBox;
};
