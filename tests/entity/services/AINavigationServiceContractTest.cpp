#include "tests/support/AINavigationServiceContract.h"
#include "tests/support/RecordingMoverServices.h"
#include "tests/support/RecordingWaypointClaims.h"

namespace
{

// The entity tests' recording fakes: waypoints are points, and every box claimed is taken to cover some.
struct RecordingMaker
{
    AINearestWaypointService& Nearest() { return mNearest; }
    AIWaypointClaimsService& Claims() { return mClaims; }
    void Place(const std::vector<Vector3>& points) { mNearest.mPoints = points; }
    bool Holds(const AIObjectRef& claimer)
    {
        return std::find(mClaims.mHolding.begin(), mClaims.mHolding.end(), claimer.mObject) != mClaims.mHolding.end();
    }

    RecordingNearestWaypoint mNearest;
    RecordingWaypointClaims mClaims;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Recording, AINavigationServiceContract, RecordingMaker);
