/*
 * Runs the shared threat-service contract against the scripted fake, through a maker that hands
 * the suite the service, a viewing object and a new confirmed threat on request.
 */
#include "tests/support/AIThreatServiceContract.h"
#include "tests/support/ScriptedThreats.h"

#include <deque>

namespace
{

// The scripted fake the view tests use: its records are the script's.
struct ScriptedMaker
{
    AIThreatService& Service() { return mThreats; }
    CoreObject* View() { return &mView; }
    AIObjectRef AddConfirmedThreat(bool alive)
    {
        CoreObject& object = mObjects.emplace_back();
        if (!alive)
        {
            mThreats.mDead = &object;
        }
        AIThreatReport report;
        report.mObject.mObject = &object;
        report.mFlags = AIThreatReport::kValid | AIThreatReport::kConfirmed;
        mThreats.mRecords.push_back(report);
        return report.mObject;
    }

    ScriptedThreats mThreats;
    CoreObject mView;
    // A deque keeps the addresses of earlier objects valid while emplace_back adds more; the
    // records and mDead hold such addresses.
    std::deque<CoreObject> mObjects;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(ScriptedThreats, AIThreatServiceContract, ScriptedMaker);
