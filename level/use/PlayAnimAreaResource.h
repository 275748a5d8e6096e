#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AnimationStateManager;

// The settings of play-animation areas: the animation state machine that plays the sequence ("AnimationManager") and
// the animation variables it starts with, one line each of a variable name, "=" and a number. Its name is an
// identifier: the sequence's model sets are named after it. Registered as "PlayAnimAreaResource" (parent "Resource").
class PlayAnimAreaResource : public Resource
{
    DROVMARK_DECLARE_CLASS(PlayAnimAreaResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    ~PlayAnimAreaResource() override;

    // A "PlayAnimAreaInstance" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    AnimationStateManager* GetAnimationManager() const { return mAnimationManager.Get(); }

    Counted<AnimationStateManager> mAnimationManager;
    Array<String> mVariableAssignments;
};

// One line of "name = value": runs of "=" count as one; the line must have exactly two parts, the name without the
// blanks and tabs after it, the value without those at either end and wholly a finite decimal number. False for any
// other line.
bool ParseVariableAssignment(const String& line, String& name, float& value);
