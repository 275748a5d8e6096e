#pragma once

#include "anim/skeletal/Skeleton.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

#include <cstdint>

// The channel records a pose holds per bone, by the bone's channel kind. Axis bones hold one float (an angle).
struct PoseRotRecord
{
    Quaternion mRotation = Quaternion::Identity;
};
struct PoseRotTransRecord
{
    Quaternion mRotation = Quaternion::Identity;
    Vector3 mTranslation;
    float mUnused = 0.0f; // the translation's 16-byte slot
};
// Begins as a RotTrans record does, so the root record of either kind reads as one.
struct PoseFullRecord : PoseRotTransRecord
{
    Vector3 mScale = Vector3::One;
    float mUnusedScale = 0.0f;
};
static_assert(sizeof(PoseRotRecord) == 16 && sizeof(PoseRotTransRecord) == 32 && sizeof(PoseFullRecord) == 48);

// The one allocation that holds a pose's four sections back to back in kind order (Axis, Rot, RotTrans, Full), each
// record in the skeleton's storage order. Temporary poses take it from the scratchpad stack when they may and it fits,
// and from the heap otherwise; scratchpad blocks follow the stack's nesting rule.
class PoseChannelBlock
{
public:
    enum Origin : int32_t
    {
        kOriginNone = -1,
        kOriginScratchpad = 0,
        kOriginHeap = 1,
    };

    PoseChannelBlock() = default;
    ~PoseChannelBlock() { Release(); }
    PoseChannelBlock(const PoseChannelBlock&) = delete;
    PoseChannelBlock& operator=(const PoseChannelBlock&) = delete;

    // A block of size bytes (none for 0): from the scratchpad stack unless heap-only or full.
    void Allocate(uint32_t size);
    // The block given back; every pointer null.
    void Release();
    // The sections laid out back to back for the skeleton's section counts; empty sections get null pointers.
    void LayOut(const Skeleton& skeleton);

    uint32_t GetSize() const { return static_cast<uint32_t>(mBlockEnd - mBlockBegin); }
    bool IsEmpty() const { return mBlockBegin == nullptr; }
    uint8_t* GetBlock() const { return mBlockBegin; }
    int32_t GetOrigin() const { return mOrigin; }
    bool IsHeapOnly() const { return mHeapOnly != 0; }
    void SetHeapOnly(bool heapOnly) { mHeapOnly = heapOnly ? 1 : 0; }
    uint8_t* GetSectionBegin(int kind) const { return mSectionBegin[kind]; }
    uint8_t* GetSectionEnd(int kind) const { return mSectionEnd[kind]; }

    float* GetAxis(int slot) const { return reinterpret_cast<float*>(mSectionBegin[kBoneAxis]) + slot; }
    PoseRotRecord* GetRot(int slot) const { return reinterpret_cast<PoseRotRecord*>(mSectionBegin[kBoneRot]) + slot; }
    PoseRotTransRecord* GetRotTrans(int slot) const
    {
        return reinterpret_cast<PoseRotTransRecord*>(mSectionBegin[kBoneRotTrans]) + slot;
    }
    PoseFullRecord* GetFull(int slot) const
    {
        return reinterpret_cast<PoseFullRecord*>(mSectionBegin[kBoneFull]) + slot;
    }

    // Record sizes by channel kind.
    static constexpr uint32_t kRecordSize[kBoneKindCount] = {sizeof(float), sizeof(PoseRotRecord),
                                                             sizeof(PoseRotTransRecord), sizeof(PoseFullRecord)};

private:
    uint8_t* mSectionBegin[kBoneKindCount] = {};
    uint8_t* mSectionEnd[kBoneKindCount] = {};
    uint8_t* mBlockBegin = nullptr;
    uint8_t* mBlockEnd = nullptr;
    int32_t mHeapOnly = 1;
    int32_t mOrigin = kOriginNone;
};

// The animated state of one skeleton at one moment: a channel record per bone, the model-space bone matrices built from
// them, the model-space bounding box, and the root motion gathered while animations advanced. Skeletal animation
// instances write records; blend kinds and the animation player combine poses with the masked operations below
// (bit j of a mask stands for the bones of bone set j); skinned meshes and actors read matrices, bounds and helpers
// and test lines against the bones' collision shapes.
//
// Poses are often short-lived (every blend step makes some on the stack); those allowed to take their channel block
// from the scratchpad stack must be released in the reverse order of taking it. Main thread only.
class Pose
{
public:
    enum State : int32_t
    {
        kStateConstructed = 0,
        kStateReset = 1,     // records at identity, nothing evaluated
        kStateEvaluated = 2, // records valid, matrices stale (set by whoever evaluated)
        kStateMatrices = 3,  // matrices built
    };
    static constexpr uint32_t kAllBones = 0xffffffffu;
    // A line test's segment runs this many times the given direction from the origin.
    static constexpr float kLineLength = 100.0f;

    Pose() = default;
    ~Pose();
    Pose(const Pose&) = delete;
    Pose& operator=(const Pose&) = delete;

    // Binds the skeleton (a reference is held) and sizes the channel block; the records are not initialised. The
    // block is kept when the flag and the size are unchanged.
    void SetSkeleton(Skeleton* skeleton, bool heapOnly);
    void CopyFrom(const Pose& other);
    void AllocateMatrices();
    void FreeMatrices();

    void Reset();
    void ResetChannels();
    // Records whose bone-set mask shares a bit with the mask back to identity (all of them for the all-ones mask);
    // -1 without a skeleton.
    int ResetMasked(uint32_t mask);
    // Bone 0's record when it is a RotTrans or Full bone; null otherwise.
    PoseRotTransRecord* GetRootRecord() const;
    static void GetBoneTransform(const Skeleton& skeleton, const PoseChannelBlock& channels, int bone,
                                 Quaternion& rotation, Vector3& scale, Vector3& translation);
    static void SetBoneTransform(const Skeleton& skeleton, const PoseChannelBlock& channels, int bone,
                                 const Quaternion& rotation, const Vector3& scale, const Vector3& translation);
    // Offset matrix times the helper's bone matrix (needs the matrices); false, with the matrix left alone, for a
    // helper on a bone the pose does not have.
    bool GetHelperMatrix(const OrientationHelper& helper, Matrix4x4& matrix) const;

    // Combining with another pose of the same skeleton (only read); a pose of another skeleton is not combined.
    void Blend(const Pose& other, float t);
    // Mask 0 blends every record; otherwise those with a set outside the mask.
    void BlendExcluding(const Pose& other, uint32_t mask, float t);
    // The all-ones mask blends every record; otherwise those sharing a set with the mask.
    void BlendIncluding(const Pose& other, uint32_t mask, float t);
    void AddWeighted(const Pose& other, uint32_t mask, float t);
    void CopyExcluding(const Pose& other, uint32_t mask);
    void Add(const Pose& other, uint32_t mask);
    void Subtract(const Pose& other, uint32_t mask);

    // Builds the bone matrices (and the bounds) in states 0 and 2; nothing without a skeleton or in states 1 and 3.
    void ComputeBoneMatrices(bool withBounds);
    // The nearest hit of the segment origin to origin + 100 direction (model space) with the hit bones' shapes. Every
    // output may be null. False, touching nothing, before the matrices are built.
    bool IntersectLine(const Ray& line, int* ordinal, Box* shapeBox, Matrix4x4* boneMatrix, Vector3* point,
                       Vector3* normal, uint16_t* material, int* bone) const;

    Skeleton* GetSkeleton() const { return mSkeleton.Get(); }
    PoseChannelBlock& GetChannels() { return mChannels; }
    const PoseChannelBlock& GetChannels() const { return mChannels; }
    const Matrix4x4* GetMatrices() const { return mMatrices; }
    int GetMatrixCount() const { return mMatrixCount; }
    const Box& GetBounds() const { return mBounds; }
    int32_t GetState() const { return mState; }
    void SetState(int32_t state) { mState = state; }
    Vector3 mRootMotionTranslation;
    Quaternion mRootMotionRotation = Quaternion::Identity;

private:
    void BuildLocalMatrices();
    void BuildModelMatrices();
    void ComputeBounds();
    // Whether the other pose's records line up with this one's.
    bool SameLayout(const Pose& other) const;

    Matrix4x4* mMatrices = nullptr; // 64-byte aligned, one per bone
    int32_t mMatrixCount = 0;
    Counted<Skeleton> mSkeleton;
    PoseChannelBlock mChannels;
    Box mBounds = Box::Empty;
    int32_t mState = kStateConstructed;
};
