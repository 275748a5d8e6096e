#pragma once

#include "anim/player/AnimationPlayer.h"
#include "anim/skeletal/Pose.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "entity/animated/AnimationNames.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"

#include <cstdint>
#include <memory>

class AnimationMsgHandler;
class AnimationStateMachine;
class AnimationStateManager;
class CoreObject;
class Entity;
class Skeleton;
struct DrawRecord;
struct EntityHitQuery;
struct RenderView;
struct StreamingRequest;

// The animated model of one owner (an animated entity, the first-person view's hands): it binds an entity resource,
// keeps a private copy of the current model set and a list of extra sets drawn with it, runs the current set's
// animation state machine for the owner, plays its animations into the pose at full or reduced rate (evaluating a
// pose only when one is due and interpolating the last two in between), limits the evaluated bones by the LOD bone
// sets, and hands the posed meshes to drawing and streaming. The game's animation variables and conditions are
// mapped once per state machine onto the machine's own indexes (AnimationNames.h). The bone queries, the bone values
// by name patterns (cached per skeleton, program-wide), the animation motion measurement and the posed-mesh hit test
// work on the current set's skeleton.
//
// Made by the owner with its message-handler part, which owns it. A model set the resource lacks is fatal: the
// program stops with the list of the sets it has. Main thread only.
class ModelSetBinding
{
public:
    // Bone indexes at or above this are never looked up.
    static constexpr int kMaxBoneIndex = 1024;
    // The most bones SetBoneList keeps.
    static constexpr int kMaxBoneList = 16;
    // Below this rate (poses per second) the owner sets the reduced-rate flag.
    static constexpr float kReducedRateLimit = 20.0f;

    struct LodEntry
    {
        float mThreshold = 0.0f;
        uint32_t mBoneSetMask = 0;
    };

    explicit ModelSetBinding(AnimationMsgHandler* owner);
    // Empties the program-wide bone-value cache (also done when a binding goes while the object database clears).
    static void ClearBoneValueCache();
    static int GetBoneValueCacheSize();
    ~ModelSetBinding();
    ModelSetBinding(const ModelSetBinding&) = delete;
    ModelSetBinding& operator=(const ModelSetBinding&) = delete;

    // Model-set selection.
    // Holds the resource and activates its first model set (keeping what the activation may keep).
    void SetResource(EntityResource* resource);
    // Makes the named set current. Both outputs start true; skeletonChanged is false only when keepIfSame holds and
    // the skeleton is the one posed; stateKept is false when a new state machine instance was made and the old
    // state could not be carried over. A name the resource lacks is fatal.
    bool ActivateModelSetByName(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged);
    bool HasModelSet(const String& name, bool mustBeResident) const;
    // The first set of the name (exact comparison), -1 when none.
    int IndexOfModelSet(const String& name) const;
    void AddExtraModelSet(const String& name);
    // The animation manager of the named set; null when there is no such set.
    AnimationStateManager* GetAnimationManagerOf(const String& name) const;
    // The current set lacks its model, its skeleton or its animation manager.
    bool IsCurrentSetIncomplete() const;

    // State machine lifecycle.
    void ResetStateMachine();
    void ResetPose();
    void ResetPoseState();
    bool RestartInState(const String& stateName);
    void BuildNameTables();

    // Variables and conditions by the game's ids (AnimationNames.h). An id outside the table, or one the state
    // machine has no variable for, is ignored by SetVariable and reads 0 from GetVariable.
    void SetVariable(int id, float value);
    float GetVariable(int id) const;
    bool HasExpression(const String& name) const;
    bool IsExpressionActive(int id) const;
    String GetStateMachineName() const;
    // The game's action id for the state machine's expression index, -1 when there is none.
    int GetExpressionId(int expressionIndex) const;

    // Per frame: the state machine and the player by dt (times the playback speed), then the pose.
    void UpdateAnimation(Vector3& rootTranslation, float dt);
    void ApplyPose(Vector3& rootTranslation, Quaternion& rootRotation, const String& ownerName, float dt);
    // A current set with a model and an animation manager.
    bool IsAnimating() const;

    // Drawing and streaming of the current set (and the extra sets) in the current pose.
    float GetDrawDistance() const;
    // The records are lit by the drawable's lighting record (null: unlit).
    void QueueForDrawing(RenderView* view, Array<DrawRecord>& records, const Matrix4x4& world, uint32_t parts,
                         LightingRecord* lightInfo, uint32_t extra);
    bool Draw(RenderView* view, const DrawRecord& record, uint32_t parts);
    void SubmitToStreaming(StreamingRequest* request, const Matrix4x4& world);
    // Copies the current model's sort order, sort mode, prelit and shadow bits to the entity's drawable.
    void ApplyRenderFlags(Entity& entity) const;

    // Adds the skeleton's bone set of the name to the LOD table at the threshold (clamped to [0, 1]); false when the
    // skeleton has no such set.
    bool AddLodBoneSet(const String& boneSetName, float threshold);

    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject);

    // Bone queries. FindBone and FindHelper compare without regard to case and answer -1 for none.
    int FindBone(const String& name) const;
    int FindHelper(const String& name) const;
    // The bone's model-space matrix in the current pose; the identity for an index out of range or before the pose
    // has matrices.
    Matrix4x4 GetBoneMatrix(int bone) const;
    // The current skeleton, null when none.
    Skeleton* GetSkeleton() const;
    // The bone indexes of the names (0 for a name not found), at most kMaxBoneList; the names are consumed.
    void SetBoneList(Array<String>&& names);
    bool HasBoneValues() const;
    // Gives every bone of the current skeleton the value of the last pattern that chose it (0xFFFFFFFF for none),
    // once per skeleton program-wide; true when every pattern chose a bone. Lists of different lengths are refused
    // with a report.
    bool SetupBoneValues(const Array<String>& patterns, const Array<uint32_t>& values);
    // How far the animation moves the "center_of_world_bone" from time 0 to the frame (1/24 s each; negative for the
    // whole animation), and its length. Both outputs start at 3.4028235e38; false without that bone or animation.
    // A model set without an animation manager is fatal.
    bool GetAnimationMotion(const String& animationName, float& length, Vector3& displacement,
                            const String& modelSetName, float time);
    // Tests the query (a segment or a sphere) against the hit bones' shapes of the current model in the current pose,
    // placed by the entity; the nearest hit fills the query in world space, naming the binding's posed model as its
    // collision object (it lives as long as the binding) and the bone hit.
    bool IntersectMesh(Entity& entity, EntityHitQuery& query) const;

    // The animation operations of the owner's message handler.
    void DoExpression(MsgDoExpression& message);
    void StartAnimation(MsgStartAnimation& message);
    void StopAnimation(MsgStopAnimation& message);
    void GetAnimationInstance(MsgGetAnimationInstance& message);

    // Fields the owners read and set.
    AnimationMsgHandler* GetOwner() const { return mOwner; }
    // The owning object (the owner part seen as a CoreObject), null when none.
    CoreObject* GetOwnerObject() const;
    EntityResource* GetResource() const { return mResource.Get(); }
    int GetCurrentIndex() const { return mCurrentIndex; }
    const ModelSet& GetCurrentSet() const { return mCurrentSet; }
    const Array<ModelSet>& GetExtraSets() const { return mExtraSets; }
    AnimationStateMachine* GetStateMachine() const { return mStateMachine.get(); }
    AnimationStateManager* GetStateMachineManager() const { return mStateMachineManager; }
    AnimationPlayer& GetPlayer() { return mPlayer; }
    Pose& GetMainPose() { return mMainPose; }
    const Pose& GetMainPose() const { return mMainPose; }
    const Pose& GetPreviousPose() const { return mPreviousPose; }
    const Pose& GetTargetPose() const { return mTargetPose; }
    const Box& GetPoseBounds() const { return mPoseBounds; }
    const Array<int32_t>& GetExpressionIds() const { return mExpressionIds; }
    const Array<int32_t>& GetVariableSlots() const { return mVariableSlots; }
    const Array<LodEntry>& GetLodTable() const { return mLodTable; }
    void ClearLodTable() { mLodTable.Clear(false); }
    uint32_t GetSharedPartsMask() const { return mSharedPartsMask; }
    uint32_t GetOwnPartsMask() const { return mOwnPartsMask; }
    bool IsPlayerAdvanced() const { return mPlayerAdvanced; }
    bool IsPlayerAdvanced2() const { return mPlayerAdvanced2; }
    bool AreVariablesChanged() const { return mVariablesChanged; }
    float GetPlaybackSpeed() const { return mPlaybackSpeed; }
    void SetPlaybackSpeed(float speed) { mPlaybackSpeed = speed; }
    float GetLodValue() const { return mLodValue; }
    void SetLodValue(float value) { mLodValue = value; }
    bool IsReducedRate() const { return mReducedRate; }
    void SetReducedRate(bool reduced) { mReducedRate = reduced; }
    bool IsPoseDue() const { return mPoseDue; }
    void SetPoseDue(bool due) { mPoseDue = due; }
    float GetUpdateRate() const { return mUpdateRate; }
    void SetUpdateRate(float rate) { mUpdateRate = rate; }
    float GetClock() const { return mClock; }
    void AdvanceClock(float dt) { mClock += dt; }
    float GetLastPoseTime() const { return mLastPoseTime; }
    int GetBoneCount() const { return mBoneCount; }
    uint32_t GetListedBone(int index) const { return mBoneList[index]; }

private:
    class PosedModel;

    // The fatal report of a model set the resource lacks, with the sets it has; ends the program with a failure.
    [[noreturn]] void ReportMissingModelSet(const String& name) const;
    void ComputeSharedParts();
    // The OR of the masks of the LOD table's leading entries whose threshold lodValue reaches.
    uint32_t GetLodMask() const;
    // A current set to animate and the pose's bone matrices.
    bool CanDraw() const;

    AnimationMsgHandler* mOwner;
    AnimationPlayer mPlayer;
    Counted<EntityResource> mResource;
    int32_t mCurrentIndex = -1;
    ModelSet mCurrentSet;
    Array<ModelSet> mExtraSets;
    std::unique_ptr<AnimationStateMachine> mStateMachine;
    // The manager the state machine instance was made from.
    AnimationStateManager* mStateMachineManager = nullptr;
    Pose mMainPose;
    // The main pose as the collision code asks it; made at the first mesh hit test.
    mutable std::unique_ptr<PosedModel> mPosedModel;
    bool mPlayerAdvanced = false;
    bool mPlayerAdvanced2 = false;
    bool mVariablesChanged = false;
    Box mPoseBounds = Box::Unit;
    Array<int32_t> mExpressionIds;
    // Wide enough for any number of state machine variables.
    Array<int32_t> mVariableSlots;
    uint32_t mSharedPartsMask = 0xffffffffu;
    uint32_t mOwnPartsMask = 0xffffffffu;
    float mPlaybackSpeed = 1.0f;
    float mLodValue = 0.0f;
    Array<LodEntry> mLodTable;
    Pose mPreviousPose;
    Pose mTargetPose;
    bool mReducedRate = false;
    bool mPoseDue = false;
    float mUpdateRate = -1.0f;
    float mClock = 0.0f;
    float mLastPoseTime = 0.0f;
    int32_t mBoneCount = 0;
    uint32_t mBoneList[kMaxBoneList] = {};
};
