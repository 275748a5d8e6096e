#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class ClassDescriptor;
class MsgInit;

// The parts of an individual's body controller, from the level's files: the short names of its body-goal classes
// ("Body Goals", the names after "AIBodyGoal") and of its skill classes ("Skills", after "AISkill"). The classes are
// resolved when the level initialises; a name that names no class is skipped, and one that names an abstract class or
// a class of another family is refused with a report, so only body goals and skills that can be made are kept. Main
// thread only.
class AISkillResource : public Resource
{
    DROVMARK_DECLARE_CLASS(AISkillResource)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }

    // Resolves both lists of names against the class registry, replacing what an earlier call found.
    void ResolveClasses(MsgInit& message);
    const Array<ClassDescriptor*>& GetBodyGoalClasses() const { return mBodyGoalClasses; }
    const Array<ClassDescriptor*>& GetSkillClasses() const { return mSkillClasses; }

    Array<String> mBodyGoals;
    Array<String> mSkills;

private:
    Array<ClassDescriptor*> mBodyGoalClasses;
    Array<ClassDescriptor*> mSkillClasses;
};
