/*
 * Keeps a scene node and a body of the ODE library in step. The physics world creates the body and
 * calls SetupBody; from then on a node change flows into the body through SetChanged, and after a
 * simulation step the world pulls the body's place back into the node. Whether the instance is
 * awake is held in one group bit, and the body's enabled state follows it. Input is checked before
 * it is stored or passed on, so a refused value leaves the previous state in force.
 */
#include "collision/physics/PhysicsInstance.h"

#include "base/system/Report.h"
#include "collision/physics/PhysicsWorld.h"
#include "core/object/AttributeTypes.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(PhysicsInstance, CollisionInstance)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Physics");
    DROVMARK_ATTRIBUTE(BoolAttribute, "Frozen", DROVMARK_ACCESSORS(GetFrozen, SetFrozen), true);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Mass", DROVMARK_MEMBER_SETTER(mMass, SetMass), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "Bouncyness", DROVMARK_MEMBER_SETTER(mBouncyness, SetBouncyness), 0.4f);
}

namespace
{
// The body's mass is that of a box of these sides and density "Mass"; its inverse inertia is then 6 / "Mass".
constexpr dReal kUnitBoxSide = 1.0;
// A box's inertia about an axis is mass / 12 times the sum of the squares of its other two sides,
// here mass / 12 * (1 + 1) = mass / 6. It must change together with the side above.
constexpr float kUnitBoxInverseInertiaScale = 6.0f;
// The library takes restitution between these.
constexpr float kLeastBounce = 0.0f;
constexpr float kMostBounce = 1.0f;
constexpr int kNodeRows = 4;
constexpr int kRotationRows = 3;
// ODE pads each row of a dMatrix3 to four numbers, so row i starts at 4 * i.
constexpr int kOdeRowStride = 4;

Vector3 ToVector(const dReal* v)
{
    return Vector3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

bool IsFiniteVector(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

PhysicsInstance::PhysicsInstance()
{
    ResetAccumulators();
}

PhysicsInstance::~PhysicsInstance() = default;

void PhysicsInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    CollisionInstance::OnAddedToDatabase(database);
    if (PhysicsWorld* world = PhysicsWorld::Find(database))
    {
        // The world is looked up at this moment: an instance added while the database has none
        // gets no body here.
        world->AddInstance(this);
    }
}

void PhysicsInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    CollisionInstance::OnRemovedFromDatabase(database);
    if (PhysicsWorld* world = PhysicsWorld::Find(database))
    {
        // The world gives up its counted reference in this call, and it may be the last one, so no
        // member may be touched afterwards.
        world->RemoveInstance(this);
    }
}

void PhysicsInstance::SetChanged()
{
    CollisionInstance::SetChanged();
    // The world's write-back relies on this push: it pulls the body's place, may shorten the
    // movement, then calls SetChanged to hand the corrected place back.
    if (mBody != nullptr)
    {
        PushTransformToBody();
    }
}

void PhysicsInstance::SetGroupFlag(bool on)
{
    SetActive(on);
}

void PhysicsInstance::SetActive(bool active)
{
    // The early return also protects the sleep sums: a contact wakes the other body at each
    // sub-step, and resetting the sums every time would keep a resting pile awake for ever.
    if (IsActive() == active)
    {
        return;
    }
    mGroup = active ? (mGroup | kGroupActive) : (mGroup & ~kGroupActive);
    // The world activates an instance before creating its body; SetupBody then enables the body
    // from the bit.
    if (mBody != nullptr)
    {
        EnableBodyAsActive();
    }
    ResetAccumulators();
}

void PhysicsInstance::SetupBody()
{
    DROVMARK_ASSERT(mBody != nullptr);
    dMass mass;
    dMassSetZero(&mass);
    dMassSetBox(&mass, mMass, kUnitBoxSide, kUnitBoxSide, kUnitBoxSide);
    dBodySetMass(mBody, &mass);
    EnableBodyAsActive();
    PushTransformToBody();
}

void PhysicsInstance::EnableBodyAsActive()
{
    if (IsActive())
    {
        dBodyEnable(mBody);
    }
    else
    {
        dBodyDisable(mBody);
    }
}

void PhysicsInstance::PushTransformToBody()
{
    DROVMARK_ASSERT(mBody != nullptr);
    // All sixteen numbers are checked before the first library call, so a bad node cannot leave
    // the body with a new position and an old rotation.
    for (int i = 0; i < kNodeRows * kNodeRows; ++i)
    {
        if (!std::isfinite(mLocalTransform[i]))
        {
            ReportUnder("Physics", "\"%s\" is placed where no body can be (not a finite number); its body stays",
                        GetName().GetText());
            return;
        }
    }
    const Vector3 position = mLocalTransform.GetTranslation();
    dBodySetPosition(mBody, position.x, position.y, position.z);
    // The node holds its axes as rows, the library as columns.
    dMatrix3 rotation = {};
    for (int i = 0; i < kRotationRows; ++i)
    {
        for (int j = 0; j < kRotationRows; ++j)
        {
            // The swapped indices transpose the matrix: node element (0, 1), the y part of its X
            // axis, lands in rotation[1 * 4 + 0], the second row's first column.
            rotation[i * kOdeRowStride + j] = mLocalTransform(j, i);
        }
    }
    dBodySetRotation(mBody, rotation);
}

void PhysicsInstance::PullTransformFromBody()
{
    DROVMARK_ASSERT(mBody != nullptr);
    mLocalTransform.SetRow3(3, ToVector(dBodyGetPosition(mBody)));
    const dReal* rotation = dBodyGetRotation(mBody);
    for (int i = 0; i < kRotationRows; ++i)
    {
        for (int j = 0; j < kRotationRows; ++j)
        {
            // The same swap as in PushTransformToBody, in the other direction. Changing only one
            // of them would turn a rotation into its inverse on each round trip.
            mLocalTransform(i, j) = static_cast<float>(rotation[j * kOdeRowStride + i]);
        }
    }
}

void PhysicsInstance::SetLinearVelocity(const Vector3& velocity)
{
    if (mBody != nullptr && CheckFinite(velocity, "linear velocity"))
    {
        dBodySetLinearVel(mBody, velocity.x, velocity.y, velocity.z);
    }
}

Vector3 PhysicsInstance::GetLinearVelocity() const
{
    return mBody != nullptr ? ToVector(dBodyGetLinearVel(mBody)) : Vector3::Zero;
}

void PhysicsInstance::SetAngularVelocity(const Vector3& velocity)
{
    if (mBody != nullptr && CheckFinite(velocity, "angular velocity"))
    {
        dBodySetAngularVel(mBody, velocity.x, velocity.y, velocity.z);
    }
}

Vector3 PhysicsInstance::GetAngularVelocity() const
{
    return mBody != nullptr ? ToVector(dBodyGetAngularVel(mBody)) : Vector3::Zero;
}

void PhysicsInstance::ApplyImpulse(const Vector3& offset, const Vector3& impulse)
{
    // Both vectors are checked before either velocity changes, so an impulse is applied whole or
    // not at all.
    if (mBody == nullptr || !CheckFinite(offset, "impulse offset") || !CheckFinite(impulse, "impulse"))
    {
        return;
    }
    // With mass 2, the impulse (0, 0, 6) at the offset (1, 0, 0) adds (0, 0, 3) to the linear
    // velocity; the cross product (0, -6, 0) times 6 / 2 adds (0, -18, 0) to the angular one.
    const Vector3 linear = GetLinearVelocity() + impulse * (1.0f / mMass);
    const Vector3 angular =
        GetAngularVelocity() + Vector3::Cross(offset, impulse) * (kUnitBoxInverseInertiaScale / mMass);
    SetLinearVelocity(linear);
    SetAngularVelocity(angular);
    // The library does not move a disabled body, so without this the new velocities would have no
    // effect until something else woke it.
    SetGroupFlag(true);
}

void PhysicsInstance::ApplyImpulseAtPoint(const Vector3& point, const Vector3& impulse)
{
    const Matrix4x4 world = GetWorldTransform();
    const Vector3 fromCentre = point - world.GetTranslation();
    // For a node whose X row is (0, 1, 0), a point 2 units from it along world Y gets the offset
    // (2, 0, 0).
    const Vector3 offset(Vector3::Dot(fromCentre, world.GetRow3(0)), Vector3::Dot(fromCentre, world.GetRow3(1)),
                         Vector3::Dot(fromCentre, world.GetRow3(2)));
    ApplyImpulse(offset, impulse);
}

void PhysicsInstance::SetFrozen(const bool& frozen, int)
{
    SetGroupFlag(!frozen);
}

// The test is written as a negation so that NaN fails it too, since any comparison with NaN is
// false. ApplyImpulse divides by the stored mass and relies on this.
void PhysicsInstance::SetMass(const float& mass, int)
{
    // A mass of 0 or below would stop the library at its mass check; NaN would spread through the whole world.
    if (!(mass > 0.0f) || !std::isfinite(mass))
    {
        ReportUnder("Physics", "The mass %g of \"%s\" is refused: a mass is a positive number; it stays %g",
                    static_cast<double>(mass), GetName().GetText(), static_cast<double>(mMass));
        return;
    }
    mMass = mass;
}

void PhysicsInstance::SetBouncyness(const float& bouncyness, int)
{
    // std::clamp would hand NaN back unchanged, so it is turned away first. Infinity is clamped:
    // it becomes 1, with a report.
    if (std::isnan(bouncyness))
    {
        ReportUnder("Physics", "The bounce NaN of \"%s\" is refused; it stays %g", GetName().GetText(),
                    static_cast<double>(mBouncyness));
        return;
    }
    const float clamped = std::clamp(bouncyness, kLeastBounce, kMostBounce);
    if (clamped != bouncyness)
    {
        ReportUnder("Physics", "The bounce %g of \"%s\" is outside 0 to 1; it becomes %g",
                    static_cast<double>(bouncyness), GetName().GetText(), static_cast<double>(clamped));
    }
    mBouncyness = clamped;
}

// Sleep windows run on the world's clock, so one may close just after a wake. The large sum fails
// that window's test and is set to 0 there, and judging starts with the next full window.
void PhysicsInstance::ResetAccumulators()
{
    for (int i = 0; i < PhysicsWorld::kSleepWindowCount; ++i)
    {
        mLinearAccumulator[i] = kAccumulatorReset;
        mAngularAccumulator[i] = kAccumulatorReset;
    }
}

bool PhysicsInstance::CheckFinite(const Vector3& v, const char* what) const
{
    if (IsFiniteVector(v))
    {
        return true;
    }
    ReportUnder("Physics", "The %s (%g, %g, %g) of \"%s\" is refused: not a finite number", what,
                static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z), GetName().GetText());
    return false;
}
