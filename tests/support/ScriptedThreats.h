/*
 * Answers threat queries from public fields that a test fills in, and keeps what it is told for
 * the test to check. A caller walks the records by passing back each index it was given, from -1
 * until -1 returns. Forgetting a view ends the walk for that view alone.
 */
#pragma once

#include "entity/services/AIThreatService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class Actor;
class CoreObject;

// The AI's threat knowledge as a test scripts it: the records it hands out (for every view alike) and everything it
// is told. Installed while it lives.
class ScriptedThreats : public AIThreatService
{
public:
    ScriptedThreats() { mPrevious = Install(this); }
    ~ScriptedThreats() override { Install(mPrevious); }

    void UpdateThreats(CoreObject* view, Actor* owner, float dt) override
    {
        mLog.push_back("update");
        mView = view;
        mOwner = owner;
        mDt = dt;
    }
    void UpdateAlertLevel(CoreObject*) override { mLog.push_back("alert"); }
    int NextConfirmedThreat(CoreObject* view, int previous, AIThreatReport& report) override
    {
        // With two records, previous values of -1, 0 and 1 give 0, 1 and -1; report is left
        // unwritten at the end.
        const int next = previous + 1;
        if (IsForgotten(view) || next >= int(mRecords.size()))
        {
            return -1;
        }
        report = mRecords[size_t(next)];
        return next;
    }
    // Only notes the call: mRecords is unchanged, so the entity's record is still handed out.
    void RemoveThreat(CoreObject*, CoreObject* entity) override
    {
        mLog.push_back("remove");
        mRemoved = entity;
    }
    void ForgetView(CoreObject* view) override { mForgotten.push_back(view); }
    // While mDead is null, a reference holding a null object counts as dead and every other one as
    // alive.
    bool IsAlive(const AIObjectRef& object) override { return object.mObject != mDead; }
    CoreObject* GetSquad(CoreObject* agent) override { return agent == mAgent ? mSquad : nullptr; }
    void ReportThreatSeen(CoreObject* squad, const AIObjectRef& threat) override
    {
        // A wrong squad fails the test without stopping it, and the threat is still recorded.
        EXPECT_EQ(squad, mSquad);
        mReported.push_back(threat.mObject);
    }
    void RegisterAtWaypoint(const AIObjectRef&, uint16_t waypoint, float value) override
    {
        mWaypoints.push_back(waypoint);
        EXPECT_EQ(value, 0.0f);
    }

    bool IsForgotten(CoreObject* view) const
    {
        for (CoreObject* forgotten : mForgotten)
        {
            if (forgotten == view)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<AIThreatReport> mRecords;
    // Holds "update", "alert" and "remove" in call order; the other calls leave no line here.
    std::vector<std::string> mLog;
    std::vector<CoreObject*> mReported;
    std::vector<CoreObject*> mForgotten;
    std::vector<uint16_t> mWaypoints;
    CoreObject* mView = nullptr;
    Actor* mOwner = nullptr;
    float mDt = 0.0f;
    CoreObject* mRemoved = nullptr;
    CoreObject* mDead = nullptr;
    CoreObject* mAgent = nullptr;
    CoreObject* mSquad = nullptr;
    // Put back by the destructor, so nested instances must end in reverse order.
    AIThreatService* mPrevious = nullptr;
};
