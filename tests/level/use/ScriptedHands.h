#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "level/use/UseHandsAnimation.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

    float GetCurrentLength(FirstPerson&) override { return mCurrentLength; }
    float GetOwnCurrentLength(Actor&) override { return mOwnLength; }
    bool MeasureBoneOffset(FirstPerson&, const String& modelSet, const String& state, bool lastFrame,
                           Vector3& offset) override
    {
        const auto found = mBoneOffsets.find(BoneKey(modelSet.GetText(), state.GetText(), lastFrame));
        offset = found != mBoneOffsets.end() ? found->second : Vector3::Zero;
        return found != mBoneOffsets.end();
    }
    Quaternion GetMotionBoneRotation(FirstPerson&) override { return mMotionBoneRotation; }
    bool IsUseAnimationCurrent(FirstPerson&) override { return mUseAnimationCurrent; }
    void SetVariable(FirstPerson&, int id, float value) override { mVariables.emplace_back(id, value); }

    // "set|state|first" or "set|state|last"; empty names for the current set and its default state.
    static std::string BoneKey(const std::string& modelSet, const std::string& state, bool lastFrame)
    {
        return modelSet + "|" + state + (lastFrame ? "|last" : "|first");
    }

    std::map<std::string, std::pair<float, Vector3>> mStates;
    std::string mCurrentState;
    // Name to loaded.
    std::map<std::string, bool> mModelSets;
    float mCurrentLength = 0.0f;
    float mOwnLength = 0.0f;
    std::map<std::string, Vector3> mBoneOffsets;
    Quaternion mMotionBoneRotation = Quaternion::Identity;
    bool mUseAnimationCurrent = false;
    std::vector<std::pair<int, float>> mVariables;
};
