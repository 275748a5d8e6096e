#include "ai/squads/navigation/AINavigationServices.h"

#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "tests/ai/squads/navigation/NavigationTestLevel.h"
#include "tests/support/AINavigationServiceContract.h"

#include <memory>

namespace
{

// The AI's own services over a level made of the points, installed in both slots while the maker lives.
struct RealMaker
{
    RealMaker()
    {
        mPreviousNearest = AINearestWaypointService::Install(&AINavigationServices::Instance());
        mPreviousClaims = AIWaypointClaimsService::Install(&AINavigationServices::Instance());
    }
    ~RealMaker()
    {
        mLevel.reset();
        AINearestWaypointService::Install(mPreviousNearest);
        AIWaypointClaimsService::Install(mPreviousClaims);
    }
    AINearestWaypointService& Nearest() { return *AINearestWaypointService::Get(); }
    AIWaypointClaimsService& Claims() { return *AIWaypointClaimsService::Get(); }
    void Place(const std::vector<Vector3>& points)
    {
        mLevel.reset();
        mLevel = std::make_unique<NavigationTestLevel>();
        EXPECT_TRUE(mLevel->LoadText(PointsNavText(points, std::string())));
    }
    bool Holds(const AIObjectRef& claimer)
    {
        const AIWaypointClaimEntry* entry = mLevel->Terrain().GetClaims()->FindClaim(claimer);
        return entry != nullptr && !entry->mWaypoints.IsEmpty();
    }

    std::unique_ptr<NavigationTestLevel> mLevel;
    AINearestWaypointService* mPreviousNearest = nullptr;
    AIWaypointClaimsService* mPreviousClaims = nullptr;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(AINavigation, AINavigationServiceContract, RealMaker);

// Without a level the services stand for a level without navigation.
TEST(AINavigationServices, WithoutATerrainManagerNothingIsFoundOrClaimed)
{
    AINavigationServices& services = AINavigationServices::Instance();
    ASSERT_EQ(AITerrainManager::GetCurrent(), nullptr);
    EXPECT_FALSE(services.HasWaypoints());
    EXPECT_EQ(services.FindNearestWaypoint(Vector3(0.0f, 0.0f, 0.0f), 3), kNoWaypoint);
    EXPECT_EQ(services.GetVisibilityClass(0, 1, 0), 0);
    services.ClaimWaypointsInBox(AIObjectRef(), Box(), Matrix4x4::Identity, 0.0f);
    services.RemoveClaim(AIObjectRef());
}
