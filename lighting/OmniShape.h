#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"

#include <algorithm>

// The shape of a point light that shines the same way in every direction, as far as its range: the sphere queries,
// the box that holds the sphere, and the incidence that falls off only with distance, the surface lit by the cosine
// towards the light. LightKind is the light family it belongs to (Light, or a family that brings its own attenuation
// and range); the shape needs only the family's range, world position and attenuation, so an omni light of any
// family is OmniShape<Family> and overrides nothing else. Main thread only, like every light.
template <class LightKind>
class OmniShape : public LightKind
{
public:
    Box GetLocalBox() override
    {
        const float range = this->mRange;
        return Box(Vector3(-range, -range, -range), Vector3(range, range, range));
    }
    bool ContainsPoint(const Vector3& point) override
    {
        return (point - this->GetWorldPosition()).LengthSquared() < this->mRange * this->mRange;
    }
    bool IntersectsSphere(const Vector3& centre, float radius) override
    {
        const float reach = this->mRange + radius;
        return (centre - this->GetWorldPosition()).LengthSquared() < reach * reach;
    }
    bool IntersectsBox(const Box& box) override
    {
        return Sphere::IntersectsBox(Sphere(this->GetWorldPosition(), this->mRange), box);
    }
    bool IntersectsPlane(const Vector3& normal, float distance) override
    {
        return Sphere::IntersectsPlane(Sphere(this->GetWorldPosition(), this->mRange), Vector4(normal, distance));
    }
    bool ComputeIncidence(const Matrix4x4& world, const Vector3& point, const Vector3* normal, float& surfaceFactor,
                          float& lightFactor) override
    {
        typename LightKind::PointReach reach;
        if (!this->BeginIncidence(world, point, surfaceFactor, lightFactor, reach))
        {
            return false;
        }
        return this->FinishIncidence(reach.mAttenuation, reach.SurfaceCosine(normal), surfaceFactor, lightFactor);
    }
};
