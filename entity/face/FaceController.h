#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "entity/face/BoneTransform.h"

#include <cstdint>

class CoreObject;
class ExpressionSetInstance;
class ExpressionSetResource;
class LipSyncAnimationInstance;
class LipSyncAnimationResource;
class Pose;
class Skeleton;
struct StreamingRequest;

// A humanoid's face: its weighted expressions mixed with the lip-sync animation of the line it is speaking. The lip
// sync fades in over one second when speech starts and out over one second when it ends (or is stopped), from its last
// frame back to the expressions. Each update yields the face mesh's blend-shape channel values (read by the humanoid's
// drawing) and offsets of up to five face bones ("Neck_Bone", "Head_Bone", "Jaw_Bone", "left_eye_aimer",
// "right_eye_aimer", found without regard to case) that it applies to the humanoid's pose; the bones animate only
// within the skeleton's bone set "Face" (its name compared exactly), so a skeleton without one moves no bone.
//
// A plain member of the humanoid (not a registered class), which drives it: SetExpressionSet at its start,
// BindSkeleton whenever its model's skeleton changes, SetExpressionWeight and Update every frame, PlayLipSync when it
// plays a sound that has a lip-sync animation of the same name, StopLipSync when it cuts its speech short. It holds
// its two instances counted and never adds them to a database. Main thread only.
class FaceController
{
public:
    static constexpr int kFaceBoneCount = 5;
    // The face bones looked up in a skeleton, in the order of the face bone list.
    static const char* const kFaceBoneNames[kFaceBoneCount];
    // The skeleton's bone set that face animations may drive.
    static constexpr const char* kFaceBoneSetName = "Face";
    // How long the lip sync takes to fade fully in or out, in seconds.
    static constexpr float kLipBlendTime = 1.0f;

    FaceController();
    ~FaceController();
    FaceController(const FaceController&) = delete;
    FaceController& operator=(const FaceController&) = delete;

    // A new expression instance of the set (the previous one released); the channel lists sized to its channel count
    // (expression and lip values 0) and the face bone list emptied, so BindSkeleton must follow. Null drops it.
    void SetExpressionSet(ExpressionSetResource* resource);
    // Finds the face bone set and the face bones of the skeleton and binds both instances to them; finds nothing
    // unless both an expression instance and a lip-sync instance exist.
    void BindSkeleton(Skeleton* skeleton);
    // A new lip-sync instance of the resource (replacing a playing one, the blend kept), bound to the face bones found.
    void PlayLipSync(LipSyncAnimationResource* resource, Skeleton* skeleton);
    // Releases the lip-sync instance; the face then fades back to the expressions.
    void StopLipSync();
    // The weight of the first expression of the name (compared without regard to case); nothing without a set.
    void SetExpressionWeight(const String& name, float weight);
    // Moves the lip blend, evaluates the expressions and the lip sync, mixes them, and applies the final bone offsets
    // to the pose (recomputing its matrices) when there are any.
    void Update(Pose* pose, float dt);
    void RequestStreaming(StreamingRequest& request);
    void ReplaceReference(CoreObject* oldObject, CoreObject* newObject);

    // The face mesh's channel values after the last update.
    const Array<float>& GetChannels() const { return mFinalChannels; }
    const Array<BoneTransform>& GetFinalBones() const { return mFinalBones; }
    int GetFaceBoneSet() const { return mFaceBoneSet; }
    const Array<int>& GetFaceBones() const { return mFaceBones; }
    bool IsLipSyncActive() const { return mLipSyncActive != 0; }
    float GetLipSyncBlend() const { return mLipSyncBlend; }
    ExpressionSetInstance* GetExpressions() const { return mExpressions.Get(); }
    LipSyncAnimationInstance* GetLipSync() const { return mLipSync.Get(); }

private:
    // Releases the lip-sync instance and clears the active flag.
    void EndLipSync();

    int32_t mFaceBoneSet = -1;
    Array<int> mFaceBones;
    Counted<LipSyncAnimationInstance> mLipSync;
    Counted<ExpressionSetInstance> mExpressions;
    Array<float> mExpressionChannels;
    Array<float> mLipChannels;
    Array<float> mFinalChannels;
    Array<BoneTransform> mExpressionBones;
    Array<BoneTransform> mLipBones;
    Array<BoneTransform> mFinalBones;
    int32_t mLipSyncActive = 0;
    float mLipSyncBlend = 0.0f;
};
