#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class AIGoal;
class MsgInit;
class ObjectDatabase;

// What an agent can want and how it goes about it, as data: one goal class ("Goal", the name after "AIGoal") and the
// action classes of its plan in order ("Plan", the names after "AIAction"). The classes are resolved when the level
// initialises; each agent set up from a resource that lists the behaviour gets its own goal and action objects
// (CreateGoal).
//
// The names come from the level's files: only a class that can be made and derives from the expected base is
// taken. A goal name that names none leaves the behaviour without goal; a plan name that names none is left out of
// the plan; a name that names an abstract class or one of another family is refused with a report. Main thread only.
class AIBehaviourResource : public Resource
{
    DROVMARK_DECLARE_CLASS(AIBehaviourResource)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }

    // Resolves the goal and plan classes.
    void OnInit(MsgInit& message);
    // A new goal of the goal class whose plan holds a new action of each plan class, in order; null without goal
    // class. Made in the database (no MsgInit), not added to it; the caller takes the first reference.
    AIGoal* CreateGoal(ObjectDatabase* database) const;

    ClassDescriptor* GetGoalClass() const { return mGoalClass; }
    const Array<ClassDescriptor*>& GetPlanClasses() const { return mPlanClasses; }

    String mGoalName;
    Array<String> mPlanNames;

private:
    ClassDescriptor* mGoalClass = nullptr;
    Array<ClassDescriptor*> mPlanClasses;
};
