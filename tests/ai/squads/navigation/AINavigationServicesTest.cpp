/*
 * Tests the AI's navigation services against real levels: through the typed suite shared with
 * other service implementations, without a level, and with link and visibility tables filled by
 * hand. The maker installs the services and builds a level from a list of points, whose order
 * gives the waypoints their ids. The services object is a single instance that answers from the
 * current level, so a level has to be placed before anything can be found.
 */
#include "ai/squads/navigation/AINavigationServices.h"

#include "ai/squads/navigation/AITerrainManager.h"
#include "ai/squads/navigation/AIWaypointClaims.h"
#include "ai/squads/navigation/AIWaypointGrid.h"
#include "ai/squads/navigation/AIWaypointNeighbors.h"
#include "ai/squads/navigation/AIWaypointVisibility.h"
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
        // Install returns the service that was in the slot, which is kept so that the destructor
        // can put it back.
        mPreviousNearest = AINearestWaypointService::Install(&AINavigationServices::Instance());
        mPreviousClaims = AIWaypointClaimsService::Install(&AINavigationServices::Instance());
    }
    ~RealMaker()
    {
        // Dropped by hand, because a member is otherwise destroyed after the destructor's body,
        // when the slots already hold the previous services.
        mLevel.reset();
        AINearestWaypointService::Install(mPreviousNearest);
        AIWaypointClaimsService::Install(mPreviousClaims);
    }
    AINearestWaypointService& Nearest() { return *AINearestWaypointService::Get(); }
    AIWaypointClaimsService& Claims() { return *AIWaypointClaimsService::Get(); }
    void Place(const std::vector<Vector3>& points)
    {
        // The old level goes first. Assigning straight from make_unique would build the new one
        // while the old still exists, and the terrain manager has a single current instance.
        mLevel.reset();
        mLevel = std::make_unique<NavigationTestLevel>();
        EXPECT_TRUE(mLevel->LoadText(PointsNavText(points, std::string())));
    }
    bool Holds(const AIObjectRef& claimer)
    {
        const AIWaypointClaimEntry* entry = mLevel->Terrain().GetClaims()->FindClaim(claimer);
        // An entry without waypoints does not count as a claim. Place must have been called
        // before, since mLevel is used unchecked.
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
    // Asserted because a level still alive here would answer the calls below and make their
    // results meaningless.
    ASSERT_EQ(AITerrainManager::GetCurrent(), nullptr);
    EXPECT_FALSE(services.HasWaypoints());
    EXPECT_EQ(services.FindNearestWaypoint(Vector3(0.0f, 0.0f, 0.0f), 3), kNoWaypoint);
    EXPECT_EQ(services.GetVisibilityClass(0, 1, 0), 0);
    // Neither call returns anything to compare; the test is that both come back without a level.
    services.ClaimWaypointsInBox(AIObjectRef(), Box(), Matrix4x4::Identity, 0.0f);
    services.RemoveClaim(AIObjectRef());
}

// The peek areas' two questions of the level's tables: the links of a waypoint, and whether a place lies within what
// the waypoint's sector reaches at a height, measured from the waypoint or from a given place.
TEST(AINavigationServices, NeighboursAndSectorRangesComeFromTheLevelsTables)
{
    RealMaker maker;
    maker.Place({Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), Vector3(0.0f, 10.0f, 0.0f)});
    AITerrainManager& terrain = maker.mLevel->Terrain();
    Array<AINeighborList> lists;
    // The tables hold one row for each of the three waypoints. Rows 1 and 2 are left as they are,
    // so waypoint 1 has no links.
    lists.Resize(3);
    lists[0].mCount = 2;
    lists[0].mIds[0] = 1;
    lists[0].mIds[1] = 2;
    Array<AILinkCostRow> costs;
    costs.Resize(3);
    terrain.GetNeighbors()->Assign(lists, costs);
    // Waypoint 0 sees 20 units (code 3) standing and 4 (code 1) crouching along +x (sector 0), nothing elsewhere.
    Array<AIVisibilityRow> rows;
    rows.Resize(3);
    // The standing code takes the low three bits and the crouching code the next three: 3 | (1 <<
    // 3) is 11.
    rows[0].mSectors[0] = static_cast<uint8_t>(3 | (1 << 3));
    terrain.GetVisibility()->Assign(rows, 70.0f);

    AINavigationServices& services = AINavigationServices::Instance();
    Array<uint16_t> neighbours;
    // A leftover entry, to show that the call replaces the array's contents and does not add to
    // them.
    neighbours.Add(99);
    services.GetNeighborWaypoints(0, neighbours);
    ASSERT_EQ(neighbours.GetCount(), 2);
    EXPECT_EQ(neighbours[0], 1);
    EXPECT_EQ(neighbours[1], 2);
    services.GetNeighborWaypoints(1, neighbours);
    EXPECT_EQ(neighbours.GetCount(), 0);
    services.GetNeighborWaypoints(500, neighbours);
    EXPECT_EQ(neighbours.GetCount(), 0) << "an id beyond the table";

    struct Case
    {
        const char* mWhat;
        Vector3 mTarget;
        int mKind;
        bool mFromElsewhere;
        bool mSeen;
    };
    const Vector3 elsewhere(-6.0f, 0.0f, 0.0f);
    // The range is inclusive: 20 is seen and 21 is not. Along +y the sector holds code 0, so even
    // 2 units are too far. In the last two cases the targets lie 15 and 12 from the waypoint, both
    // within 20, so the first fails purely because the distance is taken from (-6, 0, 0).
    const Case cases[] = {
        {"standing, 20 along +x", Vector3(20.0f, 0.0f, 0.0f), AIWaypointVisibility::kRangeStanding, false, true},
        {"standing, 21 along +x", Vector3(21.0f, 0.0f, 0.0f), AIWaypointVisibility::kRangeStanding, false, false},
        {"crouching, 3 along +x", Vector3(3.0f, 0.0f, 0.0f), AIWaypointVisibility::kRangeCrouching, false, true},
        {"crouching, 5 along +x", Vector3(5.0f, 0.0f, 0.0f), AIWaypointVisibility::kRangeCrouching, false, false},
        {"standing, 2 along +y", Vector3(0.0f, 2.0f, 0.0f), AIWaypointVisibility::kRangeStanding, false, false},
        {"measured from elsewhere: 21 away", Vector3(15.0f, 0.0f, 0.0f), AIWaypointVisibility::kRangeStanding, true,
         false},
        {"measured from elsewhere: 18 away", Vector3(12.0f, 0.0f, 0.0f), AIWaypointVisibility::kRangeStanding, true,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // A null pointer means that the distance is measured from the waypoint itself.
        EXPECT_EQ(services.SeesPosition(0, c.mTarget, c.mKind, c.mFromElsewhere ? &elsewhere : nullptr), c.mSeen);
    }
    // An id past the end of the table sees nothing, just as it has no neighbours above.
    EXPECT_FALSE(services.SeesPosition(500, Vector3(1.0f, 0.0f, 0.0f), AIWaypointVisibility::kRangeStanding, nullptr));
}
