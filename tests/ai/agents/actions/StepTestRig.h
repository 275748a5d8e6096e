#pragma once

#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/AIPosture.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <functional>

// The world of the reload, scan, idle, animation, suppression and cover steps: the plan-step test body with eyes and
// postures as well, an individual with every body goal those steps post, and an AI manager whose generator the test
// seeds.

namespace step_test
{

// The test body with eyes at 1.6 m that look along the look heading, postures, and a line test the test scripts.
class FacetBody : public action_test::Body, public AIBodyLookFacet, public AIBodyPostureFacet
{
public:
    AIBodyInterface* GetBody() const override { return const_cast<FacetBody*>(this); }
    AIBodyLookFacet* GetLookFacet() override { return mHasEyes ? this : nullptr; }
    const AIBodyLookFacet* GetLookFacet() const override { return mHasEyes ? this : nullptr; }
    AIBodyPostureFacet* GetPostureFacet() override { return mHasPostures ? this : nullptr; }
    const AIBodyPostureFacet* GetPostureFacet() const override { return mHasPostures ? this : nullptr; }

    Vector3 GetEyePosition() const override { return mPosition + Vector3(0.0f, 0.0f, mEyeHeight); }
    Vector3 GetLookDirection() const override { return AIAngles::DirectionOf(mLookHeading, 0.0f); }
    float GetLookHeading() const override { return mLookHeading; }
    float GetLookPitch() const override { return 0.0f; }
    void GetLookRanges(FloatRange& heading, FloatRange& pitch) const override
    {
        heading = mLookRange;
        pitch = FloatRange();
    }
    bool IsLineBlocked(const Vector3& from, AILineHit*, const Vector3& to, int32_t& queryCount) const override
    {
        queryCount = 1;
        return mBlocked ? mBlocked(from, to) : false;
    }

    const AIPosture& GetPosture() const override { return *mPosture; }

    bool mHasEyes = true;
    bool mHasPostures = true;
    float mEyeHeight = 1.6f;
    float mLookHeading = 0.0f;
    // Relative to the body's heading; equal ends place no limit.
    FloatRange mLookRange;
    const AIPosture* mPosture = &AIPosture::Get(AIPosture::kStanding);
    std::function<bool(const Vector3&, const Vector3&)> mBlocked;
};

// The AI manager current while it lives, its generator at the state given.
struct CurrentManager
{
    explicit CurrentManager(uint32_t state = 0)
    {
        AIManager::SetCurrent(manager.Get());
        manager->GetRandom().SetState(state);
    }
    ~CurrentManager() { AIManager::SetCurrent(nullptr); }
    CurrentManager(const CurrentManager&) = delete;
    CurrentManager& operator=(const CurrentManager&) = delete;

    Counted<RecordingAIManagerBase> manager{new RecordingAIManagerBase()};
};

// An individual on the facet body with the body goals the steps use; a rifle in hand unless the test changes it.
struct StepRig
{
    StepRig()
    {
        RegisterAI();
        body->mOwner = action_test::Things::Ref(self);
        body->mWeapons = {rifle.Get()};
        body->mCurrent = 0;
        individual->Attach(body.Get(), action_test::Things::Ref(self), true);
        individual->GetThreats().Init(nullptr, action_test::Things::Ref(self), nullptr);
    }

    // Applies the resource and pools the goals, leaving out the one class named.
    void Ready(const ClassDescriptor* without = nullptr)
    {
        resource->ApplyTo(*individual);
        AIBodyGoalContainer& goals = individual->GetBody();
        for (AIBodyGoal* goal : std::initializer_list<AIBodyGoal*>{
                 new AIBodyGoalAimAt(), new AIBodyGoalAttack(), new AIBodyGoalWeaponLoad(), new AIBodyGoalLookAt(),
                 new AIBodyGoalIdle(), new AIBodyGoalPlayAnimation(), new AIBodyGoalPosture(),
                 new AIBodyGoalSelectWeapon(), new AIBodyGoalMove()})
        {
            Counted<AIBodyGoal> held(goal);
            if (goal->GetClassDescriptor() != without)
            {
                goals.AddGoal(goal);
            }
        }
        goals.SetBody(body.Get());
    }

    AIBodyGoal* Slot(int32_t slot) const { return individual->GetBody().GetSlot(slot); }
    template <class T>
    T* Goal() const
    {
        return individual->GetBody().FindGoal<T>();
    }
    AIThreat& AddThreat(action_test::Thing& thing, float sightLevel, bool confirmed = true)
    {
        AIThreat* threat = individual->GetThreats().AddThreat(action_test::Things::Ref(thing));
        threat->mConfirmation = confirmed ? 1.0f : 0.0f;
        threat->mSightLevel = sightLevel;
        threat->mLastSeenPosition = thing.mPosition;
        return *threat;
    }
    // The level takes effect at the threat knowledge's next update, which this runs with no time passing.
    void SetAlertLevel(int32_t level)
    {
        individual->GetThreats().SetAlertLevel(level);
        individual->GetThreats().Update(body.Get(), nullptr, 0.0f, 1.0f, 1.0f);
    }

    action_test::Thing self;
    Counted<action_test::Weapon> rifle{new action_test::Weapon("rifle")};
    Counted<FacetBody> body{new FacetBody()};
    Counted<AIIndividual> individual{new AIIndividual()};
    Counted<AIIndividualResource> resource{new AIIndividualResource()};
};

// Runs updates of the period from the time until the step answers something other than running, at most `limit`;
// the number of updates made and the last answer.
struct Run
{
    int32_t updates = 0;
    int32_t status = AIAction::kRunning;
};
inline Run RunUntilEnd(AIAction& step, AIAgent& agent, float& time, float period, int32_t limit)
{
    Run run;
    while (run.status == AIAction::kRunning && run.updates < limit)
    {
        time += period;
        run.status = step.Update(agent, AITimeSlice{time, period});
        ++run.updates;
    }
    return run;
}

} // namespace step_test
