#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/streaming/Resource.h"
#include "entity/face/BoneTransform.h"

#include <cstdint>

class BlendShapeAnimationResource;
class Skeleton;
class SkeletonAnimationResource;
struct StreamingRequest;

// Facial expressions: each a small pose of the face ("angry", "blink"...) made of a blend-shape animation (the face
// mesh's channel values) and a skeletal animation (the face bones' pose), both read at their start. An expression set
// groups a neutral expression with the expressions a character knows; its instance shows the neutral face plus every
// expression scaled by its weight (weights are not clamped, so values outside [0, 1] extrapolate).
//
// The instance samples every expression's bone pose once, when bound to a skeleton, as an offset from the neutral
// pose; per frame it only blends. Bones animate only within the skeleton's bone set given at binding (-1 for none: no
// bone moves). Channel values come from data and sets are expected to drive the neutral expression's channels: an
// expression with fewer or more channels adds only to the channels both have, and one without a blend-shape animation
// adds none. Main thread only.
class FacialExpressionResource : public Resource
{
    DROVMARK_DECLARE_CLASS(FacialExpressionResource)

public:
    static constexpr uint32_t kClassFlags = 0;

    FacialExpressionResource();
    ~FacialExpressionResource() override;

    uint32_t GetMemorySize() override;

    BlendShapeAnimationResource* GetBlendShape() const { return mBlendShape.Get(); }
    SkeletonAnimationResource* GetBoneAnimation() const { return mBoneAnimation.Get(); }

    Counted<BlendShapeAnimationResource> mBlendShape;
    Counted<SkeletonAnimationResource> mBoneAnimation;
};

class ExpressionSetResource : public Resource
{
    DROVMARK_DECLARE_CLASS(ExpressionSetResource)

public:
    static constexpr uint32_t kClassFlags = 0;

    ExpressionSetResource();
    ~ExpressionSetResource() override;

    uint32_t GetMemorySize() override;
    // An ExpressionSetInstance of this set, added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;

    Counted<FacialExpressionResource> mNeutral;
    // Counted by hand (CountedLists.h): the loader writes the list.
    Array<FacialExpressionResource*> mExpressions;
};

class ExpressionSetInstance : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ExpressionSetInstance)

public:
    static constexpr uint32_t kClassFlags = 0;

    ExpressionSetInstance();
    ~ExpressionSetInstance() override;

    // Holds the set: weights one 0 per expression, channels sized to the first expression's channel count (all 0),
    // the sampled offsets dropped until the next Bind.
    void SetResource(ExpressionSetResource* resource);
    // Samples the neutral pose and every expression's offset for the face bones (skeleton bone indexes) within the
    // bone set; nothing without a resource.
    void Bind(Skeleton* skeleton, int faceBoneSet, const Array<int>& bones);
    // The first expression of the name (compared without regard to case) takes the weight; another name changes
    // nothing.
    void SetExpressionWeight(const String& name, float weight);
    // The neutral channel values and pose plus every expression of a non-zero weight.
    void Evaluate(Array<float>& channels, Array<BoneTransform>& bones) const;
    void RequestStreaming(StreamingRequest& request);

    ExpressionSetResource* GetResource() const { return mResource.Get(); }
    int GetFaceBoneSet() const { return mFaceBoneSet; }
    const Array<int>& GetBones() const { return mBones; }
    const Array<float>& GetWeights() const { return mWeights; }
    const Array<BoneTransform>& GetNeutralPose() const { return mNeutralPose; }
    const Array<Array<BoneTransform>>& GetExpressionOffsets() const { return mExpressionOffsets; }
    // Sized by the first expression's channel count: what the face controller sizes its channel lists by.
    const Array<float>& GetChannels() const { return mChannels; }

private:
    // The face bones' local transforms one second into the animation, played on the face bone set alone; relative
    // ones are offsets from the neutral pose.
    void SampleBones(Skeleton* skeleton, SkeletonAnimationResource* animation, Array<BoneTransform>& out,
                     bool relative) const;

    Counted<ExpressionSetResource> mResource;
    int32_t mFaceBoneSet = -1;
    Array<int> mBones;
    Array<float> mWeights;
    Array<BoneTransform> mNeutralPose;
    Array<Array<BoneTransform>> mExpressionOffsets;
    Array<float> mChannels;
};
