#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "level/use/UseHandsAnimation.h"

#include <map>
#include <set>
#include <string>
#include <utility>

// The hands as a test scripts them: states with their lengths and motion-bone travel, the current state's name and
// the model sets present (and which of them are loaded). Installed for its lifetime.
class ScriptedHands : public UseHandsAnimation
{
public:
    ScriptedHands() { Install(this); }
    ~ScriptedHands() override { Install(nullptr); }

    bool MeasureState(FirstPerson&, const String& state, float& length, Vector3& displacement) override
    {
        const auto found = mStates.find(state.GetText());
        if (found == mStates.end())
        {
            return false;
        }
        length = found->second.first;
        displacement = found->second.second;
        return true;
    }
    String GetCurrentStateName(FirstPerson&) override { return String(mCurrentState.c_str()); }
    bool HasModelSet(Actor&, const String& name, bool mustBeLoaded) override
    {
        const auto found = mModelSets.find(name.GetText());
        return found != mModelSets.end() && (!mustBeLoaded || found->second);
    }

    std::map<std::string, std::pair<float, Vector3>> mStates;
    std::string mCurrentState;
    // Name to loaded.
    std::map<std::string, bool> mModelSets;
};
