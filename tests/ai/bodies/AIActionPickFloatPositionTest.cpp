#include "ai/bodies/AIActionPickFloatPosition.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AIRandom.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using action_test::Rig;
using action_test::Thing;
using action_test::Things;

namespace
{

// A wall across +y at the given distance: the sweep stops there.
AIFloatSweep WallAt(float y)
{
    return [y](const Vector3& start, const Vector3& end, Vector3& hit)
    {
        if (end.y <= y)
        {
            return false;
        }
        const float t = (y - start.y) / (end.y - start.y);
        hit = start + (end - start) * t;
        return true;
    };
}

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

} // namespace

// Three quarters of the way at the individual's own height, to the target or to the obstacle before it.
TEST(AIFloatPositions, PursuitPoints)
{
    const Vector3 start(1.0f, 2.0f, 3.0f);
    ExpectNear(ChooseFloatPursuitPoint(start, Vector3(1.0f, 22.0f, 9.0f), nullptr), Vector3(1.0f, 17.0f, 3.0f));
    ExpectNear(ChooseFloatPursuitPoint(start, Vector3(1.0f, 22.0f, -9.0f), WallAt(10.0f)), Vector3(1.0f, 8.0f, 3.0f));
}

// The search point lies 25 to 75 per cent along a horizontal 20 with a rise of up to 10, or along the free part of it.
TEST(AIFloatPositions, SearchPoints)
{
    struct Case
    {
        const char* mName;
        float mDraws[4];
        bool mWall;
        Vector3 mPoint;
    };
    const Case cases[] = {
        {"along +x, no rise, a quarter", {1.0f, 0.5f, 0.0f, 0.0f}, false, Vector3(5.0f, 0.0f, 0.0f)},
        {"along -y, full rise, three quarters",
         {0.5f, 0.0f, 0.99999994f, 0.99999994f},
         false,
         Vector3(0.0f, -15.0f, 7.5f)},
        // Both horizontal draws 0.5 normalised nothing and gave no point at all.
        {"no direction falls back to +y", {0.5f, 0.5f, 0.5f, 0.5f}, false, Vector3(0.0f, 10.0f, 2.5f)},
        {"a wall halfway", {0.5f, 1.0f, 0.0f, 0.5f}, true, Vector3(0.0f, 5.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ExpectNear(ChooseFloatSearchPoint(Vector3(), c.mDraws, c.mWall ? WallAt(10.0f) : nullptr), c.mPoint);
    }
    // Over a run of the AI generator every point stays within its band.
    AIRandom random;
    for (int i = 0; i < 500; ++i)
    {
        float draws[4];
        for (float& draw : draws)
        {
            draw = random.Float("test");
        }
        const Vector3 point = ChooseFloatSearchPoint(Vector3(), draws, nullptr);
        const float horizontal = std::sqrt(point.x * point.x + point.y * point.y);
        ASSERT_GE(horizontal, 5.0f - 1e-3f);
        ASSERT_LE(horizontal, 15.0f + 1e-3f);
        ASSERT_GE(point.z, 0.0f);
        ASSERT_LE(point.z, 7.5f);
    }
}

// The steps set the move position and finish at once; a pursuit without a record of its target fails.
TEST(AIFloatPositions, TheStepsSetTheMovePosition)
{
    RegisterAI();
    Rig rig;
    rig.self.mPosition = Vector3(0.0f, 0.0f, 4.0f);
    Counted<AIActionPickFloatPursuitPosition> pursuit(new AIActionPickFloatPursuitPosition());
    const Vector3 before = rig.individual->GetMoveTargetPosition();
    EXPECT_EQ(pursuit->Init(*rig.individual, 0.0f), AIAction::kFailed);
    EXPECT_EQ(rig.individual->GetMoveTargetPosition(), before);
    Thing hostile;
    rig.AddThreat(hostile, 1.0f).mLastSeenPosition = Vector3(0.0f, 8.0f, 0.0f);
    rig.individual->SetCurrentTarget(Things::Ref(hostile));
    EXPECT_EQ(pursuit->Init(*rig.individual, 0.0f), AIAction::kDone);
    ExpectNear(rig.individual->GetMoveTargetPosition(), Vector3(0.0f, 6.0f, 4.0f));
    EXPECT_EQ(rig.individual->GetMoveTargetWaypoint(), AIIndividual::kNoWaypoint);

    Counted<AIManager> manager(new RecordingAIManagerBase());
    AIManager::SetCurrent(manager.Get());
    manager->GetRandom().SetState(12345u);
    AIRandom copy;
    copy.SetState(12345u);
    float draws[4];
    for (float& draw : draws)
    {
        draw = copy.Float("test");
    }
    Counted<AIActionPickFloatSearchPosition> search(new AIActionPickFloatSearchPosition());
    EXPECT_EQ(search->Init(*rig.individual, 0.0f), AIAction::kDone);
    ExpectNear(rig.individual->GetMoveTargetPosition(), ChooseFloatSearchPoint(rig.self.mPosition, draws, nullptr));
    EXPECT_EQ(manager->GetRandom().GetState(), copy.GetState());
    AIManager::SetCurrent(nullptr);
}
