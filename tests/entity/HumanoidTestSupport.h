#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/humanoid/HumanoidActor.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/entity/AnimatedTestSupport.h"

#include <initializer_list>

class CollisionInstance;
class CollisionResourceBox;
class CollisionWorld;

namespace humanoid_test
{

// The humanoid as the game would make it: HumanoidActor itself is made by name as null.
class TestHumanoid : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(TestHumanoid)

public:
    void SetDamageModifiers(float torso, float head, float leftArm, float rightArm, float leftLeg, float rightLeg)
    {
        mTorsoDamage = torso;
        mHeadDamage = head;
        mLeftArmDamage = leftArm;
        mRightArmDamage = rightArm;
        mLeftLegDamage = leftLeg;
        mRightLegDamage = rightLeg;
    }
    void AddWeaponPickup(CoreObject* pickup) { mWeaponPickups.Add(Counted<CoreObject>(pickup)); }
    // At once in the stance, as a finished change leaves it.
    void ForceStance(int32_t stance) { mStance = mTargetStance = stance; }
};

// A controller whose agent is itself: the humanoid it drives counts as AI-controlled.
class AgentController : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(AgentController)

public:
    CoreObject* GetAgent() const override { return const_cast<AgentController*>(this); }
};

// An action that answers its gates from fields.
class GateAction : public ActorAction
{
public:
    bool Update(float) override { return mKeepRunning; }
    bool AllowsFiring(int) override { return mFiring; }
    bool AllowsStanceChange() override { return mStance; }
    bool AllowsDamage(bool) override { return mDamage; }
    bool AllowsHitReaction() override { return mHitReaction; }
    bool AllowsHitAnimation() override { return mDeathReaction; }
    int GetWantedWeaponIndex() override { return 0; }
    void End() override {}

    bool mKeepRunning = true;
    bool mFiring = true;
    bool mStance = true;
    bool mDamage = true;
    bool mHitReaction = true;
    bool mDeathReaction = true;
};

} // namespace humanoid_test

// The animated world with the actor's weapon stand-ins and a humanoid resource "Human": the test skeleton's mesh with
// a state machine that has the variables the humanoid and its hit reactions write.
class HumanoidWorld : public AnimatedWorld
{
public:
    // Replaces the humanoid's controllers by one of the class; the controller.
    static ActorControllerImp* PutController(HumanoidActor& humanoid, const char* className);

protected:
    HumanoidWorld();
    ~HumanoidWorld() override;

    // A new humanoid of the resource ("Human" unless another is given; none for a bare one), named, initialised and
    // in the database.
    humanoid_test::TestHumanoid* MakeHumanoid(const char* name, bool withResource = true,
                                              EntityResource* resource = nullptr);
    // A weapon resource of the name in the current database, with fire modes of the specs.
    actor_test::WeaponResource* MakeWeaponResource(const char* name, std::vector<actor_test::FireModeSpec> modes);
    static ControlState& Control(HumanoidActor& humanoid);
    // A world whose only collidable is a box; it becomes the current collision world until the fixture ends.
    void MakeCollisionBox(const Box& box);
    // Runs the frame's humanoid steps for the time in steps of dt.
    static void Run(HumanoidActor& humanoid, float seconds, float dt = 1.0f / 30.0f);
    // The animation variable of the game id, 0 without a binding.
    static float Variable(HumanoidActor& humanoid, int id);

    Counted<AnimationStateManager> mHumanMachine;
    Counted<EntityResource> mHumanResource;
    GlobalContext mCollisionSaved;
    Counted<CollisionWorld> mCollisionWorld;
    Counted<CollisionResourceBox> mCollisionBox;
    Counted<CollisionInstance> mCollisionInstance;
};
