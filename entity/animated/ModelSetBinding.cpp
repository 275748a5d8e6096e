/*
 * Runs an entity's active model set: it picks the set from the entity's resource, keeps a state
 * machine and an animation player for it, and turns their output into a posed skeleton for
 * drawing, streaming, bone queries and hit tests. Activating a set rebuilds the machine, the name
 * tables and the poses only as far as the change requires. In a frame, UpdateAnimation advances
 * time and ApplyPose then produces the bone matrices and bounds that the drawing code checks for
 * through CanDraw. The player works on the machine's animations, so it is cleared, or its state
 * transferred, before a machine is replaced. Bone values are cached by skeleton and shared between
 * bindings.
 */
#include "entity/animated/ModelSetBinding.h"

#include "anim/player/TransferAnimationState.h"
#include "anim/skeletal/CollisionSkinnedObject.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "anim/statemachine/AnimationCollectionResource.h"
#include "anim/statemachine/AnimationInstance.h"
#include "anim/statemachine/AnimationMessages.h"
#include "anim/statemachine/AnimationResource.h"
#include "anim/statemachine/AnimationState.h"
#include "anim/statemachine/AnimationStateMachine.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/animated/AnimationMsgHandler.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityHitQuery.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "mesh/skinned/SkinnedMeshResources.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// The bone whose motion measures an animation's displacement.
constexpr const char* kMotionBone = "center_of_world_bone";
// Animation times of GetAnimationMotion count frames of this many per second.
constexpr float kMotionFramesPerSecond = 24.0f;
// The class whose bindings prefix their missing-model-set report; a class the registry may not have yet.
constexpr const char* kThirdPersonClass = "ThirdPersonHumanoidActor";

// The values computed for one skeleton. The skeleton is held (counted) so that its address cannot be taken by
// another skeleton while the entry lives; an entry whose skeleton nobody else holds any more is dropped.
struct BoneValueEntry
{
    Counted<Skeleton> mSkeleton;
    // One value for each bone, in the skeleton's bone order; 0xffffffff marks a bone that no
    // pattern chose.
    Array<uint32_t> mValues;
};

// One list for all bindings, built on first use.
Array<BoneValueEntry>& GetBoneValueCache()
{
    static Array<BoneValueEntry> cache;
    return cache;
}

void PruneBoneValueCache()
{
    Array<BoneValueEntry>& cache = GetBoneValueCache();
    // Walks backwards, so that removing an entry doesn't shift those still to be visited.
    for (int i = cache.GetCount() - 1; i >= 0; --i)
    {
        // A count of 1 is the cache's own handle, so no mesh, set or pose uses this skeleton any
        // longer.
        if (cache[i].mSkeleton.Get() == nullptr || cache[i].mSkeleton->GetReferenceCount() <= 1)
        {
            cache.RemoveAt(i);
        }
    }
}

// The result points into the cache and holds only until the cache next changes; SetupBoneValues
// copies the values at once.
const BoneValueEntry* FindBoneValues(const Skeleton* skeleton)
{
    for (const BoneValueEntry& entry : GetBoneValueCache())
    {
        if (entry.mSkeleton.Get() == skeleton)
        {
            return &entry;
        }
    }
    return nullptr;
}

// One token of a bone-name pattern: whether the bone's name contains it, without regard to case.
bool NameContains(const String& name, const String& token)
{
    return name.FindNoCase(token.GetText()) >= 0;
}

// Reads the tokens as a postfix expression over at most two pending truth values; an operator met with fewer than two
// pending is a name token, and a third pending value pushes the oldest out (the first pending value decides).
bool PatternChoosesBone(const Array<String>& tokens, const String& boneName)
{
    // For example, "arm left &" on a bone named "LeftArm" first gathers true and true, and "&"
    // joins them to true. "a b | c &" reads as (a or b) and c.
    bool pending[2] = {false, false};
    int count = 0;
    for (const String& token : tokens)
    {
        const bool isAnd = token == "&";
        const bool isOr = token == "|";
        if ((isAnd || isOr) && count == 2)
        {
            pending[0] = isAnd ? (pending[0] && pending[1]) : (pending[0] || pending[1]);
            // The result takes the first slot, leaving the second free for the next name, so
            // operators can be chained.
            count = 1;
            continue;
        }
        const bool value = NameContains(boneName, token);
        if (count < 2)
        {
            pending[count++] = value;
        }
        else
        {
            // With both slots taken, a further name replaces the second value and the first stays:
            // "a b c &" comes out as a and c.
            pending[1] = value;
        }
    }
    // A pattern without tokens chooses no bone.
    return count > 0 && pending[0];
}

// Runs of spaces and tabs count as one break and give no empty tokens, which matters because a
// name search for an empty token could match every bone. "  arm   &" gives "arm" and "&".
void SplitAtBlanks(const String& text, Array<String>& tokens)
{
    tokens.Clear(false);
    const char* p = text.GetText();
    const int length = text.GetLength();
    int i = 0;
    while (i < length)
    {
        while (i < length && (p[i] == ' ' || p[i] == '\t'))
        {
            ++i;
        }
        const int start = i;
        while (i < length && p[i] != ' ' && p[i] != '\t')
        {
            ++i;
        }
        if (i > start)
        {
            tokens.Add(String(p + start, i - start));
        }
    }
}

// The system's fatal report, which ends the program with a failure status (never with success).
[[noreturn]] void StopWithFatalError(const String& text)
{
    if (gSystem != nullptr)
    {
        gSystem->FatalErrorF("%s", text.GetText());
    }
    // Serves when there is no system object yet, or none any more. The exit also keeps the
    // noreturn promise, on which callers rely when they go on without testing for failure.
    std::fprintf(stderr, "%s\n", text.GetText());
    std::exit(EXIT_FAILURE);
}

// Takes the root's motion out of the pose once it has been handed to the caller separately. A pose
// without a root record is left alone.
void ResetRoot(Pose& pose)
{
    if (PoseRotTransRecord* root = pose.GetRootRecord())
    {
        root->mTranslation = Vector3();
        root->mRotation = Quaternion::Identity;
    }
}

// Without a root record both results stay untouched, so the caller must give them their defaults
// first.
void ReadRoot(const Pose& pose, Vector3& translation, Quaternion& rotation)
{
    if (const PoseRotTransRecord* root = pose.GetRootRecord())
    {
        translation = root->mTranslation;
        rotation = root->mRotation;
        const float length = std::sqrt(Quaternion::Dot(rotation, rotation));
        // Normalises the rotation, for instance (0, 0, 0, 2) to (0, 0, 0, 1). A rotation of zero
        // length is passed on as it is, since it can't be divided by its length.
        if (length > 0.0f)
        {
            rotation = Quaternion(rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length);
        }
    }
}

// The parts of a mesh, a multi-part mesh's expanded into its own parts.
void CollectParts(SkinnedMeshResource* mesh, Array<SkinnedMeshResource*>& parts)
{
    if (mesh == nullptr)
    {
        return;
    }
    if (auto* multi = RttiCast<MultiSkinnedMeshResource>(mesh))
    {
        // Recursive, so a multi-part mesh inside another is expanded as well, and null parts drop
        // out at the test above.
        for (SkinnedMeshResource* part : multi->GetParts())
        {
            CollectParts(part, parts);
        }
        return;
    }
    parts.Add(mesh);
}

// The most records one query of the posed model keeps; the nearest of them is the hit.
constexpr int kMeshHits = 8;
// A bone that no pattern chose, and the zone a hit on it counts for: the hit records' default.
constexpr uint32_t kNoBoneValue = 0xFFFFFFFFu;
constexpr int32_t kBodyZone = 3;

} // namespace

// The posed model as the collision code asks it: the hit bones' shapes, placed by the pose and the entity. A hit names
// it as its collision object, so that the bone's space can be found after the test.
class ModelSetBinding::PosedModel : public CollisionSkinnedObject
{
public:
    // The pose is kept by reference: each test sees the pose as it is at that moment, and this
    // object must not be used after the pose is gone.
    PosedModel(Entity& entity, const Pose& pose) : mEntity(&entity), mPose(pose) {}

    // The entity that owns the binding; the same one at every test.
    void SetEntity(Entity& entity) { mEntity = &entity; }

    Matrix4x4 GetWorldTransform() override { return mEntity->GetWorldTransform(); }
    Matrix4x4 GetInverseWorldTransform() override { return mEntity->GetInverseWorldTransform(); }
    const Pose* GetPose() override { return &mPose; }
    const Skeleton* GetSkeleton() override { return mPose.GetSkeleton(); }

private:
    Entity* mEntity;
    const Pose& mPose;
};

ModelSetBinding::ModelSetBinding(AnimationMsgHandler* owner) : mOwner(owner)
{
    // Gives the flags (false, false, true, true) until a set from the resource is copied in and
    // brings its own.
    mCurrentSet.SetModelSetMode(1, false);
}

ModelSetBinding::~ModelSetBinding()
{
    // The player lets go of the machine's animations before the machine goes.
    mPlayer.Clear();
    mStateMachine.reset();
    mCurrentSet = ModelSet();
    mExtraSets.Clear(true);
    mResource = nullptr;
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // The cache outlives a single binding, since others may use the same skeletons. It is emptied
    // here only while the object database is being cleared, so that its counted handles don't keep
    // skeletons beyond that.
    if (database != nullptr && database->IsClearing())
    {
        ClearBoneValueCache();
    }
}

void ModelSetBinding::ClearBoneValueCache()
{
    GetBoneValueCache().Clear(false);
}

int ModelSetBinding::GetBoneValueCacheSize()
{
    return GetBoneValueCache().GetCount();
}

// Null when the message handler that owns the binding is not a CoreObject.
CoreObject* ModelSetBinding::GetOwnerObject() const
{
    return RttiCast<CoreObject>(mOwner);
}

// Model-set selection.

void ModelSetBinding::SetResource(EntityResource* resource)
{
    mResource.Reset(resource);
    if (resource != nullptr && resource->GetModelSets().GetCount() != 0)
    {
        mCurrentSet = resource->GetModelSets()[0];
        mCurrentIndex = 0;
    }
    mBoneCount = 0;
    mPoseBounds = Box::Unit;
    mLodTable.Clear(false);
    if (mCurrentIndex >= 0 && mCurrentSet.mModel.Get() != nullptr)
    {
        // The pose gets the first set's skeleton before the activation, which then finds it
        // unchanged and doesn't reset the pose state a second time. The machine is still built
        // there if the state manager differs from the last one used.
        mMainPose.SetSkeleton(mCurrentSet.mSkeleton.Get(), true);
        ResetPoseState();
        bool stateKept = true;
        bool skeletonChanged = true;
        (void)ActivateModelSetByName(mCurrentSet.mName, true, stateKept, skeletonChanged);
    }
}

// The first of several sets with the same name is found. The result is -1 for an unknown name and
// also when there is no resource.
int ModelSetBinding::IndexOfModelSet(const String& name) const
{
    if (mResource.Get() == nullptr)
    {
        return -1;
    }
    const Array<ModelSet>& sets = mResource->GetModelSets();
    for (int i = 0; i < sets.GetCount(); ++i)
    {
        if (sets[i].mName == name)
        {
            return i;
        }
    }
    return -1;
}

bool ModelSetBinding::ActivateModelSetByName(const String& name, bool keepIfSame, bool& stateKept,
                                             bool& skeletonChanged)
{
    stateKept = true;
    skeletonChanged = true;
    const int index = IndexOfModelSet(name);
    if (index < 0)
    {
        // Doesn't return: the report ends the program, so the index below is valid. Callers unsure
        // of a name can ask HasModelSet first.
        ReportMissingModelSet(name);
    }
    const ModelSet& found = mResource->GetModelSets()[index];
    Counted<SkinnedMeshResource> previousModel = mCurrentSet.mModel;
    Counted<AnimationStateManager> previousManager = mCurrentSet.mAnimationManager;
    mCurrentIndex = index;
    // Also replaces the bone values with those of the resource's set; SetupBoneValues can fill
    // them again from the cache.
    mCurrentSet = found;
    if (mCurrentSet.mModel.Get() == nullptr)
    {
        // A set that names no mesh goes on with the previous one, and likewise for the state
        // manager below.
        mCurrentSet.mModel = previousModel;
    }
    if (mCurrentSet.mAnimationManager.Get() == nullptr)
    {
        mCurrentSet.mAnimationManager = previousManager;
    }

    if (!keepIfSame || mMainPose.GetSkeleton() != mCurrentSet.mSkeleton.Get())
    {
        skeletonChanged = true;
        mMainPose.SetSkeleton(mCurrentSet.mSkeleton.Get(), true);
        // The masks in the table are bit positions of the old skeleton's bone sets and mean
        // nothing for another skeleton, so the owner has to add its entries again.
        mLodTable.Clear(false);
        ResetPoseState();
    }
    else
    {
        skeletonChanged = false;
    }

    ComputeSharedParts();

    stateKept = true;
    AnimationStateManager* manager = mCurrentSet.mAnimationManager.Get();
    // With keepIfSame and an unchanged manager the running machine goes on undisturbed and
    // stateKept stays true.
    if (manager != nullptr && (!keepIfSame || manager != mStateMachineManager))
    {
        // Made before the old machine is given up, because the transfer below needs both at the
        // same time.
        std::unique_ptr<AnimationStateMachine> created(manager->CreateInstance(mOwner));
        stateKept = false;
        if (mStateMachine != nullptr && keepIfSame)
        {
            stateKept = TransferAnimationState(mStateMachine.get(), created.get(), mPlayer);
        }
        else
        {
            // The old machine's animations go with it.
            mPlayer.Clear();
        }
        // Destroys the old machine. By now the player has either been moved over to the new one or
        // cleared.
        mStateMachine = std::move(created);
        mStateMachineManager = manager;
        BuildNameTables();
    }

    // Comes last, because ResetPose runs an update and needs the new machine and its player state
    // in place.
    if (skeletonChanged)
    {
        ResetPose();
    }
    return true;
}

void ModelSetBinding::ReportMissingModelSet(const String& name) const
{
    const EntityResource* resource = mResource.Get();
    const int count = resource != nullptr ? resource->GetModelSets().GetCount() : 0;
    String text;
    // Looked up by name at the time of the report, so that this code works without the class; when
    // it isn't registered, the text just goes without its prefix.
    ClassDescriptor* thirdPerson = ClassRegistry::FindClass(String(kThirdPersonClass));
    CoreObject* owner = GetOwnerObject();
    if (thirdPerson != nullptr && owner != nullptr && owner->GetClassDescriptor()->IsKindOf(thirdPerson))
    {
        text = "3rd person ";
    }
    text += "ModelSet '";
    text += name;
    text += "' not found !!!\nIf this modelset is for a weapon, make sure the weapon is loaded in the MissionScript "
            "!!!\nFound modelsets : ";
    text.AppendFormat("%d\n", count);
    // Lists the names that do exist. Without a resource the count is 0 and the loop never reads
    // the null pointer.
    for (int i = 0; i < count; ++i)
    {
        text.AppendFormat("%d : %s\n", i, resource->GetModelSets()[i].mName.GetText());
    }
    StopWithFatalError(text);
}

bool ModelSetBinding::HasModelSet(const String& name, bool mustBeResident) const
{
    const int index = IndexOfModelSet(name);
    if (index < 0)
    {
        return false;
    }
    // Without mustBeResident the name alone decides. With it, the set's meshes and animations must
    // be loaded as well.
    return !mustBeResident || mResource->GetModelSets()[index].IsResident();
}

void ModelSetBinding::AddExtraModelSet(const String& name)
{
    const int index = IndexOfModelSet(name);
    if (index < 0)
    {
        return;
    }
    const ModelSet& source = mResource->GetModelSets()[index];
    // Compares the same three fields as the set's equality operator, so asking twice for one set
    // adds it once. SubmitToStreaming later streams these copies along with the current set.
    for (const ModelSet& extra : mExtraSets)
    {
        if (extra.mName == source.mName && extra.mModel.Get() == source.mModel.Get() &&
            extra.mAnimationManager.Get() == source.mAnimationManager.Get())
        {
            return;
        }
    }
    mExtraSets.Add(source);
}

// Null both for an unknown name and for a set without a state manager; GetAnimationMotion treats
// the two alike.
AnimationStateManager* ModelSetBinding::GetAnimationManagerOf(const String& name) const
{
    const int index = IndexOfModelSet(name);
    return index >= 0 ? mResource->GetModelSets()[index].mAnimationManager.Get() : nullptr;
}

bool ModelSetBinding::IsCurrentSetIncomplete() const
{
    return mCurrentSet.mModel.Get() == nullptr || mCurrentSet.mSkeleton.Get() == nullptr ||
           mCurrentSet.mAnimationManager.Get() == nullptr;
}

void ModelSetBinding::ComputeSharedParts()
{
    auto* multi = RttiCast<MultiSkinnedMeshResource>(mCurrentSet.mModel.Get());
    if (multi == nullptr)
    {
        // A mesh that isn't made of parts counts as shared as a whole: every bit is in the shared
        // mask and none in the own mask.
        mSharedPartsMask = 0xffffffffu;
        mOwnPartsMask = 0;
        return;
    }
    Array<SkinnedMeshResource*> baseParts;
    if (mResource.Get() != nullptr)
    {
        CollectParts(mResource->GetBaseModel(), baseParts);
    }
    mSharedPartsMask = 0;
    const Array<SkinnedMeshResource*>& parts = multi->GetParts();
    // The mask has 32 bits and a shift by 32 or more is undefined, so later parts get no bit.
    for (int i = 0; i < parts.GetCount() && i < 32; ++i)
    {
        if (parts[i] != nullptr && baseParts.Find(parts[i]) >= 0)
        {
            mSharedPartsMask |= 1u << i;
        }
    }
    // The plain complement, so bits without a part are set here too. If the first and third of
    // three parts belong to the base model, the shared mask is 5 and this one 0xfffffffa.
    mOwnPartsMask = ~mSharedPartsMask;
}

// State machine lifecycle.

void ModelSetBinding::ResetStateMachine()
{
    mPlayer.Clear();
    mStateMachine.reset();
    // Forgotten along with the machine. ActivateModelSetByName compares against this pointer, and
    // a stale one could make it keep a machine that no longer exists.
    mStateMachineManager = nullptr;
    if (AnimationStateManager* manager = mCurrentSet.mAnimationManager.Get())
    {
        mStateMachine.reset(manager->CreateInstance(mOwner));
        mStateMachineManager = manager;
    }
    BuildNameTables();
    ResetPose();
}

void ModelSetBinding::ResetPose()
{
    mPlayerAdvanced = false;
    mPlayerAdvanced2 = false;
    mVariablesChanged = false;
    Vector3 translation;
    Quaternion rotation = Quaternion::Identity;
    // An update of zero seconds sets the machine and the player going without moving time on; the
    // root motion from this step is dropped.
    UpdateAnimation(translation, 0.0f);
    ApplyPose(translation, rotation, String(), 0.0f);
    // Both blend poses start equal to the main pose, so a reduced-rate frame that blends between
    // them shows this pose and nothing older.
    mPreviousPose.CopyFrom(mMainPose);
    mTargetPose.CopyFrom(mMainPose);
}

void ModelSetBinding::ResetPoseState()
{
    mReducedRate = false;
    mPoseDue = false;
    mClock = 0.0f;
    mLastPoseTime = 0.0f;
    // No rate yet: with a negative rate the blend factor in ApplyPose is clamped to 0 for any
    // elapsed time, which shows the previous pose.
    mUpdateRate = -1.0f;
    // The blend poses must use the main pose's skeleton to be copied to and from it, so the main
    // pose has to have its skeleton before this method is called.
    mPreviousPose.SetSkeleton(mMainPose.GetSkeleton(), true);
    mPreviousPose.Reset();
    mTargetPose.SetSkeleton(mMainPose.GetSkeleton(), true);
    mTargetPose.Reset();
}

bool ModelSetBinding::RestartInState(const String& stateName)
{
    AnimationStateManager* manager = mCurrentSet.mAnimationManager.Get();
    if (mStateMachine == nullptr || manager == nullptr || stateName.GetLength() == 0)
    {
        return false;
    }
    AnimationState* state = manager->FindByName(stateName);
    if (state == nullptr)
    {
        return false;
    }
    // CreateInstance takes no start state, so the wanted state becomes the manager's default while
    // the machine is made. The early returns all lie above this point and leave the default alone.
    AnimationState* previousDefault = manager->GetDefaultState();
    manager->SetDefaultState(state);
    mPlayer.Clear();
    mStateMachine.reset(manager->CreateInstance(mOwner));
    mStateMachineManager = manager;
    BuildNameTables();
    ResetPose();
    // The manager belongs to the model set and may serve other bindings, whose machines must start
    // in the usual state again.
    manager->SetDefaultState(previousDefault);
    return true;
}

void ModelSetBinding::BuildNameTables()
{
    mExpressionIds.Clear(false);
    mVariableSlots.Clear(false);
    AnimationStateManager* manager = mCurrentSet.mAnimationManager.Get();
    if (manager == nullptr)
    {
        // Both tables are empty now, so SetVariable ignores every id and GetVariable reads 0.
        return;
    }
    for (const String& name : manager->GetExpressionNames())
    {
        mExpressionIds.Add(LookupAnimationAction(name));
    }
    const Array<String>& variables = manager->GetVariableNames();
    for (int id = 0; id < kAnimationVariableCount; ++id)
    {
        // Maps the fixed variable ids of game code to the positions in this manager's own list. An
        // id whose name stands third there gets slot 2, and a name the manager lacks gets -1, so
        // each id still has its entry.
        const String name(GetAnimationVariableName(id));
        int32_t slot = -1;
        for (int i = 0; i < variables.GetCount(); ++i)
        {
            if (variables[i] == name)
            {
                slot = i;
                break;
            }
        }
        mVariableSlots.Add(slot);
    }
}

// Variables and conditions.

void ModelSetBinding::SetVariable(int id, float value)
{
    // Ids come from game code and data: one outside the table is ignored.
    if (id < 0 || id >= mVariableSlots.GetCount() || mStateMachine == nullptr)
    {
        return;
    }
    const int32_t slot = mVariableSlots[id];
    // Tested against the machine itself as well, since the slot came from the manager's list of
    // names.
    if (slot < 0 || slot >= mStateMachine->GetVariableCount())
    {
        return;
    }
    // Setting the value a variable already has doesn't raise the flag, but once raised it stays up
    // until something clears it, as ResetPose does.
    if (mVariablesChanged || mStateMachine->GetVariable(slot) != value)
    {
        mVariablesChanged = true;
    }
    mStateMachine->SetVariable(slot, value);
}

float ModelSetBinding::GetVariable(int id) const
{
    // An unset slot (no such variable in the state machine) reads 0.
    if (id < 0 || id >= mVariableSlots.GetCount() || mStateMachine == nullptr)
    {
        return 0.0f;
    }
    const int32_t slot = mVariableSlots[id];
    if (slot < 0 || slot >= mStateMachine->GetVariableCount())
    {
        return 0.0f;
    }
    return mStateMachine->GetVariable(slot);
}

// Compares the manager's names directly, without regard to case, and so works even while no
// machine exists.
bool ModelSetBinding::HasExpression(const String& name) const
{
    AnimationStateManager* manager = mCurrentSet.mAnimationManager.Get();
    if (manager == nullptr)
    {
        return false;
    }
    for (const String& expression : manager->GetExpressionNames())
    {
        if (expression.EqualsNoCase(name))
        {
            return true;
        }
    }
    return false;
}

bool ModelSetBinding::IsExpressionActive(int id) const
{
    // The id table describes the current set's manager; with a machine made by another one it
    // would give answers about the wrong animations.
    if (mStateMachine == nullptr || mStateMachineManager != mCurrentSet.mAnimationManager.Get())
    {
        return false;
    }
    // Negative ids are refused before the search, so that they can't match a negative entry in the
    // table.
    return id >= 0 && mExpressionIds.Find(id) >= 0;
}

String ModelSetBinding::GetStateMachineName() const
{
    AnimationStateManager* manager = mCurrentSet.mAnimationManager.Get();
    return manager != nullptr ? manager->GetName() : String();
}

int ModelSetBinding::GetExpressionId(int expressionIndex) const
{
    return expressionIndex >= 0 && expressionIndex < mExpressionIds.GetCount() ? mExpressionIds[expressionIndex] : -1;
}

// Per frame.

bool ModelSetBinding::IsAnimating() const
{
    return mCurrentIndex >= 0 && mCurrentSet.mModel.Get() != nullptr && mCurrentSet.mAnimationManager.Get() != nullptr;
}

void ModelSetBinding::UpdateAnimation(Vector3& rootTranslation, float dt)
{
    // Cleared before the test, so a binding that isn't animating reports no motion instead of
    // leaving the caller's old value.
    rootTranslation = Vector3();
    if (!IsAnimating() || mStateMachine == nullptr)
    {
        return;
    }
    // One factor for the machine and the player, which keeps them in step. A speed of 0 holds both
    // still.
    dt *= mPlaybackSpeed;
    (void)mCurrentSet.mAnimationManager->Update(mStateMachine.get(), dt);
    // Read once before and once after the player's own update, so the two flags can differ in the
    // frame in which that update changes the answer.
    mPlayerAdvanced = mPlayer.IsFinished();
    mPlayer.Update(mMainPose, mStateMachine.get(), rootTranslation, dt);
    mPlayerAdvanced2 = mPlayer.IsFinished();
    // The root's movement has gone out through rootTranslation and must not stay in the pose,
    // where it would count twice.
    ResetRoot(mMainPose);
}

uint32_t ModelSetBinding::GetLodMask() const
{
    uint32_t mask = 0;
    for (const LodEntry& entry : mLodTable)
    {
        // AddLodBoneSet keeps the table in ascending order, so the first threshold above the value
        // ends the search. With entries 0.2 (mask 1) and 0.5 (mask 4), a value of 0.3 gives 1 and
        // 0.6 gives 5; an empty table gives 0.
        if (entry.mThreshold > mLodValue)
        {
            break;
        }
        mask |= entry.mBoneSetMask;
    }
    return mask;
}

void ModelSetBinding::ApplyPose(Vector3& rootTranslation, Quaternion& rootRotation, const String&, float)
{
    // Both results start as no motion and stay so on the early return and on blended frames.
    rootTranslation = Vector3();
    rootRotation = Quaternion::Identity;
    if (!IsAnimating() || mStateMachine == nullptr)
    {
        return;
    }
    const uint32_t mask = GetLodMask();
    if (!mReducedRate)
    {
        mPlayer.EvaluatePose(mMainPose, mask);
        ReadRoot(mMainPose, rootTranslation, rootRotation);
        // CanDraw and GetBoneMatrix accept only kStateMatrices, so after every change to the bones
        // the pose is marked as evaluated and its matrices are computed again.
        mMainPose.SetState(Pose::kStateEvaluated);
        mMainPose.ComputeBoneMatrices(true);
        // Full rate leaves a pose due, so the first frame after switching to the reduced rate
        // evaluates a fresh one instead of blending towards an old target.
        mPoseDue = true;
    }
    else if (mPoseDue)
    {
        // The old target becomes the start of the next blend. This has to happen before the new
        // pose overwrites the target.
        mPreviousPose.CopyFrom(mTargetPose);
        mLastPoseTime = mClock;
        mPlayer.EvaluatePose(mMainPose, mask);
        ReadRoot(mMainPose, rootTranslation, rootRotation);
        mTargetPose.CopyFrom(mMainPose);
        // The caller gets the root motion from this frame, so the target is stored without it;
        // otherwise the following blended frames would move the root again.
        ResetRoot(mTargetPose);
        mMainPose.SetState(Pose::kStateEvaluated);
        mMainPose.ComputeBoneMatrices(true);
    }
    else
    {
        // With a rate of 10 per second, 0.05 seconds after the last pose gives 0.5, halfway
        // between the two. From 0.1 seconds on the clamp holds the target rather than overshooting
        // it.
        float t = (mClock - mLastPoseTime) * mUpdateRate;
        t = std::clamp(t, 0.0f, 1.0f);
        mMainPose.CopyFrom(mPreviousPose);
        mMainPose.Blend(mTargetPose, t);
        mMainPose.SetState(Pose::kStateEvaluated);
        mMainPose.ComputeBoneMatrices(true);
    }
    ResetRoot(mMainPose);
    // Bounds in the entity's own space; the drawing and streaming methods transform a copy of them
    // into the world.
    mPoseBounds = mMainPose.GetBounds();
}

// Drawing and streaming.

bool ModelSetBinding::CanDraw() const
{
    if (mCurrentIndex < 0 || !IsAnimating())
    {
        return false;
    }
    // QueueForDrawing and Draw pass the matrix pointer on without looking at it, so this test is
    // what keeps a pose without matrices away from them.
    return mMainPose.GetState() == Pose::kStateMatrices && mMainPose.GetMatrices() != nullptr;
}

float ModelSetBinding::GetDrawDistance() const
{
    // 0 means that nothing can be drawn now, unlike -1 from the set, which means no limit.
    return CanDraw() ? mCurrentSet.GetDrawDistance() : 0.0f;
}

void ModelSetBinding::QueueForDrawing(RenderView* view, Array<DrawRecord>& records, const Matrix4x4& world,
                                      uint32_t parts, LightingRecord* lightInfo, uint32_t extra)
{
    if (!CanDraw())
    {
        return;
    }
    // A copy, since Transform changes the box in place and the pose's own bounds are needed again.
    Box bounds = mPoseBounds;
    bounds.Transform(world);
    mCurrentSet.QueueForDrawing(view, records, world, bounds, parts, lightInfo, mMainPose.GetMatrices(), extra);
}

bool ModelSetBinding::Draw(RenderView* view, const DrawRecord& record, uint32_t parts)
{
    if (!CanDraw())
    {
        return false;
    }
    // The caller's record is const and may be used again, so the bounds and matrices go into a
    // copy.
    DrawRecord copy = record;
    // The meshes cull the bounds in the world, as the queued and streamed draws hand them over.
    copy.mBounds = mPoseBounds;
    copy.mBounds.Transform(record.mWorldMatrix);
    SkinnedMeshResource::SetBoneMatrices(copy, mMainPose.GetMatrices());
    return mCurrentSet.Draw(view, copy, parts);
}

void ModelSetBinding::SubmitToStreaming(StreamingRequest* request, const Matrix4x4& world)
{
    if (request == nullptr || !CanDraw())
    {
        return;
    }
    // The request belongs to the caller. Its importance and priority are changed only while the
    // sets submit their data and are put back at the end, with no return in between.
    const uint32_t importance = request->mImportance;
    const uint16_t priority = request->mPriority;
    request->mImportance = 61440;
    request->mPriority = 0;
    Box bounds = mPoseBounds;
    bounds.Transform(world);
    mCurrentSet.SubmitToStreaming(request, world, bounds, 0);
    // The extra sets have no pose of their own here and are submitted with the current set's
    // bounds.
    for (ModelSet& extra : mExtraSets)
    {
        extra.SubmitToStreaming(request, world, bounds, 0);
    }
    request->mImportance = importance;
    request->mPriority = priority;
}

void ModelSetBinding::ApplyRenderFlags(Entity& entity) const
{
    SkinnedMeshResource* model = mCurrentSet.mModel.Get();
    DrawableEntity* drawable = entity.GetDrawable();
    if (model == nullptr || drawable == nullptr)
    {
        return;
    }
    const DrawableRenderState& from = model->GetResourceRenderState();
    // Starts from the drawable's present state, so the properties not copied from the mesh below
    // keep their values, and the result is handed over in one call.
    DrawableRenderState state = *drawable->GetRenderState();
    (void)state.SetSortOrder(static_cast<int32_t>(from.GetSortOrder()));
    (void)state.SetSortMode(static_cast<int32_t>(from.GetSortMode()));
    (void)state.SetPrelit(from.IsSet(DrawableRenderState::kPrelit));
    (void)state.SetCastDynamicShadows(from.IsSet(DrawableRenderState::kCastDynamicShadows));
    (void)state.SetCastStaticShadows(from.IsSet(DrawableRenderState::kCastStaticShadows));
    (void)state.SetReceivesDynamicShadows(from.IsSet(DrawableRenderState::kReceivesDynamicShadows));
    (void)drawable->SetRenderState(state);
}

bool ModelSetBinding::AddLodBoneSet(const String& boneSetName, float threshold)
{
    threshold = std::clamp(threshold, 0.0f, 1.0f);
    Skeleton* skeleton = GetSkeleton();
    if (skeleton == nullptr)
    {
        return false;
    }
    int index = -1;
    // An entry's mask holds 32 bits, so a bone set at index 32 or later is not found and the call
    // returns false.
    for (int i = 0; i < skeleton->GetBoneSets().GetCount() && i < 32; ++i)
    {
        if (skeleton->GetBoneSetName(i) == boneSetName)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        return false;
    }
    const uint32_t mask = 1u << index;
    int insertAt = mLodTable.GetCount();
    for (int i = 0; i < mLodTable.GetCount(); ++i)
    {
        // Sets with the same threshold share one entry, which keeps each threshold in the table
        // once.
        if (mLodTable[i].mThreshold == threshold)
        {
            mLodTable[i].mBoneSetMask |= mask;
            return true;
        }
        // Inserting before the first larger threshold keeps the ascending order GetLodMask relies
        // on. Adding 0.5 to a table of 0.2 and 0.8 puts it at index 1; with no larger entry it
        // goes to the end.
        if (mLodTable[i].mThreshold > threshold)
        {
            insertAt = i;
            break;
        }
    }
    LodEntry entry;
    entry.mThreshold = threshold;
    entry.mBoneSetMask = mask;
    mLodTable.Insert(insertAt, entry);
    return true;
}

void ModelSetBinding::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    if (GetOwnerObject() == oldObject)
    {
        // The owner is let go, not exchanged for the new object.
        mOwner = nullptr;
    }
    else if (mResource.Get() == oldObject && oldObject != newObject)
    {
        // A new object that isn't an entity resource leaves the binding without one. The current
        // set is a copy and stays.
        mResource.Reset(RttiCast<EntityResource>(newObject));
    }
}

// Animation messages.

void ModelSetBinding::StartAnimation(MsgStartAnimation& message)
{
    mPlayer.QueueStart(message.mStart, message.mStart.mTrack);
}

void ModelSetBinding::StopAnimation(MsgStopAnimation& message)
{
    mPlayer.QueueStop(message.mState, message.mDelay, message.mBlendTime);
}

void ModelSetBinding::GetAnimationInstance(MsgGetAnimationInstance& message)
{
    // The answer travels back in the message itself.
    message.mResult = mPlayer.FindInstance(message.mState);
}

// Bone queries.

Skeleton* ModelSetBinding::GetSkeleton() const
{
    return mCurrentSet.mSkeleton.Get();
}

int ModelSetBinding::FindBone(const String& name) const
{
    // Asks the skeleton of the main pose, because the index is meant for that pose's matrices;
    // GetSkeleton gives the current set's.
    const Skeleton* skeleton = mMainPose.GetSkeleton();
    return skeleton != nullptr ? skeleton->FindBone(name) : -1;
}

int ModelSetBinding::FindHelper(const String& name) const
{
    const Skeleton* skeleton = mMainPose.GetSkeleton();
    if (skeleton == nullptr)
    {
        return -1;
    }
    const Array<OrientationHelper>& helpers = skeleton->GetHelpers();
    for (int i = 0; i < helpers.GetCount(); ++i)
    {
        // Helper names are compared without regard to case, and the first match wins.
        if (helpers[i].mName.EqualsNoCase(name))
        {
            return i;
        }
    }
    return -1;
}

Matrix4x4 ModelSetBinding::GetBoneMatrix(int bone) const
{
    const Skeleton* skeleton = GetSkeleton();
    // Whatever is missing, be it skeleton, bone or computed matrices, the caller gets the
    // identity, so a result can always be used but doesn't tell a failure from a bone that really
    // lies there.
    if (skeleton == nullptr || bone < 0 || bone >= kMaxBoneIndex || bone >= skeleton->GetBoneCount() ||
        mMainPose.GetState() != Pose::kStateMatrices || mMainPose.GetMatrices() == nullptr ||
        bone >= mMainPose.GetMatrixCount())
    {
        return Matrix4x4::Identity;
    }
    return mMainPose.GetMatrices()[bone];
}

void ModelSetBinding::SetBoneList(Array<String>&& names)
{
    mBoneCount = 0;
    for (const String& name : names)
    {
        if (mBoneCount >= kMaxBoneList)
        {
            break;
        }
        const int bone = FindBone(name);
        // A name without a bone still takes its place, as bone 0, so that entry i of the list
        // belongs to name i. Names beyond the list's capacity are dropped.
        mBoneList[mBoneCount++] = bone >= 0 && bone < kMaxBoneIndex ? static_cast<uint32_t>(bone) : 0;
    }
    names.Clear(true);
}

bool ModelSetBinding::HasBoneValues() const
{
    return mCurrentSet.mBoneValues.GetCount() != 0;
}

bool ModelSetBinding::SetupBoneValues(const Array<String>& patterns, const Array<uint32_t>& values)
{
    // Patterns and values are paired by index, so unequal counts can't be assigned and nothing is
    // changed.
    if (patterns.GetCount() != values.GetCount())
    {
        ReportUnder("Entity", "Bone values: %d patterns but %d values; none are given", patterns.GetCount(),
                    values.GetCount());
        return false;
    }
    if (mResource.Get() == nullptr || mCurrentIndex < 0 || mCurrentIndex >= mResource->GetModelSets().GetCount())
    {
        return true;
    }
    Skeleton* skeleton = GetSkeleton();
    // Done before the search, so that each call first lets go of skeletons that only the cache
    // still holds.
    PruneBoneValueCache();
    if (const BoneValueEntry* cached = FindBoneValues(skeleton); cached != nullptr && skeleton != nullptr)
    {
        // Entries are found by skeleton alone: the values computed first serve every later binding
        // on that skeleton, whatever patterns it passes.
        mCurrentSet.mBoneValues = cached->mValues;
    }
    // Values already present, from the cache or from an earlier call, are kept and the patterns
    // are not read again.
    if (mCurrentSet.mBoneValues.GetCount() != 0)
    {
        return true;
    }
    if (skeleton == nullptr)
    {
        return patterns.GetCount() == 0;
    }
    const Array<StaticBone>& bones = skeleton->GetBones();
    Array<uint32_t>& boneValues = mCurrentSet.mBoneValues;
    boneValues.SetCount(bones.GetCount());
    for (uint32_t& value : boneValues)
    {
        value = 0xffffffffu;
    }
    bool allMatched = true;
    Array<String> tokens;
    // Patterns apply in order and a later one overwrites an earlier one. "*" with 1 followed by
    // "head" with 2 gives 2 to the bone "Head" and 1 to bones without "head" in their names.
    for (int i = 0; i < patterns.GetCount(); ++i)
    {
        bool matched = false;
        if (patterns[i].EqualsNoCase("*"))
        {
            for (uint32_t& value : boneValues)
            {
                value = values[i];
            }
            matched = bones.GetCount() != 0;
        }
        else
        {
            SplitAtBlanks(patterns[i], tokens);
            for (int bone = 0; bone < bones.GetCount(); ++bone)
            {
                if (PatternChoosesBone(tokens, bones[bone].mName))
                {
                    boneValues[bone] = values[i];
                    matched = true;
                }
            }
        }
        // A pattern that matches no bone makes the result false, but the values from the other
        // patterns still stand.
        allMatched = allMatched && matched;
    }
    BoneValueEntry entry;
    entry.mSkeleton.Reset(skeleton);
    entry.mValues = boneValues;
    // Stored even when a pattern matched nothing, so only the call that computes the values can
    // report that; later calls find the entry and return true.
    GetBoneValueCache().Add(entry);
    return allMatched;
}

bool ModelSetBinding::GetAnimationMotion(const String& animationName, float& length, Vector3& displacement,
                                         const String& modelSetName, float time)
{
    // FLT_MAX in both results marks a failed query; they are overwritten only once both samples
    // have been taken.
    length = FLT_MAX;
    displacement = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    AnimationStateManager* manager =
        modelSetName.GetLength() != 0 ? GetAnimationManagerOf(modelSetName) : mCurrentSet.mAnimationManager.Get();
    if (manager == nullptr)
    {
        String text;
        text.Format("AnimationManager not found for ModelSet '%s' - the ModelSet probably doesn't exist !",
                    modelSetName.GetText());
        // Ends the program, so the manager is not null below.
        StopWithFatalError(text);
    }
    // The animation of that name among the manager's states and its collection.
    Array<AnimationResource*> animations;
    // The states come before the collection, so on equal names the animation used by a state is
    // chosen.
    for (AnimationState* state : manager->GetStates())
    {
        if (state != nullptr && state->GetAnimation() != nullptr)
        {
            animations.Add(state->GetAnimation());
        }
    }
    if (AnimationCollectionResource* all = manager->GetAllAnims())
    {
        animations.Append(all->GetAnimations());
    }
    SkeletonBaseAnimationResource* animation = nullptr;
    for (AnimationResource* candidate : animations)
    {
        auto* skeletal = RttiCast<SkeletonBaseAnimationResource>(candidate);
        if (skeletal != nullptr && skeletal->GetName() == animationName)
        {
            animation = skeletal;
            break;
        }
    }
    const int setIndex = modelSetName.GetLength() != 0 ? IndexOfModelSet(modelSetName) : -1;
    // A named set is measured on its own skeleton, which need not be the one shown at present.
    Skeleton* skeleton = setIndex >= 0 ? mResource->GetModelSets()[setIndex].mSkeleton.Get() : GetSkeleton();
    if (animation == nullptr || skeleton == nullptr)
    {
        return false;
    }
    const int bone = skeleton->FindBone(String(kMotionBone));
    if (bone < 0 || bone >= kMaxBoneIndex)
    {
        return false;
    }
    // A machine and a pose made just for this query, so that the running animation isn't
    // disturbed.
    std::unique_ptr<AnimationStateMachine> machine(manager->CreateInstance(mOwner));
    AnimationInstance* created = animation->CreateInstance(machine.get());
    // Releases the instance on every return. It is declared after the machine and so destroyed
    // before it, which matters because the instance was created for that machine.
    Counted<AnimationInstance> held(created);
    auto* instance = RttiCast<SkeletonAnimationInstance>(created);
    if (instance == nullptr)
    {
        return false;
    }
    Pose pose;
    pose.SetSkeleton(skeleton, true);
    auto sample = [&](float seconds)
    {
        // Each sample starts from a clean pose, so nothing of the first sample is left in the
        // second.
        pose.Reset();
        instance->SetTime(seconds);
        (void)instance->Evaluate(pose, 0);
        pose.SetState(Pose::kStateEvaluated);
        pose.ComputeBoneMatrices(false);
        return bone < pose.GetMatrixCount() ? pose.GetMatrices()[bone].GetTranslation() : Vector3();
    };
    const Vector3 start = sample(0.0f);
    const float animationLength = animation->GetLength();
    // A negative time asks for the whole animation: 2 seconds make 48 frames and the end is
    // sampled at 2 seconds. A time of 12 samples at 0.5 seconds. The reported length is the full
    // one in both cases.
    const float frames = time < 0.0f ? animationLength * kMotionFramesPerSecond : time;
    const Vector3 end = sample(frames / kMotionFramesPerSecond);
    length = animationLength;
    // Only the difference counts, so an animation that starts away from the origin gives the
    // distance moved and not its position.
    displacement = end - start;
    return true;
}

bool ModelSetBinding::IntersectMesh(Entity& entity, EntityHitQuery& query) const
{
    if (mCurrentIndex < 0 || mCurrentSet.mModel.Get() == nullptr)
    {
        return false;
    }
    // The bones' shapes answer a filter of the bone-part group.
    if (mPosedModel == nullptr)
    {
        // Made at the first test and kept, because a hit leaves a pointer to it in the query that
        // is read after this method returns.
        mPosedModel = std::make_unique<PosedModel>(entity, mMainPose);
    }
    PosedModel& model = *mPosedModel;
    // The entity is passed in anew each time, and the kept object must place its shapes by the
    // present one.
    model.SetEntity(entity);
    const CollisionFilter bones(CollisionSkinnedObject::kDefaultPartGroup);
    // Stays 0 for a query that is neither a segment nor a sphere, which then counts as a miss.
    int count = 0;
    Vector3 points[kMeshHits];
    Vector3 normals[kMeshHits];
    int hitBones[kMeshHits];
    uint16_t surfaces[kMeshHits];
    if (query.mKind == EntityHitQuery::kSegment)
    {
        HitResultLine hits[kMeshHits];
        count = model.QueryLine(Segment(query.mStart, query.mEnd), hits, kMeshHits, bones);
        for (int i = 0; i < count; ++i)
        {
            // The two query kinds fill different hit records; copying the needed fields into plain
            // arrays lets the choice below serve both.
            points[i] = hits[i].mPoint;
            normals[i] = hits[i].mNormal;
            hitBones[i] = hits[i].mPartIndex;
            surfaces[i] = hits[i].mMaterial;
        }
    }
    else if (query.mKind == EntityHitQuery::kSphere)
    {
        HitResultObject hits[kMeshHits];
        count = model.QuerySphere(Sphere(query.mStart, query.mRadius), hits, kMeshHits, bones);
        for (int i = 0; i < count; ++i)
        {
            points[i] = hits[i].mPoint;
            normals[i] = hits[i].mNormal;
            hitBones[i] = hits[i].mPartIndex;
            surfaces[i] = hits[i].mMaterial;
        }
    }
    if (count <= 0)
    {
        return false;
    }
    int nearest = 0;
    for (int i = 1; i < count; ++i)
    {
        // Squared lengths order the hits just as lengths do and save the roots. Of two hits
        // equally far away, the earlier one stays.
        if ((points[i] - query.mStart).LengthSquared() < (points[nearest] - query.mStart).LengthSquared())
        {
            nearest = i;
        }
    }
    query.mHit = true;
    query.mPoint = points[nearest];
    query.mNormal = normals[nearest];
    // The bone's value is its hit zone (SetupHitZones); a bone no zone pattern chose counts as the body. A hit
    // without a zone would read as one on the world behind the actor and do no damage.
    const int bone = hitBones[nearest];
    const Array<uint32_t>& zones = mCurrentSet.mBoneValues;
    // A bone index outside the table, as when no values were set up, is treated like a bone
    // without a value. A value of 5 gives zone 5, and 0xffffffff gives kBodyZone, 3.
    const bool hasZone = bone >= 0 && bone < zones.GetCount() && zones[bone] != kNoBoneValue;
    query.mZone = hasZone ? static_cast<int32_t>(zones[bone]) : kBodyZone;
    query.mPart = -1;
    query.mSurface = surfaces[nearest];
    // Points at an object this binding owns, so it can be used only as long as the binding lives.
    query.mCollisionObject = &model;
    // Turns the collision code's mark for no part into -1, the same value FindBone gives for no
    // bone.
    query.mBone = bone == BaseHitResult::kNoPart ? -1 : bone;
    query.mDistance = (query.mPoint - query.mStart).Length();
    return true;
}
