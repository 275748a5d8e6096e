// The move steps on navigation from outside: the input draws a small map of floor and wall cells (tools/navbuild's
// builder makes its waypoints, links and visibility), where a soldier on the kinematic body stands and where it is
// sent (any cell, off its waypoint, in any posture), its threats (seen or not, confirmed or not, with or without a
// waypoint), an ordered arrival time of awkward numbers, and whether it moves to contact; the step then runs up to 200
// thinks, each followed by the body's update, and ends or is aborted. Nothing may crash, hang or leak; no position,
// steering direction, speed or aim that is not a number may come out; a step's result is 0, 1 or 2; and when the
// step ends, body-goal slots 3 to 6 are empty.

#include "ai/agents/AICommand.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/agents/actions/moves/AIActionMoveToPosition.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "ai/bodies/goals/AIBodyGoalTarget.h"
#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "base/containers/Counted.h"
#include "fuzz/FuzzAIWorld.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzIndividual.h"
#include "fuzz/FuzzNavMap.h"
#include "tests/ai/AIKinematicBody.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr size_t kLargestInput = 512;
constexpr int kThinks = 200;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void Check(bool holds)
{
    if (!holds)
    {
        std::abort();
    }
}

void CheckGoals(AIBodyGoalContainer& goals)
{
    const auto* move = goals.FindGoal<AIBodyGoalMove>();
    Check(IsFinite(move->mMoveVector) && std::isfinite(move->mSpeedCap) && std::isfinite(move->mSpeedFactor) &&
          std::isfinite(move->mSteeringDistance));
    for (int32_t i = 0; i < move->mPath.GetCount(); ++i)
    {
        Check(IsFinite(move->mPath.GetPoint(i).mPosition));
    }
    const auto* look = goals.FindGoal<AIBodyGoalLookAt>();
    Check(!look->IsActive() || IsFinite(look->mTargetPosition));
}

int RunOne(const uint8_t* data, size_t size)
{
    FuzzBytes bytes(data, size);
    const fuzz_nav::Map level = fuzz_nav::DrawMap(bytes);
    if (level.mTerrain == nullptr)
    {
        return 0;
    }
    const Counted<AITerrainManager>& terrain = level.mTerrain;
    const AIWaypointGrid& grid = *terrain->GetGrid();

    Counted<AIKinematicBody> body(new AIKinematicBody());
    body->mPosition = fuzz_nav::PointIn(bytes, level);
    body->mHasPostures = bytes.Bit();
    Counted<AIIndividual> individual(new AIIndividual());
    body->Bind(&individual->GetBody());
    individual->Attach(body.Get(), body->GetObjectRef(), true);
    individual->GetThreats().Init(nullptr, body->GetObjectRef(), nullptr);
    fuzz_individual::AddBodyGoals(*individual, *body, false);
    AIBodyGoalContainer& goals = individual->GetBody();

    // The threats stand on cells of their own; one without a waypoint answers none.
    std::vector<Counted<AIKinematicBody>> enemies;
    const int threatCount = bytes.Byte() % 4;
    for (int i = 0; i < threatCount; ++i)
    {
        if (fuzz_individual::AddThreat(bytes, level, *individual, enemies) != nullptr && i == 0)
        {
            individual->SetCurrentTarget(enemies.back()->GetObjectRef());
        }
    }

    const Vector3 target = fuzz_nav::PointIn(bytes, level);
    const uint8_t waypointChoice = bytes.Byte();
    uint16_t waypoint = AIIndividual::kNoWaypoint;
    if (waypointChoice < 200)
    {
        waypoint = static_cast<uint16_t>(waypointChoice % grid.GetCount());
    }
    else if (waypointChoice < 230)
    {
        // An id past the level's waypoints, as a stale order could carry.
        waypoint = static_cast<uint16_t>(grid.GetCount() + waypointChoice);
    }
    individual->SetMovePosition(target, waypoint, AIPosture::Get(bytes.Byte() % 4));
    if (bytes.Bit())
    {
        AICommand order;
        order.mType = bytes.Bit() ? AICommand::kMoveTo : AICommand::kMoveUp;
        order.mValue3 = bytes.Float();
        individual->QueueCommand(order);
    }

    AIActionMoveToPosition move;
    AIActionMoveToContact contact;
    AIActionMoveToPosition& action = bytes.Bit() ? static_cast<AIActionMoveToPosition&>(contact) : move;
    float time = static_cast<float>(bytes.Byte());
    const float step = 0.05f + static_cast<float>(bytes.Byte() % 8) * 0.05f;
    int32_t result = action.Init(*individual, time);
    Check(result >= 0 && result <= 2);
    for (int think = 0; think < kThinks && result == 0; ++think)
    {
        AITimeSlice slice;
        slice.mTime = time;
        slice.mPeriod = step;
        result = action.Update(*individual, slice);
        Check(result >= 0 && result <= 2);
        AIFrameTime frame;
        frame.mTime = time;
        frame.mStep = step;
        goals.Update(frame);
        Check(IsFinite(body->mPosition) && std::isfinite(body->mHeading));
        CheckGoals(goals);
        time += step;
        // A threat comes into view on the way, or leaves it.
        if (!bytes.AtEnd() && (bytes.Byte() & 7) == 0 && individual->GetThreats().NextThreat(nullptr) != nullptr)
        {
            AIThreat* first = individual->GetThreats().NextThreat(nullptr);
            first->mSightLevel = first->mSightLevel > 0.0f ? 0.0f : 1.0f;
        }
    }
    if (result == 0)
    {
        action.OnAbort(*individual, time);
    }
    else
    {
        action.OnFinish(*individual, time);
    }
    for (int32_t slot = 3; slot <= 6; ++slot)
    {
        Check(goals.GetSlot(slot) == nullptr);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_ai::SetupOnce();
    if (size > kLargestInput)
    {
        return 0;
    }
    return RunCheckingHeapLeaks([&] { return RunOne(data, size); });
}
