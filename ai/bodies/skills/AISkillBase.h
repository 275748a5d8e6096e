#pragma once

#include "ai/bodies/AIFrameTime.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class AIBodyGoal;
class AIBodyGoalContainer;
class AIBodyInterface;
class ClassDescriptor;

// The body parts a skill claims while it runs; two skills whose masks share a bit never serve two slots in one
// update.
namespace AIBodyParts
{
constexpr uint32_t kNone = 0;
constexpr uint32_t kLocomotion = 0x1;
constexpr uint32_t kWeaponArms = 0xe;
constexpr uint32_t kHead = 0x10;
constexpr uint32_t kHeadAndLocomotion = kHead | kLocomotion;
constexpr uint32_t kWeaponArmsAndHead = kWeaponArms | kHead;
constexpr uint32_t kSprint = 0x1f;
constexpr uint32_t kPosture = 0x20;
constexpr uint32_t kWholeBody = 0xffffffffu;
} // namespace AIBodyParts

// What a skill can do for a goal, chosen by score by the goal container: whether it runs with the body at all,
// which goals it takes (by their exact class), how well it suits one, whether it may stop now, and its work each
// update. Idle or running; a running skill normally has a goal and has none only while it finishes work it could
// not stop. Skills are created by class name ("AISkill" and the resource's name) and held counted by the
// container. Main thread only.
class AISkillBase : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AISkillBase)

public:
    static constexpr int32_t kRunning = 0;
    static constexpr int32_t kIdle = 1;

    static constexpr int32_t kScoreInContext = 200;
    static constexpr int32_t kScoreOutOfContext = 100;
    static constexpr int32_t kScoreCurrentGoal = 10;

    virtual void SetBody(AIBodyInterface* body) = 0;
    virtual uint32_t GetBodyParts() const = 0;
    virtual bool CanRun(const AIBodyGoalContainer& container) const = 0;
    virtual bool CanExecute(const AIBodyGoal* goal) const = 0;
    // 0 for a refused goal; else 200 in the container's context (100 out of it), 10 more for the skill's own goal.
    virtual int32_t Score(const AIBodyGoal* goal, const AIBodyGoalContainer& container) const;
    // False keeps the skill's parts and keeps it running, with or without a goal.
    virtual bool CanStop(const AIBodyGoalContainer& container) const = 0;
    virtual void OnStart(AIBodyGoalContainer& container, AIBodyGoal* goal);
    virtual void Update(const AIFrameTime& frameTime, AIBodyGoalContainer& container) = 0;
    virtual bool AcceptsContext(int32_t context) const;

    void Start(const AIFrameTime& frameTime, AIBodyGoalContainer& container, AIBodyGoal* goal);
    void Stop(AIBodyGoalContainer& container);
    bool Reset();
    void DetachGoal() { mGoal = nullptr; }
    bool IsBusy() const { return mState != kIdle; }
    // Marks the current goal done, when there is one.
    bool CompleteGoal();

    AIBodyGoal* GetGoal() const { return mGoal; }
    int32_t GetState() const { return mState; }
    float GetStartTime() const { return mStartTime; }

protected:
    AISkillBase() = default;

    int32_t mState = kIdle;
    AIBodyGoal* mGoal = nullptr;
    float mStartTime = 0.0f;
};
