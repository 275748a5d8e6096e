/*
 * Builds the world that humanoid tests run in: a state machine, the "Human" resource that uses it
 * and, on request, humanoids, weapon resources, controllers and a collision box. The constructor
 * registers the test classes first, because humanoids and weapon resources are created through the
 * class registry. A humanoid is created, given its resource and name, sent its init message and
 * only then added to the database. The destructor empties the database and puts the global
 * collision interface back.
 */
#include "tests/entity/HumanoidTestSupport.h"

#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/ModelSetBinding.h"

namespace humanoid_test
{

DROVMARK_DEFINE_CLASS(TestHumanoid, HumanoidActor) {}

DROVMARK_DEFINE_CLASS(AgentController, ActorControllerImp) {}

} // namespace humanoid_test

HumanoidWorld::HumanoidWorld() : mCollisionSaved(gGlobalContext)
{
    ClassRegistry::RegisterClass(&actor_test::WeaponResource::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&actor_test::ActorWeaponInstance::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&actor_test::ActorTestController::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&humanoid_test::TestHumanoid::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&humanoid_test::AgentController::StaticClassDescriptor);
    mHumanMachine = MakeMachine(
        "Humanly", {"Move Heading", "Speed", "Hit 1 Location", "Hit 2 Location", "Death Location", "Stun Variant"});
    mHumanResource.Reset(new EntityResource());
    (void)mHumanResource->SetName(String("Human"));
    mHumanResource->GetModelSets().Add(MakeSet("Walk", mMesh.Get(), mHumanMachine.Get()));
}

HumanoidWorld::~HumanoidWorld()
{
    // The instance exists only once MakeCollisionBox has run. It is taken out while the world is
    // still alive, since the counted members are released after this body.
    if (mCollisionInstance != nullptr)
    {
        mCollisionWorld->Remove(mCollisionInstance.Get());
    }
    mDatabase->RemoveAllObjects();
    gGlobalContext.mCollisionInterface = mCollisionSaved.mCollisionInterface;
}

humanoid_test::TestHumanoid* HumanoidWorld::MakeHumanoid(const char* name, bool withResource, EntityResource* resource)
{
    SendCreateCallback create(mDatabase);
    auto* humanoid = RttiCast<humanoid_test::TestHumanoid>(
        ClassRegistry::CreateObject(&humanoid_test::TestHumanoid::StaticClassDescriptor, create));
    if (humanoid == nullptr)
    {
        return nullptr;
    }
    if (withResource)
    {
        humanoid->SetResource(resource != nullptr ? resource : mHumanResource.Get());
    }
    (void)humanoid->SetName(String(name));
    // Sent after the resource and the name are set, so that initialisation finds both on the
    // humanoid.
    MsgInit init(nullptr, mDatabase);
    humanoid->SendMessage(init);
    mDatabase->AddObject(humanoid);
    return humanoid;
}

// Going through the checkpoint loader lets a test pick the controller by its class name alone. The
// fields have to be written in the order and widths that Load reads; a failed load gives null.
ActorControllerImp* HumanoidWorld::PutController(HumanoidActor& humanoid, const char* className)
{
    // A checkpoint record of a stack with that one controller, as ControllerStack::Save writes it.
    CheckpointStream stream;
    const int32_t count = 1;
    stream.WriteBytes(&count, sizeof count);
    stream.WriteString(String("Actor"));
    stream.WriteString(String(className));
    const uint16_t kind = 7;
    const int32_t index = 0;
    stream.WriteBytes(&kind, sizeof kind);
    stream.WriteBytes(&index, sizeof index);
    stream.WriteString(String());
    if (!humanoid.GetControllers().Load(stream))
    {
        return nullptr;
    }
    return humanoid.GetControllers().GetTop();
}

actor_test::WeaponResource* HumanoidWorld::MakeWeaponResource(const char* name,
                                                              std::vector<actor_test::FireModeSpec> modes)
{
    AddToDatabaseInitCallback callback(mDatabase);
    auto* resource = RttiCast<actor_test::WeaponResource>(
        ClassRegistry::CreateObject(&actor_test::WeaponResource::StaticClassDescriptor, callback));
    resource->SetName(String(name));
    resource->mFireModes = std::move(modes);
    return resource;
}

ControlState& HumanoidWorld::Control(HumanoidActor& humanoid)
{
    // Needs a controller on the stack, such as one from PutController, because the top is
    // dereferenced.
    return humanoid.GetControllers().GetTop()->GetControlState();
}

void HumanoidWorld::MakeCollisionBox(const Box& box)
{
    mCollisionWorld.Reset(new CollisionWorld());
    gGlobalContext.mCollisionInterface = mCollisionWorld.Get();
    mCollisionBox.Reset(new CollisionResourceBox());
    mCollisionBox->SetLocalBounds(box);
    mCollisionInstance.Reset(new CollisionInstance());
    mCollisionInstance->SetResource(mCollisionBox.Get(), kAttributeReasonDefault);
    mCollisionInstance->SetLocalTransform(Matrix4x4::Identity);
    mCollisionInstance->SetChanged();
    // Added last, when the instance already has its shape and transform.
    mCollisionWorld->Add(mCollisionInstance.Get());
}

void HumanoidWorld::Run(HumanoidActor& humanoid, float seconds, float dt)
{
    // The small threshold keeps rounding residue from adding a step: 0.1 s at 1/30 s gives three
    // updates, not four. A time that is no multiple of dt is rounded up, so 0.05 s gives two. dt
    // must be positive for the loop to end.
    for (float left = seconds; left > 1e-6f; left -= dt)
    {
        humanoid.Update(dt);
    }
}

float HumanoidWorld::Variable(HumanoidActor& humanoid, int id)
{
    ModelSetBinding* binding = humanoid.GetBinding();
    return binding != nullptr ? binding->GetVariable(id) : 0.0f;
}
