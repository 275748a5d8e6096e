/*
 * Turns a time on a path resource into a world position, rotation and velocity for the path's
 * placement in the level. Evaluate samples the resource in its own space and carries the result
 * through the node's world transform; GetVelocity evaluates twice and divides the difference by
 * the step.
 */
#include "entity/paths/PathInstance.h"

#include "entity/paths/PathResource.h"

DROVMARK_DEFINE_CLASS(PathInstance, WorldNode)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", PathResource, DROVMARK_ACCESSORS(GetPath, SetPath));
}

PathInstance::~PathInstance() = default;

void PathInstance::SetPath(PathResource* const& path, int)
{
    mPath.Reset(path);
}

float PathInstance::GetLength() const
{
    return mPath != nullptr ? mPath->GetLastTime() : 0.0f;
}

void PathInstance::Evaluate(float t, Vector3& position, Quaternion& rotation)
{
    position = Vector3::Zero;
    rotation = Quaternion::Identity;
    if (mPath == nullptr)
    {
        return;
    }
    Vector3 local;
    Quaternion localRotation;
    mPath->Sample(t, local, localRotation);
    const Matrix4x4 world = GetWorldTransform();
    position = world.TransformPoint(local);
    Quaternion worldRotation;
    worldRotation.FromMatrix4x4(world);
    rotation = worldRotation * localRotation;
}

void PathInstance::GetVelocity(float a, float b, Vector3& velocity, float& turnRate)
{
    velocity = Vector3::Zero;
    turnRate = 0.0f;
    // The finite difference of one time with itself has no step to divide by.
    if (!(b != a))
    {
        return;
    }
    Vector3 pa;
    Vector3 pb;
    Quaternion qa;
    Quaternion qb;
    Evaluate(a, pa, qa);
    Evaluate(b, pb, qb);
    // A b below a makes k negative and turns the sign of both differences too: from 2 to 1.5, k is
    // -2 and the velocity still points along rising time.
    const float k = 1.0f / (b - a);
    velocity = (pb - pa) * k;
    float unused0 = 0.0f;
    float unused1 = 0.0f;
    float ha = 0.0f;
    float hb = 0.0f;
    qa.ToEuler(unused0, unused1, ha);
    qb.ToEuler(unused0, unused1, hb);
    turnRate = (hb - ha) * k;
}
