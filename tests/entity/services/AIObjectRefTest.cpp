#include "entity/services/AIObjectRef.h"

#include "base/containers/Counted.h"
#include "core/object/CoreObject.h"

#include <gtest/gtest.h>

namespace
{

// A kind that answers only what it knows: its kind and its health.
class Wounded : public AIObjectInterface
{
public:
    bool IsValid(CoreObject* object) const override { return object != nullptr; }
    int GetKind(CoreObject*) const override { return 2; }
    float GetHealth(CoreObject*) const override { return mHealth; }
    float mHealth = 30.0f;
};

} // namespace

// A reference that designates nothing answers neutrally: dead, kind 0, at the origin, looking along +Y, at no
// waypoint and named "Default".
TEST(AIObjectRefTest, TheDefaultReferenceAnswersNeutrally)
{
    AIObjectRef none;
    AIObjectInterface& answers = none.Answers();
    EXPECT_EQ(&answers, &AIObjectInterface::Default());
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.IsAlive());
    EXPECT_EQ(answers.GetKind(nullptr), 0);
    EXPECT_EQ(answers.GetHealth(nullptr), 0.0f);
    EXPECT_EQ(answers.GetHealthFraction(nullptr), 0.0f);
    EXPECT_EQ(answers.GetSquad(nullptr), nullptr);
    EXPECT_EQ(answers.GetFaction(nullptr), nullptr); // no AI keeps factions here
    EXPECT_FALSE(answers.KnowsOf(nullptr, none));
    EXPECT_FALSE(answers.IsVisibleFromWaypoint(nullptr, 3));
    EXPECT_EQ(answers.GetPointCount(nullptr, 0), 0);
    EXPECT_EQ(answers.GetWaypoint(nullptr), 65535);
    EXPECT_EQ(answers.GetPosition(nullptr), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(answers.GetViewPosition(nullptr), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(answers.GetViewDirection(nullptr), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(answers.GetName(nullptr), String("Default"));
    EXPECT_EQ(answers.GetEntity(nullptr), nullptr);
    EXPECT_EQ(answers.GetDebugText(nullptr), String());
}

// Reset goes back to the default answers even though the object word stays.
TEST(AIObjectRefTest, ResetAnswersAsTheDefault)
{
    Wounded wounded;
    Counted<CoreObject> object(new CoreObject());
    AIObjectRef ref(&wounded, object.Get());
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_EQ(ref.Answers().GetKind(ref.mObject), 2);
    wounded.mHealth = 0.0f;
    EXPECT_FALSE(ref.IsAlive());
    ref.Reset();
    EXPECT_EQ(ref.mObject, object.Get());
    EXPECT_FALSE(ref.IsValid());
    EXPECT_EQ(&ref.Answers(), &AIObjectInterface::Default());
}

// Without factions nobody is anybody's enemy.
TEST(AIObjectRefTest, NoFactionsNoEnemies)
{
    Wounded wounded;
    Counted<CoreObject> a(new CoreObject());
    Counted<CoreObject> b(new CoreObject());
    EXPECT_FALSE(AIObjectRef(&wounded, a.Get()).IsEnemyOf(AIObjectRef(&wounded, b.Get())));
}
