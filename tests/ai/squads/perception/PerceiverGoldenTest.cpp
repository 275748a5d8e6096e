// Scenario S0, a perceiver: soldier A (Blue) stands at the origin looking up +y with the built-in perception. P (Red)
// walks in from the left across A's view, posting its sight (tested at its two target points) and its steps' sound as
// soldiers do; a friend F stands beside A. At 3 s P's shot cracks past A; from 5 s a wall hides P; at 8 s P dies. The
// trace has a line per think and one per change: the alert level, records gained and lost, coming into and going out
// of sight, the lines the knowledge collected, and the AI generator's draws.

#include "ai/squads/perception/AIThreatKnowledge.h"
#include "tests/ai/AIHarness.h"
#include "tests/ai/squads/perception/PerceptionTestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace perception_test;

namespace
{

class Perceiver : public PerceptionWorld
{
protected:
    std::string Name(const AIObjectRef& object) const
    {
        return object == Things::Ref(*mHostile) ? "P" : object == Things::Ref(*mFriend) ? "F" : "?";
    }

    std::vector<std::string> Run()
    {
        std::vector<std::string> trace;
        mHostile = &Add(Vector3(-20.0f, 25.0f, 0.0f));
        mFriend = &Add(Vector3(2.0f, 0.0f, 0.0f), false);
        mHostile->mVelocity = Vector3(2.0f, -0.5f, 0.0f);
        mHostile->mTargetPoints = {Vector3(), Vector3()};
        AIStimulus* sight = PostSight(*mHostile, AIStimulus::kFlagSecond | AIStimulus::kFlagThird);
        AIStimulus* steps = PostSound(mHostile, mHostile->mPosition, 0.0f, 0.0f, 60.0f);
        (void)PostSight(*mFriend);
        AIDrawLog log(trace);
        float time = 0.0f;
        int32_t level = mKnowledge.GetAlertLevel();
        bool tracked = false;
        bool inSight = false;
        for (int think = 0; think < 60; ++think)
        {
            time += 0.2f;
            // P keeps walking until the wall; it moves its stimuli with it.
            if (time < 5.0f)
            {
                mHostile->mPosition = mHostile->mPosition + mHostile->mVelocity * 0.2f;
            }
            else
            {
                mHostile->mVelocity = Vector3();
                mBody.mBlockedEnds = {mHostile->mPosition, mHostile->mTargetPoints[0], mHostile->mTargetPoints[1]};
            }
            mHostile->mEye = mHostile->mPosition + Vector3(0.0f, 0.0f, 1.6f);
            mHostile->mTargetPoints = {mHostile->mPosition + Vector3(0.0f, 0.0f, 1.0f), mHostile->mEye};
            sight->mPosition = mHostile->mPosition;
            sight->mVelocity = mHostile->mVelocity;
            steps->mPosition = mHostile->mPosition;
            steps->mStrength = mHostile->mVelocity.LengthSquared() > 0.0f ? 0.3f : 0.0f;
            if (think == 15)
            {
                (void)PostSound(nullptr, Vector3(0.5f, 1.0f, 1.5f), 0.5f, 6.0f, 15.0f, 4, AIStimulus::kFlagGunfire);
            }
            if (think == 16)
            {
                mManager->GetStimuli().Setup();
                sight = PostSight(*mHostile, AIStimulus::kFlagSecond | AIStimulus::kFlagThird);
                steps = PostSound(mHostile, mHostile->mPosition, 0.0f, 0.0f, 60.0f);
            }
            if (think == 40)
            {
                mHostile->mHealth = 0.0f;
            }
            char line[96];
            std::snprintf(line, sizeof(line), "think A %.4f", time);
            trace.emplace_back(line);
            mKnowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
            mKnowledge.DropDeadThreats();
            if (mKnowledge.GetAlertLevel() != level)
            {
                trace.push_back("alert A " + std::to_string(level) + "->" + std::to_string(mKnowledge.GetAlertLevel()));
                level = mKnowledge.GetAlertLevel();
            }
            const int32_t slot = mKnowledge.FindThreat(Things::Ref(*mHostile));
            if ((slot >= 0) != tracked)
            {
                tracked = slot >= 0;
                trace.push_back(std::string(tracked ? "threat+" : "threat-") + " A P");
            }
            const bool seen = slot >= 0 && mKnowledge.GetThreat(slot).IsInSight();
            if (seen != inSight)
            {
                inSight = seen;
                trace.push_back(std::string("sight A P ") + (seen ? "in" : "out"));
            }
            if (slot >= 0)
            {
                const AIThreat& record = mKnowledge.GetThreat(slot);
                std::snprintf(line, sizeof(line), "record A P suspicion=%.4f confirmation=%.4f uncertainty=%.4f",
                              record.mSuspicion, record.mConfirmation, record.mUncertainty);
                trace.emplace_back(line);
            }
            for (const String& message : mKnowledge.GetMessages())
            {
                trace.push_back(std::string("say A ") + message.GetText());
            }
        }
        return trace;
    }

    Thing* mHostile = nullptr;
    Thing* mFriend = nullptr;
};

} // namespace

TEST_F(Perceiver, ScenarioS0MatchesItsGolden)
{
    const std::vector<std::string> trace = Run();
    ExpectGoldenTrace("perceiver", trace);
}

// The same scenario again gives the same trace; one extra draw of the generator changes it.
TEST(PerceiverRuns, AreReproducibleAndEveryDrawCounts)
{
    struct Once : Perceiver
    {
        void TestBody() override {}
        using Perceiver::mManager;
        using Perceiver::Run;
    };
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::vector<std::string> drawn;
    {
        Once run;
        first = run.Run();
    }
    {
        Once run;
        second = run.Run();
    }
    {
        Once run;
        (void)run.mManager->Random("extra");
        drawn = run.Run();
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, drawn);
}
