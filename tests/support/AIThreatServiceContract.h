#pragma once

#include "core/object/CoreObject.h"
#include "entity/services/AIThreatService.h"

#include <gtest/gtest.h>

#include <vector>

// What every threat service behind the players' views does alike, the scripted fake of the view tests and the AI's
// own: the confirmed records of a view come in increasing index order after the one given and end with -1, with the
// record written; a view gone answers none; telling it of a view it never knew, or dropping what it does not hold,
// changes nothing; the living and the dead are told apart. A maker type M gives the implementation under test:
//
//     AIThreatService& M::Service();
//     CoreObject* M::View();                           // a view the service keeps knowledge for
//     AIObjectRef M::AddConfirmedThreat(bool alive);    // a confirmed threat in the view's knowledge
//
// and keeps what it makes alive while it lives. Each test binary instantiates the suite with its maker.
template <typename Maker>
class AIThreatServiceContract : public testing::Test
{
protected:
    std::vector<int> Walk(CoreObject* view, std::vector<AIThreatReport>* reports = nullptr)
    {
        std::vector<int> indexes;
        AIThreatReport report;
        AIThreatService& service = mMaker.Service();
        for (int index = service.NextConfirmedThreat(view, -1, report); index >= 0 && indexes.size() < 8;
             index = service.NextConfirmedThreat(view, index, report))
        {
            indexes.push_back(index);
            if (reports != nullptr)
            {
                reports->push_back(report);
            }
        }
        return indexes;
    }

    Maker mMaker;
};

TYPED_TEST_SUITE_P(AIThreatServiceContract);

TYPED_TEST_P(AIThreatServiceContract, ConfirmedRecordsComeInIndexOrderAndEnd)
{
    CoreObject* view = this->mMaker.View();
    EXPECT_TRUE(this->Walk(view).empty());
    const AIObjectRef first = this->mMaker.AddConfirmedThreat(true);
    const AIObjectRef second = this->mMaker.AddConfirmedThreat(false);
    std::vector<AIThreatReport> reports;
    const std::vector<int> indexes = this->Walk(view, &reports);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_LT(indexes[0], indexes[1]);
    EXPECT_TRUE(reports[0].mObject == first);
    EXPECT_TRUE(reports[1].mObject == second);
    EXPECT_NE(reports[0].mFlags & AIThreatReport::kValid, 0u);
    AIThreatService& service = this->mMaker.Service();
    EXPECT_TRUE(service.IsAlive(first));
    EXPECT_FALSE(service.IsAlive(second));
}

TYPED_TEST_P(AIThreatServiceContract, AViewGoneAnswersNoRecordAndStrangersChangeNothing)
{
    CoreObject* view = this->mMaker.View();
    (void)this->mMaker.AddConfirmedThreat(true);
    AIThreatService& service = this->mMaker.Service();
    CoreObject stranger;
    AIThreatReport report;
    service.UpdateAlertLevel(&stranger);
    service.RemoveThreat(&stranger, view);
    service.RemoveThreat(view, &stranger);
    service.ForgetView(&stranger);
    EXPECT_EQ(this->Walk(view).size(), 1u);
    service.ForgetView(view);
    EXPECT_EQ(service.NextConfirmedThreat(view, -1, report), -1);
}

TYPED_TEST_P(AIThreatServiceContract, AnAgentWithoutASquadHasNone)
{
    CoreObject agent;
    EXPECT_EQ(this->mMaker.Service().GetSquad(&agent), nullptr);
    EXPECT_EQ(this->mMaker.Service().GetSquad(nullptr), nullptr);
}

REGISTER_TYPED_TEST_SUITE_P(AIThreatServiceContract, ConfirmedRecordsComeInIndexOrderAndEnd,
                            AViewGoneAnswersNoRecordAndStrangersChangeNothing, AnAgentWithoutASquadHasNone);
