#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class CoreStreamReader;
class SkeletonBaseAnimationResource;

// One link of a cut scene: the animated mesh of the level named by mObjectName plays mAnimation when the cut scene
// starts. In object files a link is two aligned words: the string index of the name and the reference of the
// animation, both checked by the reader (a bad index or a reference of another class fails the file). A link has no
// text form, so the cut scene's "Animation Links" text converts only when it holds no non-empty line. The animation is
// held counted, so that a link never names a resource that has gone; the links take no part in the reference passes.
class AnimationLink : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(AnimationLink)

public:
    static constexpr uint32_t kFileWidth = 8;

    AnimationLink();
    AnimationLink(const AnimationLink& other);
    AnimationLink& operator=(const AnimationLink& other);
    ~AnimationLink() override;

    void ReadBinary(CoreStreamReader& reader) override;

    String mObjectName;
    Counted<SkeletonBaseAnimationResource> mAnimation;
};
