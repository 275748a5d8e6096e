#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AIObjectRef.h"
#include "entity/services/AIWaypointClaimsService.h"

#include <gtest/gtest.h>

#include <vector>

// What every navigation behind AINearestWaypointService and AIWaypointClaimsService does alike, the recording fakes of
// the entity tests and the AI's own over a level's data: no waypoints answer none, a position finds the waypoint it
// stands on whatever the hint, and a claim made in a box is held until it is removed. A maker type M gives the
// implementation under test:
//
//     AINearestWaypointService& M::Nearest();
//     AIWaypointClaimsService& M::Claims();
//     void M::Place(const std::vector<Vector3>& points);  // waypoints there (radius 1), none before
//     bool M::Holds(const AIObjectRef& claimer);          // whether the claimer holds a claim
//
// Each test binary instantiates the suite with its maker.
template <typename Maker>
class AINavigationServiceContract : public testing::Test
{
protected:
    // A claimer of the plain kind with no faction (claim group 0).
    class Claimer : public AIObjectInterface
    {
    public:
        bool IsValid(CoreObject*) const override { return true; }
        int GetKind(CoreObject*) const override { return 1; }
        AIObjectRef Ref() { return AIObjectRef(this, reinterpret_cast<CoreObject*>(&mWord)); }

    private:
        int mWord = 0;
    };

    Maker mMaker;
};

TYPED_TEST_SUITE_P(AINavigationServiceContract);

TYPED_TEST_P(AINavigationServiceContract, WithoutWaypointsEveryLookupAnswersNone)
{
    this->mMaker.Place({});
    AINearestWaypointService& nearest = this->mMaker.Nearest();
    EXPECT_FALSE(nearest.HasWaypoints());
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(1.0f, 2.0f, 0.0f), AINearestWaypointService::kNoWaypoint),
              AINearestWaypointService::kNoWaypoint);
}

TYPED_TEST_P(AINavigationServiceContract, APositionFindsTheWaypointItStandsOnWhateverTheHint)
{
    this->mMaker.Place({Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), Vector3(0.0f, 10.0f, 0.0f)});
    AINearestWaypointService& nearest = this->mMaker.Nearest();
    EXPECT_TRUE(nearest.HasWaypoints());
    const uint16_t none = AINearestWaypointService::kNoWaypoint;
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(9.8f, 0.3f, 0.0f), none), 1);
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(0.2f, 9.7f, 0.0f), 0), 2) << "a stale hint";
    EXPECT_EQ(nearest.FindNearestWaypoint(Vector3(0.1f, 0.0f, 0.0f), 0), 0);
}

TYPED_TEST_P(AINavigationServiceContract, AClaimInABoxIsHeldUntilItIsRemoved)
{
    this->mMaker.Place({Vector3(5.0f, 5.0f, 0.0f), Vector3(50.0f, 5.0f, 0.0f)});
    AIWaypointClaimsService& claims = this->mMaker.Claims();
    typename AINavigationServiceContract<TypeParam>::Claimer vehicle;
    typename AINavigationServiceContract<TypeParam>::Claimer other;
    // The box in the claimer's own frame, which stands at (5, 5).
    Matrix4x4 inverseWorld = Matrix4x4::Identity;
    inverseWorld(3, 0) = -5.0f;
    inverseWorld(3, 1) = -5.0f;
    claims.ClaimWaypointsInBox(vehicle.Ref(), Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)),
                               inverseWorld, 2.0f);
    EXPECT_TRUE(this->mMaker.Holds(vehicle.Ref()));
    EXPECT_FALSE(this->mMaker.Holds(other.Ref()));
    // Releasing what one does not hold changes nothing.
    claims.RemoveClaim(other.Ref());
    EXPECT_TRUE(this->mMaker.Holds(vehicle.Ref()));
    claims.RemoveClaim(vehicle.Ref());
    EXPECT_FALSE(this->mMaker.Holds(vehicle.Ref()));
}

REGISTER_TYPED_TEST_SUITE_P(AINavigationServiceContract, WithoutWaypointsEveryLookupAnswersNone,
                            APositionFindsTheWaypointItStandsOnWhateverTheHint, AClaimInABoxIsHeldUntilItIsRemoved);
