#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "entity/services/AIObjectRef.h"
#include "entity/services/AIWaypointClaimsService.h"

#include <algorithm>
#include <vector>

// The AI's waypoint claims as the entity tests stand them in, installed while it lives: the claims and removals
// counted, the last claim kept, and the claimers holding one (each box is taken to cover waypoints). The navigation
// contract (AINavigationServiceContract.h) runs it beside the AI's own claims.
class RecordingWaypointClaims : public AIWaypointClaimsService
{
public:
    RecordingWaypointClaims() { mPrevious = Install(this); }
    ~RecordingWaypointClaims() { Install(mPrevious); }
    void ClaimWaypointsInBox(const AIObjectRef& claimer, const Box& box, const Matrix4x4&, float time) override
    {
        ++mClaims;
        mLastBox = box;
        mLastClaimer = claimer.mObject;
        mLastTime = time;
        if (std::find(mHolding.begin(), mHolding.end(), claimer.mObject) == mHolding.end())
        {
            mHolding.push_back(claimer.mObject);
        }
    }
    void RemoveClaim(const AIObjectRef& claimer) override
    {
        ++mRemovals;
        mLastClaimer = claimer.mObject;
        mHolding.erase(std::remove(mHolding.begin(), mHolding.end(), claimer.mObject), mHolding.end());
    }

    int mClaims = 0;
    int mRemovals = 0;
    Box mLastBox;
    CoreObject* mLastClaimer = nullptr;
    float mLastTime = 0.0f;
    // The claimers holding a claim: each box is taken to cover waypoints.
    std::vector<CoreObject*> mHolding;

private:
    AIWaypointClaimsService* mPrevious = nullptr;
};
