/*
 * Moves spheres and ellipsoids through the current collision world by repeated sweeps: each
 * attempt stops a little short of the contact, projects the remaining target onto the touched
 * plane and sweeps again from there. SlideSphere and SlideEllipsoid each run their own loop and
 * share StopShort, the finite check and the stuck limit; SweepBounds turns a box into ellipsoid
 * parameters and hands them on. The motion argument is the request on entry and the displacement
 * on return, so the caller adds it to the start itself. The angle, noise and volume helpers at the
 * end take no part in the sliding.
 */
#include "entity/movers/SlideMovement.h"

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/system/Report.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/world/CollisionInterface.h"
#include "entity/services/GameSystemService.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cmath>

namespace
{

// Below this a step has no direction: the shape stays where it is.
constexpr float kTinyLength = 1.6543612e-24f; // 2^-79
// A squared length: 1e-12 stands for a distance of 1e-6. SlideSphere also ends on a target
// correction shorter than this.
constexpr float kStuckDistanceSquared = 1e-12f;
constexpr float kSphereSkin = 0.01f;
constexpr float kEllipsoidSkin = 0.001f;
// Squared as well: a request, or what is left of one after a slide, ends below about 1e-4.
constexpr float kEllipsoidMinMotionSquared = 9.999999e-9f;
constexpr float kDegreesToRadians = 0.017453294f;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The point short of the contact by the skin along the way from the start, or the start when the way is too short.
Vector3 StopShort(const Vector3& start, const Vector3& contactCentre, float skin)
{
    Vector3 d = contactCentre - start;
    float length = d.Length();
    // Guards the division below: a start already at the contact gives a length of 0.
    if (length < kTinyLength)
    {
        return start;
    }
    // With a way of 5 and a skin of 0.01 the factor is 4.99 / 5 = 0.998. With a way of 0.005 the
    // maximum turns the negative rest into 0, so the shape never moves backwards.
    return start + d * (std::max(0.0f, length - skin) / length);
}

// A touched physics object and where it was touched.
struct TouchedObject
{
    PhysicsInstance* mObject = nullptr;
    Vector3 mPoint;
};

} // namespace

// The loop works on three points: centre is where the next sweep starts, target is where the shape
// still wants to go, and position is the result. Each contact bends the target, and the next sweep
// aims at the bent one. When the attempts run out, the shape rests at its last stop and the
// remaining slide is dropped.
bool SlideSphere(const Sphere& sphere, Vector3& motion, uint32_t& surface, int attempts)
{
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (!IsFinite(sphere.mCentre) || !IsFinite(motion) || !std::isfinite(sphere.mRadius) || sphere.mRadius <= 0.0f)
    {
        ReportUnder("Entity", "SlideSphere: a sphere of radius %g or its motion is not valid; it stays",
                    static_cast<double>(sphere.mRadius));
        motion = Vector3::Zero;
        return true;
    }
    if (world == nullptr)
    {
        motion = Vector3::Zero;
        return true;
    }

    const CollisionFilter filter(kSlideCollisionGroup);
    const Vector3 start = sphere.mCentre;
    Vector3 centre = start;
    Vector3 target = start + motion;
    Vector3 position = target;
    HitResultSweptObject hit;
    bool anyHit = false;

    // This path applies neither skin nor overlap test, so a hit leaves the sphere touching the
    // surface.
    if (attempts <= 0)
    {
        if (world->SweepSphere(centre, target, &hit, filter, sphere.mRadius))
        {
            position = hit.mPosition;
            surface = hit.mMaterial;
            anyHit = true;
        }
        motion = position - start;
        return !anyHit;
    }

    int stuck = 0;
    Vector3 previousNormal;
    float previousOffset = 0.0f;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        hit = HitResultSweptObject();
        bool hitNow = world->SweepSphere(centre, target, &hit, filter, sphere.mRadius);
        if (hitNow)
        {
            position = StopShort(centre, hit.mPosition, kSphereSkin);
            surface = hit.mMaterial;
            anyHit = true;
        }
        else
        {
            position = target;
        }
        Vector3 previous = centre;
        centre = position;
        if (!hitNow)
        {
            break;
        }
        // The stop is tested for overlap, and an overlap puts the sphere back where this attempt
        // began. On the first attempt that is the start, so the motion becomes zero while the
        // return value still says that something was hit.
        if (world->QuerySphere(Sphere(centre, sphere.mRadius), nullptr, 0, filter) != 0)
        {
            position = previous;
            break;
        }
        if ((previous - position).LengthSquared() <= kStuckDistanceSquared)
        {
            ++stuck;
        }

        Vector3 away = centre - hit.mPoint;
        float distance = away.Length();
        // Written as a negation so that a NaN distance ends the slide too.
        if (!(distance > 0.0f))
        {
            // A contact at the centre gives the plane no direction: there is nothing to slide along.
            break;
        }
        Vector3 normal = away * (1.0f / distance);
        float offset = -Vector3::Dot(normal, centre);
        // The plane passes through the centre and faces from the contact to it. With the centre at
        // (0, 0, 1), the target at (5, 0, 0) and the normal (0, 0, 1), the correction is (0, 0,
        // 1): the target becomes (5, 0, 1) and the rest runs along the floor.
        Vector3 correction = normal * Vector3::Dot(normal, centre - target);
        if (correction.LengthSquared() < kStuckDistanceSquared)
        {
            break;
        }
        target += correction;
        // Two stuck attempts mean that an earlier one ran to its end, so previousNormal and
        // previousOffset are filled. A negative dot product means that the two planes face each
        // other.
        if (stuck >= 2 && Vector3::Dot(previousNormal, normal) < 0.0f)
        {
            // In a crease the two planes would bounce the target between them: keep it on both.
            target -= previousNormal * (Vector3::Dot(previousNormal, target) + previousOffset);
        }
        previousNormal = normal;
        previousOffset = offset;
    }
    motion = position - start;
    return !anyHit;
}

void SlideEllipsoid(const EllipsoidMoveParams& params, Vector3& motion, uint32_t& surface,
                    Array<CoreObject*>* hitObjects, bool push, float pushTime)
{
    const Vector3& radii = params.mRadii;
    bool radiiValid = std::isfinite(radii.x) && std::isfinite(radii.y) && std::isfinite(radii.z) && radii.x > 0.0f &&
                      radii.y > 0.0f && radii.z > 0.0f;
    if (!radiiValid || !IsFinite(params.mPosition) || !IsFinite(motion) || !std::isfinite(params.mMaxSlope) ||
        !std::isfinite(params.mPushFactor) || !std::isfinite(pushTime))
    {
        ReportUnder("Entity",
                    "SlideEllipsoid: radii (%g, %g, %g), maximum slope %g or the motion are not valid; it stays",
                    static_cast<double>(radii.x), static_cast<double>(radii.y), static_cast<double>(radii.z),
                    static_cast<double>(params.mMaxSlope));
        motion = Vector3::Zero;
        return;
    }
    // Besides saving sweeps, this keeps the length of the asked motion above zero for the division
    // in the push at the end.
    if (motion.LengthSquared() < kEllipsoidMinMotionSquared)
    {
        motion = Vector3::Zero;
        return;
    }
    CollisionWorld* world = CollisionWorld::GetCurrent();
    if (world == nullptr)
    {
        motion = Vector3::Zero;
        return;
    }

    const CollisionFilter filter(kSlideCollisionGroup);
    const Matrix3x3 axes(radii.x, 0.0f, 0.0f, 0.0f, radii.y, 0.0f, 0.0f, 0.0f, radii.z);
    const Vector3 inverseSquared(1.0f / (radii.x * radii.x), 1.0f / (radii.y * radii.y), 1.0f / (radii.z * radii.z));
    // Compared with the height of the unit normal: 45 degrees gives 0.707, and flat ground has 1.
    const float walkable = std::cos(params.mMaxSlope * kDegreesToRadians);
    const Vector3 asked = motion;

    Vector3 position = params.mPosition;
    Vector3 target = position + motion;
    Vector3 previousNormal;
    float previousOffset = 0.0f;
    int stuck = 0;
    Array<TouchedObject> touched;
    HitResultSweptObject hit;
    // With no attempts the loop is skipped and the motion becomes zero, unlike SlideSphere, which
    // still sweeps once.
    for (int attempt = 0; attempt < params.mAttempts; ++attempt)
    {
        hit = HitResultSweptObject();
        bool hitNow = world->SweepEllipsoid(position, target, axes, &hit, filter);
        Vector3 next = target;
        if (hitNow)
        {
            surface = hit.mMaterial;
            next = StopShort(position, hit.mPosition, kEllipsoidSkin);
            CoreObject* object = hit.GetCoreObject();
            if (params.mCollectTouched && object != nullptr)
            {
                if (hitObjects != nullptr)
                {
                    hitObjects->Add(object);
                }
                if (PhysicsInstance* physics = RttiCast<PhysicsInstance>(object))
                {
                    // Each physics object is kept once, with the point of its first contact, so
                    // repeated hits do not multiply its impulse. hitObjects above receives an
                    // entry for every hit, duplicates included.
                    int index = touched.GetCount() - 1;
                    while (index >= 0 && touched[index].mObject != physics)
                    {
                        --index;
                    }
                    if (index < 0)
                    {
                        touched.Add(TouchedObject{physics, hit.mPoint});
                    }
                }
            }
        }
        // A sweep from a point to itself serves as the overlap test. It also runs after a sweep
        // that hit nothing, so even a free way can end where the attempt began.
        if (world->SweepEllipsoid(next, next, axes, nullptr, filter))
        {
            next = position;
        }
        if (!hitNow)
        {
            position = next;
            break;
        }
        if ((position - next).LengthSquared() <= kStuckDistanceSquared)
        {
            ++stuck;
        }
        position = next;

        Vector3 gradient = hit.mPoint - position;
        // The normal of an ellipsoid is not the line to its centre: each component is divided by
        // its squared radius. With radii (1, 1, 2) and the contact at (0.6, 0, -1.6) from the
        // centre, the gradient is (0.6, 0, -0.4) and the normal about (-0.83, 0, 0.55). That
        // slides at a maximum slope of 45 degrees, since 0.55 is below 0.707.
        gradient = Vector3(gradient.x * inverseSquared.x, gradient.y * inverseSquared.y, gradient.z * inverseSquared.z);
        float length = gradient.Length();
        if (!(length > 0.0f))
        {
            // A contact at the centre gives the surface no direction: there is nothing to slide along.
            break;
        }
        Vector3 normal = gradient * (-1.0f / length);
        if (normal.z > walkable)
        {
            break;
        }
        // Takes out the part of the remaining motion that points along the normal, which puts the
        // target on the plane through position.
        target -= normal * Vector3::Dot(normal, target - position);
        if (stuck >= 2)
        {
            if (Vector3::Dot(previousNormal, normal) < 0.0f)
            {
                target -= previousNormal * (Vector3::Dot(previousNormal, target) + previousOffset);
            }
            else
            {
                // The surfaces do not face each other, so the count drops back to 1 and one more
                // attempt without progress is needed before the crease test runs again.
                --stuck;
            }
        }
        if ((target - position).LengthSquared() < kEllipsoidMinMotionSquared)
        {
            break;
        }
        previousNormal = normal;
        previousOffset = -Vector3::Dot(normal, position);
    }
    motion = position - params.mPosition;

    if (push && touched.GetCount() > 0)
    {
        // A push factor of 10 with a push time of 0.5 gives 10 x 0.5 x 4 = 20; the limit is
        // reached at a product of 25. Objects are in the list only when mCollectTouched is set, so
        // push alone does nothing.
        float strength = std::min(kMaxSlidePush, params.mPushFactor * pushTime * 4.0f);
        Vector3 impulse = asked * (strength / asked.Length());
        for (const TouchedObject& object : touched)
        {
            object.mObject->ApplyImpulseAtPoint(object.mPoint, impulse);
        }
    }
}

void SweepBounds(const SweptBounds& bounds, Vector3& motion, uint32_t& surface, int kind)
{
    // An extent of zero, below zero or NaN falls back to the radius. If the radius is no better,
    // SlideEllipsoid reports the bounds and zeroes the motion.
    auto axis = [&bounds](float halfExtent) { return halfExtent > 0.0f ? halfExtent : bounds.mRadius; };
    EllipsoidMoveParams params;
    params.mPosition = bounds.mCentre;
    params.mRadii = Vector3(axis(bounds.mHalfExtents.x), axis(bounds.mHalfExtents.y), axis(bounds.mHalfExtents.z));
    params.mAttempts = kind;
    // A slope of 0 is never walkable: flight slides along the ground too.
    params.mMaxSlope = 0.0f;
    SlideEllipsoid(params, motion, surface, nullptr, false, 0.0f);
}

float AngleAxisBetween(const Vector3& a, const Vector3& b, Vector3& axis)
{
    float lengthA = a.Length();
    float lengthB = b.Length();
    // Both forms have a zero dot product with a. The choice by the larger of y and z leaves a zero
    // result only when a itself is zero, and UnitZ stands in for that.
    Vector3 perpendicular = std::fabs(a.y) < std::fabs(a.z) ? Vector3(-a.z, 0.0f, a.x) : Vector3(-a.y, a.x, 0.0f);
    float perpendicularLength = perpendicular.Length();
    perpendicular = perpendicularLength > 0.0f ? perpendicular * (1.0f / perpendicularLength) : Vector3::UnitZ;
    if (!(lengthA > 0.0f) || !(lengthB > 0.0f))
    {
        // A direction of no length turns nowhere.
        axis = perpendicular;
        return 0.0f;
    }
    Vector3 unitA = a * (1.0f / lengthA);
    Vector3 unitB = b * (1.0f / lengthB);
    float cosine = Vector3::Dot(unitA, unitB);
    // Rounding can carry the cosine of two unit vectors past -1 or 1, where acos gives NaN, so
    // both ends are handled before it.
    if (cosine <= -1.0f)
    {
        axis = perpendicular;
        return 3.1415927f;
    }
    if (cosine >= 1.0f)
    {
        axis = perpendicular;
        return 0.0f;
    }
    Vector3 cross = Vector3::Cross(unitA, unitB);
    float crossLength = cross.Length();
    // Nearly parallel directions can lose their cross product to rounding while the cosine is
    // still inside the range; its sign then tells equal from opposite.
    if (!(crossLength > 0.0f))
    {
        axis = perpendicular;
        return cosine < 0.0f ? 3.1415927f : 0.0f;
    }
    axis = cross * (1.0f / crossLength);
    return std::acos(cosine);
}

float SmoothNoise1(float x)
{
    // Holds the shared table from the first sample to the program's end.
    static Noise sNoise;
    if (!std::isfinite(x))
    {
        return 0.0f;
    }
    // The table repeats every 256 and the sampler reads only x > -4096 safely; beyond 2^23 every float is an integer.
    if (std::fabs(x) >= 8388608.0f)
    {
        return 0.0f;
    }
    if (x <= -4096.0f)
    {
        // fmod keeps the sign, so -5000 becomes -136: the same place in the table, 19 repeats of
        // 256 further on.
        x = std::fmod(x, 256.0f);
    }
    return Noise::Sample1D(x);
}

void ApplyEffectsVolume(SoundResource* sound)
{
    GameSystemService* game = GameSystemService::Get();
    HwSoundResource* hardware = sound != nullptr ? sound->GetHwSound() : nullptr;
    if (game == nullptr || hardware == nullptr || !hardware->IsReady())
    {
        return;
    }
    // A volume outside 0..1 is never given to a sound.
    hardware->mDefaultVolume = std::clamp(game->GetEffectsVolume(), 0.0f, 1.0f);
}
