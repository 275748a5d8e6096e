#pragma once

#include "ai/agents/AISignal.h"
#include "ai/bodies/AIPosture.h"
#include "ai/squads/navigation/AIPath.h"
#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class AIBodyInterface;
class AICollectableObject;
class AIIdleObject;
class AIOrderedObject;
class AISpecialObject;
class AIWeaponInterface;

// A request an AI action makes of an individual's body. Each individual owns one goal of every class its skill
// resource lists (the goal container's pool); an action writes the pooled goal's parameters, posts it into a slot,
// polls its completion and clears the slot. A goal is active from posting until the container retires it; done is
// set by the skill carrying it out or found by the goal's own completion test. Object fields are plain pointers the
// goal does not own. Main thread only.
class AIBodyGoal : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIBodyGoal)

public:
    // Empty here; the goals that drive the body store it. Called for every pooled goal whenever the body changes.
    virtual void SetBody(AIBodyInterface* body);
    // Called by the container when the goal becomes active (it has cleared done and set active already). A goal
    // that its body cannot serve clears active again here.
    virtual void Activate();
    // The completion test: here the done flag.
    virtual bool IsDone() const;

    bool IsActive() const { return mActive; }
    void SetActive(bool active) { mActive = active; }
    void SetDone(bool done) { mDone = done; }
    bool GetDone() const { return mDone; }

protected:
    AIBodyGoal() = default;

    bool mActive = false;
    bool mDone = false;
};

class AIBodyGoalCollectObject : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalCollectObject)

public:
    AICollectableObject* mObject = nullptr;
};

// A gesture or a radio line, stamped with the AI manager's game time when it becomes active.
class AIBodyGoalGesture : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalGesture)

public:
    void Activate() override;
    void SetSignal(const AISignal& signal) { mSignal = signal; }

    AISignal mSignal;
    float mStartTime = 0.0f;
};

class AIBodyGoalIdle : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalIdle)
};

// Done without an object; while one is set, the mount skill that carries the goal out completes it.
class AIBodyGoalMountObject : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalMountObject)

public:
    bool IsDone() const override;

    AISpecialObject* mObject = nullptr;
    String mMountName;
};

// Done when the body cannot move, or it has reached the path's last point.
class AIBodyGoalMove : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalMove)

public:
    void SetBody(AIBodyInterface* body) override;
    bool IsDone() const override;

    AIBodyInterface* mBody = nullptr;
    // The corridor to walk; the skills follow it towards its last point.
    AIPath mPath;
    // The steering direction the step chose (not normalised), the speed cap (-1 the body's own) and its factor.
    Vector3 mMoveVector;
    float mSpeedCap = -1.0f;
    float mSpeedFactor = 1.0f;
    // How far the steering point lies ahead.
    float mSteeringDistance = 0.0f;
};

// No skill takes it: the actions hold a slot with it while they run and poll its done flag.
class AIBodyGoalPlayAnimation : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalPlayAnimation)

public:
    int32_t mMode = -1;
    String mAnimationName;
    float mAnimationValue = 0.0f;
};

// Done when "Any" is wanted, when the body has no posture facet, or when it has the posture.
class AIBodyGoalPosture : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalPosture)

public:
    void SetBody(AIBodyInterface* body) override;
    bool IsDone() const override;
    void SetPosture(const AIPosture& posture) { mPosture = &posture; }
    const AIPosture& GetPosture() const { return *mPosture; }

    AIBodyInterface* mBody = nullptr;

private:
    const AIPosture* mPosture = &AIPosture::Any();
};

class AIBodyGoalSelectWeapon : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalSelectWeapon)

public:
    void SetBody(AIBodyInterface* body) override;
    bool IsDone() const override;
    void SetWeapon(AIWeaponInterface* weapon) { mWeapon = weapon; }

    AIBodyInterface* mBody = nullptr;
    AIWeaponInterface* mWeapon = nullptr;
};

class AIBodyGoalTalk : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalTalk)

public:
    void Activate() override;
    void SetSignal(const AISignal& signal) { mSignal = signal; }
    // Whether the line is about an object of some kind (the default interface reports kind 0).
    bool HasSignalTarget() const;

    AISignal mSignal;
    float mStartTime = 0.0f;
};

class AIBodyGoalUnmountObject : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalUnmountObject)

public:
    AISpecialObject* mObject = nullptr;
};

// No skill takes it (as the play-animation goal).
class AIBodyGoalUseIdleObject : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalUseIdleObject)

public:
    AIIdleObject* mObject = nullptr;
    int32_t mUseValue = 0;
};

class AIBodyGoalUseOrderedObject : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalUseOrderedObject)

public:
    AIOrderedObject* mObject = nullptr;
};

// Done when there is nothing to load: no weapon facet or weapon, a full clip, or no spare rounds.
class AIBodyGoalWeaponLoad : public AIBodyGoal
{
    DROVMARK_DECLARE_CLASS(AIBodyGoalWeaponLoad)

public:
    void SetBody(AIBodyInterface* body) override;
    bool IsDone() const override;

    AIBodyInterface* mBody = nullptr;
};

// The AI manager's game time, 0 while there is none.
float GetAIGameTime();
