#include "ai/squads/perception/AIMarkerInterface.h"

#include "ai/agents/AIManager.h"
#include "base/math/Matrix.h"
#include "core/object/AttributeRecord.h"
#include "entity/services/AIMarker.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/RecordingMoverServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// A marker's transform: turned by the angle about z, raised by the pitch about x (before the turn), placed at p.
Matrix4x4 Placement(float turn, float pitch, const Vector3& p)
{
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float cp = std::cos(pitch);
    const float sp = std::sin(pitch);
    // Rows are the axes: x turned, y turned and raised, z the third.
    const Vector3 x(c, s, 0.0f);
    const Vector3 y(-s * cp, c * cp, sp);
    const Vector3 z = Vector3::Cross(x, y);
    Matrix4x4 m = Matrix4x4::Identity;
    const Vector3 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
    {
        m.mElements[4 * r + 0] = rows[r].x;
        m.mElements[4 * r + 1] = rows[r].y;
        m.mElements[4 * r + 2] = rows[r].z;
    }
    m(3, 0) = p.x;
    m(3, 1) = p.y;
    m(3, 2) = p.z;
    return m;
}

struct MarkerLevel : testing::Test
{
    AILevelDatabase mLevel;
    Counted<RecordingAIManagerBase> mManager{new RecordingAIManagerBase()};
};

} // namespace

TEST(AIMarker, AMarkerWithoutANameAnswersItsClassName)
{
    Counted<AIMarker> marker(new AIMarker());
    EXPECT_EQ(marker->GetName(), String("AIMarker"));
    EXPECT_FALSE(marker->HasOwnName());
    EXPECT_TRUE(marker->SetName(String("Rally")));
    EXPECT_EQ(marker->GetName(), String("Rally"));
    EXPECT_EQ(marker->mRadius, 1.0f);
    EXPECT_EQ(marker->mWaypoint, AIMarker::kNoWaypoint);
    AttributeRecord* lean = marker->FindAttribute("AI.Lean");
    ASSERT_NE(lean, nullptr);
    EXPECT_FALSE(marker->Leans());
    EXPECT_TRUE(lean->FromText(marker.Get(), String("true"), kAttributeReasonChange));
    EXPECT_TRUE(marker->Leans());
    EXPECT_NE(marker->FindAttribute("AI.Radius"), nullptr);
}

// The marker's view: kind 1 of the default faction, its position as its one target point, the heading and pitch of
// its facing axis, and nothing to perceive or fight.
TEST(AIMarker, TheMarkersObjectInterface)
{
    Counted<AIMarker> marker(new AIMarker());
    (void)marker->SetName(String("Watch"));
    const float turn = 1.0f;
    const float pitch = 0.25f;
    marker->SetLocalTransform(Placement(turn, pitch, Vector3(3, 4, 5)));
    marker->mWaypoint = 12;
    const AIObjectRef ref = AIMarkerInterface::MakeRef(marker.Get());
    ASSERT_TRUE(ref.IsValid());
    AIObjectInterface& view = ref.Answers();
    CoreObject* object = ref.mObject;
    EXPECT_EQ(view.GetKind(object), 1);
    EXPECT_EQ(view.GetTargetPointCount(object), 1);
    EXPECT_EQ(view.GetTargetPoint(object, 0).z, 5.0f);
    EXPECT_EQ(view.GetPosition(object).x, 3.0f);
    EXPECT_EQ(view.GetViewPosition(object).y, 4.0f);
    EXPECT_EQ(view.GetWaypoint(object), 12);
    EXPECT_NEAR(view.GetHeading(object), turn, 1e-5f);
    EXPECT_NEAR(view.GetPitch(object), pitch, 1e-5f);
    EXPECT_NEAR(marker->GetHeading(), turn, 1e-5f);
    EXPECT_EQ(view.GetClearanceRadius(object, 0), 0.5f);
    EXPECT_EQ(view.GetHealth(object), 0.0f);
    EXPECT_EQ(view.GetPointCount(object, 0), 0);
    EXPECT_FALSE(view.IsPlayer(object));
    EXPECT_FALSE(view.KnowsOf(object, ref));
    EXPECT_EQ(view.GetName(object), String("Watch"));
    EXPECT_EQ(view.GetEntity(object), nullptr);
    EXPECT_FALSE(AIMarkerInterface::MakeRef(nullptr).IsValid());

    // A waypoint is seen unless the visibility from the marker's own waypoint hides it completely.
    EXPECT_TRUE(view.IsVisibleFromWaypoint(object, 3)) << "no navigation data";
    RecordingNearestWaypoint waypoints;
    for (int grade = 0; grade <= 3; ++grade)
    {
        SCOPED_TRACE(grade);
        waypoints.mVisibilityClass = grade;
        EXPECT_EQ(view.IsVisibleFromWaypoint(object, 3), grade != 3);
    }
}

// Level start lists the level's markers (spawn points among them) with their nearest waypoints; lookups are by exact
// name and by waypoint.
TEST_F(MarkerLevel, LevelStartListsTheMarkersWithTheirNearestWaypoints)
{
    RecordingNearestWaypoint waypoints;
    waypoints.mPoints = {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(20, 0, 0)};
    waypoints.mReach = 5.0f;
    AIMarker* near = mLevel.Make<AIMarker>("Near");
    near->SetLocalTransform(Placement(0.0f, 0.0f, Vector3(9, 1, 0)));
    AIMarker* far = mLevel.Make<AIMarker>("Far");
    far->SetLocalTransform(Placement(0.0f, 0.0f, Vector3(50, 0, 0)));
    mLevel.StartLevel(*mManager);
    ASSERT_EQ(mManager->GetMarkers().GetCount(), 2);
    EXPECT_EQ(near->mWaypoint, 1);
    EXPECT_EQ(far->mWaypoint, AIMarker::kNoWaypoint);
    EXPECT_EQ(mManager->FindMarker(String("Near")), near);
    EXPECT_EQ(mManager->FindMarker(String("near")), nullptr);
    EXPECT_EQ(mManager->FindMarkerAtWaypoint(1), near);
    EXPECT_EQ(mManager->FindMarkerAtWaypoint(2), nullptr);
    const AIObjectRef ref = mManager->MarkerRefByName(String("Far"));
    EXPECT_EQ(ref.mObject, far);
    EXPECT_EQ(ref.Answers().GetKind(ref.mObject), 1);
    EXPECT_FALSE(mManager->MarkerRefByName(String("Nowhere")).IsValid());
}
