#include "entity/services/AISpecialObject.h"
#include "entity/services/AICollectableObject.h"
#include "entity/services/AIEmplacedWeapon.h"

#include "core/object/CoreObject.h"
#include "tests/support/RecordingMoverServices.h"

#include <gtest/gtest.h>

namespace
{

class BoxedCollectable final : public AICollectableObject
{
public:
    String GetCollectableName() override { return String("Medkit"); }
    void GetCollectableBounds(Box& bounds) override { bounds = Box(Vector3(3, 2, 0), Vector3(5, 4, 2)); }
    Entity* GetCollectableEntity() override { return nullptr; }
};

} // namespace

// An individual that holds a collectable may reserve it again; another may not until it is released.
TEST(AISpecialObject, ACollectableIsReservedAgainOnlyByItsHolder)
{
    BoxedCollectable medkit;
    CoreObject first;
    CoreObject second;
    EXPECT_FALSE(medkit.IsReserved());
    EXPECT_TRUE(medkit.Reserve(&first));
    EXPECT_TRUE(medkit.Reserve(&first));
    EXPECT_FALSE(medkit.Reserve(&second));
    EXPECT_TRUE(medkit.IsReservedBy(&first));
    EXPECT_FALSE(medkit.IsReservedBy(&second));
    medkit.ReleaseReservation(&first);
    EXPECT_FALSE(medkit.IsReserved());
    EXPECT_FALSE(medkit.IsReservedBy(nullptr));
    EXPECT_TRUE(medkit.Reserve(&second));
    EXPECT_EQ(medkit.GetUseValue(), -1.0f);
    EXPECT_TRUE(medkit.IsVacant());
    EXPECT_FALSE(medkit.IsMounted());
    EXPECT_TRUE(medkit.CanBeUsedBy(&first));
}

// The nearest waypoint of a special object is that of the middle of its extent, whichever use point is named.
TEST(AISpecialObject, TheNearestWaypointIgnoresTheUsePoint)
{
    BoxedCollectable medkit;
    EXPECT_EQ(medkit.GetNearestWaypoint(String("left")), AINearestWaypointService::kNoWaypoint);
    RecordingNearestWaypoint waypoints;
    waypoints.mPoints = {Vector3(0, 0, 0), Vector3(4, 3, 1), Vector3(9, 9, 0)};
    EXPECT_EQ(medkit.GetNearestWaypoint(String("left")), 1);
    EXPECT_EQ(medkit.GetNearestWaypoint(String("")), 1);
}

// Each kind answers its own cast only; the base asks for no posture and offers no use.
TEST(AISpecialObject, EachKindCastsToItselfOnly)
{
    BoxedCollectable medkit;
    AIIdleObject bench;
    struct Case
    {
        const char* name;
        AISpecialObject* object;
        bool collectable, idle;
    };
    const Case cases[] = {{"collectable", &medkit, true, false}, {"idle", &bench, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object->AsCollectableObject() != nullptr, c.collectable);
        EXPECT_EQ(c.object->AsIdleObject() != nullptr, c.idle);
        EXPECT_EQ(c.object->AsEmplacedWeapon(), nullptr);
        EXPECT_EQ(c.object->AsOrderedObject(), nullptr);
        EXPECT_EQ(c.object->GetRequiredPosture(), AISpecialObject::kPostureAny);
        EXPECT_EQ(c.object->GetUseValue(), -1.0f);
    }
    EXPECT_EQ(bench.AsIdleObject(), &bench);
}
