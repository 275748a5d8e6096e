// The two questions an attack asks before it pulls the trigger (would the shot endanger a friend, would it reach the
// target at all) on the real collision world and entity manager, and the melee weapon's blows.
#include "ai/bodies/weapons/AIWeaponGrenade.h"
#include "ai/bodies/weapons/AIWeaponGun.h"
#include "ai/bodies/weapons/AIWeaponRocket.h"
#include "anim/skeletal/Skeleton.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/ModelSet.h"
#include "entity/core/EntityFlags.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/ai/AIHarness.h"
#include "tests/ai/bodies/weapons/AIWeaponTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using weapon_test::Soldier;
using weapon_test::WeaponWorld;

namespace
{

constexpr uint16_t kPlanks = 5;
constexpr uint16_t kConcrete = 6;
constexpr uint32_t kBlocksBullets = ZorMaterialInfoResource::kBlocksBullets;
constexpr uint32_t kBlocksProjectiles = ZorMaterialInfoResource::kBlocksProjectiles;

struct SafetyFixture : WeaponWorld
{
    SafetyFixture()
    {
        mShooter = MakeSoldier(Vector3(0.0f, 0.0f, 0.0f), mBlue);
        mRifle = MakeFireModeResource("Rifle", 2);
        mRifle->mAmmoType = 1;
        mGun = MakeWeapon<AIWeaponGun>(mShooter, MakeFireMode(mRifle, mShooter, 30));
    }

    // The friend the gun finds for a shot at the target, null for none; the gun's search makes no line queries.
    CoreObject* FriendOf(AIWeaponInterfaceZor& weapon, const Vector3& target)
    {
        AIObjectRef found(nullptr, mShooter);
        int32_t queries = -1;
        const bool any = weapon.FindFriendInLineOfFire(target, found, queries);
        EXPECT_EQ(any, found.mInterface != nullptr);
        EXPECT_EQ(queries, 0);
        return any ? found.mObject : nullptr;
    }

    Soldier* mShooter = nullptr;
    WeaponFunctionResource* mRifle = nullptr;
    Counted<AIWeaponGun> mGun;
};

const Vector3 kFarTarget(0.0f, 50.0f, 1.6f);

} // namespace

// Close to the muzzle the corridor is 0.25 m wide though the 15-degree cone is narrower there: a friend whose side
// is 0.2 m from the line of fire 0.5 m ahead is in it.
TEST_F(SafetyFixture, AFriendBesideTheMuzzleIsInsideTheCorridorsFloor)
{
    Soldier* beside = MakeSoldier(Vector3(0.3f, 0.5f, 0.0f), mBlue);
    beside->mRadius = 0.1f;
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), beside);
    // 0.3 m from the line, it is out.
    beside->SetPlacement(Vector3(0.4f, 0.5f, 0.0f), Quaternion::Identity);
    RebuildTree();
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), nullptr);
}

// Enemies, objects the AI sees as nothing and the shooter himself are never friends in the line of fire; 10 m to the
// side of a far target nobody is in it.
TEST_F(SafetyFixture, OnlyNonHostileActorsInTheCorridorAreFriends)
{
    Soldier* enemy = MakeSoldier(Vector3(0.0f, 10.0f, 0.0f), mRed);
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), nullptr);
    enemy->mKind = 0;
    enemy->mFaction = mBlue;
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), nullptr);
    Soldier* aside = MakeSoldier(Vector3(10.0f, 50.0f, 0.0f), mBlue);
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), nullptr);
    EXPECT_FALSE(IsInFireCorridor(aside->GetAIObjectRef(), *mGun->GetFirePosition(), Vector3(), Vector3(0, 1, 0), 50.0f,
                                  AIWeaponGun::kCorridorHalfAngle));
    enemy->mKind = 2;
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), enemy);
    // A target at the muzzle: no line of fire at all.
    EXPECT_EQ(FriendOf(*mGun, *mGun->GetFirePosition()), nullptr);
}

// The corridor leads a friend by half his motion across the line of fire and widens him by all of it: one crossing
// the line is found where a standing one is not. Motion along the line changes nothing.
TEST_F(SafetyFixture, AFriendCrossingTheLineOfFireIsFoundEarlier)
{
    Soldier* friendly = MakeSoldier(Vector3(1.3f, 5.0f, 0.0f), mBlue);
    const AIObjectRef ref = friendly->GetAIObjectRef();
    const Vector3 origin(0.0f, 0.0f, 1.6f);
    const Vector3 along(0.0f, 1.0f, 0.0f);
    struct Case
    {
        Vector3 mVelocity;
        Vector3 mShooterVelocity;
        bool mInside;
    };
    const Case cases[] = {
        {Vector3(), Vector3(), false},
        {Vector3(-2.0f, 0.0f, 0.0f), Vector3(), true},
        {Vector3(0.0f, 4.0f, 0.0f), Vector3(), false},
        // The shooter's own motion is taken away: both moving alike is standing still.
        {Vector3(-2.0f, 0.0f, 0.0f), Vector3(-2.0f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mVelocity.x + c.mVelocity.y * 10.0f + c.mShooterVelocity.x * 100.0f);
        *friendly->GetVelocity() = c.mVelocity;
        EXPECT_EQ(IsInFireCorridor(ref, origin, c.mShooterVelocity, along, 50.0f, AIWeaponGun::kCorridorHalfAngle),
                  c.mInside);
    }
    // Behind the muzzle or beyond the target is outside.
    *friendly->GetVelocity() = Vector3();
    friendly->SetPlacement(Vector3(0.0f, -2.0f, 0.0f), Quaternion::Identity);
    EXPECT_FALSE(IsInFireCorridor(ref, origin, Vector3(), along, 50.0f, AIWeaponGun::kCorridorHalfAngle));
    friendly->SetPlacement(Vector3(0.0f, 52.0f, 0.0f), Quaternion::Identity);
    EXPECT_FALSE(IsInFireCorridor(ref, origin, Vector3(), along, 50.0f, AIWeaponGun::kCorridorHalfAngle));
}

// A soldier riding a vehicle ignores vehicles as obstacles of his own fire; on foot, a vehicle of no side in his line
// of fire is a friend to hold fire for.
TEST_F(SafetyFixture, ARiderIgnoresVehiclesInHisLineOfFire)
{
    AddToDatabaseInitCallback callback(mLevel.Get());
    Counted<CoreObject> made(ClassRegistry::CreateObject(&VehicleBase::StaticClassDescriptor, callback));
    auto* vehicle = RttiCast<VehicleBase>(made.Get());
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetFlags(vehicle->GetFlags() | kEntityActor);
    vehicle->SetPlacement(Vector3(0.0f, 8.0f, 0.0f), Quaternion::Identity);
    RebuildTree();
    ASSERT_NE(vehicle->GetAIObjectRef().Answers().GetKind(vehicle), 0);
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), vehicle);
    Counted<CoreObject> ridden(ClassRegistry::CreateObject(&VehicleBase::StaticClassDescriptor, callback));
    mShooter->SetVehicle(ridden.Get());
    EXPECT_EQ(FriendOf(*mGun, kFarTarget), nullptr);
    mShooter->SetVehicle(nullptr);
}

namespace
{

// A vehicle of exactly the vehicle class on a one-bone model with one attachment point, "Seat", to mount a crew on.
VehicleBase* MakeVehicleWithASeat(ObjectDatabase* database, std::vector<Counted<CoreObject>>& keep)
{
    Counted<Skeleton> skeleton(new Skeleton());
    StaticBone root;
    root.mName = "root";
    root.mFlags = 2;
    skeleton->GetBones().Add(root);
    EXPECT_TRUE(skeleton->BuildBoneTables());
    OrientationHelper seat;
    seat.mName = "Seat";
    seat.mBone = 0;
    skeleton->GetHelpers().Add(seat);
    Counted<RegularSkinnedMeshResource> mesh(new RegularSkinnedMeshResource());
    mesh->SetSkeleton(skeleton.Get());
    Counted<VehicleBaseResource> resource(new VehicleBaseResource());
    (void)resource->SetName(String("Carrier"));
    ModelSet set;
    set.mName = "Hull";
    set.mModel.Reset(mesh.Get());
    set.mSkeleton.Reset(skeleton.Get());
    set.SetModelSetMode(1, false);
    resource->GetModelSets().Add(set);
    auto* vehicle = RttiCast<VehicleBase>(resource->CreateInstance(database, false));
    EXPECT_NE(vehicle, nullptr);
    database->AddObject(vehicle);
    MsgInit init(nullptr, database);
    vehicle->SendMessage(init);
    EXPECT_TRUE(vehicle->DeclareMountPointByName(String("Seat"), String("Seat")));
    keep.emplace_back(skeleton.Get());
    keep.emplace_back(mesh.Get());
    keep.emplace_back(resource.Get());
    return vehicle;
}

} // namespace

// The crew of the shooter's own vehicle is never a friend in the line of the vehicle's gun: the soldier in its seat
// is passed over, and found again once he has left it.
TEST_F(SafetyFixture, TheVehiclesOwnCrewIsNeverInTheLineOfItsGun)
{
    // The fixture's soldier stands aside, out of the vehicle's way.
    mShooter->SetPlacement(Vector3(40.0f, -40.0f, 0.0f), Quaternion::Identity);
    std::vector<Counted<CoreObject>> keep;
    VehicleBase* vehicle = MakeVehicleWithASeat(mLevel.Get(), keep);
    ASSERT_NE(vehicle, nullptr);
    ASSERT_EQ(vehicle->GetClassDescriptor()->GetNameHash(), VehicleBase::StaticClassDescriptor.GetNameHash());
    vehicle->SetFlags(vehicle->GetFlags() | kEntityActor);
    const Counted<AIWeaponGun> gun = MakeWeapon<AIWeaponGun>(vehicle, MakeFireMode(mRifle, vehicle, 30));
    const Vector3 origin = *gun->GetFirePosition();
    const Vector3 target = origin + Vector3(0.0f, 30.0f, 0.0f);
    Soldier* crew = MakeSoldier(origin + Vector3(0.0f, 5.0f, -1.6f), mBlue);
    ASSERT_TRUE(vehicle->AttachToMountPointByName(crew, String("Seat"), false));
    ASSERT_EQ(crew->GetVehicle(), vehicle);
    crew->SetPlacement(origin + Vector3(0.0f, 5.0f, -1.6f), Quaternion::Identity);
    RebuildTree();
    EXPECT_EQ(FriendOf(*gun, target), nullptr);
    ASSERT_TRUE(vehicle->DetachFromMountPointByName(crew, String("Seat")));
    EXPECT_EQ(FriendOf(*gun, target), crew);
    // Riding another vehicle is no seat of this one: he is a friend to hold fire for.
    Counted<CoreObject> other(new CoreObject());
    crew->SetVehicle(other.Get());
    EXPECT_EQ(FriendOf(*gun, target), crew);
    crew->SetVehicle(nullptr);
    vehicle->ClearMountPoints();
}

// What stops a shot is the first surface's material, by the fire mode's ammunition: bullets pass a surface without
// "Blocks bullets" that stops a missile by its "Blocks projectiles"; a surface without a material info stops
// everything; guns pass by the collision objects of their excluded group.
TEST_F(SafetyFixture, TheFirstSurfacesMaterialDecidesWhetherAShotIsBlocked)
{
    AddMaterial(kPlanks, kBlocksProjectiles);
    AddMaterial(kConcrete, kBlocksBullets | kBlocksProjectiles);
    const Vector3 target(0.0f, 20.0f, 1.6f);
    const Box wall(Vector3(-5.0f, 9.0f, 0.0f), Vector3(5.0f, 10.0f, 5.0f));
    struct Case
    {
        const char* mName;
        uint16_t mMaterial;
        uint32_t mGroup;
        int32_t mAmmo;
        bool mBlocked;
    };
    const Case cases[] = {
        {"bullet through planks", kPlanks, CollisionInterface::kDefaultGroup, 1, false},
        {"missile at planks", kPlanks, CollisionInterface::kDefaultGroup, 4, true},
        {"heavy bullet at concrete", kConcrete, CollisionInterface::kDefaultGroup, 2, true},
        {"artillery at planks", kPlanks, CollisionInterface::kDefaultGroup, 9, true},
        {"unknown ammunition reads bullets", kPlanks, CollisionInterface::kDefaultGroup, 10, false},
        {"concrete of the gun's excluded group", kConcrete, CollisionInterface::kDefaultGroup | 0x1u, 1, false},
        {"concrete outside the weapons' group", kConcrete, 0x10000000u, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        CollisionInstance* box = AddBox(wall, c.mMaterial, c.mGroup);
        mRifle->mAmmoType = c.mAmmo;
        int32_t queries = -1;
        EXPECT_EQ(mGun->IsShotBlocked(target, queries), c.mBlocked);
        EXPECT_EQ(queries, 1);
        mWorld->Remove(box);
    }
    int32_t queries = -1;
    EXPECT_FALSE(mGun->IsShotBlocked(target, queries));
    EXPECT_EQ(queries, 1);
    EXPECT_FALSE(mGun->IsShotBlocked(*mGun->GetFirePosition(), queries));
    EXPECT_EQ(queries, 0);
}

TEST_F(SafetyFixture, ASurfaceWithoutAMaterialInfoBlocksEveryShot)
{
    AddBox(Box(Vector3(-5.0f, 9.0f, 0.0f), Vector3(5.0f, 10.0f, 5.0f)), kPlanks);
    int32_t queries = -1;
    EXPECT_TRUE(mGun->IsShotBlocked(Vector3(0.0f, 20.0f, 1.6f), queries));
    EXPECT_EQ(queries, 1);
}

namespace
{

struct GrenadeFixture : SafetyFixture
{
    GrenadeFixture()
    {
        AddMaterial(kConcrete, kBlocksBullets | kBlocksProjectiles);
        AddBox(Box(Vector3(-100.0f, -100.0f, -1.0f), Vector3(100.0f, 100.0f, 0.0f)), kConcrete);
        mLauncher = MakeFireModeResource("Launcher", 22);
        mLauncher->mAmmoType = 3;
        mLauncher->mSpeed = 20.0f;
        mLauncher->mProjectile.Reset(MakeProjectile("Grenade", -10.0f, 6.0f));
        mGrenade = MakeWeapon<AIWeaponGrenade>(mShooter, MakeFireMode(mLauncher, mShooter, 6));
    }

    WeaponFunctionResource* mLauncher = nullptr;
    Counted<AIWeaponGrenade> mGrenade;
};

const Vector3 kGroundTarget(0.0f, 20.0f, 0.0f);

} // namespace

// Both arcs reach the target; the flat one is taken, pointing along +y.
TEST_F(GrenadeFixture, TheGrenadeAimsAlongTheFlatArc)
{
    float steep = 0.0f;
    float flat = 0.0f;
    const Vector3 origin = *mGrenade->GetFirePosition();
    ASSERT_TRUE(ComputeLaunchAngles(origin, kGroundTarget, 20.0f, -10.0f, steep, flat));
    EXPECT_GT(steep, flat);
    // Each arc comes down at the target: the height at the target's distance is the target's.
    for (const float angle : {steep, flat})
    {
        const float d = 20.0f;
        const float t = d / (20.0f * std::cos(angle));
        EXPECT_NEAR(origin.z + 20.0f * std::sin(angle) * t - 5.0f * t * t, 0.0f, 1e-3f);
    }
    float heading = -1.0f;
    float pitch = -1.0f;
    ASSERT_TRUE(mGrenade->ComputeAim(kGroundTarget, heading, pitch));
    EXPECT_EQ(heading, 0.0f);
    EXPECT_EQ(pitch, flat);
    // Out of reach: no aim, the outputs kept, and the shot is not blocked (the range test keeps it from being taken).
    mLauncher->mSpeed = 5.0f;
    EXPECT_FALSE(mGrenade->ComputeAim(Vector3(0.0f, 100.0f, 0.0f), heading, pitch));
    EXPECT_EQ(pitch, flat);
    int32_t queries = -1;
    EXPECT_FALSE(mGrenade->IsShotBlocked(Vector3(0.0f, 100.0f, 0.0f), queries));
    EXPECT_EQ(queries, 0);
    mLauncher->mSpeed = 0.0f;
    EXPECT_FALSE(ComputeLaunchAngles(origin, kGroundTarget, 0.0f, -10.0f, steep, flat));
}

// The arc is traced in at most six pieces; it strikes the ground at the target, within the explosion's range, so the
// shot is not blocked; a wall halfway stops it.
TEST_F(GrenadeFixture, AGroundHitNearTheTargetIsNotBlockedButAWallHalfwayIs)
{
    int32_t queries = -1;
    EXPECT_FALSE(mGrenade->IsShotBlocked(kGroundTarget, queries));
    EXPECT_GE(queries, 1);
    EXPECT_LE(queries, AIWeaponGrenade::kArcSteps);
    AddBox(Box(Vector3(-5.0f, 9.5f, 0.0f), Vector3(5.0f, 10.5f, 8.0f)), kConcrete);
    EXPECT_TRUE(mGrenade->IsShotBlocked(kGroundTarget, queries));
    EXPECT_LE(queries, AIWeaponGrenade::kArcSteps);
    // A wall just short of the target is within the explosion's range: the grenade still does its work.
    AddBox(Box(Vector3(-5.0f, 17.0f, 0.0f), Vector3(5.0f, 17.5f, 0.5f)), kConcrete);
    Vector3 hit;
    float heading = 0.0f;
    float pitch = 0.0f;
    ASSERT_TRUE(mGrenade->ComputeAim(kGroundTarget, heading, pitch));
    EXPECT_TRUE(mGrenade->TraceArc(kGroundTarget, pitch, hit, queries));
    EXPECT_EQ(queries, AIWeaponGrenade::kArcSteps / 2);
}

// A hand grenade is thrown from the eye, whatever weapon is current.
TEST_F(GrenadeFixture, AHandGrenadeLeavesFromTheEye)
{
    mGrenade->SetFireButton(AIWeaponInterfaceZor::kSelectAndPrimary);
    EXPECT_EQ(*mGrenade->GetFirePosition(), mShooter->mEye);
    EXPECT_EQ(mGrenade->GetFireRay()->mDirection, mShooter->mLook);
    EXPECT_EQ(mGrenade->GetAttackKind(), AIWeaponInterface::kExplosive);
    EXPECT_EQ(mGrenade->GetAttackSignal(), String("msg_frag_out"));
    EXPECT_EQ(mGrenade->GetTypeWeight(), 0.6f);
}

// The explosion endangers friends within its range and 2 m more of the target (in three dimensions); the grenade
// passes over actors the AI sees as nothing, the rocket does not.
TEST_F(GrenadeFixture, FriendsNearTheExplosionAreFound)
{
    Soldier* inRange = MakeSoldier(kGroundTarget + Vector3(7.5f, 0.0f, 0.0f), mBlue);
    Soldier* outOfRange = MakeSoldier(kGroundTarget + Vector3(0.0f, 8.5f, 0.0f), mBlue);
    MakeSoldier(kGroundTarget, mRed);
    const Counted<AIWeaponRocket> rocket = MakeWeapon<AIWeaponRocket>(mShooter, mGrenade->GetFireMode());
    struct Case
    {
        int mKind;
        CoreObject* mGrenadeFriend;
        CoreObject* mRocketFriend;
    };
    const Case cases[] = {{2, inRange, inRange}, {0, nullptr, inRange}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mKind);
        inRange->mKind = c.mKind;
        EXPECT_EQ(FriendOf(*mGrenade, kGroundTarget), c.mGrenadeFriend);
        EXPECT_EQ(FriendOf(*rocket, kGroundTarget), c.mRocketFriend);
    }
    EXPECT_NE(outOfRange, nullptr);
}

// The rocket's body is tested by three lines 0.1 m about the line of fire: a pole that only the third one meets
// blocks it, after three queries; the gun's single line passes.
TEST_F(GrenadeFixture, ARocketPassingAPoleEdgeIsBlockedByItsThirdLine)
{
    WeaponFunctionResource* tube = MakeFireModeResource("Tube", 12);
    tube->mAmmoType = 4;
    tube->mProjectile.Reset(MakeProjectile("Missile", 0.0f, 2.0f));
    const Counted<AIWeaponRocket> rocket = MakeWeapon<AIWeaponRocket>(mShooter, MakeFireMode(tube, mShooter, 1));
    const Vector3 target(0.0f, 20.0f, 1.6f);
    int32_t queries = -1;
    EXPECT_FALSE(rocket->IsShotBlocked(target, queries));
    EXPECT_EQ(queries, 3);
    AddBox(Box(Vector3(0.05f, 9.9f, 0.5f), Vector3(0.2f, 10.1f, 5.0f)), kConcrete);
    EXPECT_FALSE(mGun->IsShotBlocked(target, queries));
    EXPECT_TRUE(rocket->IsShotBlocked(target, queries));
    EXPECT_EQ(queries, 3);
    // A hit within the explosion's range of the line's end does not count.
    AddBox(Box(Vector3(-1.0f, 18.5f, 0.5f), Vector3(1.0f, 19.0f, 5.0f)), kConcrete);
    EXPECT_TRUE(rocket->IsShotBlocked(target, queries));
    EXPECT_FALSE(rocket->IsSegmentBlocked(Vector3(0.0f, 15.0f, 1.6f), target));
}

// A blow keeps the melee weapon busy for exactly one second of game time from its start; it never runs out, is never
// blocked and fires from the eye.
TEST_F(SafetyFixture, AMeleeBlowIsBusyForExactlyOneSecond)
{
    const Counted<AIWeaponMelee> melee = MakeWeapon<AIWeaponMelee>(mShooter, mGun->GetFireMode(), "melee");
    SetGameTime(10.0f);
    EXPECT_FALSE(melee->IsBusyFiring());
    std::vector<std::string> trace;
    {
        AIDrawLog log(trace);
        EXPECT_EQ(melee->StartBurst(), 0);
    }
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(melee->GetBlowStartTime(), 10.0f);
    struct Case
    {
        float mTime;
        bool mBusy;
    };
    for (const Case& c : {Case{10.0f, true}, Case{10.5f, true}, Case{10.999f, true}, Case{11.0f, false}})
    {
        SCOPED_TRACE(c.mTime);
        SetGameTime(c.mTime);
        EXPECT_EQ(melee->IsBusyFiring(), c.mBusy);
        EXPECT_EQ(melee->IsReadyToFire(), !c.mBusy);
    }
    SetGameTime(10.5f);
    EXPECT_TRUE(melee->ContinueBurst());
    EXPECT_EQ(melee->GetBurstCount(), 0);
    SetGameTime(11.0f);
    EXPECT_FALSE(melee->ContinueBurst());
    EXPECT_EQ(melee->GetBurstCount(), 1);
    EXPECT_EQ(melee->GetLastBurstTime(), 11.0f);

    mGun->GetFireMode()->SetClipCount(0);
    EXPECT_FALSE(melee->IsOutOfAmmo());
    EXPECT_TRUE(melee->HasSpareAmmo());
    EXPECT_EQ(melee->GetClipFraction(), 1.0f);
    int32_t queries = -1;
    EXPECT_FALSE(melee->IsShotBlocked(kFarTarget, queries));
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(*melee->GetFirePosition(), mShooter->mEye);
    EXPECT_EQ(melee->GetAttackSignal(), String("msg_close_combat_attack"));
}

// The weights by which weapons are chosen: by the fire mode's weapon type for guns and blows, fixed for explosives.
TEST(AIWeaponGunTest, TypeWeightsByWeaponType)
{
    struct Case
    {
        int32_t mType;
        float mWeight;
    };
    const Case cases[] = {{4, 0.2f},  {16, 0.2f}, {17, 0.2f}, {2, 0.4f},  {5, 0.4f},  {6, 0.4f},  {8, 0.4f},
                          {9, 0.4f},  {11, 0.4f}, {18, 0.4f}, {19, 0.4f}, {21, 0.4f}, {7, 0.6f},  {29, 0.6f},
                          {3, 0.0f},  {10, 0.0f}, {12, 0.0f}, {13, 0.0f}, {14, 0.0f}, {15, 0.0f}, {20, 0.0f},
                          {22, 0.0f}, {28, 0.0f}, {30, 0.0f}, {1, 0.0f},  {0, 0.0f},  {-3, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mType);
        EXPECT_EQ(AIWeaponGun::GetTypeWeightOf(c.mType), c.mWeight);
    }
}
