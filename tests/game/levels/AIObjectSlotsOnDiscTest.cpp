// How the AI sees the sample disc's world objects: a soldier on the disc's humanoid, a hand grenade in flight, the
// wheeled vehicle, and the test level's turret and sentry bot, each asked every query of its AI interface.

#include "ai/bodies/game/AIManagerZor.h"
#include "ai/squads/perception/AIFaction.h"
#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/services/AIObjectRef.h"
#include "entity/vehicles/TurretActor.h"
#include "entity/vehicles/WheeledVehicle.h"
#include "tests/game/levels/TestLevelFromCache.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The test level with the disc's soldier and explosives, the level's two factions, the game's AI manager started on
// it, and the objects the level does not place: a Draskari soldier, a flying hand grenade and the wheeled vehicle.
class AIObjectSlotsOnDisc : public TestLevelFromCache
{
protected:
    // The level's objects go before the AI, as at a level's end: a grenade gives its stimulus back to the pool.
    ~AIObjectSlotsOnDisc() override
    {
        // The objects go while the game's manager is still installed. The former service is put
        // back before the last step drops this fixture's reference, so the installed pointer never
        // outlives its manager.
        mDatabase->RemoveAllObjects();
        (void)AIManagerService::Install(mPrevious);
        mManager = nullptr;
    }

    // Loads in dependency order: level and lumps, factions, manager, then the objects that use
    // them. A failed ASSERT returns from this method only, not from the test, which is why the
    // test checks its pointers again before using them.
    void LoadAll()
    {
        LoadLevel();
        for (const char* lump : {"Lumps/Entity.Soldier", "Lumps/Entity.Explosives"})
        {
            ASSERT_TRUE(LoadBinaryFile(PathString(lump), mDatabase, nullptr, &mLoaded, nullptr, nullptr)) << lump;
        }
        // The soldier and the grenade are expected to answer with these two by name. Neither is
        // the manager's default faction, which would be printed as "default".
        Make<AIFaction>("Draskari");
        Make<AIFaction>("Enemy");
        SendCreateCallback created(mDatabase);
        // Unlike the objects from Make, the manager is not added to the database; mManager holds
        // it, so emptying the database does not take it away.
        mManager.Reset(RttiCast<AIManagerZor>(ClassRegistry::CreateObjectByName(String("AIManagerZor"), created)));
        ASSERT_NE(mManager, nullptr);
        // The service installed before is kept for the destructor to put back.
        mPrevious = AIManagerService::Install(mManager.Get());
        Init(mManager.Get(), mDatabase);

        auto* soldierResource = RttiCast<HumanoidActorResource>(
            mDatabase->FindObject(&HumanoidActorResource::StaticClassDescriptor, String("Soldier"), String(), true));
        ASSERT_NE(soldierResource, nullptr);
        mSoldier = Make<ThirdPersonHumanoidActor>("Rifleman");
        mSoldier->SetResource(soldierResource);
        // The flags are added to those the actor already has; the Draskari one decides which
        // faction it answers with.
        mSoldier->SetFlags(mSoldier->GetFlags() | kEntityActor | kEntityDraskari);
        Quaternion facing;
        // Turning the forward axis +y by 0.5 about z gives (-sin 0.5, cos 0.5, 0) = (-0.479,
        // 0.878, 0), the view direction expected in the soldier's row.
        facing.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
        mSoldier->SetPlacement(Vector3(1.0f, 2.0f, 0.0f), facing);
        Init(mSoldier, mDatabase);

        auto* grenadeResource = RttiCast<ProjectileResource>(
            mDatabase->FindObject(&ProjectileResource::StaticClassDescriptor, String("Hand grenade"), String(), true));
        ASSERT_NE(grenadeResource, nullptr);
        mGrenade = Make<ProjectileInstance>("Thrown");
        mGrenade->SetResource(grenadeResource);
        Init(mGrenade, mDatabase);
        // Launched after Init, whereas the soldier is placed before it. The velocity (3, 4, 2)
        // gives the expected speed, the square root of 29, or 5.3852.
        mGrenade->Launch(Vector3(0.0f, 0.0f, 1.5f), Vector3(3.0f, 4.0f, 2.0f), Vector3(6.0f, 8.0f, 0.0f));

        // The matrix is written row by row, with the position in the last one. The second row is
        // the forward axis, here (-1, 0, 0), so the car has a heading of a quarter turn, 1.5708. A
        // point 0.8 forward, 0.4 to the left and 1.4 up comes out at (-10.8, 7.6, 1.4), its view
        // position.
        LoadLumpText("Level", "Car",
                     "record \"WheeledVehicle\"\n"
                     "entry \"General.Name\" string\n"
                     "entry \"General.Orientation\" matrix\n"
                     "entry \"General.Resource\" resref\n"
                     "object 1\n"
                     "own u32 1\n"
                     "set \"General.Name\" \"Car\"\n"
                     "set \"General.Orientation\" 0 1 0 0  -1 0 0 0  0 0 1 0  -10 8 0 1\n"
                     "set \"General.Resource\" extern \"entity/vehicles\" \"WheeledVehicle\"\n");
    }

    // Creates the object, adds it to the database and names it, but does not initialise it: the
    // caller sets the resource, flags and placement first and then calls Init.
    template <typename T>
    T* Make(const char* name)
    {
        SendCreateCallback create(mDatabase);
        auto* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, create));
        EXPECT_NE(object, nullptr);
        mDatabase->AddObject(object);
        (void)object->SetName(String(name));
        return object;
    }
    // Takes the database as a parameter because it is static and cannot reach the fixture's own.
    static void Init(CoreObject* object, ObjectDatabase* database)
    {
        MsgInit init(nullptr, database);
        object->SendMessage(init);
    }

    Counted<AIManagerZor> mManager;
    // Null until LoadAll has installed the game's manager.
    AIManagerService* mPrevious = nullptr;
    // Like the grenade below, a plain pointer to an object added to the database; it must not be
    // used once the database has been emptied.
    ThirdPersonHumanoidActor* mSoldier = nullptr;
    ProjectileInstance* mGrenade = nullptr;
};

// Three decimals hide small rounding differences, but the sign of a zero is kept: a component of
// -0.0, or a tiny negative one, prints as -0.000, and the expected texts have to say so.
std::string Text(const Vector3& v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%.3f %.3f %.3f)", double(v.x), double(v.y), double(v.z));
    return text;
}

// Four decimals, so a half turn is expected as 3.1416.
std::string Text(float f)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", double(f));
    return text;
}

// Every query of the reference, one text each, in slot order; the queries about another object ask about `other`.
std::vector<std::string> Slots(const AIObjectRef& ref, const AIObjectRef& other, CoreObject* defaultFaction)
{
    // The reference pairs an object with the interface that answers for it, so the object has to
    // be passed to every query.
    const AIObjectInterface& a = ref.Answers();
    CoreObject* o = ref.mObject;
    // The default faction is recognised by pointer before names are looked at, so the expected
    // texts do not depend on what it is called.
    auto faction = [&](CoreObject* f) {
        return f == nullptr          ? std::string("null")
               : f == defaultFaction ? std::string("default")
                                     : f->GetName().GetText();
    };
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    // A braced list is evaluated from left to right, so the queries are also asked in slot order.
    // Point modes 0, 1, 2 and 7 share one text: the grenade has a point for each of them, while
    // the others have none for 7 and answer the origin. Target point 0 is asked for even when the
    // count is 0; the soldier, the turret and the bot then answer with their position.
    return {
        std::to_string(a.GetKind(o)),
        faction(a.GetFaction(o)),
        a.GetSquad(o) == nullptr ? "null" : "squad",
        Text(a.GetHealth(o)),
        Text(a.GetHealthFraction(o)),
        flag(a.KnowsOf(o, other)),
        flag(a.HasConfirmed(o, other)),
        flag(a.IsPerceiving(o, other)),
        flag(a.IsVisibleFromWaypoint(o, 3)),
        flag(a.IsSurprised(o)),
        Text(a.GetSurprise(o)),
        flag(a.IsFiring(o)),
        std::to_string(a.GetTargetPointCount(o)),
        Text(a.GetTargetPoint(o, 0)),
        std::to_string(a.GetPointCount(o, 0)) + " " + std::to_string(a.GetPointCount(o, 1)) + " " +
            std::to_string(a.GetPointCount(o, 2)) + " " + std::to_string(a.GetPointCount(o, 7)),
        Text(a.GetPoint(o, 0, 0)) + " " + Text(a.GetPoint(o, 2, 0)) + " " + Text(a.GetPoint(o, 7, 0)),
        Text(a.GetClearanceRadius(o, 0)) + " " + Text(a.GetClearanceRadius(o, 2)),
        Text(a.GetAttackRangeMin(o)),
        Text(a.GetWeaponRange(o)),
        Text(a.GetOffensiveCapability(o)),
        Text(a.GetDefensiveCapability(o)),
        flag(a.IsPlayer(o)),
        Text(a.GetPosition(o)),
        std::to_string(a.GetWaypoint(o)),
        Text(a.GetHeading(o)),
        Text(a.GetPitch(o)),
        Text(a.GetVelocity(o)),
        Text(a.GetSpeed(o)),
        Text(a.GetHeight(o)),
        Text(a.GetRadius(o)),
        Text(a.GetViewPosition(o)),
        Text(a.GetViewDirection(o)),
        a.GetName(o).GetText(),
        a.GetEntity(o) == o         ? std::string("itself")
        : a.GetEntity(o) == nullptr ? "null"
                                    : "other",
        a.GetDebugText(o).GetText(),
    };
}

} // namespace

// Each kind answers every slot as its interface says. The queries about another object ask about the soldier, none
// of them is AI-driven, and waypoint 3 is the one asked about. The soldier: the Draskari faction of its side, its
// heading 0.5 in its view direction, a clearance of 2.5 radii for mode 2, no weapon. The grenade: the "Enemy"
// faction, known to all, its fixed sizes and ranges, the heading of its velocity, its fuse in whole seconds. The
// turret: seen from no waypoint, never moving. The sentry bot and the vehicle: seen from every waypoint, answering
// from their own actors otherwise.
TEST_F(AIObjectSlotsOnDisc, EachKindAnswersEverySlotAsItsInterfaceSays)
{
    LoadAll();
    // The turret and the bot are placed by the level itself; the car is found by the name given in
    // its lump text.
    auto* turret = Find<TurretActor>("Guard turret");
    auto* bot = Find<SentryBotActor>("Guard sentry");
    auto* car = Find<WheeledVehicle>("Car");
    ASSERT_NE(mSoldier, nullptr);
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(bot, nullptr);
    ASSERT_NE(car, nullptr);
    using Answers = std::vector<std::string>;
    // Some values follow from others. Mode 2 clearance is 2.5 times the radius, as in 1.4142 * 2.5
    // = 3.5355 for the car, except for the grenade, which answers 0.3 to both. Headings run
    // counterclockwise from +y within one full turn: the grenade's velocity (3, 4) lies 0.6435
    // clockwise of +y, and 6.2832 - 0.6435 = 5.6397.
    const struct
    {
        Entity* mObject;
        // One text for each query, in the order of Slots and counted from 0, so "slot 24" in a
        // failure is the heading. A query added there needs a text at the same place in every row.
        Answers mSlots;
    } rows[] = {
        {mSoldier,
         {"2",
          "Draskari",
          "null",
          "100.0000",
          "1.0000",
          "true",
          "true",
          "true",
          "true",
          "false",
          "0.0000",
          "false",
          "0",
          "(1.000 2.000 0.000)",
          "1 0 1 0",
          "(1.000 2.000 0.000) (1.000 2.000 0.000) (0.000 0.000 0.000)",
          "0.3500 0.8750",
          "0.0000",
          "0.0000",
          "0.5000",
          "0.5000",
          "false",
          "(1.000 2.000 0.000)",
          "65535",
          "0.5000",
          "0.0000",
          "(0.000 0.000 0.000)",
          "0.0000",
          "1.8500",
          "0.3500",
          "(1.000 2.000 1.739)",
          "(-0.479 0.878 0.000)",
          "Rifleman",
          "itself",
          "Health 100"}},
        {mGrenade,
         {"3",
          "Enemy",
          "null",
          "1.0000",
          "0.0000",
          "true",
          "true",
          "true",
          "false",
          "false",
          "0.0000",
          "false",
          "1",
          "(0.000 0.000 1.520)",
          "1 1 1 1",
          "(0.000 0.000 1.500) (0.000 0.000 1.500) (0.000 0.000 1.500)",
          "0.3000 0.3000",
          "0.0000",
          "5.0000",
          "1.0000",
          "1.0000",
          "false",
          "(0.000 0.000 1.500)",
          "65535",
          "5.6397",
          "0.0000",
          "(3.000 4.000 2.000)",
          "5.3852",
          "0.1000",
          "0.1000",
          "(0.000 0.000 1.500)",
          "(0.000 1.000 0.000)",
          "Grenade",
          "itself",
          "3s"}},
        {turret,
         {"5",
          "default",
          "null",
          "100.0000",
          "1.0000",
          "true",
          "true",
          "true",
          "false",
          "false",
          "0.0000",
          "false",
          "0",
          "(9.000 5.000 0.000)",
          "1 0 1 0",
          "(9.000 5.000 0.000) (9.000 5.000 0.000) (0.000 0.000 0.000)",
          "1.0000 2.5000",
          "0.0000",
          "0.0000",
          "0.5000",
          "0.5000",
          "false",
          "(9.000 5.000 0.000)",
          "65535",
          "3.1416",
          "0.0000",
          "(0.000 0.000 0.000)",
          "0.0000",
          "2.0000",
          "1.0000",
          "(9.040 5.100 1.760)",
          "(0.000 -1.000 0.000)",
          "Guard turret",
          "itself",
          "Health 100"}},
        {bot,
         {"6",
          "default",
          "null",
          "500.0000",
          "1.0000",
          "true",
          "true",
          "true",
          "true",
          "false",
          "0.0000",
          "false",
          "0",
          "(1.500 3.500 2.000)",
          "1 0 1 0",
          "(1.500 3.500 2.000) (1.500 3.500 2.000) (0.000 0.000 0.000)",
          "0.7500 1.8750",
          "0.0000",
          "0.0000",
          "0.5000",
          "0.5000",
          "false",
          "(1.500 3.500 2.000)",
          "65535",
          "0.0000",
          "0.0000",
          "(0.000 0.000 0.000)",
          "0.0000",
          "1.5000",
          "0.7500",
          "(1.500 3.500 3.410)",
          "(-0.000 1.000 0.000)",
          "Guard sentry",
          "itself",
          "Health 500"}},
        {car,
         {"4",
          "default",
          "null",
          "100.0000",
          "1.0000",
          "true",
          "true",
          "true",
          "true",
          "false",
          "0.0000",
          "false",
          "1",
          "(-9.700 8.000 1.300)",
          "1 1 1 0",
          "(-9.700 8.000 1.300) (-10.000 8.000 0.000) (0.000 0.000 0.000)",
          "1.4142 3.5355",
          "0.0000",
          "0.0000",
          "0.5000",
          "0.5000",
          "false",
          "(-10.000 8.000 0.000)",
          "65535",
          "1.5708",
          "0.0000",
          "(0.000 0.000 0.000)",
          "0.0000",
          "2.0000",
          "1.4142",
          "(-10.800 7.600 1.400)",
          "(-1.000 -0.000 0.000)",
          "Car",
          "itself",
          "Health 100"}},
    };
    // The soldier's own row therefore asks whether it knows of and perceives itself.
    const AIObjectRef other = mSoldier->GetAIObjectRef();
    for (const auto& row : rows)
    {
        // Names the row by the object's own name. The grenade shows up here as "Thrown", although
        // its interface answers "Grenade".
        SCOPED_TRACE(row.mObject->GetName().GetText());
        // The default faction is read from the manager for the comparison by pointer.
        const Answers answers = Slots(row.mObject->GetAIObjectRef(), other, mManager->GetDefaultFaction());
        // Fatal, because the loop below indexes the expected texts by the number of answers; a
        // differing length must not get that far.
        ASSERT_EQ(answers.size(), 35u);
        for (size_t slot = 0; slot < answers.size(); ++slot)
        {
            // Not fatal, so one run reports every slot that differs, for all five objects.
            EXPECT_EQ(answers[slot], row.mSlots[slot]) << "slot " << slot;
        }
    }
}
