/*
 * Checks how an animated entity binds its resource, adapts its animation rate to the cameras,
 * feeds actions to its state machine and survives a checkpoint. The fixture makes one entity with
 * a resource, and the tests drive it, or further entities, through phase updates, view updates and
 * messages. Results are read from the entity, its binding or the recorded service calls.
 */
#include "entity/AnimatedEntity.h"

#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "entity/EntityFlags.h"
#include "entity/ModelSetBinding.h"
#include "sound/SoundResource.h"
#include "tests/entity/AnimatedTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

namespace
{

class AnimatedEntityTest : public AnimatedWorld
{
protected:
    AnimatedEntityTest() { mEntity = MakeAnimated("Bob"); }

    // Gives an empty string when no state is current, so a comparison fails cleanly instead of
    // reading through null.
    String StateName() const
    {
        AnimationState* state = mEntity->GetBinding()->GetStateMachine()->GetCurrentState();
        return state != nullptr ? state->GetName() : String();
    }

    AnimatedEntity* mEntity = nullptr;
};

TEST_F(AnimatedEntityTest, ANewEntityHasEmptyBoundsAndNoBindingUntilItHasAResource)
{
    SendCreateCallback create(nullptr);
    Counted<AnimatedEntity> bare(
        RttiCast<AnimatedEntity>(ClassRegistry::CreateObject(&AnimatedEntity::StaticClassDescriptor, create)));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->GetLocalBounds()->IsValid());
    EXPECT_EQ(bare->GetBinding(), nullptr);
    EXPECT_FLOAT_EQ(bare->GetDrawDistance(), 0.0f);
    EXPECT_FLOAT_EQ(bare->GetAnimationLod(), 1.0f);
    EXPECT_FLOAT_EQ(bare->GetAnimationLodDistance(), 0.0f);
    EXPECT_EQ(bare->GetHitTestMode(), AnimatedEntity::kHitTestMesh);
    EXPECT_TRUE(bare->IsAnimationResident());
    // With no resource there is no binding, so these updates and the null resource must all cope
    // without one.
    bare->UpdatePhase(0, 0.1f);
    bare->UpdatePhase(3, 0.1f);
    bare->SetResource(nullptr);
    EXPECT_EQ(bare->GetResource(), nullptr);

    // A resource binds it: the first model set, an LOD distance of 200.
    ASSERT_NE(mEntity, nullptr);
    EXPECT_EQ(mEntity->GetResource(), mResource.Get());
    ASSERT_NE(mEntity->GetBinding(), nullptr);
    EXPECT_EQ(mEntity->GetBinding()->GetCurrentSet().mName, "Walk");
    EXPECT_FLOAT_EQ(mEntity->GetAnimationLodDistance(), 200.0f);
}

TEST_F(AnimatedEntityTest, TheLodDistanceIsNeverBelowATenthAndResetsTheFactor)
{
    // The floor of 0.1 also catches negative distances. The factor is expected to be 0 after each
    // call, whether or not the distance was clamped.
    const float cases[][2] = {{0.01f, 0.1f}, {-5.0f, 0.1f}, {0.1f, 0.1f}, {200.0f, 200.0f}};
    for (const auto& c : cases)
    {
        mEntity->SetAnimationLodDistance(c[0]);
        EXPECT_FLOAT_EQ(mEntity->GetAnimationLodDistance(), c[1]);
        EXPECT_FLOAT_EQ(mEntity->GetAnimationLod(), 0.0f);
    }
}

TEST_F(AnimatedEntityTest, TheAnimationRateFollowsTheDistanceToTheCameraThatFacesTheEntity)
{
    struct Case
    {
        const char* mName;
        float mDistance;
        bool mFacing;
        float mRate;
        bool mReduced;
    } cases[] = {
        {"3 m in front", 3.0f, true, 30.0f, false},
        {"10 m in front", 10.0f, true, 18.25f, true},
        {"40 m in front", 40.0f, true, 13.0f, true},
        {"80 m in front", 80.0f, true, 6.0f, true},
        {"100 m in front", 100.0f, true, 6.0f, true},
        {"3 m looking away", 3.0f, false, 6.0f, true},
        {"beyond the LOD distance", 250.0f, true, 6.0f, true},
    };
    ModelSetBinding* binding = mEntity->GetBinding();
    ASSERT_TRUE(binding->AddLodBoneSet(String("Far"), 0.5f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // The previous row leaves its own rate in the binding, so each row starts from 30 again.
        binding->SetUpdateRate(30.0f);
        const Vector3 camera(0.0f, -c.mDistance, 0.0f);
        // The camera stands on the negative y side, so an axis of +y points at the entity and -y
        // points away.
        const Vector3 axis(0.0f, c.mFacing ? 1.0f : -1.0f, 0.0f);
        // No row expects a negative rate, so a call that left the output unwritten would show up.
        float rate = -7.0f;
        mEntity->UpdateForView(camera, axis, true, &rate);
        EXPECT_NEAR(rate, c.mRate, 1e-4f);
        EXPECT_NEAR(binding->GetUpdateRate(), c.mRate, 1e-4f);
        EXPECT_EQ(binding->IsReducedRate(), c.mReduced);
        // The distance is recorded for a camera that looks away too, although its rate falls to
        // the floor.
        EXPECT_FLOAT_EQ(mEntity->GetNearestViewDistance(), c.mDistance);
    }
}

TEST_F(AnimatedEntityTest, WithTwoCamerasTheNearerDecides)
{
    ModelSetBinding* binding = mEntity->GetBinding();
    ASSERT_TRUE(binding->AddLodBoneSet(String("Far"), 0.5f));
    binding->SetUpdateRate(30.0f);
    const Vector3 facing(0.0f, 1.0f, 0.0f);
    float rate = 0.0f;
    mEntity->UpdateForView(Vector3(0.0f, -100.0f, 0.0f), facing, true, &rate);
    EXPECT_FLOAT_EQ(rate, 6.0f);
    // Passing false adds this camera to the pass that the call with true began. The rate must
    // climb from 6 back to 30, so the full rate has to outlive the first camera's reduction.
    mEntity->UpdateForView(Vector3(0.0f, -3.0f, 0.0f), facing, false, &rate);
    EXPECT_FLOAT_EQ(rate, 30.0f);
    // A farther second camera changes nothing.
    mEntity->UpdateForView(Vector3(0.0f, -40.0f, 0.0f), facing, false, &rate);
    EXPECT_FLOAT_EQ(binding->GetUpdateRate(), 30.0f);
    // The factor is the nearest distance over the LOD distance, here 3 / 200 = 0.015, and the
    // camera at 40 m must not replace it.
    EXPECT_FLOAT_EQ(mEntity->GetAnimationLod(), 3.0f / 200.0f);
    EXPECT_FLOAT_EQ(mEntity->GetNearestViewDistance(), 3.0f);
    EXPECT_FALSE(binding->IsReducedRate());
}

TEST_F(AnimatedEntityTest, ADeadEntityReportsNoRateAndLeavesTheBindingAlone)
{
    ModelSetBinding* binding = mEntity->GetBinding();
    ASSERT_TRUE(binding->AddLodBoneSet(String("Far"), 0.5f));
    binding->SetUpdateRate(30.0f);
    float rate = 0.0f;
    mEntity->UpdateForView(Vector3(0.0f, -40.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), true, &rate);
    ASSERT_FLOAT_EQ(rate, 13.0f);
    const float lod = mEntity->GetAnimationLod();
    mEntity->Kill();

    // A living entity would get the full 30 at this distance, so the values below show that death
    // stops the change.
    mEntity->UpdateForView(Vector3(0.0f, -3.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), true, &rate);

    EXPECT_FLOAT_EQ(rate, 0.0f);
    EXPECT_FLOAT_EQ(binding->GetUpdateRate(), 13.0f);
    EXPECT_TRUE(binding->IsReducedRate());
    // The factor stays at 40 / 200 = 0.2 from the earlier view, while the nearest distance below
    // still moves to 3.
    EXPECT_FLOAT_EQ(mEntity->GetAnimationLod(), lod);
    EXPECT_FLOAT_EQ(mEntity->GetNearestViewDistance(), 3.0f);
}

TEST_F(AnimatedEntityTest, ActionsAreTheConditionsItsStateMachineAsks)
{
    mEntity->UpdatePhase(0, 0.1f);
    EXPECT_EQ(StateName(), "Idle");
    mEntity->AddAnimationAction("move");
    // Action names ignore case, so this second add finds the first and the count stays at 1.
    mEntity->AddAnimationAction("MOVE");
    EXPECT_EQ(mEntity->GetAnimationActions().GetCount(), 1);
    mEntity->UpdatePhase(0, 0.1f);
    EXPECT_EQ(StateName(), "Moving");
    mEntity->RemoveAnimationAction("Move");
    // Removing an action that was never added is allowed and changes nothing.
    mEntity->RemoveAnimationAction("Wave");
    EXPECT_EQ(mEntity->GetAnimationActions().GetCount(), 0);
    EXPECT_FALSE(mEntity->TestCondition(nullptr, String("Move"), 8));
}

TEST_F(AnimatedEntityTest, TheCheckpointKeepsTheActionsInOrderAndARecordCutShortChangesNothing)
{
    mEntity->AddAnimationAction("Move");
    mEntity->AddAnimationAction("Fire");
    mEntity->AddAnimationAction("Crouch");
    mEntity->SetHitTestMode(AnimatedEntity::kHitTestParts);
    mEntity->SetAnimationLodDistance(55.0f);
    CheckpointStream stream;
    mEntity->SaveState(stream);

    AnimatedEntity* copy = MakeAnimated("Copy");
    // Loading must replace the list, not add to it: this action has to be gone once the three
    // saved ones are in.
    copy->AddAnimationAction("Wave");
    copy->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    ASSERT_EQ(copy->GetAnimationActions().GetCount(), 3);
    EXPECT_EQ(copy->GetAnimationActions()[0], "Move");
    EXPECT_EQ(copy->GetAnimationActions()[1], "Fire");
    EXPECT_EQ(copy->GetAnimationActions()[2], "Crouch");
    EXPECT_EQ(copy->GetHitTestMode(), AnimatedEntity::kHitTestParts);
    EXPECT_FLOAT_EQ(copy->GetAnimationLodDistance(), 55.0f);

    // The same record claiming a fourth action name that is not there.
    CheckpointStream cut;
    mEntity->SaveState(cut);
    const int32_t four = 4;
    // Overwrites the action count in place. It sits 16 bytes before the end, with 12 bytes after
    // it for three names, so a reader told to expect four runs out of data. A change to the end of
    // the record must change this offset too.
    std::memcpy(const_cast<uint8_t*>(cut.GetBytes()) + cut.GetSize() - 16, &four, 4);
    AnimatedEntity* other = MakeAnimated("Other");
    other->AddAnimationAction("Wave");
    other->LoadState(cut);
    EXPECT_TRUE(cut.HasReadFailed());
    ASSERT_EQ(other->GetAnimationActions().GetCount(), 1);
    EXPECT_EQ(other->GetAnimationActions()[0], "Wave");
    // The record holds the parts mode intact, yet the entity keeps the mesh mode. Loading
    // therefore may apply nothing until the whole record has been read.
    EXPECT_EQ(other->GetHitTestMode(), AnimatedEntity::kHitTestMesh);
}

TEST_F(AnimatedEntityTest, AnEntityPlacedWithOnlyAMeshMakesItsOwnResource)
{
    AddToDatabaseCallback create(mDatabase);
    auto* entity =
        RttiCast<AnimatedEntity>(ClassRegistry::CreateObject(&AnimatedEntity::StaticClassDescriptor, create));
    ASSERT_NE(entity, nullptr);
    (void)entity->SetName(String("Statue"));
    entity->SetFlags(kEntityAI | kEntityActor);
    (void)mMesh->SetName(String("TrooperMesh"));
    // The attributes below give only names, so the mesh and the state machine must be in the
    // database for the entity to find them.
    mDatabase->AddObject(mMesh.Get());
    mDatabase->AddObject(mStillMachine.Get());
    ASSERT_TRUE(entity->SetAttributeText("Appearance.SkinnedMeshResource", String("TrooperMesh")));
    ASSERT_TRUE(entity->SetAttributeText("Appearance.AnimationStateManager", String("Steady")));
    MsgInit init(nullptr, mDatabase);
    // Sent by hand and last, because the entity builds its resource from the name, flags and
    // attributes set above.
    entity->SendMessage(init);

    ASSERT_NE(entity->GetResource(), nullptr);
    ASSERT_EQ(entity->GetResource()->GetModelSets().GetCount(), 1);
    const ModelSet& set = entity->GetResource()->GetModelSets()[0];
    EXPECT_EQ(set.mName, "Statue");
    EXPECT_EQ(set.mModel.Get(), mMesh.Get());
    EXPECT_EQ(set.mAnimationManager.Get(), mStillMachine.Get());
    // The set shares the machine object instead of copying it, so the new name shows on the
    // fixture's own pointer.
    EXPECT_EQ(mStillMachine->GetName(), "Default");
    // The AI flag survives, while the actor flag gives way to the object flag.
    EXPECT_EQ(entity->GetFlags(), kEntityAI | kEntityObject);
    ASSERT_NE(entity->GetBinding(), nullptr);
    EXPECT_TRUE(entity->GetBinding()->IsAnimating());
    EXPECT_FLOAT_EQ(entity->GetAnimationLodDistance(), 200.0f);
}

TEST_F(AnimatedEntityTest, ASoundNameNobodyHasPlaysNothing)
{
    // Drops the calls recorded while the fixture was set up, so that only the sound request below
    // can leave a line.
    mServices.mTranscript.Clear();
    mEntity->PlaySoundScript("NoSuchSound", 1);
    EXPECT_TRUE(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance").empty());
}

} // namespace
