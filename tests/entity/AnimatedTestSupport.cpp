/*
 * Builds in-memory animation data for entity tests and reads back what was evaluated. The
 * constructor goes bottom up: skeletons, meshes, the ramp, machines whose states play the ramp,
 * then model sets that combine them in one resource. MakeAnimated creates entities from that
 * resource, and RampOf recovers the time that RampInstance wrote into bone 1. The destructor
 * undoes the links between these objects before the members and the base fixture go.
 */
#include "tests/entity/AnimatedTestSupport.h"

#include "anim/skeletal/Pose.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/statemachine/StateSwitch.h"
#include "core/object/ClassRegistry.h"
#include "entity/animated/ModelSetBinding.h"

DROVMARK_DEFINE_CLASS(RampAnimation, SkeletonBaseAnimationResource) {}

namespace
{

class RampInstance : public SkeletonAnimationInstance
{
public:
    explicit RampInstance(RampAnimation* animation) : SkeletonAnimationInstance(animation) {}

    uint32_t Evaluate(Pose& pose, uint32_t exclusionMask) override
    {
        const Skeleton* skeleton = pose.GetSkeleton();
        // Bone 1 must exist and have kind 2, as MakeTestSkeleton gives it, before its slot is used
        // as a rotation-and-translation channel. Otherwise the pose stays untouched and 0 is
        // returned.
        if (skeleton == nullptr || skeleton->GetBoneCount() < 2 || skeleton->GetKind(1) != 2)
        {
            return 0;
        }
        // One shared bit is enough to skip the bone. The set "Feet=Pelvis" names bone 1 of the
        // Trooper skeleton, so excluding that set stops the ramp there.
        if ((skeleton->GetBoneSetFlags()[1] & exclusionMask) != 0)
        {
            return 0;
        }
        pose.GetChannels().GetRotTrans(skeleton->GetSlot(1))->mTranslation = Vector3(GetTime(), 0.0f, 0.0f);
        // Reports every bit that was not excluded: a mask of 0x4 gives 0xFFFFFFFB, a mask of 0
        // gives all bits set.
        return ~exclusionMask;
    }
};

} // namespace

AnimationInstance* RampAnimation::CreateInstance(const AnimationStateContext*)
{
    AnimationInstance* instance = new RampInstance(this);
    instance->SetLoopMode(kLoopModeOn);
    return instance;
}

// The order of the names fixes the hierarchy. {"root", "hips", "Head_Bone"} makes hips a child of
// root and Head_Bone a child of hips, with rest offsets of 0, 0.1 and 0.2 along z. A failed table
// build is recorded as a test failure, but the skeleton is still returned.
Counted<Skeleton> MakeTestSkeleton(const char* name, std::initializer_list<const char*> bones,
                                   std::initializer_list<const char*> boneSets, uint32_t rootKind)
{
    Counted<Skeleton> skeleton(new Skeleton());
    (void)skeleton->SetName(String(name));
    int index = 0;
    for (const char* boneName : bones)
    {
        StaticBone bone;
        bone.mName = boneName;
        // The second name is read only from index 2 on, so lists of one name or none never reach
        // past their end.
        bone.mParentName = index == 0 ? "" : (index == 1 ? *bones.begin() : *(bones.begin() + 1));
        bone.mFlags = index == 0 ? rootKind : (index == 1 ? 2 : 1);
        bone.mRestTranslation = Vector3(0.0f, 0.0f, 0.1f * float(index));
        skeleton->GetBones().Add(bone);
        ++index;
    }
    for (const char* set : boneSets)
    {
        skeleton->GetBoneSets().Add(String(set));
    }
    EXPECT_TRUE(skeleton->BuildBoneTables());
    return skeleton;
}

AnimatedWorld::AnimatedWorld()
{
    // The base constructor has just rebuilt the registry, so this class must be registered again
    // for each fixture.
    ClassRegistry::RegisterClass(&RampAnimation::StaticClassDescriptor);
    mSkeleton = MakeTestSkeleton("Trooper",
                                 {"center_of_world_bone", "Pelvis", "Body Left Clavicle", "Arm Left Hand",
                                  "Arm Right Hand", "Leg Right Foot", "Head_Bone", "Helmet", "head_top"},
                                 {"Head=Head_Bone Helmet head_top", "Far=Helmet", "Feet=Pelvis"});
    // Head_Bone has index 2 here but 6 in the Trooper skeleton, so a bone index found on one does
    // not fit the other.
    mTallSkeleton = MakeTestSkeleton("Tall", {"root", "hips", "Head_Bone"}, {});
    mMesh.Reset(new RegularSkinnedMeshResource());
    mMesh->SetSkeleton(mSkeleton.Get());
    mTallMesh.Reset(new RegularSkinnedMeshResource());
    mTallMesh->SetSkeleton(mTallSkeleton.Get());
    mRamp.Reset(new RampAnimation());
    (void)mRamp->SetName(String("ramp"));
    // MakeMachine hands mRamp to its states, so the ramp must exist by now. "Speed" is second in
    // this machine's list and first in the other's.
    mMachine = MakeMachine("Soldierly", {"Aim Pitch", "Speed", "Zeta"});
    mStillMachine = MakeMachine("Steady", {"Speed"});
    mResource.Reset(new EntityResource());
    (void)mResource->SetName(String("Trooper"));
    Array<ModelSet>& sets = mResource->GetModelSets();
    sets.Add(MakeSet("Walk", mMesh.Get(), mMachine.Get()));
    sets.Add(MakeSet("Run", mMesh.Get(), mMachine.Get()));
    sets.Add(MakeSet("Still", mMesh.Get(), mStillMachine.Get()));
    sets.Add(MakeSet("Bare", mMesh.Get(), nullptr));
    sets.Add(MakeSet("Tall", mTallMesh.Get(), mMachine.Get()));
}

AnimatedWorld::~AnimatedWorld()
{
    // Objects leave the database while the resource, meshes and machines are still held. The base
    // destructor deletes the database itself only after this class's members are gone.
    mDatabase->RemoveAllObjects();
    // Switches between states hold each other: dropped as when the states leave their database.
    for (AnimationState* state : mStates)
    {
        state->SetSwitches(Array<StateSwitch>());
    }
    // The cache belongs to no single fixture, so it is emptied to keep bone values from reaching
    // the next test.
    ModelSetBinding::ClearBoneValueCache();
}

Counted<AnimationStateManager> AnimatedWorld::MakeMachine(const char* name,
                                                          std::initializer_list<const char*> variables)
{
    Counted<AnimationStateManager> machine(new AnimationStateManager());
    (void)machine->SetName(String(name));
    Array<String> expressions;
    expressions.Add(String("Move"));
    expressions.Add(String("Wave"));
    machine->SetExpressionNames(expressions);
    Array<String> names;
    for (const char* variable : variables)
    {
        names.Add(String(variable));
    }
    machine->SetVariableNames(names);
    machine->Initialise();
    AnimationState* idle = new AnimationState();
    idle->SetName(String("Idle"));
    idle->SetAnimation(mRamp.Get());
    AnimationState* moving = new AnimationState();
    moving->SetName(String("Moving"));
    moving->SetAnimation(mRamp.Get());
    machine->AddState(idle);
    machine->AddState(moving);
    machine->SetDefaultState(idle);
    StateSwitch toMoving;
    toMoving.SetTarget(moving);
    toMoving.mKind = StateSwitch::kKindTransition;
    // The question is the first of the expression names set above. Moving gets no switches, so
    // nothing built here leads back to Idle.
    toMoving.mQuestionName = "Move";
    Array<StateSwitch> switches;
    switches.Add(toMoving);
    idle->SetSwitches(switches);
    mStates.Add(idle);
    mStates.Add(moving);
    mMachines.Add(machine);
    return machine;
}

// The mesh must not be null, because the skeleton is taken from it; the machine may be, as for
// "Bare".
ModelSet AnimatedWorld::MakeSet(const char* name, SkinnedMeshResource* mesh, AnimationStateManager* machine)
{
    ModelSet set;
    set.mName = name;
    set.mModel.Reset(mesh);
    set.mSkeleton.Reset(mesh->GetSkeleton());
    set.mAnimationManager.Reset(machine);
    set.SetModelSetMode(1, false);
    return set;
}

AnimatedEntity* AnimatedWorld::MakeAnimated(const char* name)
{
    auto* entity = RttiCast<AnimatedEntity>(mResource->CreateInstance(mDatabase, false));
    if (entity == nullptr)
    {
        return nullptr;
    }
    (void)entity->SetName(String(name));
    // The entity is named and initialised before the database receives it.
    MsgInit init(nullptr, mDatabase);
    entity->SendMessage(init);
    mDatabase->AddObject(entity);
    return entity;
}

float AnimatedWorld::RampOf(const ModelSetBinding& binding)
{
    return binding.GetBoneMatrix(1).GetTranslation().x;
}
