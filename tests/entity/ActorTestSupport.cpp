/*
 * Gives actor tests weapons and a controller whose effects can be read back from plain fields.
 * ActorWorld registers the classes on construction, before the helpers create or load objects of
 * them. MakeWeaponResource stores the fire mode specs, Setup turns each spec into a TestFireMode,
 * and rounds then move between that mode's clip and spare counts within the limits of its spec.
 */
#include "tests/entity/ActorTestSupport.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/HitInfo.h"

#include <algorithm>

namespace actor_test
{

DROVMARK_DEFINE_CLASS(WeaponResource, CoreObject) {}

DROVMARK_DEFINE_CLASS(TestFireMode, WeaponFunctionService) {}

DROVMARK_DEFINE_CLASS(ActorWeaponInstance, WeaponInstanceService) {}

DROVMARK_DEFINE_CLASS(ActorTestController, ActorControllerImp) {}

void ActorTestController::OnHit(const HitInfo& hit)
{
    ++mHits;
    mLastAmount = hit.mAmount;
}

int32_t TestFireMode::AddAmmo(int32_t rounds)
{
    if (rounds <= 0)
    {
        return 0;
    }
    // Fills the clip first and offers the rest as spare: 12 rounds for a clip holding 7 of 10 put
    // 3 in the clip and offer 9. The result is what both took.
    int32_t toClip = std::min(rounds, mSpec.mClipSize - mClip);
    mClip += toClip;
    return toClip + AddSpareAmmo(rounds - toClip);
}

int32_t TestFireMode::AddSpareAmmo(int32_t rounds)
{
    // With 38 of 40 spare, an offer of 9 takes 2. The inner max keeps the upper bound at 0 or
    // above, since std::clamp needs its bounds in order.
    int32_t taken = std::clamp(mSpec.mSpareCapacity - mSpare, 0, std::max(rounds, 0));
    mSpare += taken;
    return taken;
}

void TestFireMode::Activate(bool finish)
{
    ++mActivations;
    if (finish && mReloading)
    {
        FinishReload();
    }
}

void TestFireMode::FinishReload()
{
    mReloading = false;
    // Moves rounds and never makes them: 4 spare and 3 in a clip of 10 end as 0 and 7.
    int32_t moved = std::min(mSpare, mSpec.mClipSize - mClip);
    mClip += moved;
    mSpare -= moved;
}

void ActorWeaponInstance::Setup(CoreObject* resource, Entity* holder, ObjectDatabase*)
{
    mResource.Reset(RttiCast<WeaponResource>(resource));
    mModes.Clear(false);
    mReloadTimers.Clear(false);
    if (mResource != nullptr)
    {
        mName = mResource->GetName();
        for (const FireModeSpec& spec : mResource->mFireModes)
        {
            Counted<TestFireMode> mode = MakeCounted(new TestFireMode());
            // The mode gets its own copy, so changing its spec later leaves the resource as it
            // was. Both ammunition counts still start at 0.
            mode->mSpec = spec;
            mModes.Add(mode);
            // One timer per mode, added in step, because both arrays are read with the same fire
            // mode index.
            mReloadTimers.Add(-1.0f);
        }
    }
    SetOwner(holder);
}

const WeaponAnimationRecord* ActorWeaponInstance::GetAnimationRecord(bool body)
{
    if (mResource == nullptr)
    {
        return nullptr;
    }
    return body ? mResource->mBodyRecord.get() : mResource->mHandsRecord.get();
}

} // namespace actor_test

ActorWorld::ActorWorld()
{
    ClassRegistry::RegisterClass(&actor_test::WeaponResource::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&actor_test::ActorWeaponInstance::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&actor_test::ActorTestController::StaticClassDescriptor);
}

actor_test::ActorTestController* ActorWorld::PutTestController(Actor& actor)
{
    // A checkpoint record of a stack with that one controller, as ControllerStack::Save writes it.
    CheckpointStream stream;
    const int32_t count = 1;
    stream.WriteBytes(&count, sizeof count);
    stream.WriteString(String("Actor"));
    stream.WriteString(String("ActorTestController"));
    const uint16_t kind = 7;
    const int32_t index = 0;
    stream.WriteBytes(&kind, sizeof kind);
    stream.WriteBytes(&index, sizeof index);
    stream.WriteString(String());
    // Load reads the fields in the order written above, so the writes must not be rearranged.
    if (!actor.GetControllers().Load(stream))
    {
        return nullptr;
    }
    return RttiCast<actor_test::ActorTestController>(actor.GetControllers().GetTop());
}

Actor* ActorWorld::MakeActor(const char* name)
{
    AddToDatabaseInitCallback callback(mDatabase);
    auto* actor = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
    if (actor != nullptr)
    {
        actor->SetName(String(name));
    }
    return actor;
}

actor_test::WeaponResource* ActorWorld::MakeWeaponResource(const char* name,
                                                           std::vector<actor_test::FireModeSpec> modes)
{
    AddToDatabaseInitCallback callback(mDatabase);
    auto* resource = RttiCast<actor_test::WeaponResource>(
        ClassRegistry::CreateObject(&actor_test::WeaponResource::StaticClassDescriptor, callback));
    resource->SetName(String(name));
    resource->mFireModes = std::move(modes);
    return resource;
}

actor_test::ActorWeaponInstance* ActorWorld::Weapon(Actor& actor, int index)
{
    return RttiCast<actor_test::ActorWeaponInstance>(actor.GetWeapon(index));
}
