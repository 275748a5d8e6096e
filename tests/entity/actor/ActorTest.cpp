/*
 * Checks an actor outside its health arithmetic: defaults, unit conversion, the cached eye frame,
 * root motion, controller setup, script bindings and the aim passed to the animation. Most tests
 * make an actor in the fixture's world, change it, run an update or a phase and compare what can
 * be read back. A subclass exposes the gathered root motion and counts teleports, since that
 * motion normally has no setter. The last test drives a humanoid from a level script, where each
 * order goes through the actor to the controller on top of its stack.
 */
#include "entity/actor/Actor.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/script/CoreScript.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "mesh/skinned/SkinnedMeshResources.h"
#include "tests/entity/AIResourceStandIn.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/entity/HumanoidTestSupport.h"
#include "tests/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using ActorBasics = ActorWorld;

// An actor whose gathered root motion a test sets, and that counts its teleports.
class MotionActor : public Actor
{
    // Gives the class its own descriptor, through which the test registers it and creates it like
    // a level object.
    DROVMARK_DECLARE_CLASS(MotionActor)

public:
    // Counts before forwarding, so it sees both the test's own calls and the one the actor makes
    // while applying root motion. The base call must stay, because it moves the actor and drops
    // the gathered motion.
    Vector3* Teleport(const Vector3& position, const Quaternion& rotation, bool clearVelocity) override
    {
        ++mTeleports;
        return Actor::Teleport(position, rotation, clearVelocity);
    }
    // Replaces whatever was pending instead of adding to it, which lets a test state the exact
    // motion the next phase will find.
    void SetRootMotion(const Vector3& translation, const Quaternion& rotation)
    {
        mRootMotionTranslation = translation;
        mRootMotionRotation = rotation;
    }

    int mTeleports = 0;
};

DROVMARK_DEFINE_CLASS(MotionActor, Actor) {}

} // namespace

TEST_F(ActorBasics, ANewActorHasItsClassDefaultsAndNoControllerBeforeItsInit)
{
    // Made by name with its MsgCreate (the attribute defaults) but no MsgInit.
    SendCreateCallback callback(nullptr);
    // The handle keeps the actor for the length of the test.
    Counted<Actor> held(RttiCast<Actor>(ClassRegistry::CreateObjectByName(String("Actor"), callback)));
    Actor* actor = held.Get();
    ASSERT_NE(actor, nullptr);
    EXPECT_FLOAT_EQ(actor->GetHealth(), 100.0f);
    EXPECT_TRUE(actor->GetControllers().IsEmpty());
    EXPECT_EQ(actor->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(actor->GetCurrentWeaponIndex(), -1);
    // A living actor answers zero, although its time of death holds the kNeverDied marker and not
    // a real time.
    EXPECT_FLOAT_EQ(actor->GetTimeSinceDeath(), 0.0f);
    EXPECT_EQ(actor->GetClassDescriptor()->GetClassFlags(), Actor::kClassFlags);
    EXPECT_TRUE(actor->KeepAfterDeath());
    EXPECT_FLOAT_EQ(actor->GetTuningValue(), 15.0f);
}

TEST_F(ActorBasics, TheAttributeDefaultsGiveAHundredHealthAndLimitsInRadians)
{
    Actor* actor = MakeActor("Soldier");
    ASSERT_NE(actor, nullptr);
    EXPECT_FLOAT_EQ(actor->GetHealth(), 100.0f);
    EXPECT_FLOAT_EQ(actor->GetMaxHealth(), 100.0f);
    EXPECT_FLOAT_EQ(actor->GetStaticHealth(), 100.0f);
    // The shield defaults to zero, so the totals above consist of the static part alone.
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 0.0f);
    // The defaults are given in degrees and stored in radians: 120 degrees are held as about
    // 2.094.
    EXPECT_FLOAT_EQ(actor->GetMaxTurnSpeed(), 120.0f * Actor::kDegreesToRadians);
    EXPECT_FLOAT_EQ(actor->GetViewConeAngle(), 90.0f * Actor::kDegreesToRadians);
    float minimum = 0.0f;
    float maximum = 0.0f;
    actor->GetAimPitchRange(minimum, maximum);
    EXPECT_FLOAT_EQ(minimum, -80.0f * Actor::kDegreesToRadians);
    EXPECT_FLOAT_EQ(maximum, 80.0f * Actor::kDegreesToRadians);
    EXPECT_EQ(actor->GetTimeOfDeath(), Actor::kNeverDied);
}

TEST_F(ActorBasics, DegreeAttributesAreKeptInRadiansAndReadBackInDegrees)
{
    Actor* actor = MakeActor("Soldier");
    ASSERT_TRUE(actor->SetAttributeText("Movement.MaxTurnSpeed", "90"));
    // Ninety degrees is half of pi. The stored value is compared exactly, while reading it back in
    // degrees converts a second time and so gets a small tolerance.
    EXPECT_EQ(actor->GetMaxTurnSpeed(), 1.5707964f);
    EXPECT_NEAR(actor->GetMaxTurnSpeedDegrees(), 90.0f, 1e-4f);
    // The text of a range is its minimum and maximum in brackets, and both ends are converted: -45
    // becomes about -0.785.
    ASSERT_TRUE(actor->SetAttributeText("Aim.AimHeadingRange", "[-45, 30]"));
    float minimum = 0.0f;
    float maximum = 0.0f;
    actor->GetAimHeadingRange(minimum, maximum);
    EXPECT_FLOAT_EQ(minimum, -45.0f * Actor::kDegreesToRadians);
    EXPECT_FLOAT_EQ(maximum, 30.0f * Actor::kDegreesToRadians);
    // "Dynamic" sets both the current and the greatest shield; reading gives the greatest after damage.
    ASSERT_TRUE(actor->SetAttributeText("Health.Dynamic", "30"));
    // Separates the two values the attribute set together: the current shield falls to 20 and the
    // maximum stays 30.
    actor->ApplyDamage(false, 10);
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 20.0f);
    EXPECT_FLOAT_EQ(actor->GetDynamicHealthMax(), 30.0f);
}

// The first request computes the frame and keeps it, and an update throws it away without
// computing a new one. Callers within one frame therefore agree on the eye even if the actor moves
// between their calls.
TEST_F(ActorBasics, TheEyeFrameIsComputedOncePerFrame)
{
    Actor* actor = MakeActor("Soldier");
    actor->SetPlacement(Vector3(1, 2, 3), Quaternion::Identity);
    const ActorEyeInfo& eye = actor->GetEyeInfo();
    EXPECT_TRUE(actor->IsEyeInfoValid());
    EXPECT_EQ(eye.mPosition, Vector3(1, 2, 3));
    // An actor with the identity rotation and no aim looks along positive y.
    EXPECT_NEAR(eye.mDirection.y, 1.0f, 1e-6f);
    // The cosine is of half the view cone: the default 90 degrees gives 45, or 0.7853982 radians,
    // and a cosine of about 0.707.
    EXPECT_NEAR(eye.mHalfAngleCos, std::cos(0.7853982f), 1e-6f);
    // A move within the frame is not seen until the next update.
    actor->SetPlacement(Vector3(5, 5, 5), Quaternion::Identity);
    EXPECT_EQ(actor->GetEyeInfo().mPosition, Vector3(1, 2, 3));
    actor->Update(0.1f);
    EXPECT_FALSE(actor->IsEyeInfoValid());
    EXPECT_EQ(actor->GetEyeInfo().mPosition, Vector3(5, 5, 5));
    // Looking up by the aim pitch.
    actor->SetAim(0.0f, 0.5f);
    // Needed for the new aim to show, because the frame computed just above would otherwise be
    // answered again.
    actor->Update(0.1f);
    // Pitch is in radians and positive upwards, so 0.5 gives a height of about 0.479 on the unit
    // direction.
    EXPECT_NEAR(actor->GetEyeInfo().mDirection.z, std::sin(0.5f), 1e-6f);
}

TEST_F(ActorBasics, RootMotionIsTakenWholeAndClearedOnlyWhenAskedOrByATeleport)
{
    Actor* actor = MakeActor("Soldier");
    // Deliberately neither zero nor the identity, to show that TakeRootMotion overwrites both
    // outputs when nothing was gathered.
    Vector3 translation(9, 9, 9);
    Quaternion rotation(1, 0, 0, 0);
    actor->TakeRootMotion(translation, rotation, false);
    EXPECT_EQ(translation, Vector3::Zero);
    EXPECT_EQ(rotation.w, 1.0f);
    actor->Teleport(Vector3(1, 0, 0), Quaternion::Identity, true);
    actor->TakeRootMotion(translation, rotation, true);
    EXPECT_EQ(translation, Vector3::Zero);
}

TEST_F(ActorBasics, PlainActorHooksAnswerNothing)
{
    Actor* actor = MakeActor("Soldier");
    // The plain actor has no zones of its own, so negative and very large numbers get the same
    // name as small ones and nothing is indexed by them.
    for (int zone : {-3, 0, 1, 4, 9, 1000})
    {
        EXPECT_STREQ(actor->GetHitZoneName(zone), "Unknown") << zone;
    }
    EXPECT_EQ(actor->GetCharacter(), 0);
    EXPECT_EQ(actor->GetAIBody(), nullptr);
    EXPECT_FALSE(actor->WantsHealth());
    EXPECT_FALSE(actor->WantsAmmo(1));
    EXPECT_FALSE(actor->HasFreeWeaponSlot());
    EXPECT_FALSE(actor->AddLaserCharges(3));
    Array<int32_t> dropped;
    // A plain actor gives up no weapon, and the answer is an empty name.
    EXPECT_EQ(actor->TakeWeapon(String("Rifle"), Array<int32_t>(), dropped), String());
    EXPECT_EQ(actor->InsertPickedWeapon(nullptr), nullptr);
    // Without a controller the AI is null and the forwarders answer nothing.
    EXPECT_EQ(actor->GetAI(), nullptr);
    EXPECT_FALSE(actor->HasSpotted("Bob"));
    EXPECT_EQ(actor->TestAlertLevel("Combat"), 0);
    EXPECT_EQ(actor->GetAlertLevel(), String());
    EXPECT_EQ(actor->GetGameObject(), actor);
    actor->SetBuddy(true);
    // The mask isolates the one bit, so the check does not depend on the actor's other flags.
    EXPECT_EQ(actor->GetFlags() & Actor::kBuddyFlag, Actor::kBuddyFlag);
    actor->SetBuddy(false);
    EXPECT_EQ(actor->GetFlags() & Actor::kBuddyFlag, 0u);
}

TEST_F(ActorBasics, UseAIControllerTakesTheDifficultysVariantWhenTheLevelHasIt)
{
    ClassRegistry::RegisterClass(&ai_test::AIIndividualResource::StaticClassDescriptor);
    // Puts each object created through it into the level's database, where the controller's
    // resource is looked up by name.
    AddToDatabaseInitCallback callback(mDatabase);
    for (const char* name : {"Guard", "GuardHard"})
    {
        ClassRegistry::CreateObject(&ai_test::AIIndividualResource::StaticClassDescriptor, callback)
            ->SetName(String(name));
    }
    struct Case
    {
        int mDifficulty;
        const char* mExpected;
    };
    // Difficulty 2 turns "Guard" into "GuardHard", which the level holds. The other two end up
    // with the plain name.
    for (const Case& c : {Case{2, "GuardHard"}, Case{1, "Guard"}, Case{0, "Guard"}})
    {
        SCOPED_TRACE(c.mDifficulty);
        mServices.mGameSystem.mDifficulty = c.mDifficulty;
        Actor* actor = MakeActor("Soldier");
        // The flags are in place before the controllers are initialised for this actor. The stack
        // must then hold something, because the name is configured on its top controller.
        actor->SetFlags(kEntityAI | kEntityActor);
        actor->GetControllers().Init(actor);
        ASSERT_FALSE(actor->GetControllers().IsEmpty());
        actor->UseAIController(String("Guard"));
        EXPECT_EQ(actor->GetControllers().GetTop()->GetConfiguredName(), String(c.mExpected));
    }
}

// Phase three turns gathered motion into one teleport by that amount and uses it up. It needs a
// binding, which the actor gets with its resource, and it makes no teleport when the motion is
// zero.
TEST_F(ActorBasics, PhaseThreeMovesByExactlyTheGatheredMotionAndOnlyWhenThereIsSome)
{
    ClassRegistry::RegisterClass(&MotionActor::StaticClassDescriptor);
    AddToDatabaseInitCallback callback(mDatabase);
    auto* actor = RttiCast<MotionActor>(ClassRegistry::CreateObject(&MotionActor::StaticClassDescriptor, callback));
    ASSERT_NE(actor, nullptr);
    // Without a binding the phases do nothing.
    actor->SetRootMotion(Vector3(1, 0, 0), Quaternion::Identity);
    // Motion of one unit is pending here, so the missing teleport is due to the missing binding.
    actor->UpdatePhase(3, 0.1f);
    EXPECT_EQ(actor->mTeleports, 0);

    Counted<EntityResource> resource(
        RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback)));
    actor->SetResource(resource.Get());
    ASSERT_NE(actor->GetBinding(), nullptr);
    const Vector3 start(10.0f, -3.0f, 0.5f);
    // Setting the placement is not a teleport: the counter is still zero below, and it would not
    // drop the motion left from the first part, which is why that is reset explicitly.
    actor->SetPlacement(start, Quaternion::Identity);
    actor->SetRootMotion(Vector3::Zero, Quaternion::Identity);
    actor->UpdatePhase(3, 0.1f);
    EXPECT_EQ(actor->mTeleports, 0);
    EXPECT_EQ(actor->GetPosition(), start);

    // All components are exact binary fractions, so the sum (10.25, -3.5, 0.625) has no rounding
    // and the positions can be compared for equality.
    const Vector3 step(0.25f, -0.5f, 0.125f);
    actor->SetRootMotion(step, Quaternion::Identity);
    actor->UpdatePhase(3, 0.1f);
    EXPECT_EQ(actor->mTeleports, 1);
    EXPECT_EQ(actor->GetPosition(), start + step);
    Vector3 left;
    Quaternion turned;
    // Empty again after the phase. Motion left here would be applied a second time by the next
    // one.
    actor->TakeRootMotion(left, turned, false);
    EXPECT_EQ(left, Vector3::Zero);
    EXPECT_EQ(turned.w, 1.0f);

    // A teleport from elsewhere drops the motion gathered so far.
    actor->SetRootMotion(step, Quaternion(0.0f, 0.0f, 0.6f, 0.8f));
    actor->Teleport(start, Quaternion::Identity, true);
    actor->TakeRootMotion(left, turned, true);
    EXPECT_EQ(left, Vector3::Zero);
    EXPECT_EQ(turned.z, 0.0f);
    EXPECT_EQ(turned.w, 1.0f);
}

TEST_F(ActorBasics, ADeadActorStillCountsItsPlayersTimeButNothingElse)
{
    Actor* actor = MakeActor("Soldier");
    RecordingActorStatistics statistics;
    actor->SetStatistics(&statistics);
    actor->SetDynamicHealthAttribute(20);
    actor->Update(0.5f);
    actor->Kill();
    // Kill makes the actor both attacker and victim, so one recorder gets both sides of the hit.
    // The attacker's message arrives before the death, while the actor still counts as living.
    EXPECT_EQ(statistics.mMessages,
              (std::vector<std::string>{"MsgWasHit Soldier", "MsgHasHitEntity Soldier", "MsgWasKilled"}));
    // Builds the eye frame, so that the update of the dead actor has something to drop.
    actor->GetEyeInfo();
    actor->Update(0.25f);
    // Half a second alive and a quarter dead: the time played keeps running after death.
    EXPECT_FLOAT_EQ(statistics.mTimePlayed, 0.75f);
    EXPECT_FALSE(actor->IsEyeInfoValid());
    EXPECT_FLOAT_EQ(actor->GetDynamicHealth(), 0.0f);
    // The recorder is a local, so the actor must let go of it before the test ends.
    actor->SetStatistics(nullptr);
}

TEST_F(ActorBasics, TheSixtyOneScriptMethodsHaveTheirSignatures)
{
    // A script method as registered: one letter for each argument and one for the result, empty
    // for none. "sfs" is what a script calls as ("a", 5, "b"), and a class name in braces narrows
    // an object argument.
    struct Method
    {
        const char* mName;
        const char* mArguments;
        const char* mResult;
    };
    const Method methods[] = {
        {"IsAlive", "", "b"},
        {"GetTimeSinceDeath", "", "f"},
        {"GetHealth", "", "f"},
        {"SetHealth", "f", ""},
        {"SetImmortal", "b", ""},
        {"SetBuddy", "b", ""},
        {"AddWeapon", "sii", ""},
        {"AddAmmo", "sii", "b"},
        {"GetAI", "", "o"},
        {"StartCommandSequence", "", ""},
        {"EndCommandSequence", "", ""},
        {"StartPrioritizedCommandSequence", "s", ""},
        {"CancelOrders", "", ""},
        {"OrderCustom", "ff", ""},
        {"SetStealth", "", ""},
        {"SetEngageAtWill", "", ""},
        {"SetRallyPoint", "s", ""},
        {"SetPreferredSquad", "o{AISquad}", ""},
        {"SetAreaOfOperation", "sfs", ""},
        {"ClearAreaRestrictions", "", ""},
        {"OrderDelay", "f", ""},
        {"OrderPatrol", "s", ""},
        {"OrderSinglePatrol", "s", ""},
        {"OrderScan", "s", ""},
        {"OrderScanInHeading", "s", ""},
        {"OrderScanEntity", "s", ""},
        {"OrderWander", "s", ""},
        {"SetWanderMarkers", "s", ""},
        {"OrderMoveTo", "s", ""},
        {"OrderMoveTo2", "ss", ""},
        {"OrderMoveToEntity", "ss", ""},
        {"OrderFlee", "sf", ""},
        {"OrderAttackMarker", "sssss", ""},
        {"OrderAttackEntity", "s", ""},
        {"OrderCloseCombatAttack", "s", ""},
        {"OrderTakeCover", "sf", ""},
        {"OrderUseOrderedObject", "ss", ""},
        {"OrderUseEmplacedWeapon", "s", ""},
        {"OrderTalk", "ss", ""},
        {"OrderTalk2", "sss", ""},
        {"OrderPlayAnimation", "sf", ""},
        {"OrderUseIdleObject", "si", ""},
        {"ForceAlertLevel", "s", ""},
        {"AlertFor", "s", ""},
        {"AlertForSquad", "o", ""},
        {"AlertForEntity", "s", ""},
        {"Say", "s", ""},
        {"Say2", "sss", ""},
        {"HasSpotted", "s", "b"},
        {"IsPerceiving", "s", "b"},
        {"GetAlertLevel", "", "s"},
        {"TestAlertLevel", "s", "i"},
        {"OrderReportToScript", "s", ""},
        {"SetVoiceID", "i", ""},
        {"SetFallbackVoiceID", "i", ""},
        {"SetIndividualResource", "s", ""},
        {"GetGameObject", "", "o"},
        {"SetTalkPartners", "s", ""},
        {"ClearTalkStates", "", ""},
        {"AddTalkState", "s", ""},
        {"LookAtTalkPartners", "b", ""},
    };
    // Ties the table to the number in the test's name, so a row cannot be dropped unnoticed.
    ASSERT_EQ(std::size(methods), 61u);
    const Array<ScriptMethodRecord>& registered = Actor::StaticClassDescriptor.GetScriptMethods();
    // Looks from the table into the registered methods. A missing or changed method fails, while
    // an additional registered one does not.
    for (const Method& method : methods)
    {
        SCOPED_TRACE(method.mName);
        const ScriptMethodRecord* found = nullptr;
        for (const ScriptMethodRecord& record : registered)
        {
            // The names are plain character pointers, so their text has to be compared and not
            // their addresses.
            if (std::strcmp(record.mName, method.mName) == 0)
            {
                found = &record;
            }
        }
        // Stops the test before the record is read through a null pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->mArgumentSignature, method.mArguments);
        EXPECT_STREQ(found->mResultSignature, method.mResult);
    }
}

// An update writes both aim angles to the animation in degrees, the heading with its sign turned
// and the pitch as it is. An angle whose flag is off in the model set is written as zero.
TEST_F(ActorBasics, TheAimReachesTheAnimationOnlyWhereTheModelSetAsksForIt)
{
    Counted<Skeleton> skeleton = MakeCounted(new Skeleton());
    StaticBone root;
    root.mName = "root";
    skeleton->GetBones().Add(root);
    // Comes after the bone is added, because the tables are built from the bones present at the
    // time.
    skeleton->BuildBoneTables();
    Counted<SkinnedMeshResource> model = MakeCounted<SkinnedMeshResource>(new MultiSkinnedMeshResource());
    model->SetSkeleton(skeleton.Get());
    Counted<AnimationStateManager> machine = MakeCounted(new AnimationStateManager());
    Array<String> variables;
    variables.Add(String("Aim Pitch"));
    variables.Add(String("Aim Heading"));
    // The machine declares the two variables by name, and the binding's reads and writes below
    // refer to them.
    machine->SetVariableNames(variables);

    struct Case
    {
        bool mHeadingFlag;
        bool mPitchFlag;
        float mHeading;
        float mPitch;
    };
    // In radians: 0.5 is expected as about -28.65 degrees, and the pitch of -0.25 as about -14.32.
    const float heading = 0.5f;
    const float pitch = -0.25f;
    const Case cases[] = {
        {true, true, -(heading * Actor::kRadiansToDegrees), pitch * Actor::kRadiansToDegrees},
        {false, true, 0.0f, pitch * Actor::kRadiansToDegrees},
        {true, false, -(heading * Actor::kRadiansToDegrees), 0.0f},
    };
    AddToDatabaseInitCallback callback(mDatabase);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mHeadingFlag << c.mPitchFlag);
        // A new resource for each row, because the flags belong to the model set stored in it.
        Counted<EntityResource> resource(
            RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback)));
        ModelSet set;
        set.mName = "Body";
        set.mModel = model;
        set.mSkeleton = skeleton;
        set.mAnimationManager = machine;
        // The flag at index 2 asks for the heading and the one at index 3 for the pitch.
        set.mFlags[2] = c.mHeadingFlag;
        set.mFlags[3] = c.mPitchFlag;
        resource->GetModelSets().Add(set);
        Actor* actor = MakeActor("Soldier");
        // The set has to be in the resource by now, since the actor gets its binding here.
        actor->SetResource(resource.Get());
        ModelSetBinding* binding = actor->GetBinding();
        ASSERT_NE(binding, nullptr);
        // A starting value no row expects. Where a flag is off the result must be 0, so a skipped
        // write would leave 7 and fail.
        binding->SetVariable(Actor::kAimHeadingVariable, 7.0f);
        binding->SetVariable(Actor::kAimPitchVariable, 7.0f);
        actor->SetAim(heading, pitch);
        actor->Update(0.1f);
        EXPECT_FLOAT_EQ(binding->GetVariable(Actor::kAimHeadingVariable), c.mHeading);
        EXPECT_FLOAT_EQ(binding->GetVariable(Actor::kAimPitchVariable), c.mPitch);
    }
}

TEST_F(ActorBasics, TheResetAllowsFiringAgainAndDropsTheEyeFrame)
{
    Actor* actor = MakeActor("Soldier");
    actor_test::ActorTestController* controller = PutTestController(*actor);
    ASSERT_NE(controller, nullptr);
    // Puts the actor in the state the reset must undo: firing forbidden and, with the next line,
    // an eye frame in the cache.
    actor->SetFiringAllowed(false);
    actor->GetEyeInfo();
    // Despite its name this call is the reset under test. It also reaches the controller, which
    // counts one control reset.
    actor->StopAllSounds();
    EXPECT_TRUE(actor->IsFiringAllowed());
    EXPECT_FALSE(actor->IsEyeInfoValid());
    EXPECT_EQ(controller->mControlResets, 1);
}

namespace
{

// A soldier published to a level script as "bob", whose controllers a test stacks by class, top first.
class ActorAIScript : public HumanoidWorld
{
protected:
    // Builds the stack by writing a checkpoint record by hand and loading it. The order is fixed
    // by what Load reads: the count, the owner's class, all class names from the top down, then
    // one record for each controller. Loading replaces the earlier stack, so an empty list leaves
    // no controllers.
    void Stack(std::initializer_list<const char*> classes)
    {
        CheckpointStream stream;
        const int32_t count = int32_t(classes.size());
        stream.WriteBytes(&count, sizeof count);
        stream.WriteString(String("Actor"));
        for (const char* className : classes)
        {
            stream.WriteString(String(className));
        }
        // These records follow all the class names and are not interleaved with them. Each has a
        // two-byte value, a four-byte index and a string, and the fixed-width types keep those
        // sizes.
        for (size_t i = 0; i < classes.size(); ++i)
        {
            const uint16_t kind = 7;
            const int32_t index = 0;
            stream.WriteBytes(&kind, sizeof kind);
            stream.WriteBytes(&index, sizeof index);
            stream.WriteString(String());
        }
        // A fatal check ends just this helper, so the calling test carries on after a failed load.
        ASSERT_TRUE(mBob->GetControllers().Load(stream));
    }

    // Runs a script function without arguments and returns its string result. A script error is
    // reported with its text and does not stop the test, as a fatal check cannot be used in a
    // function that returns a value.
    std::string Call(const char* function)
    {
        const char* text = nullptr;
        EXPECT_TRUE(mScript.GetContext().CallFunctionWithResult(function, 's', &text))
            << function << ": " << mScript.GetContext().GetLastError().GetText();
        return text != nullptr ? text : "(nil)";
    }

    // Made while the fixture is constructed, after its base world exists, so bob is there for the
    // whole test.
    humanoid_test::TestHumanoid* mBob = MakeHumanoid("Bob");
    CoreScript mScript;
};

// Every order a level script may give, then the answers of the queries.
const char* const kOrders = R"(
function orders()
    bob:StartCommandSequence() bob:EndCommandSequence() bob:StartPrioritizedCommandSequence("Urgent")
    bob:CancelOrders() bob:OrderCustom(1, 2) bob:SetStealth() bob:SetEngageAtWill() bob:SetRallyPoint("m")
    bob:SetAreaOfOperation("a", 5, "b") bob:ClearAreaRestrictions() bob:OrderDelay(2) bob:OrderPatrol("m1 m2")
    bob:OrderSinglePatrol("m1") bob:OrderScan("m") bob:OrderScanInHeading("90") bob:OrderScanEntity("e")
    bob:OrderWander("m") bob:SetWanderMarkers("m") bob:OrderMoveTo("m") bob:OrderMoveTo2("m", "run")
    bob:OrderMoveToEntity("e", "walk") bob:OrderFlee("e", 3) bob:OrderAttackMarker("a", "b", "c", "d", "e")
    bob:OrderAttackEntity("e") bob:OrderCloseCombatAttack("e") bob:OrderTakeCover("m", 4)
    bob:OrderUseOrderedObject("o", "u") bob:OrderUseEmplacedWeapon("g") bob:OrderTalk("t", "u")
    bob:OrderTalk2("t", "u", "v") bob:OrderPlayAnimation("wave", 1) bob:OrderUseIdleObject("o", 2)
    bob:ForceAlertLevel("Combat") bob:AlertFor("e") bob:AlertForSquad(bob) bob:AlertForEntity("e") bob:Say("hi")
    bob:Say2("a", "b", "c") bob:OrderReportToScript("m") bob:SetVoiceID(3) bob:SetFallbackVoiceID(4)
    bob:SetIndividualResource("Guard") bob:SetTalkPartners("p") bob:ClearTalkStates() bob:AddTalkState("s")
    bob:LookAtTalkPartners(true)
    local spotted = bob:HasSpotted("e") and "y" or "n"
    local perceiving = bob:IsPerceiving("e") and "y" or "n"
    local ai = bob:GetAI() == nil and "none" or "agent"
    -- The game object is the actor itself: what is done to it is done to bob.
    bob:GetGameObject():SetImmortal(true)
    return spotted .. perceiving .. " " .. bob:TestAlertLevel("Combat") .. " " .. ai
end
)";

} // namespace

TEST_F(ActorAIScript, WithoutAnAgentEveryOrderDoesNothingAndTheQueriesAnswerNo)
{
    ASSERT_TRUE(LoadScriptSource(mScript.GetContext(), kOrders));
    // The orders use bob as a global, so he is published before the first call.
    mScript.SetGlobalObject(String("bob"), mBob);
    const struct
    {
        const char* mName;
        std::initializer_list<const char*> mStack;
    } cases[] = {
        {"a pad only", {"JoystickControllerAIActorImp"}},
        {"no controller", {}},
        // Only the first controller is asked: an agent further down is not found.
        {"a pad above an agent", {"JoystickControllerAIActorImp", "AgentController"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Stack(c.mStack);
        // The script makes bob immortal through his game object. Clearing it for each row shows
        // that this pass did it and not an earlier one.
        mBob->SetImmortal(false);
        // Read from the left: not spotted, not perceiving, alert level 0 and no AI. All orders run
        // in the same call, so an error in one of them would fail the call before this text is
        // returned.
        EXPECT_EQ(Call("orders"), "nn 0 none");
        EXPECT_TRUE(mBob->IsImmortal());
        EXPECT_EQ(mBob->GetAI(), nullptr);
        EXPECT_EQ(mBob->GetAlertLevel().GetLength(), 0);
    }
    // The same two controllers with the agent on top. GetAI now answers that controller and the
    // orders reach it, while the queries still say no for an entity it has not noticed.
    Stack({"AgentController", "JoystickControllerAIActorImp"});
    EXPECT_EQ(mBob->GetAI(), mBob->GetControllers().GetTop());
    EXPECT_EQ(Call("orders"), "nn 0 agent");
}
