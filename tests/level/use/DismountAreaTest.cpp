#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/CheckpointStream.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/HitInfo.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/vehicles/ScriptMethodCall.h"
#include "level/use/DismountAction.h"
#include "level/use/DismountAreaInstance.h"
#include "level/use/DismountAreaResource.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Areas without a model of their own (the sample disc's drop ship has one; its tests run on the disc), and a soldier
// wearing the model set "Soldier" of its own entity resource.
class DismountAreaTest : public LevelObjectFixture
{
protected:
    DismountAreaResource* MakeResource(bool activeByDefault = true)
    {
        auto* resource = Make<DismountAreaResource>("DropShipDoor");
        resource->mActiveByDefault = activeByDefault;
        return resource;
    }
    DismountAreaInstance* MakeArea(DismountAreaResource* resource)
    {
        auto* area = RttiCast<DismountAreaInstance>(resource->CreateInstance(mDatabase, true));
        EXPECT_NE(area, nullptr);
        return area;
    }
    HumanoidActor* MakeSoldier(const Vector3& position = Vector3(3.0f, 4.0f, 0.0f))
    {
        auto* resource = Make<EntityResource>("SoldierResource");
        ModelSet own;
        own.mName = String("Soldier");
        EXPECT_TRUE(resource->AddModelSet(own));
        auto* soldier = Make<ThirdPersonHumanoidActor>("Soldier");
        soldier->SetCanUse(DismountAreaInstance::kUsableAsDismount);
        (void)soldier->Teleport(position, Quaternion::Identity, true);
        soldier->SetBinding(std::make_unique<ModelSetBinding>(soldier));
        soldier->GetBinding()->SetResource(resource);
        soldier->GetBinding()->SetUpdateRate(10.0f);
        return soldier;
    }
    static ControlState Press(bool fresh)
    {
        ControlState control;
        control.mUseButton.mDown = 1;
        control.mUseButton.mWasDown = fresh ? 0 : 1;
        return control;
    }
    static void Wear(HumanoidActor* soldier, const char* name)
    {
        bool stateKept = false;
        bool skeletonChanged = false;
        ASSERT_TRUE(soldier->GetBinding()->ActivateModelSetByName(String(name), true, stateKept, skeletonChanged));
    }
    // A use started with a fresh press, and its action.
    DismountAction* Start(DismountAreaInstance* area, HumanoidActor* soldier)
    {
        ControlState fresh = Press(true);
        mAction.reset(area->InteractionHook5(soldier, DismountAreaInstance::kUsableAsDismount, fresh));
        return static_cast<DismountAction*>(mAction.get());
    }
    // Takes the use to the dismounting state: the soldier wears the dismount set and the animation says "Start".
    void RunToDismounting(HumanoidActor* soldier)
    {
        Wear(soldier, "Dismount.Soldier");
        ASSERT_TRUE(mAction->Update(kStep));
        ASSERT_TRUE(mAction->HandleAnimationEvent(String("Start"), false) == false);
        ASSERT_TRUE(mAction->Update(kStep));
        ASSERT_EQ(static_cast<DismountAction*>(mAction.get())->GetState(), DismountAction::kDismounting);
    }

    static constexpr float kStep = 1.0f / 60.0f;
    std::unique_ptr<ActorAction> mAction;
};

TEST_F(DismountAreaTest, WithoutAModelActivationOpensAtOnceAndDeactivationClosesAtOnce)
{
    struct Case
    {
        bool activeByDefault;
        int32_t initial;
    };
    for (const Case& row : {Case{true, DismountAreaInstance::kOpen}, Case{false, DismountAreaInstance::kInactive}})
    {
        SCOPED_TRACE(row.activeByDefault);
        DismountAreaInstance* area = MakeArea(MakeResource(row.activeByDefault));
        EXPECT_EQ(area->GetAreaState(), row.initial);
        // The carrier's call by name.
        ScriptValue argument[kMaxScriptMethodArguments];
        argument[0].mBool = true;
        ASSERT_TRUE(CallScriptMethod(area, "SetActive", argument));
        EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen);
        argument[0].mBool = false;
        ASSERT_TRUE(CallScriptMethod(area, "SetActive", argument));
        EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kInactive);
        // Activation works only from inactive: an open area is not reset.
        area->Activate(true);
        (void)area->OnAnimationEvent(nullptr, String("Start"));
        area->Activate(true);
        EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen);
    }
    auto* bare = Make<DismountAreaInstance>("Bare");
    Init(bare);
    bare->Activate(true);
    EXPECT_EQ(bare->GetAreaState(), DismountAreaInstance::kInactive) << "no resource, never active";
}

// With a model of its own the area waits for the model's "Start", closes through "None", and lets the model go at the
// update after; while closing it still draws and can be opened again only by the model.
TEST_F(DismountAreaTest, AreaModelOpensOnStartAndIsLetGoAfterNone)
{
    DismountAreaResource* resource = MakeResource(false);
    resource->mAreaModelSet.mName = String("Door");
    resource->mAreaModelSet.mModel.Reset(new SkinnedMeshResourcePS2());
    resource->mAreaModelSet.mAnimationManager.Reset(new AnimationStateManager());
    DismountAreaInstance* area = MakeArea(resource);
    ASSERT_NE(area->GetEntityResource(), nullptr);
    EXPECT_EQ(area->GetEntityResource()->GetName(), "DismountArea");
    EXPECT_EQ(area->GetBinding(), nullptr);
    area->Activate(true);
    ASSERT_NE(area->GetBinding(), nullptr);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kIdle);
    EXPECT_TRUE(area->TestCondition(nullptr, String(), DismountAreaInstance::kConditionIdle));
    EXPECT_EQ(area->OnAnimationEvent(nullptr, String("Start")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen);
    area->Activate(false);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kClosing);
    EXPECT_TRUE(area->TestCondition(nullptr, String(), DismountAreaInstance::kConditionClosing));
    area->Update(kStep);
    EXPECT_NE(area->GetBinding(), nullptr) << "kept until the model says \"None\"";
    EXPECT_EQ(area->OnAnimationEvent(nullptr, String("None")), 1);
    area->Update(kStep);
    EXPECT_EQ(area->GetBinding(), nullptr);
    // A second area finds the shared entity resource by name.
    DismountAreaInstance* other = MakeArea(resource);
    EXPECT_EQ(other->GetEntityResource(), area->GetEntityResource());
}

TEST_F(DismountAreaTest, ModelConditionsAndEventsFollowTheAreaState)
{
    DismountAreaInstance* area = MakeArea(MakeResource(false));
    EXPECT_FALSE(area->TestCondition(nullptr, String(), DismountAreaInstance::kConditionIdle));
    EXPECT_FALSE(area->TestCondition(nullptr, String(), DismountAreaInstance::kConditionClosing));
    EXPECT_EQ(area->OnAnimationEvent(nullptr, String("Start")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen);
    EXPECT_EQ(area->OnAnimationEvent(nullptr, String("Open")), 0);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kOpen);
    EXPECT_EQ(area->OnAnimationEvent(nullptr, String("None")), 1);
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kInactive);
}

TEST_F(DismountAreaTest, UseRecordNeedsTheDismountAbilityAndAResource)
{
    DismountAreaInstance* area = MakeArea(MakeResource());
    Quaternion turned;
    turned.FromAxisAngle(Vector3::UnitZ, 1.0f);
    (void)area->Teleport(Vector3(10.0f, 0.0f, 0.0f), turned, true);
    HumanoidActor* soldier = MakeSoldier();
    UsePlacement placement;
    soldier->SetCanUse(0x800);
    EXPECT_FALSE(area->InteractionHook3(soldier, placement));
    soldier->SetCanUse(DismountAreaInstance::kUsableAsDismount);
    ASSERT_TRUE(area->InteractionHook3(soldier, placement));
    EXPECT_EQ(placement.mPrompt, 1);
    EXPECT_FLOAT_EQ(placement.mRequiredHeading, area->GetYaw());
    EXPECT_FLOAT_EQ(placement.mHeadingTolerance, UsePlacement::kAnyHeading);
    EXPECT_EQ(placement.mUseCode, 6);
    const Box& box = area->GetBox();
    EXPECT_FLOAT_EQ(placement.mUseBox.mHalfExtents.x, (box.mMax.x - box.mMin.x) * 0.55f);
    EXPECT_NEAR(placement.mUseBox.mCentre.x, 10.0f, 1e-5f);
    EXPECT_TRUE(area->InteractionHook4(soldier, 0x400));
    auto* bare = Make<DismountAreaInstance>("Bare");
    Init(bare);
    EXPECT_FALSE(bare->InteractionHook3(soldier, placement));
    EXPECT_FALSE(bare->InteractionHook4(soldier, 0x400));
}

TEST_F(DismountAreaTest, OnlyAFreshPressStartsAndPutsTheSoldierOnTheAreaHidingAModellessArea)
{
    DismountAreaInstance* area = MakeArea(MakeResource());
    Quaternion turned;
    turned.FromAxisAngle(Vector3::UnitZ, 0.5f);
    (void)area->Teleport(Vector3(-2.0f, 1.0f, 0.0f), turned, true);
    HumanoidActor* soldier = MakeSoldier();
    ControlState held = Press(false);
    EXPECT_EQ(area->InteractionHook5(soldier, 0x400, held), nullptr);
    ControlState fresh = Press(true);
    EXPECT_EQ(area->InteractionHook5(soldier, 0, fresh), nullptr);
    ASSERT_TRUE(area->IsVisible());
    DismountAction* action = Start(area, soldier);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsRunning());
    EXPECT_EQ(action->GetState(), DismountAction::kWaiting);
    EXPECT_EQ(action->GetModelSetName(), "Dismount.Soldier");
    EXPECT_GE(soldier->GetBinding()->IndexOfModelSet(String("Dismount.Soldier")), 0);
    EXPECT_EQ(action->GetAnimationSetName(), "Dismount.");
    EXPECT_FALSE(action->UsesAnimationSet());
    EXPECT_FALSE(action->AllowsFiring(0));
    EXPECT_FALSE(action->AllowsTurning());
    EXPECT_NEAR(soldier->GetPosition().x, -2.0f, 1e-5f);
    EXPECT_NEAR(soldier->GetYaw(), 0.5f, 1e-5f);
    EXPECT_FALSE(area->IsVisible());
    ASSERT_EQ(area->GetUsers().GetCount(), 1);
    EXPECT_EQ(area->GetUsers()[0], action);
}

// The carrier sends its soldier in through the humanoid's own use, which then holds the area's action.
TEST_F(DismountAreaTest, HumanoidsUseOfTheAreaHoldsTheDismountAction)
{
    DismountAreaInstance* area = MakeArea(MakeResource());
    (void)area->Teleport(Vector3(6.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    HumanoidActor* soldier = MakeSoldier();
    ASSERT_TRUE(soldier->UseEntity(area));
    ASSERT_EQ(area->GetUsers().GetCount(), 1);
    EXPECT_EQ(area->GetUsers()[0]->GetActor(), soldier);
    EXPECT_NEAR(soldier->GetPosition().x, 6.0f, 1e-5f);
    EXPECT_FALSE(soldier->UseEntity(area)) << "one action at a time";
    EXPECT_FALSE(Make<ThirdPersonHumanoidActor>("Walker")->UseEntity(area)) << "no dismount ability";
}

// The whole timeline of a modelless area: waiting until the dismount set is worn, entering with the dismount signal,
// dismounting from "Start", leaving from "System Switch", ended once the soldier wears its own set again.
TEST_F(DismountAreaTest, TimelineRunsThroughTheFiveStatesAndRestoresTheSoldier)
{
    DismountAreaResource* resource = MakeResource();
    resource->mDismountLength = 7.0f;
    DismountAreaInstance* area = MakeArea(resource);
    HumanoidActor* soldier = MakeSoldier();
    DismountAction* action = Start(area, soldier);
    ASSERT_NE(action, nullptr);
    ModelSetBinding* binding = soldier->GetBinding();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(action->Update(kStep));
        EXPECT_EQ(action->GetState(), DismountAction::kWaiting);
    }
    Wear(soldier, "Dismount.Soldier");
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kEntering);
    EXPECT_NE(soldier->GetAnimationSignals() & DismountAction::kDismountBit, 0u);
    EXPECT_EQ(binding->GetUpdateRate(), -1.0f);
    EXPECT_FALSE(binding->IsReducedRate());
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kEntering) << "waits for the soldier's \"Start\"";
    EXPECT_FALSE(action->HandleAnimationEvent(String("Start"), false)) << "left to the others";
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kDismounting);
    EXPECT_NE(soldier->GetAnimationState() & DismountAction::kDismountBit, 0u);
    EXPECT_FALSE(action->HandleAnimationEvent(String("System Switch"), false));
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kLeaving);
    EXPECT_EQ(action->GetAnimationSetName(), "");
    EXPECT_TRUE(action->UsesAnimationSet());
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kLeaving) << "still wearing the dismount set";
    EXPECT_FALSE(area->IsVisible());
    Wear(soldier, "Soldier");
    EXPECT_FALSE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kEnded);
    EXPECT_TRUE(area->IsVisible());
    EXPECT_EQ(soldier->GetAnimationState() & DismountAction::kDismountBit, 0u);
    EXPECT_EQ(binding->GetUpdateRate(), 10.0f);
    EXPECT_TRUE(binding->IsReducedRate()) << "a saved rate below 20 limits again";
    EXPECT_TRUE(area->GetUsers().IsEmpty());
}

TEST_F(DismountAreaTest, MovingTheAreaCarriesWaitingAndEnteringSoldiersAndDismountingOnesOnlyWhenAsked)
{
    struct Case
    {
        int32_t state;
        bool teleportSoldier;
        bool carried;
    };
    const Case cases[] = {
        {DismountAction::kWaiting, false, true},      {DismountAction::kEntering, false, true},
        {DismountAction::kDismounting, false, false}, {DismountAction::kDismounting, true, true},
        {DismountAction::kLeaving, true, false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.state << " " << row.teleportSoldier);
        DismountAreaResource* resource = MakeResource();
        resource->mTeleportSoldier = row.teleportSoldier;
        DismountAreaInstance* area = MakeArea(resource);
        HumanoidActor* soldier = MakeSoldier();
        DismountAction* action = Start(area, soldier);
        ASSERT_NE(action, nullptr);
        action->SetState(row.state);
        const Vector3 before = soldier->GetPosition();
        (void)area->Teleport(Vector3(20.0f, 5.0f, 1.0f), Quaternion::Identity, true);
        const Vector3 expected = row.carried ? Vector3(20.0f, 5.0f, 1.0f) : before;
        EXPECT_NEAR(soldier->GetPosition().x, expected.x, 1e-5f);
        EXPECT_NEAR(soldier->GetPosition().y, expected.y, 1e-5f);
        mAction.reset();
    }
}

TEST_F(DismountAreaTest, HitsOnTheAreaPassOnOnlyAfterTheCarriersDestruction)
{
    DismountAreaResource* resource = MakeResource();
    resource->mAllowDamage = false;
    DismountAreaInstance* area = MakeArea(resource);
    HumanoidActor* soldier = MakeSoldier();
    DismountAction* action = Start(area, soldier);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->AllowsDamage(false));
    HitInfo hit;
    hit.mAmount = 5.0f;
    EXPECT_FALSE(area->ReceiveHit(hit)) << "no carrier";
    LevelBoxEntity* carrier = MakeEntity("Carrier", 0, Vector3());
    area->SetVehicle(carrier);
    EXPECT_FALSE(area->ReceiveHit(hit)) << "the carrier still lives";
    EXPECT_EQ(action->GetState(), DismountAction::kWaiting);
    const float health = soldier->GetHealth();
    carrier->Kill();
    EXPECT_TRUE(area->ReceiveHit(hit));
    EXPECT_TRUE(action->AllowsDamage(false));
    EXPECT_EQ(action->GetState(), DismountAction::kEnded);
    EXPECT_TRUE(area->GetUsers().IsEmpty());
    EXPECT_LT(soldier->GetHealth(), health);
    ASSERT_FALSE(soldier->IsAlive());
    // Killed by it, the soldier is let go at the animation's next switch, as any soldier who dies inside.
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kDismounting);
    (void)action->HandleAnimationEvent(String("System Switch"), false);
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_FALSE(action->Update(kStep));
    area->SetVehicle(nullptr);
}

TEST_F(DismountAreaTest, SoldierWhoDiesIsLetGoAtTheNextSwitchAndTheAreaShown)
{
    DismountAreaInstance* area = MakeArea(MakeResource());
    HumanoidActor* soldier = MakeSoldier();
    DismountAction* action = Start(area, soldier);
    ASSERT_NE(action, nullptr);
    Wear(soldier, "Dismount.Soldier");
    ASSERT_TRUE(action->Update(kStep));
    ASSERT_EQ(action->GetState(), DismountAction::kEntering);
    soldier->Kill();
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kDismounting);
    EXPECT_FALSE(action->IsMovePending());
    EXPECT_TRUE(area->IsVisible());
    const Vector3 where = soldier->GetPosition();
    (void)action->HandleAnimationEvent(String("System Switch"), false);
    ASSERT_TRUE(action->Update(kStep));
    EXPECT_EQ(action->GetState(), DismountAction::kLeaving);
    EXPECT_FALSE(action->Update(kStep)) << "ends without waiting for the model set";
    EXPECT_NEAR(soldier->GetPosition().x, where.x, 1e-5f);
}

// A soldier whose dismount set cannot be entered (no entity resource) gets an action that ends at once and leaves
// the soldier's animation rate as it was.
TEST_F(DismountAreaTest, UnbuildableModelSetEndsAtOnceAndKeepsTheAnimationRate)
{
    DismountAreaInstance* area = MakeArea(MakeResource());
    auto* soldier = Make<ThirdPersonHumanoidActor>("Loner");
    soldier->SetCanUse(DismountAreaInstance::kUsableAsDismount);
    soldier->SetBinding(std::make_unique<ModelSetBinding>(soldier));
    soldier->GetBinding()->SetUpdateRate(30.0f);
    DismountAction* action = Start(area, soldier);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->IsRunning());
    EXPECT_FALSE(action->Update(kStep));
    mAction.reset();
    EXPECT_EQ(soldier->GetBinding()->GetUpdateRate(), 30.0f);
    EXPECT_TRUE(area->GetUsers().IsEmpty());
    EXPECT_TRUE(area->IsVisible());
}

TEST_F(DismountAreaTest, CheckpointRecordIsTheEntitysAndTwoBytesOfAreaState)
{
    DismountAreaInstance* area = MakeArea(MakeResource());
    CheckpointStream stream;
    area->SaveState(stream);
    CheckpointStream entityOnly;
    area->Entity::SaveState(entityOnly);
    ASSERT_EQ(stream.GetSize(), entityOnly.GetSize() + 2);
    EXPECT_EQ(stream.GetBytes()[stream.GetSize() - 2], DismountAreaInstance::kOpen);
    EXPECT_EQ(stream.GetBytes()[stream.GetSize() - 1], 0);
    auto record = [&](CheckpointStream& out, const std::vector<uint8_t>& tail)
    {
        area->Entity::SaveState(out);
        out.WriteBytes(tail.data(), int(tail.size()));
        out.StartReading();
    };
    CheckpointStream closed;
    record(closed, {2, 0});
    area->LoadState(closed);
    ASSERT_FALSE(closed.HasReadFailed());
    EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kClosing);
    // A state the area does not know, or a cut record: refused, the area as it was.
    const std::vector<uint8_t> tails[] = {{4, 0}, {1, 1}, {1}, {}};
    for (const std::vector<uint8_t>& tail : tails)
    {
        SCOPED_TRACE(tail.size());
        CheckpointStream bad;
        record(bad, tail);
        SystemReportCapture capture;
        area->LoadState(bad);
        EXPECT_TRUE(bad.HasReadFailed());
        EXPECT_EQ(area->GetAreaState(), DismountAreaInstance::kClosing);
    }
}

} // namespace
