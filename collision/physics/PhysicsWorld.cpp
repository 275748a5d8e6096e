#include "collision/physics/PhysicsWorld.h"

#include "base/system/Report.h"
#include "collision/physics/OdeRuntime.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/world/CollisionResource.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/CollisionInterface.h"

#include <ode/ode.h>

#include <cmath>

DROVMARK_DEFINE_CLASS(PhysicsWorld, CoreObject) {}

namespace
{
const Vector3 kDefaultGravity(0.0f, 0.0f, -9.81f);
constexpr dReal kConstraintForceMixing = 0.001;
constexpr dReal kErrorReduction = 0.4;
// Contacts are made in a group of the library's default size.
constexpr int kContactGroupSize = 0;

// The contact surface: bounce alone, a constant friction limit, a bounce that needs at least this approach speed.
constexpr dReal kFriction = 250.0;
constexpr dReal kBounceVelocity = 0.1;
// The velocities keep this much of themselves after each sub-step.
constexpr float kDamping = 0.995f;

// What the contact filter asks of a candidate's group word: a solid thing (bit 26) that is not left out of physics
// (bit 29).
constexpr uint32_t kContactGroupRequired = 0x04000000u;
constexpr uint32_t kContactGroupRefused = 0x20000000u;
// The mask the contact filter carries; its own test does not read it.
constexpr uint64_t kContactFilterMask = CollisionInterface::kDefaultGroup;

// The sleep windows: a body sleeps when over a whole window it moved less than the linear threshold and its Y axis
// turned by less than the angular threshold (a sum of sines). Computed once, for every world.
struct SleepWindow
{
    float mLength;
    float mLinearThreshold;
    float mAngularThreshold;
};
constexpr float kShortWindow = 0.5f;
constexpr float kLongWindow = 3.0f;
constexpr float kShortWindowSpeed = 0.005f;
constexpr float kLongWindowSpeed = 0.1f;
constexpr float kShortWindowTurnRate = 0.0872664749f; // radians per second (5 degrees)
constexpr float kLongWindowTurnRate = 0.349065899f;   // radians per second (20 degrees)
const SleepWindow kSleepWindows[PhysicsWorld::kSleepWindowCount] = {
    {kShortWindow, kShortWindow* kShortWindowSpeed, std::sin(kShortWindow* kShortWindowTurnRate)},
    {kLongWindow, kLongWindow* kLongWindowSpeed, std::sin(kLongWindow* kLongWindowTurnRate)},
};

// Accepts what a body can touch: never the querying instance itself, and only solid things that take part in physics.
class PhysicsContactFilter : public CollisionFilter
{
public:
    explicit PhysicsContactFilter(const CollisionInterface* self) : CollisionFilter(kContactFilterMask), mSelf(self) {}

    bool Accept(const CollisionInterface* object) const override
    {
        return object != nullptr && object != mSelf && (object->mGroup & kContactGroupRequired) != 0 &&
               (object->mGroup & kContactGroupRefused) == 0;
    }

private:
    const CollisionInterface* mSelf;
};

bool IsFiniteContact(const HitResultObject& hit)
{
    return std::isfinite(hit.mPoint.x) && std::isfinite(hit.mPoint.y) && std::isfinite(hit.mPoint.z) &&
           std::isfinite(hit.mNormal.x) && std::isfinite(hit.mNormal.y) && std::isfinite(hit.mNormal.z) &&
           std::isfinite(hit.mDepth);
}

void ScaleBodyVelocities(dBodyID body, float factor)
{
    const dReal* linear = dBodyGetLinearVel(body);
    dBodySetLinearVel(body, static_cast<float>(linear[0]) * factor, static_cast<float>(linear[1]) * factor,
                      static_cast<float>(linear[2]) * factor);
    const dReal* angular = dBodyGetAngularVel(body);
    dBodySetAngularVel(body, static_cast<float>(angular[0]) * factor, static_cast<float>(angular[1]) * factor,
                       static_cast<float>(angular[2]) * factor);
}

// The smallest half extent of the box; on a tie the lower axis.
float SmallestHalfExtent(const Box& box)
{
    const Vector3 extent = box.mMax - box.mMin;
    float smallest = extent.x * 0.5f;
    if (extent.y * 0.5f < smallest)
    {
        smallest = extent.y * 0.5f;
    }
    if (extent.z * 0.5f < smallest)
    {
        smallest = extent.z * 0.5f;
    }
    return smallest;
}
} // namespace

PhysicsWorld::PhysicsWorld()
{
    OdeRuntimeOpen();
    mWorld = dWorldCreate();
    SetGravity(kDefaultGravity);
    dWorldSetCFM(mWorld, kConstraintForceMixing);
    dWorldSetERP(mWorld, kErrorReduction);
    mContactGroup = dJointGroupCreate(kContactGroupSize);
}

PhysicsWorld::~PhysicsWorld()
{
    dJointGroupDestroy(mContactGroup);
    // Destroying the library's world destroys every body still in it: the instances it lists must not keep theirs.
    for (const Counted<PhysicsInstance>& instance : mInstances)
    {
        instance->mBody = nullptr;
        instance->mGroup &= ~(PhysicsInstance::kGroupActive | PhysicsInstance::kGroupInWorld);
    }
    dWorldDestroy(mWorld);
    mInstances.Clear(false);
}

PhysicsWorld* PhysicsWorld::Find(const ObjectDatabase* database)
{
    if (database == nullptr)
    {
        return nullptr;
    }
    return static_cast<PhysicsWorld*>(database->LookupIdEntry(&StaticClassDescriptor));
}

void PhysicsWorld::SetGravity(const Vector3& gravity)
{
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
    {
        ReportUnder("Physics", "The gravity (%g, %g, %g) is refused: not a finite number",
                    static_cast<double>(gravity.x), static_cast<double>(gravity.y), static_cast<double>(gravity.z));
        return;
    }
    dWorldSetGravity(mWorld, gravity.x, gravity.y, gravity.z);
}

void PhysicsWorld::AddInstance(PhysicsInstance* instance)
{
    // A second body for one instance would leave the first in the world, simulated for ever.
    if (instance->mBody != nullptr)
    {
        return;
    }
    instance->SetActive(true);
    instance->mGroup |= PhysicsInstance::kGroupInWorld;
    instance->mBody = dBodyCreate(mWorld);
    instance->SetupBody();
    mInstances.Add(Counted<PhysicsInstance>(instance));
}

void PhysicsWorld::RemoveInstance(PhysicsInstance* instance)
{
    int index = 0;
    while (index < mInstances.GetCount() && mInstances[index] != instance)
    {
        ++index;
    }
    if (index == mInstances.GetCount())
    {
        return;
    }
    // Released last: this may be the last reference, and the caller may be the instance's own removal hook.
    Counted<PhysicsInstance> held = std::move(mInstances[index]);
    instance->SetActive(false);
    instance->mGroup &= ~PhysicsInstance::kGroupInWorld;
    dBodyDestroy(instance->mBody);
    instance->mBody = nullptr;
    mInstances.RemoveAt(index);
    if (mInstances.IsEmpty())
    {
        mInstances.Clear(false);
    }
}

void PhysicsWorld::Step(float h)
{
    if (!(h >= 0.0f) || !std::isfinite(h))
    {
        ReportUnder("Physics", "A sub-step of %g s is refused: a sub-step is a finite time of 0 or more",
                    static_cast<double>(h));
        return;
    }
    if (h == 0.0f || mInstances.IsEmpty())
    {
        return;
    }
    for (const Counted<PhysicsInstance>& instance : mInstances)
    {
        if (instance->IsActive())
        {
            MakeContacts(*instance);
        }
    }
    dWorldStep(mWorld, h);
    dJointGroupEmpty(mContactGroup);
    for (const Counted<PhysicsInstance>& instance : mInstances)
    {
        if (instance->IsActive())
        {
            WriteBack(*instance);
        }
    }
    CheckSleep(h);
}

void PhysicsWorld::MakeContacts(PhysicsInstance& instance)
{
    CollisionResource* resource = instance.GetCollisionResource();
    CollisionInterface* collision = gGlobalContext.mCollisionInterface;
    if (resource == nullptr || collision == nullptr)
    {
        return;
    }
    HitResultObject hits[kMaxContacts];
    const PhysicsContactFilter filter(&instance);
    // A shape kind that cannot be asked answers -1: no contacts then.
    const int count = resource->QueryObject(instance.GetWorldTransform(), *collision, hits, kMaxContacts, filter);
    for (int i = 0; i < count; ++i)
    {
        const HitResultObject& hit = hits[i];
        if (!IsFiniteContact(hit))
        {
            continue;
        }
        float bounce = instance.mBouncyness;
        dBodyID otherBody = nullptr;
        if (PhysicsInstance* other = RttiCast<PhysicsInstance>(hit.mCollidable))
        {
            other->SetGroupFlag(true);
            bounce = (bounce + other->mBouncyness) * 0.5f;
            // A body of another world cannot be joined to this one's; it is met as a static thing.
            if (other->mBody != nullptr && dBodyGetWorld(other->mBody) == mWorld)
            {
                otherBody = other->mBody;
            }
        }
        dContact contact = {};
        contact.surface.mode = dContactBounce;
        contact.surface.mu = kFriction;
        contact.surface.bounce = bounce;
        contact.surface.bounce_vel = kBounceVelocity;
        contact.geom.pos[0] = hit.mPoint.x;
        contact.geom.pos[1] = hit.mPoint.y;
        contact.geom.pos[2] = hit.mPoint.z;
        contact.geom.normal[0] = hit.mNormal.x;
        contact.geom.normal[1] = hit.mNormal.y;
        contact.geom.normal[2] = hit.mNormal.z;
        contact.geom.depth = hit.mDepth;
        dJointID joint = dJointCreateContact(mWorld, mContactGroup, &contact);
        dJointAttach(joint, instance.mBody, otherBody);
    }
}

void PhysicsWorld::WriteBack(PhysicsInstance& instance)
{
    const Vector3 savedPosition = instance.mLocalTransform.GetTranslation();
    const Vector3 savedAxisY = instance.mLocalTransform.GetRow3(1);
    instance.PullTransformFromBody();

    const Vector3 movement = instance.mLocalTransform.GetTranslation() - savedPosition;
    const float distance = movement.Length();
    // A disabled instance answers with the empty box, which has no extent to cut by: its movement stays whole.
    const Box bounds = instance.GetBounds();
    if (bounds.IsValid())
    {
        const float limit = SmallestHalfExtent(bounds);
        if (limit < distance)
        {
            instance.mLocalTransform.SetRow3(3, savedPosition + movement * (limit / distance));
        }
    }
    // Also pushes the node's place, cut or not, back into the body.
    instance.SetChanged();
    ScaleBodyVelocities(instance.mBody, kDamping);

    const float turn = Vector3::Cross(instance.mLocalTransform.GetRow3(1), savedAxisY).Length();
    for (int i = 0; i < kSleepWindowCount; ++i)
    {
        instance.mLinearAccumulator[i] += distance;
        instance.mAngularAccumulator[i] += turn;
    }
}

void PhysicsWorld::CheckSleep(float h)
{
    for (int i = 0; i < kSleepWindowCount; ++i)
    {
        mSleepTimer[i] += h;
        if (!(mSleepTimer[i] > kSleepWindows[i].mLength))
        {
            continue;
        }
        mSleepTimer[i] = 0.0f;
        for (const Counted<PhysicsInstance>& instance : mInstances)
        {
            if (!instance->IsActive())
            {
                continue;
            }
            if (instance->mLinearAccumulator[i] < kSleepWindows[i].mLinearThreshold &&
                instance->mAngularAccumulator[i] < kSleepWindows[i].mAngularThreshold)
            {
                instance->SetGroupFlag(false);
            }
            else
            {
                instance->mLinearAccumulator[i] = 0.0f;
                instance->mAngularAccumulator[i] = 0.0f;
            }
        }
    }
}
