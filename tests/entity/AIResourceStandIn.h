#pragma once

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

// A stand-in for the AI's individual resources in the entity tests, which run without the AI: only the class name
// and the object's name count for the actors and their controllers, which find the resources by both.
namespace ai_test
{
class AIIndividualResource : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIIndividualResource)

public:
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
};
} // namespace ai_test
