/*
 * Checks how the entity classes appear to the class registry and to run-time casts. A table drives
 * creation by name, and two further tests look at Entity's descriptor and at objects handled
 * through their StateObject base. The tests run in EntityWorld, whose constructor registers the
 * library and the test classes they rely on.
 */
#include "entity/core/Entity.h"

#include "core/object/ClassRegistry.h"
#include "entity/core/DrawableEntity.h"
#include "mesh/drawable/DrawableObject.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Selects which checks a row gets in the creation test: a descriptor and an object, a descriptor
// only, or neither.
enum class Made
{
    Created,  // made by name, as an object of that class
    Abstract, // registered, but made by name as null
    NotBuilt, // not registered yet: the issue that builds it moves its row
};

struct ClassRow
{
    const char* mName;
    Made mMade;
};

// Every class of the entity family: what making it by name gives, with the registrations of the game's start-up.
// Type records that are not registered classes (DrawableEntity, DrawableObject, ModelSet, SimplifiedHitModelPart) are
// not made by name and are checked where they are built.
const ClassRow kEntityClassRows[] = {
    {"Entity", Made::Abstract},
    {"AnimatedEntity", Made::Created},
    {"Actor", Made::Created},
    {"EntityResource", Made::Created},
    {"ObjectMover", Made::Abstract},
    {"EntityManager", Made::Created},
    {"ObjectMoverManager", Made::Created},
    {"SentryBotActorMover", Made::Created},
    {"HumanoidActorMover", Made::Created},
    {"PlayerMover", Made::Created},
    {"ObjectOnSplineMover", Made::Created},
    {"WheeledVehicleSplineMover", Made::Created},
    {"ActorControllerImp", Made::Abstract},
    {"DummyControllerImp", Made::Created},
    {"NetworkControllerImp", Made::Created},
    {"AIControllerImp", Made::Created},
    {"PlayerGhostControllerImp", Made::Created},
    {"JoystickControllerPlayerImp", Made::Created},
    {"JoystickControllerAIActorImp", Made::Created},
    {"JoystickControllerSpectatorImp", Made::Created},
    {"HumanoidActor", Made::Abstract},
    {"HumanoidActorResource", Made::Created},
    {"ThirdPersonHumanoidActor", Made::Created},
    {"PlayableCharacter", Made::Abstract},
    {"Velnir", Made::Created},
    {"FirstPerson", Made::Created},
    {"Yrsel", Made::Created},
    {"Kovra", Made::Created},
    {"Corwell", Made::Created},
    {"SentryBotActor", Made::Created},
    {"SentryBotResource", Made::Created},
    {"WheeledVehicle", Made::Created},
    {"WheeledVehicleResource", Made::Created},
    {"RadioMessage", Made::Created},
    {"HealthPickupResource", Made::NotBuilt},
    {"AmmoPickupResource", Made::NotBuilt},
    {"PickupHealth", Made::NotBuilt},
    {"PickupAmmo", Made::NotBuilt},
    {"AIBodyHumanoidZor", Made::NotBuilt},
    {"SimpleLaserBeam", Made::Created},
    {"VehicleBaseResource", Made::Created},
    {"VehicleBase", Made::Created},
    {"DropShipResource", Made::Created},
    {"DropShip", Made::Created},
    {"TurretActorResource", Made::Created},
    {"TurretActor", Made::Created},
    {"EmplacedGunResource", Made::Created},
    {"EmplacedGun", Made::Created},
};

// Counts the destructions of the whole object.
class CountedEntity : public TestEntity
{
public:
    ~CountedEntity() override { ++sDestroyed; }
    // Shared by all instances and kept after they are gone, so a test must set it to 0 before
    // counting.
    static inline int sDestroyed = 0;
};

} // namespace

using EntityClasses = EntityWorld;

// Looks up each row's descriptor first, then tries to create the object. "ObjectMover", for
// example, must have a descriptor and still give null, while "Actor" must give an object.
TEST_F(EntityClasses, EveryClassOfTheFamilyIsMadeByNameOrKnownAbstractOrNotYetBuilt)
{
    for (const ClassRow& row : kEntityClassRows)
    {
        SCOPED_TRACE(row.mName);
        ClassDescriptor* descriptor = ClassRegistry::FindClass(String(row.mName));
        if (row.mMade == Made::NotBuilt)
        {
            // Fails as soon as the class gets registered, which keeps the table in step with the
            // library.
            EXPECT_EQ(descriptor, nullptr) << "built now: move its row";
            continue;
        }
        // A missing descriptor ends the whole test here, so the rows after it go unchecked; the
        // expectations above let the loop go on.
        ASSERT_NE(descriptor, nullptr);
        SendCreateCallback create(nullptr);
        CoreObject* object = ClassRegistry::CreateObjectByName(String(row.mName), create);
        if (row.mMade == Made::Abstract)
        {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        // The object must report the very descriptor found by name, so a row that produced an
        // object of a base class would fail.
        EXPECT_EQ(object->GetClassDescriptor(), descriptor);
        // Holds the object until the end of this pass, when leaving the scope lets it go before
        // the next row.
        Counted<CoreObject> release(object);
    }
}

TEST_F(EntityClasses, TheEntityClassIsAbstractWithItsFlagsAndStatePart)
{
    ClassDescriptor* entity = ClassRegistry::FindClass(String("Entity"));
    // Compares addresses: the name must lead to the static descriptor itself, not to another one
    // with the same name.
    ASSERT_EQ(entity, &Entity::StaticClassDescriptor);
    EXPECT_EQ(Entity::StaticClassDescriptor.GetClassFlags(), 0x2u);
    EXPECT_TRUE(entity->IsKindOf(&WorldNode::StaticClassDescriptor));
    EXPECT_TRUE(ObjectMover::StaticClassDescriptor.IsKindOf(&CoreObject::StaticClassDescriptor));
    // DrawableEntity is no registered class, so it is checked through its RTTI node instead of the
    // registry.
    EXPECT_STREQ(DrawableEntity::StaticRttiNode.GetName(), "DrawableEntity");
}

TEST_F(EntityClasses, ThroughItsStatePartAnEntityIsCastAndDestroyedWhole)
{
    CountedEntity::sDestroyed = 0;
    auto* entity = new CountedEntity();
    StateObject* part = entity;
    // The state part must lie at a different address from the entity. If both were the same, the
    // casts below would succeed without adjusting the pointer and would prove little.
    ASSERT_NE(static_cast<void*>(part), static_cast<void*>(entity));
    EXPECT_EQ(RttiCast<Entity>(part), entity);
    EXPECT_EQ(RttiCast<CoreObject>(part), entity);
    EXPECT_EQ(RttiCast<StateObject>(static_cast<CoreObject*>(entity)), part);
    // CountedEntity declares no class of its own, so the node it reports is that of TestEntity.
    EXPECT_EQ(part->GetRttiNode(), &TestEntity::StaticRttiNode);
    // Deleting through the part must run the most derived destructor; a count of exactly 1 shows
    // that it ran, and only once.
    delete part;
    EXPECT_EQ(CountedEntity::sDestroyed, 1);

    // The mover's state part likewise.
    TestMover* mover = new TestMover();
    StateObject* moverPart = mover;
    EXPECT_EQ(RttiCast<ObjectMover>(moverPart), mover);
    delete moverPart;
}
