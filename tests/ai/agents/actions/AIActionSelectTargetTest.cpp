#include "ai/agents/actions/AIActionSelectTarget.h"

#include "ai/agents/AICommand.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using action_test::Rig;
using action_test::Thing;
using action_test::Things;

namespace
{

// Threats 80 m away score only their danger (0.4 x danger within their weapon range), so that the test sets the
// ratio of two scores exactly.
void PlaceThreat(Thing& thing, float danger, float y = 80.0f)
{
    thing.mPosition = Vector3(0.0f, y, 0.0f);
    thing.mDanger = danger;
    thing.mRangeMax = 200.0f;
}

bool IsAimable(void* context, const AIThreat& threat)
{
    return static_cast<std::set<const CoreObject*>*>(context)->count(threat.mObject.mObject) == 1;
}

} // namespace

// The choice among the confirmed threats: the first in rank order against the first seen and aimable one.
TEST(AIChooseTarget, TheFirstThreatAgainstTheSeenOne)
{
    struct Case
    {
        const char* mName;
        // The first-ranked threat's danger and whether it is seen; the second one is always seen, danger 1.
        float mFirstDanger;
        bool mFirstSeen;
        bool mSecondAimable;
        bool mCanMove;
        float mFirstProtection;
        bool mFirstConfirmed;
        // 0 none, 1 the first, 2 the second.
        int mExpected;
    };
    const Case cases[] = {
        {"exactly 1.2 times the seen one loses to it", 1.2f, false, true, true, 0.0f, true, 2},
        {"more than 1.2 times the seen one wins", 1.25f, false, true, true, 0.0f, true, 1},
        {"a body that cannot move takes the seen one", 3.0f, false, true, false, 0.0f, true, 2},
        {"a body that cannot move and sees nobody takes the first", 3.0f, false, false, false, 0.0f, true, 1},
        {"seen but not aimable counts as unseen", 1.1f, false, false, true, 0.0f, true, 1},
        {"the first one seen is taken", 3.0f, true, true, true, 0.0f, true, 1},
        {"a protected threat is not engaged", 3.0f, true, true, true, 1.0f, true, 2},
        {"a suspected threat is not engaged", 3.0f, true, true, true, 0.0f, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Rig rig;
        Thing first;
        Thing second;
        PlaceThreat(first, c.mFirstDanger);
        PlaceThreat(second, 1.0f);
        first.mProtection = c.mFirstProtection;
        rig.AddThreat(first, c.mFirstSeen ? 1.0f : 0.0f).mConfirmation = c.mFirstConfirmed ? 1.0f : 0.5f;
        rig.AddThreat(second, 1.0f);
        ASSERT_EQ(rig.individual->GetThreats().NextThreat(nullptr)->mObject, Things::Ref(first));
        std::set<const CoreObject*> aimable = {Things::Ref(first).mObject};
        if (c.mSecondAimable)
        {
            aimable.insert(Things::Ref(second).mObject);
        }
        AITargetSituation situation;
        situation.mThreats = &rig.individual->GetThreats();
        situation.mCanMove = c.mCanMove;
        situation.mCanAimAt = &IsAimable;
        situation.mContext = &aimable;
        const AIObjectRef expected =
            c.mExpected == 1 ? Things::Ref(first) : (c.mExpected == 2 ? Things::Ref(second) : AIObjectRef());
        EXPECT_EQ(ChooseTarget(situation), expected);
    }
}

// An order with a target decides alone; one whose target is no object does not.
TEST(AIChooseTarget, ATargetOrderOverridesTheThreats)
{
    Rig rig;
    Thing threat;
    Thing ordered;
    PlaceThreat(threat, 1.0f);
    rig.AddThreat(threat, 1.0f);
    AICommand order;
    order.mType = AICommand::kEngage;
    order.mTarget = Things::Ref(ordered);
    AITargetSituation situation;
    situation.mOrder = &order;
    situation.mThreats = &rig.individual->GetThreats();
    EXPECT_EQ(ChooseTarget(situation), Things::Ref(ordered));
    ordered.mKind = 0;
    EXPECT_EQ(ChooseTarget(situation), Things::Ref(threat));
    situation.mThreats = nullptr;
    EXPECT_EQ(ChooseTarget(situation), AIObjectRef());
}

// The search target: a suspected threat before a confirmed one out of sight; nobody when every confirmed one is in
// sight.
TEST(AIChooseTarget, SearchTargetsPreferTheSuspected)
{
    Rig rig;
    Thing inSight;
    Thing outOfSight;
    Thing suspected;
    PlaceThreat(inSight, 3.0f);
    PlaceThreat(outOfSight, 2.0f);
    PlaceThreat(suspected, 1.0f);
    rig.AddThreat(inSight, 1.0f).mFlags |= AIThreat::kInSight;
    EXPECT_EQ(ChooseSearchTarget(*rig.individual), AIObjectRef());
    rig.AddThreat(outOfSight, 0.0f);
    EXPECT_EQ(ChooseSearchTarget(*rig.individual), Things::Ref(outOfSight));
    rig.AddThreat(suspected, 0.0f).mConfirmation = 0.5f;
    EXPECT_EQ(ChooseSearchTarget(*rig.individual), Things::Ref(suspected));
}

// The select steps store what they find as the current target, and clear it when they find nobody.
TEST(AIChooseTarget, SelectStepsStoreOrClearTheTarget)
{
    for (const bool search : {false, true})
    {
        SCOPED_TRACE(search ? "search" : "select");
        Rig rig;
        rig.Ready();
        Thing threat;
        PlaceThreat(threat, 1.0f);
        rig.AddThreat(threat, 1.0f).mConfirmation = search ? 0.5f : 1.0f;
        AIActionSelectTarget select;
        AIActionSelectSearchTarget searchStep;
        AIAction& step = search ? static_cast<AIAction&>(searchStep) : select;
        EXPECT_EQ(step.Init(*rig.individual, 0.0f), AIAction::kDone);
        EXPECT_EQ(rig.individual->GetCurrentTarget(), Things::Ref(threat));
        EXPECT_EQ(step.Update(*rig.individual, AITimeSlice{0.2f, 0.2f}), AIAction::kDone);
        rig.individual->GetThreats().RemoveThreat(Things::Ref(threat));
        rig.individual->SetCurrentTarget(Things::Ref(threat));
        EXPECT_EQ(step.Init(*rig.individual, 0.2f), AIAction::kFailed);
        EXPECT_EQ(rig.individual->GetCurrentTarget(), AIObjectRef());
    }
}

// Through the individual itself: its aim test and its body's movement decide, as in the table above.
TEST(AIChooseTarget, TheIndividualsBodyDecides)
{
    for (const bool canMove : {true, false})
    {
        SCOPED_TRACE(canMove ? "moves" : "immobile");
        Rig rig;
        rig.body->mCanMove = canMove;
        rig.Ready();
        Thing unseen;
        Thing seen;
        PlaceThreat(unseen, 3.0f);
        PlaceThreat(seen, 1.0f);
        rig.AddThreat(unseen, 0.0f);
        rig.AddThreat(seen, 1.0f);
        EXPECT_EQ(ChooseTarget(*rig.individual), canMove ? Things::Ref(unseen) : Things::Ref(seen));
        EXPECT_EQ(rig.individual->GetCurrentTarget(), AIObjectRef());
    }
}
