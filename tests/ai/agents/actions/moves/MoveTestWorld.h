#pragma once

#include "ai/AILibrary.h"
#include "ai/agents/AIContextResource.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/containers/Counted.h"
#include "core/object/CountedLists.h"
#include "tests/ai/AIKinematicBody.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tools/navbuild/NavBuilder.h"

#include <gtest/gtest.h>

#include <string>

// The world of the movement steps' tests: a level's navigation (a fixture or a map written in the test), an
// individual on a kinematic body with the body goals the steps post, and a clock that runs the step and then the
// body as the AI's think and body update would.
namespace move_test
{

// An individual whose current goal the test chooses.
class Individual : public AIIndividual
{
public:
    void MakeCurrent(AIGoal* goal)
    {
        AddGoal(goal);
        mCurrentGoal = goal;
    }
};

// The object-file text of a navigation map given as text; fails the test when it does not build.
inline std::string MapText(const std::string& source)
{
    navbuild::NavMap map;
    navbuild::NavData data;
    std::string error;
    EXPECT_TRUE(navbuild::ParseNavMap(source, map, error)) << error;
    EXPECT_TRUE(navbuild::BuildNavData(map, data, error)) << error;
    return navbuild::WriteNavText(map, data);
}

struct World
{
    explicit World(const char* fixture = "corridor_l", const std::string& mapSource = std::string())
    {
        RegisterAI();
        const bool loaded = mapSource.empty() ? level.LoadFixture(fixture) : level.LoadText(MapText(mapSource));
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(level.Terrain().HasNavigation());
        body->Bind(&individual->GetBody());
        individual->Attach(body.Get(), body->GetObjectRef(), true);
        individual->GetThreats().Init(nullptr, body->GetObjectRef(), nullptr);
        AIBodyGoalContainer& goals = individual->GetBody();
        goals.AddGoal(new AIBodyGoalMove());
        goals.AddGoal(new AIBodyGoalPosture());
        goals.AddGoal(new AIBodyGoalAimAt());
        goals.AddGoal(new AIBodyGoalAttack());
        goals.AddGoal(new AIBodyGoalLookAt());
        goals.AddGoal(new AIBodyGoalWeaponLoad());
        goals.SetBody(body.Get());
    }

    // The context in force at every alert level, through a configuration the individual chooses at its next think,
    // which it makes at once.
    void UseContext(AIContextResource* context)
    {
        auto* config = new AIIndividualConfig();
        config->mNoThreatsContext.Reset(context);
        config->mThreatsSuspectedContext.Reset(context);
        config->mThreatsConfirmedContext.Reset(context);
        config->mCombatContext.Reset(context);
        config->mUnderAttackContext.Reset(context);
        config->mGettingHitContext.Reset(context);
        resource.Reset(new AIIndividualResource());
        AddCounted(resource->mConfigurations, config);
        resource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
        resource->mIsWaypointBased = false;
        resource->ApplyTo(*individual);
        individual->Update(AITimeSlice());
        EXPECT_EQ(individual->GetCurrentContext(), context);
    }

    Vector3 WaypointPosition(uint16_t id) const { return level.Terrain().GetGrid()->Get(id).GetPosition(); }
    // The move target at the point, heading for the waypoint at (wx, wy).
    void Target(const Vector3& point, float wx, float wy, const AIPosture& posture)
    {
        individual->SetMovePosition(point, level.WaypointAt(wx, wy), posture);
    }
    AIBodyGoalMove& Move() { return *individual->GetBody().FindGoal<AIBodyGoalMove>(); }
    AIBodyGoal* Slot(int32_t slot) const { return individual->GetBody().GetSlot(slot); }

    // One think of the step at the clock's time, then the body's update; the clock moves on by the step.
    int32_t Step(AIAction& action)
    {
        AITimeSlice slice;
        slice.mTime = time;
        slice.mPeriod = step;
        const int32_t result = action.Update(*individual, slice);
        AIFrameTime frame;
        frame.mTime = time;
        frame.mStep = step;
        individual->GetBody().Update(frame);
        time += step;
        return result;
    }

    NavigationTestLevel level;
    Counted<AIKinematicBody> body{new AIKinematicBody()};
    Counted<Individual> individual{new Individual()};
    Counted<AIIndividualResource> resource;
    float time = 0.0f;
    float step = 0.1f;
};

} // namespace move_test
