#include "ai/AILibrary.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/actions/moves/AIActionFloatToPosition.h"
#include "base/math/Random.h"
#include "core/object/MsgBase.h"
#include "tests/ai/AITestAgents.h"

#include <gtest/gtest.h>

namespace
{

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

// The pull towards the target eases off within 10 m; a body at rest makes no probe and draws nothing.
TEST(AIFloatSteering, PullAndProbe)
{
    struct Case
    {
        const char* mName;
        Vector3 mVelocity;
        bool mHit;
        // The expected velocity when no push: 2 (desired - current).
        Vector3 mSteering;
        bool mDraws;
    };
    // Target 5 m ahead along +y at float speed 4: desired (0, 2, 0).
    const Case cases[] = {
        {"at rest", Vector3(), true, Vector3(0.0f, 4.0f, 0.0f), false},
        {"moving, nothing met", Vector3(1.0f, 0.0f, 0.0f), false, Vector3(-2.0f, 4.0f, 0.0f), true},
        {"moving, the probe meets a wall", Vector3(1.0f, 0.0f, 0.0f), true, Vector3(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        AIFloatSteeringInput input;
        input.mPosition = Vector3(0.0f, 0.0f, 1.0f);
        input.mVelocity = c.mVelocity;
        input.mTarget = Vector3(0.0f, 5.0f, 1.0f);
        input.mFloatSpeed = 4.0f;
        input.mRadius = 0.5f;
        uint32_t seed = 77u;
        uint32_t expectedSeed = 77u;
        Vector3 unit;
        RandomUnitVector3(unit, expectedSeed);
        int probes = 0;
        // A hit 1.5 m out from the raised start: w = 1 - 0.5 (1.5 - 0.5) = 0.5, a push straight back.
        const AIFloatProbe probe = [&](const Vector3& start, const Vector3& end, Vector3& hit)
        {
            ++probes;
            ExpectNear(start, Vector3(0.0f, 0.0f, 1.5f));
            ExpectNear(end - start, unit * 2.5f);
            hit = start + unit * 1.5f;
            return c.mHit;
        };
        const Vector3 velocity = ComputeFloatVelocity(input, seed, probe);
        EXPECT_EQ(probes, c.mDraws ? 1 : 0);
        EXPECT_EQ(seed, c.mDraws ? expectedSeed : 77u);
        ExpectNear(velocity, c.mDraws && c.mHit ? unit * -2.5f : c.mSteering);
    }
}

// The probe's seed starts again at every level start and is apart from the AI generator.
TEST(AIFloatSteering, TheProbeSeedIsResetAtLevelStart)
{
    RegisterAI();
    Counted<AIManager> manager(new RecordingAIManagerBase());
    GetFloatProbeSeed() = 1234u;
    MsgInit init;
    manager->OnInit(init);
    EXPECT_EQ(GetFloatProbeSeed(), 0u);
    AIFloatSteeringInput input;
    input.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
    input.mFloatSpeed = 1.0f;
    const uint32_t generator = manager->GetRandom().GetState();
    (void)ComputeFloatVelocity(input, GetFloatProbeSeed(), nullptr);
    EXPECT_NE(GetFloatProbeSeed(), 0u);
    EXPECT_EQ(manager->GetRandom().GetState(), generator);
    ResetFloatProbeSeed();
}
