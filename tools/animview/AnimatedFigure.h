#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "entity/animated/AnimationMsgHandler.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class AnimationStateMachine;
class AnimationStateManager;
class EntityResource;
class ModelSetBinding;
class Pose;
class Skeleton;
class SkinnedMeshResource;

// A figure of the tools (the viewer's, the sample scene's, the benchmark's crowd) animated as an animated entity is:
// through the entity's model-set binding, on a resource of one model set made of the figure's skeleton and state
// machine. The figure is the binding's owner: it answers the machine's named questions from a table, hands the
// animations' text events to a hook and counts the states it enters. One Frame runs the machine and the player and
// evaluates the pose at full rate. The tools draw the pose themselves, so the model set's mesh is a plain skinned mesh
// on the skeleton. Main thread only.
class AnimatedFigure : public AnimationMsgHandler
{
public:
    // The skeleton and the manager (initialised) must outlive the figure.
    AnimatedFigure(Skeleton* skeleton, AnimationStateManager* manager);
    ~AnimatedFigure() override;
    AnimatedFigure(const AnimatedFigure&) = delete;
    AnimatedFigure& operator=(const AnimatedFigure&) = delete;

    // One frame of dt seconds: the machine, the player, then the pose and its bone matrices.
    void Frame(float dt);

    void SetAnswer(const std::string& question, bool answer) { mAnswers[question] = answer; }
    // Called with the text of each animation event the player passes.
    void SetEventHook(std::function<void(const String&)> hook) { mEventHook = std::move(hook); }
    AnimationStateMachine* GetMachine() const;
    const Pose& GetPose() const;
    // The name of the state the machine is in ("" before it has one).
    String GetStateName() const;
    int GetStateChanges() const { return mStateChanges; }

    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;
    void OnSound(Resource* sound) override;
    void EnterAnimState(MsgEnterAnimState& message) override;
    void HandleEvent(MsgEvent& message) override;

private:
    Counted<SkinnedMeshResource> mMesh;
    Counted<EntityResource> mResource;
    std::map<std::string, bool> mAnswers;
    std::function<void(const String&)> mEventHook;
    int mStateChanges = 0;
};
