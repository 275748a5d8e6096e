// Flags and domination switches in the running level's checkpoint: what happened to them between the checkpoint and
// its restore is undone, their bases included.

#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/EntityFlags.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/CheckpointLevel.h"
#include "tests/game/GameTestEntity.h"
#include "tests/game/LumpTestSupport.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/triggers/SphereArea.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class ObjectivesCheckpointTest : public LumpWorld
{
};

// Sets up a flag in its base, a flag lying away from it and a switch held by one side, takes the
// checkpoint, changes all three and restores. The checks use the pointers from before the restore,
// so it has to bring the state back into the same objects.
TEST_F(ObjectivesCheckpointTest, FlagsAndTheSwitchComeBackAsTheyWere)
{
    std::string error;
    ASSERT_TRUE(CheckpointLevel::WriteScripts(*mDevice, error)) << error;
    CheckpointLevel level;
    ScriptInterface* application = level.GetApplication();
    ObjectDatabase* world = level.GetWorld();
    // Added before the checkpoint is taken, so that it covers the instances of both classes. The
    // base's class is not added here, although its link to the flag is checked at the end.
    application->AddCheckpointClass(&FlagInstance::StaticClassDescriptor);
    application->AddCheckpointClass(&DominationSwitchInstance::StaticClassDescriptor);
    AddToDatabaseCallback add(world);
    auto* flagKind = RttiCast<FlagResource>(ClassRegistry::CreateObject(&FlagResource::StaticClassDescriptor, add));
    auto* baseKind =
        RttiCast<HomeBaseResource>(ClassRegistry::CreateObject(&HomeBaseResource::StaticClassDescriptor, add));
    auto* switchKind = RttiCast<DominationSwitchResource>(
        ClassRegistry::CreateObject(&DominationSwitchResource::StaticClassDescriptor, add));
    auto* base = RttiCast<HomeBaseInstance>(baseKind->CreateInstance(world, true));
    auto* secured = RttiCast<FlagInstance>(flagKind->CreateInstance(world, true));
    auto* lying = RttiCast<FlagInstance>(flagKind->CreateInstance(world, true));
    auto* hill = RttiCast<SphereArea>(ClassRegistry::CreateObject(&SphereArea::StaticClassDescriptor, add));
    auto* domination = RttiCast<DominationSwitchInstance>(switchKind->CreateInstance(world, true));
    domination->SetArea(hill);
    // The init messages go out once every object exists and the switch has its area. The casts
    // give the list a single element type.
    for (CoreObject* object : {static_cast<CoreObject*>(base), static_cast<CoreObject*>(secured),
                               static_cast<CoreObject*>(lying), static_cast<CoreObject*>(domination)})
    {
        MsgInit init(nullptr, world);
        (void)object->SendMessage(init);
    }
    secured->SetHomeBase(base);
    (void)lying->Teleport(Vector3(4.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    // Runs the return timer to 2.0, a value other than zero that the restore must bring back.
    lying->Update(2.0f);
    // Asserted, because a refused change would leave the side check at the end without meaning.
    ASSERT_TRUE(domination->ChangeSide(kEntityUCF));
    application->TakeCheckpoint(application->GetDeadObject());

    // Joins the world after the checkpoint, so the restore meets an object the checkpoint does not
    // hold. The counted reference keeps it alive until the test ends.
    Counted<GameTestEntity> latecomer(level.Play());
    // Base, position and state are each changed, so every later check on this flag has something
    // to undo.
    secured->SetHomeBase(nullptr);
    (void)secured->Teleport(Vector3(9.0f, 9.0f, 0.0f), Quaternion::Identity, true);
    secured->SetState(FlagState::Lying);
    // Without the restore, this further 20.0 would keep the timer from reading 2.0.
    lying->Update(20.0f);
    ASSERT_TRUE(domination->ChangeSide(kEntityDraskari));

    ASSERT_TRUE(application->RestoreCheckpoint());
    EXPECT_EQ(secured->GetState(), FlagState::InBase);
    EXPECT_EQ(secured->GetHomeBase(), base);
    // The link is checked from both ends: the flag names its base and the base names its flag.
    EXPECT_EQ(base->GetFlag(), secured);
    EXPECT_EQ(secured->GetPosition(), base->GetWorldTransform().GetTranslation());
    EXPECT_EQ(lying->GetState(), FlagState::Lying);
    EXPECT_EQ(lying->GetReturnTimer(), 2.0f);
    EXPECT_EQ(lying->GetPosition(), Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(domination->GetSide(), kEntityUCF);
}

} // namespace
