/*
 * Checks AIViewThreats, which keeps an AIThreatKnowledge per view and answers queries by record
 * index. RealMaker runs the shared service contract against it, and the ViewThreats tests cover
 * what needs the concrete type. They post stimuli, update the knowledge directly and compare the
 * service's answers with the knowledge's own records.
 */
#include "ai/squads/perception/AIViewThreats.h"

#include "tests/ai/squads/perception/PerceptionTestWorld.h"
#include "tests/support/AIThreatServiceContract.h"

#include <gtest/gtest.h>

#include <deque>

using namespace perception_test;

namespace
{

// The AI's own service, with a view's knowledge made for a scripted owner and its confirmed threats.
struct RealMaker
{
    AIThreatService& Service() { return mThreats; }
    CoreObject* View() { return &mView; }
    // Confirms the threat directly, without any sensing. The size is read after the insertion, so
    // the first thing stands at y = 10 and the second at y = 20.
    AIObjectRef AddConfirmedThreat(bool alive)
    {
        Thing& thing = mThings.emplace_back();
        thing.mHealth = alive ? 1.0f : 0.0f;
        thing.mPosition = Vector3(0.0f, 10.0f * float(mThings.size()), 0.0f);
        const AIObjectRef object = Things::Ref(thing);
        mThreats.Knowledge(&mView, Things::Ref(mOwner), &mEye).ConfirmThreat(object);
        return object;
    }

    AILevelDatabase mLevel;
    AIViewThreats mThreats;
    CoreObject mView;
    Thing mOwner;
    EyeBody mEye;
    // A deque, because growing it at the end leaves references to earlier things valid, whereas a
    // vector could move them.
    std::deque<Thing> mThings;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(AIViewThreats, AIThreatServiceContract, RealMaker);

namespace
{

// The knowledge that mThreats makes is separate from the inherited mKnowledge, so Think() does not
// update it.
class ViewThreats : public PerceptionWorld
{
protected:
    AIViewThreats mThreats;
    CoreObject mView;
};

} // namespace

// The view's knowledge is the built-in perception's, keeps its records by slot, reports a record's time in sight as
// its time since perceived and drops a threat by the entity behind it.
TEST_F(ViewThreats, AViewsKnowledgeUsesTheBuiltInPerceptionAndReportsByRecord)
{
    EXPECT_EQ(mThreats.FindKnowledge(&mView), nullptr);
    AIThreatKnowledge& knowledge = mThreats.Knowledge(&mView, Things::Ref(mOwner), &mBody);
    EXPECT_EQ(mThreats.FindKnowledge(&mView), &knowledge);
    ASSERT_NE(knowledge.GetPerception(), nullptr);
    EXPECT_EQ(knowledge.GetPerception()->mDirectSensitivity.Evaluate(70.0f), 0.5f);

    Thing& near = Add(mBody.mEye + Vector3(0.0f, 5.0f, 0.0f));
    Thing& far = Add(mBody.mEye + Vector3(0.0f, 50.0f, 0.0f));
    (void)PostSight(near);
    (void)PostSight(far, 0);
    knowledge.Update(&mBody, mConfiguration.Get(), 0.2f, 1.0f, 1.0f);
    AIThreatReport report;
    // Passing -1 starts the walk and passing the last index resumes it after that record; -1 comes
    // back when no confirmed threat is left.
    const int index = mThreats.NextConfirmedThreat(&mView, -1, report);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(report.mObject == Things::Ref(near));
    EXPECT_EQ(report.mTimeSincePerceived, knowledge.GetThreat(index).mTimeInSight);
    EXPECT_EQ(report.mFlags, knowledge.GetThreat(index).mFlags);
    EXPECT_EQ(mThreats.NextConfirmedThreat(&mView, index, report), -1) << "the far one is only suspected";
    bool perceived = false;
    EXPECT_EQ(mThreats.ScoreThreat(&mView, index, perceived), knowledge.GetThreatScore(Things::Ref(near)));
    EXPECT_GT(mThreats.ScoreThreat(&mView, index, perceived), 0.0f);
    const AIThreat& record = knowledge.GetThreat(index);
    EXPECT_EQ(perceived, record.mSightLevel + record.mHearingLevel > 0.0f);
    // An index of kMaxThreats must score 0 and write false to perceived, whatever the call before
    // left there.
    EXPECT_EQ(mThreats.ScoreThreat(&mView, AIThreatKnowledge::kMaxThreats, perceived), 0.0f);
    EXPECT_FALSE(perceived);

    // The alert level follows the records.
    mThreats.UpdateAlertLevel(&mView);
    EXPECT_EQ(knowledge.GetRequestedLevel(), 3);

    mThreats.RemoveThreat(&mView, reinterpret_cast<CoreObject*>(&near));
    EXPECT_EQ(knowledge.FindThreat(Things::Ref(near)), -1);
    EXPECT_GE(knowledge.FindThreat(Things::Ref(far)), 0);
    mThreats.ForgetView(&mView);
    EXPECT_EQ(mThreats.FindKnowledge(&mView), nullptr);
}

// A view whose actor changed perceives through the new one.
TEST_F(ViewThreats, AViewThatChangedItsActorPerceivesThroughTheNewOne)
{
    AIThreatKnowledge& knowledge = mThreats.Knowledge(&mView, Things::Ref(mOwner), &mBody);
    Thing other;
    EyeBody otherEye;
    // The entry is found by its view and rebound in place, so references to it stay good and the
    // view count stays at 1.
    EXPECT_EQ(&mThreats.Knowledge(&mView, Things::Ref(other), &otherEye), &knowledge);
    EXPECT_TRUE(knowledge.GetOwner() == Things::Ref(other));
    EXPECT_EQ(knowledge.GetSensor(), &otherEye);
    EXPECT_EQ(mThreats.GetViewCount(), 1);
}

TEST_F(ViewThreats, AViewNeverUpdatedHasNoRecords)
{
    CoreObject stranger;
    AIThreatReport report;
    EXPECT_EQ(mThreats.NextConfirmedThreat(&stranger, -1, report), -1);
    // The check below covers both calls: neither the query nor this update may leave an entry
    // behind.
    mThreats.UpdateThreats(&stranger, nullptr, 0.2f);
    EXPECT_EQ(mThreats.FindKnowledge(&stranger), nullptr) << "no owner, no knowledge";
}
