/*
 * Drives an AnimatedEntity through its resource binding, animation rate, actions, checkpoint
 * records, sounds and hit tests. A resource gives the entity its ModelSetBinding, and the
 * binding's state machine asks the entity for conditions, which it answers from its list of
 * actions. UpdateForView turns the camera's distance and direction into an update rate and writes
 * it to the binding. The checkpoint tests alter saved bytes at fixed distances from the end of the
 * record, so a change to the saved layout means changing those offsets too.
 */
#include "entity/animated/AnimatedEntity.h"

#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/MsgTriggerEvent.h"
#include "sound/SoundResource.h"
#include "tests/entity/AnimatedTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

class AnimatedEntityTest : public AnimatedWorld
{
protected:
    AnimatedEntityTest() { mEntity = MakeAnimated("Bob"); }

    // Needs an entity that has a binding, which is not checked here; a state machine with no
    // current state gives an empty string.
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
    // No check follows these two calls: without a binding the phases simply have to return.
    bare->UpdatePhase(0, 0.1f);
    bare->UpdatePhase(3, 0.1f);
    bare->SetResource(nullptr);
    EXPECT_EQ(bare->GetResource(), nullptr);
    // Moved with its bounds still empty, it has no extent: no height of minus infinity for the aim to carry on.
    bare->SetChanged();
    EXPECT_EQ(bare->GetHeight(), 0.0f);
    EXPECT_EQ(bare->GetRadius(), 0.0f);

    // A resource binds it: the first model set, an LOD distance of 200.
    ASSERT_NE(mEntity, nullptr);
    EXPECT_EQ(mEntity->GetResource(), mResource.Get());
    ASSERT_NE(mEntity->GetBinding(), nullptr);
    EXPECT_EQ(mEntity->GetBinding()->GetCurrentSet().mName, "Walk");
    EXPECT_FLOAT_EQ(mEntity->GetAnimationLodDistance(), 200.0f);
}

// The LOD factor is the view distance divided by this distance, so a floor above zero keeps the
// division defined, for negative input as well. Setting the distance puts the factor back to 0
// until the next view update.
TEST_F(AnimatedEntityTest, TheLodDistanceIsNeverBelowATenthAndResetsTheFactor)
{
    const float cases[][2] = {{0.01f, 0.1f}, {-5.0f, 0.1f}, {0.1f, 0.1f}, {200.0f, 200.0f}};
    for (const auto& c : cases)
    {
        mEntity->SetAnimationLodDistance(c[0]);
        EXPECT_FLOAT_EQ(mEntity->GetAnimationLodDistance(), c[1]);
        EXPECT_FLOAT_EQ(mEntity->GetAnimationLod(), 0.0f);
    }
}

// At 3 m the rate stays at the full 30. Farther out the figures follow 20 - 35 * distance / 200,
// where 200 is the LOD distance: 10 m gives 20 - 1.75 = 18.25 and 40 m gives 20 - 7 = 13. 80 m
// comes to 6, which is also the floor, since 100 m would give 2.5. A camera that looks away gets 6
// even at 3 m.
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
        // UpdateForView writes its result into the binding, so the rate has to be put back to 30
        // before each case.
        binding->SetUpdateRate(30.0f);
        // The entity stands at the origin, so a camera on the negative y axis faces it when its
        // view axis is +y.
        const Vector3 camera(0.0f, -c.mDistance, 0.0f);
        const Vector3 axis(0.0f, c.mFacing ? 1.0f : -1.0f, 0.0f);
        // No case expects this value, so an output left unwritten fails the comparison.
        float rate = -7.0f;
        mEntity->UpdateForView(camera, axis, true, &rate);
        EXPECT_NEAR(rate, c.mRate, 1e-4f);
        EXPECT_NEAR(binding->GetUpdateRate(), c.mRate, 1e-4f);
        EXPECT_EQ(binding->IsReducedRate(), c.mReduced);
        EXPECT_FLOAT_EQ(mEntity->GetNearestViewDistance(), c.mDistance);
    }
}

// The third argument starts a new round of cameras: with true the nearest distance begins afresh,
// with false a camera counts only if it is nearer than those before. So 100 m gives 6, 3 m raises
// it to 30, and 40 m leaves the binding at 30 and the factor at 3 / 200 = 0.015.
TEST_F(AnimatedEntityTest, WithTwoCamerasTheNearerDecides)
{
    ModelSetBinding* binding = mEntity->GetBinding();
    ASSERT_TRUE(binding->AddLodBoneSet(String("Far"), 0.5f));
    binding->SetUpdateRate(30.0f);
    const Vector3 facing(0.0f, 1.0f, 0.0f);
    float rate = 0.0f;
    mEntity->UpdateForView(Vector3(0.0f, -100.0f, 0.0f), facing, true, &rate);
    EXPECT_FLOAT_EQ(rate, 6.0f);
    mEntity->UpdateForView(Vector3(0.0f, -3.0f, 0.0f), facing, false, &rate);
    EXPECT_FLOAT_EQ(rate, 30.0f);
    // A farther second camera changes nothing.
    mEntity->UpdateForView(Vector3(0.0f, -40.0f, 0.0f), facing, false, &rate);
    EXPECT_FLOAT_EQ(binding->GetUpdateRate(), 30.0f);
    EXPECT_FLOAT_EQ(mEntity->GetAnimationLod(), 3.0f / 200.0f);
    EXPECT_FLOAT_EQ(mEntity->GetNearestViewDistance(), 3.0f);
    EXPECT_FALSE(binding->IsReducedRate());
}

// After death the caller's rate is set to 0, while the binding keeps the 13 it got at 40 m and the
// LOD factor stays too. The nearest view distance is still updated, here to 3.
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

    mEntity->UpdateForView(Vector3(0.0f, -3.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), true, &rate);

    EXPECT_FLOAT_EQ(rate, 0.0f);
    EXPECT_FLOAT_EQ(binding->GetUpdateRate(), 13.0f);
    EXPECT_TRUE(binding->IsReducedRate());
    EXPECT_FLOAT_EQ(mEntity->GetAnimationLod(), lod);
    EXPECT_FLOAT_EQ(mEntity->GetNearestViewDistance(), 3.0f);
}

// Action names ignore case and are held once, so MOVE after move adds nothing, and Move takes it
// out again. Removing a name that is not held does nothing. A new action shows in the state at the
// next phase 0 update, when the state machine asks for its conditions.
TEST_F(AnimatedEntityTest, ActionsAreTheConditionsItsStateMachineAsks)
{
    mEntity->UpdatePhase(0, 0.1f);
    EXPECT_EQ(StateName(), "Idle");
    mEntity->AddAnimationAction("move");
    mEntity->AddAnimationAction("MOVE");
    EXPECT_EQ(mEntity->GetAnimationActions().GetCount(), 1);
    mEntity->UpdatePhase(0, 0.1f);
    EXPECT_EQ(StateName(), "Moving");
    mEntity->RemoveAnimationAction("Move");
    mEntity->RemoveAnimationAction("Wave");
    EXPECT_EQ(mEntity->GetAnimationActions().GetCount(), 0);
    EXPECT_FALSE(mEntity->TestCondition(nullptr, String("Move"), 8));
}

// A child node that counts the trigger events it hears.
class EventListener : public TestEntity
{
    DROVMARK_DECLARE_CLASS(EventListener)

public:
    // Keeps the names as spelled and in order of arrival, repeats included, so the test can tell
    // move from MOVE.
    void OnTriggerEvent(MsgTriggerEvent& message) { mHeard.push_back(message.mEventName.GetText()); }
    std::vector<std::string> mHeard;
};

DROVMARK_DEFINE_CLASS(EventListener, TestEntity)
{
    DROVMARK_MESSAGE_HANDLER(MsgTriggerEvent, OnTriggerEvent);
}

// Jump becomes no action because the state machine does not ask about it, and MOVE is already held
// as move. The child hears all three, so passing an event on does not depend on whether the entity
// used it.
TEST_F(AnimatedEntityTest, ATriggerEventItsStateMachineAsksAboutBecomesAnActionAndReachesTheChildren)
{
    ClassRegistry::RegisterClass(&EventListener::StaticClassDescriptor);
    AddToDatabaseInitCallback create(mDatabase);
    auto* child = RttiCast<EventListener>(ClassRegistry::CreateObject(&EventListener::StaticClassDescriptor, create));
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->SetHierarchyParent(mEntity));
    for (const char* name : {"move", "Jump", "MOVE"})
    {
        MsgTriggerEvent event(nullptr, mDatabase);
        event.mEventName = name;
        mEntity->SendMessage(event);
    }
    ASSERT_EQ(mEntity->GetAnimationActions().GetCount(), 1);
    EXPECT_EQ(mEntity->GetAnimationActions()[0], "move");
    EXPECT_EQ(child->mHeard, (std::vector<std::string>{"move", "Jump", "MOVE"}));
}

// Loading replaces the actions and does not merge them, so Wave is gone from the copy. A load that
// fails keeps Wave and the mesh hit test mode, which means the record has to be read whole before
// any of it is applied.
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
    // The record ends with the action count and one 4-byte entry per action. Three entries take 12
    // bytes, so the count starts 16 from the end; with the count at four, the last read runs past
    // the bytes.
    std::memcpy(const_cast<uint8_t*>(cut.GetBytes()) + cut.GetSize() - 16, &four, 4);
    AnimatedEntity* other = MakeAnimated("Other");
    other->AddAnimationAction("Wave");
    other->LoadState(cut);
    EXPECT_TRUE(cut.HasReadFailed());
    ASSERT_EQ(other->GetAnimationActions().GetCount(), 1);
    EXPECT_EQ(other->GetAnimationActions()[0], "Wave");
    EXPECT_EQ(other->GetHitTestMode(), AnimatedEntity::kHitTestMesh);
}

// MsgInit makes the resource from the two attributes: one model set, named after the entity, with
// the mesh and the state machine in it. The attributes refer to objects by name, so both are put
// in the database first, and the message is sent by hand once everything is set.
TEST_F(AnimatedEntityTest, AnEntityPlacedWithOnlyAMeshMakesItsOwnResource)
{
    AddToDatabaseCallback create(mDatabase);
    auto* entity =
        RttiCast<AnimatedEntity>(ClassRegistry::CreateObject(&AnimatedEntity::StaticClassDescriptor, create));
    ASSERT_NE(entity, nullptr);
    (void)entity->SetName(String("Statue"));
    entity->SetFlags(kEntityAI | kEntityActor);
    (void)mMesh->SetName(String("TrooperMesh"));
    mDatabase->AddObject(mMesh.Get());
    mDatabase->AddObject(mStillMachine.Get());
    ASSERT_TRUE(entity->SetAttributeText("Appearance.SkinnedMeshResource", String("TrooperMesh")));
    ASSERT_TRUE(entity->SetAttributeText("Appearance.AnimationStateManager", String("Steady")));
    MsgInit init(nullptr, mDatabase);
    entity->SendMessage(init);

    ASSERT_NE(entity->GetResource(), nullptr);
    ASSERT_EQ(entity->GetResource()->GetModelSets().GetCount(), 1);
    const ModelSet& set = entity->GetResource()->GetModelSets()[0];
    EXPECT_EQ(set.mName, "Statue");
    EXPECT_EQ(set.mModel.Get(), mMesh.Get());
    EXPECT_EQ(set.mAnimationManager.Get(), mStillMachine.Get());
    // The attribute found this machine as Steady, so the name was changed while the resource was
    // made.
    EXPECT_EQ(mStillMachine->GetName(), "Default");
    // The actor flag is exchanged for the object flag, and the AI flag stays.
    EXPECT_EQ(entity->GetFlags(), kEntityAI | kEntityObject);
    ASSERT_NE(entity->GetBinding(), nullptr);
    EXPECT_TRUE(entity->GetBinding()->IsAnimating());
    EXPECT_FLOAT_EQ(entity->GetAnimationLodDistance(), 200.0f);
}

// The resource lists Step alone, and the lookup there ignores case: step plays Step. Shout is only
// in the database and plays in the same way, while a name found in neither creates no sound
// instance.
TEST_F(AnimatedEntityTest, SoundsAreFoundInTheResourceThenInTheDatabaseAndOtherwiseNotPlayed)
{
    auto addSound = [&](const char* name)
    {
        auto* sound = new SoundResource();
        (void)sound->SetName(String(name));
        mDatabase->AddObject(sound);
    };
    addSound("Step");
    addSound("Shout");
    ASSERT_TRUE(mResource->SetAttributeText("General.Sounds", String("Step\n")));
    struct Case
    {
        const char* mName;
        const char* mPlayed; // the transcript's line, or null for none
    } cases[] = {{"step", "GameSoundPlayer.CreateInstance Bob Step group 6 attached"},
                 {"Shout", "GameSoundPlayer.CreateInstance Bob Shout group 6 attached"},
                 {"NoSuchSound", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Lines from the case before would otherwise count as played in this one.
        mServices.mTranscript.Clear();
        // The script method goes through the virtual operation.
        mEntity->PlaySoundScript(c.mName, 1);
        const std::vector<std::string> played = mServices.mTranscript.LinesStartingWith("GameSoundPlayer.Create");
        if (c.mPlayed == nullptr)
        {
            EXPECT_TRUE(played.empty());
        }
        else
        {
            EXPECT_EQ(played, std::vector<std::string>{c.mPlayed});
        }
    }
}

// A HitModel line gives a zone, a box name and twelve numbers, nine for the axes and three for the
// position. The head box spans z 1.5 to 1.9 and the body box z 0.7 to 1.3, so they do not overlap
// and a level shot meets one part at most.
TEST_F(AnimatedEntityTest, HitsAreTestedAgainstTheHitPartsInOrderOrNotAtAll)
{
    auto addBox = [&](const char* name, float half)
    {
        auto* box = new CollisionResourceBox();
        (void)box->SetName(String(name));
        box->SetLocalBounds(Box(Vector3(-half, -half, -half), Vector3(half, half, half)));
        mDatabase->AddObject(box);
    };
    addBox("HeadBox", 0.2f);
    addBox("BodyBox", 0.3f);
    ASSERT_TRUE(mResource->SetAttributeText(
        "General.HitModel", String("4|HeadBox|1 0 0 0 1 0 0 0 1 0 0 1.7\n2|BodyBox|1 0 0 0 1 0 0 0 1 0 0 1\n")));
    // Made once the hit model is in the resource, so that it starts with both parts.
    AnimatedEntity* entity = MakeAnimated("Target");
    ASSERT_EQ(entity->GetHitParts().GetCount(), 2);
    entity->SetPlacement(Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity);
    entity->SetHitTestMode(AnimatedEntity::kHitTestParts);

    // Distances run from the segment's start to the face of the box: y -5 to -0.2 is 4.8 for the
    // head, y 5 to 0.3 is 4.7 for the body. The near blast is 0.2 from the body's face, within its
    // radius of 0.3; the far one is 2.7 away. A negative mDistance leaves the distance unchecked,
    // and a miss reports -1 for zone and part.
    struct Case
    {
        const char* mName;
        int mKind;
        Vector3 mStart;
        Vector3 mEnd;
        float mRadius;
        bool mHit;
        int mZone;
        int mPart;
        float mDistance;
    } cases[] = {
        {"a shot at the head", EntityHitQuery::kSegment, {10, -5, 1.7f}, {10, 5, 1.7f}, 0, true, 4, 0, 4.8f},
        {"a shot at the body", EntityHitQuery::kSegment, {10, 5, 1}, {10, -5, 1}, 0, true, 2, 1, 4.7f},
        {"a shot overhead", EntityHitQuery::kSegment, {10, -5, 3}, {10, 5, 3}, 0, false, -1, -1, 0},
        {"a blast by the body", EntityHitQuery::kSphere, {10, 0.5f, 1}, {}, 0.3f, true, 2, 1, -1},
        {"a blast far away", EntityHitQuery::kSphere, {10, 3, 1}, {}, 0.3f, false, -1, -1, 0},
        {"another kind of query", 3, {10, -5, 1}, {10, 5, 1}, 0, false, -1, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EntityHitQuery query;
        query.mKind = c.mKind;
        query.mStart = c.mStart;
        query.mEnd = c.mEnd;
        query.mRadius = c.mRadius;
        EXPECT_EQ(entity->IntersectRay(query), c.mHit);
        EXPECT_EQ(query.mHit, c.mHit);
        EXPECT_EQ(query.mZone, c.mZone);
        EXPECT_EQ(query.mPart, c.mPart);
        if (c.mDistance >= 0.0f)
        {
            EXPECT_NEAR(query.mDistance, c.mDistance, 1e-4f);
        }
    }

    // Another mode takes no hits; without a binding, the mesh mode none either.
    entity->SetHitTestMode(5);
    // The segment crosses the body box at z 1, so the miss is not for want of contact.
    EntityHitQuery query;
    query.mStart = Vector3(10, -5, 1);
    query.mEnd = Vector3(10, 5, 1);
    EXPECT_FALSE(entity->IntersectRay(query));
}

// The entity's part comes first and is read whole; the animated part after it refused puts the entity's back.
TEST_F(AnimatedEntityTest, ARecordRefusedInItsAnimatedPartLeavesTheEntityWhereItWas)
{
    // Exactly one action is saved, and the byte offsets below count on its single entry. The saved
    // position differs from the one the loading entity is given, so a position taken over from a
    // refused record would show.
    mEntity->AddAnimationAction("Move");
    (void)mEntity->Teleport(Vector3(5.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    struct Case
    {
        const char* mWhat;
        int32_t mCount;
        int mCut;
        // A value put in, counted back from the end (0 for none): the view distance is 48 bytes from it, the level of
        // detail 44, its distance 40 and the bounds 36 to 12.
        int mValueFromEnd = 0;
        float mValue = 0.0f;
    };
    // With one entry saved, a count of 2 needs 8 bytes where 4 are left. 0x7fffffff entries of 4
    // bytes would overflow a 32-bit size, so a bounds check must not rely on that product. Cutting
    // 24 bytes ends the record halfway through the bounds, which take up the 24 bytes from 36 to
    // 12 before the end.
    const Case cases[] = {
        {"an action that is not there", 2, 0},
        {"a negative action count", -1, 0},
        {"an action count past the bytes", 0x7fffffff, 0},
        {"cut in its bounds", 1, 24},
        {"a view distance that is not a number", 1, 0, 48, std::nanf("")},
        {"a level of detail that is not a number", 1, 0, 44, std::nanf("")},
        {"an infinite bound", 1, 0, 20, -INFINITY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        CheckpointStream saved;
        mEntity->SaveState(saved);
        std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
        // The count lies ahead of the single 4-byte entry, hence 8 from the end. Cases with a
        // count of 1 write back the value already there.
        std::memcpy(&bytes[bytes.size() - 8], &c.mCount, 4);
        if (c.mValueFromEnd != 0)
        {
            std::memcpy(&bytes[bytes.size() - size_t(c.mValueFromEnd)], &c.mValue, 4);
        }
        // The cut comes last because the offsets above are counted from the end of the full
        // record.
        bytes.resize(bytes.size() - size_t(c.mCut));
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        AnimatedEntity* other = MakeAnimated(c.mWhat);
        (void)other->Teleport(Vector3(0.0f, 3.0f, 0.0f), Quaternion::Identity, true);

        SystemReportCapture reports;
        other->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        // The entity's own part was read without fault before the refusal, so this holds only if
        // its position is put back.
        EXPECT_EQ(other->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
        EXPECT_EQ(other->GetAnimationActions().GetCount(), 0);
    }
}

} // namespace
