#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AnimationResource;

// A list of animations, held by counted references; a state manager refers to one to keep its animations loaded.
class AnimationCollectionResource : public Resource
{
    DROVMARK_DECLARE_CLASS(AnimationCollectionResource)

public:
    static constexpr uint32_t kClassFlags = 0x1000;

    AnimationCollectionResource() = default;
    ~AnimationCollectionResource() override;

    // The object with one reference per slot of the list's capacity.
    uint32_t GetMemorySize() override;
    const Array<AnimationResource*>& GetAnimations() const { return mAnimations; }

private:
    Array<AnimationResource*> mAnimations;
};
