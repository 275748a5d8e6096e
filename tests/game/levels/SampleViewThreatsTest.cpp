// The player's view keeps the AI's own threat knowledge in the sample level: made at its first threat update with the
// built-in perception, perceiving through the eye of the view's AI body, it learns of the guards ahead of the player
// from the stimuli their soldiers post and follows them with its alert level; the view's going ends it.

#include "tests/game/levels/SampleLevelFixture.h"

#include "ai/bodies/AIBodyInterface.h"
#include "ai/squads/perception/AIThreatKnowledge.h"
#include "ai/squads/perception/AIViewThreats.h"

#include <gtest/gtest.h>

namespace
{

class SampleViewThreats : public SampleLevelFixture
{
};

} // namespace

TEST_F(SampleViewThreats, ThePlayersViewKeepsRealThreatKnowledgeOfTheGuards)
{
    StartLevel();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(mView, nullptr);
    EXPECT_EQ(AIThreatService::Get(), &AIViewThreats::Instance());
    ASSERT_TRUE(Run(Idle(), 30));
    const AIThreatKnowledge* knowledge = AIViewThreats::Instance().FindKnowledge(mView);
    ASSERT_NE(knowledge, nullptr);
    EXPECT_TRUE(knowledge->GetOwner() == mPlayer->GetAIObjectRef());
    auto* body = RttiCast<AIBodyInterface>(mView->GetAIBody());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(knowledge->GetSensor(), body->GetLookFacet());
    ASSERT_NE(knowledge->GetPerception(), nullptr);
    EXPECT_EQ(knowledge->GetPerception()->mDirectSensitivity.Evaluate(70.0f), 0.5f);

    int tracked = 0;
    for (int32_t i = 0; i < AIThreatKnowledge::kMaxThreats; ++i)
    {
        tracked += knowledge->GetThreat(i).IsInUse() ? 1 : 0;
    }
    EXPECT_GT(tracked, 0) << "the guards ahead";
    EXPECT_GE(knowledge->GetAlertLevel(), AIThreatKnowledge::kLevelSuspected);

    FirstPerson* view = mView;
    mApplication->EndLevel();
    mStarted = false;
    EXPECT_EQ(AIViewThreats::Instance().FindKnowledge(view), nullptr);
}
