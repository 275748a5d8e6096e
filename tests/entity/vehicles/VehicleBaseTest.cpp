/*
 * Checks a vehicle from its creation through damage, death and removal from the level, along with
 * its stimuli, danger area, waypoint claims, eye, sway and collision class. Each test makes its
 * vehicles from the fixture's shared resources, and a test that needs special behaviour changes
 * the resource first or, in one case, after the vehicle exists. Effects on the engine are read
 * back from mServices, whose transcript holds calls as lines of text that tests match by prefix.
 * Order counts in many tests: handles and pointers are fetched before a kill, because the vehicle
 * drops its own afterwards.
 */
#include "entity/vehicles/VehicleBase.h"

#include "core/object/GlobalContext.h"
#include "effects/game/FunctionResource.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/HitInfo.h"
#include "entity/services/AIStimulus.h"
#include "tests/entity/vehicles/VehicleTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

class VehicleBaseTest : public VehicleWorld
{
protected:
    // Fills in just the amount and the zone; the other fields keep what HitInfo's constructor
    // gives them, so a test that needs more, such as mForced, sets it on the result.
    HitInfo HitOf(float amount, int zone)
    {
        HitInfo hit;
        hit.mAmount = amount;
        hit.mZone = zone;
        return hit;
    }
};

TEST_F(VehicleBaseTest, ZoneTableGivesChassisAndMainGunModifiersAndNothingElsewhere)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    ASSERT_NE(vehicle, nullptr);
    // Both modifiers arrive as text. 0.5 and 2 have exact float values, so the comparisons below
    // can use plain equality instead of a tolerance.
    vehicle->ScriptSetAttribute("Damage modifiers.Chassis", "0.5");
    vehicle->ScriptSetAttribute("Damage modifiers.Main gun", "2");
    struct Case
    {
        int mZone;
        float mFactor;
    };
    // Zone 3 takes the chassis modifier and zone 10 the main gun's. Zones 4, 0 and 1 must give 0
    // and not a neutral 1, so a hit there is multiplied away.
    for (const Case& c : {Case{3, 0.5f}, Case{10, 2.0f}, Case{4, 0.0f}, Case{0, 0.0f}, Case{1, 0.0f}})
    {
        SCOPED_TRACE(c.mZone);
        EXPECT_EQ(vehicle->GetDamageMultiplier(c.mZone), c.mFactor);
    }
}

TEST_F(VehicleBaseTest, EveryBoneIsTheChassisUnlessTheModelHasZones)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    ModelSetBinding* binding = vehicle->GetBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_TRUE(binding->HasBoneValues());
}

TEST_F(VehicleBaseTest, InitialisationStartsTheRumbleAndTakesTheVehicleCollisionClass)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    // A handle of -1 means that no rumble is running. The transcript count then rules out a second
    // start during initialisation.
    EXPECT_NE(vehicle->GetRumbleHandle(), -1);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("RumbleManager.StartRumble").size(), 1u);
    // The collision class is used directly as the push priority; the drop ship test further down
    // pins the same value as 3.
    EXPECT_EQ(vehicle->GetPushPriority(), VehicleBase::kVehicleCollisionClass);
    EXPECT_EQ(vehicle->GetAIObjectRef().Answers().GetKind(vehicle), AIFlyingVehicleInterfaceZor::kKind);
    EXPECT_TRUE(vehicle->GetAIObjectRef().IsValid());
}

TEST_F(VehicleBaseTest, DestructTwiceMakesOneDebrisAndHidesTheVehicle)
{
    // DebrisResource counts each instance it creates in Debris::sMade, and the fixture sets that
    // count back to 0, so the count checked below belongs to this test alone.
    Counted<vehicle_test::DebrisResource> debris(new vehicle_test::DebrisResource());
    mVehicleResource->SetDestroyedObjectResource(debris.Get());
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->Teleport(Vector3(3.0f, 4.0f, 0.0f), Quaternion::Identity, true);
    // Saved now because the vehicle's own handle is -1 after Destruct, and the effect could no
    // longer be looked up through it.
    const int rumble = vehicle->GetRumbleHandle();

    vehicle->Destruct();
    // The repeated call must change nothing: still one debris made, and that debris destructed
    // once.
    vehicle->Destruct();

    EXPECT_EQ(vehicle_test::Debris::sMade, 1);
    auto* made = RttiCast<vehicle_test::Debris>(vehicle->GetDestroyedObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mDestructs, 1);
    EXPECT_EQ(made->GetPosition(), Vector3(3.0f, 4.0f, 0.0f));
    EXPECT_TRUE(vehicle->IsDestroyed());
    EXPECT_FALSE(vehicle->IsAlive());
    // Destruction leaves the health at minus the maximum, not at 0: a vehicle with a maximum of
    // 100 would read -100.
    EXPECT_EQ(vehicle->GetHealth(), -vehicle->GetDynamicHealthMax());
    EXPECT_FALSE(vehicle->IsVisible());
    EXPECT_EQ(vehicle->GetRumbleHandle(), -1);
    // The effect is still known to the manager after the vehicle has let it go; its state of -1 is
    // what shows the stop.
    ASSERT_NE(mServices.mRumbleManager.FindEffect(rumble), nullptr);
    EXPECT_EQ(mServices.mRumbleManager.FindEffect(rumble)->mState, -1);
}

TEST_F(VehicleBaseTest, RemovalWaitsForTheDebris)
{
    Counted<vehicle_test::DebrisResource> debris(new vehicle_test::DebrisResource());
    mVehicleResource->SetDestroyedObjectResource(debris.Get());
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    // The answer passes through three stages: no while the vehicle is intact, no while it is
    // destroyed but its debris is not removable, and yes once the debris is.
    EXPECT_FALSE(vehicle->IsRemovable());
    vehicle->Destruct();
    EXPECT_FALSE(vehicle->IsRemovable());
    RttiCast<vehicle_test::Debris>(vehicle->GetDestroyedObject())->mRemovable = true;
    EXPECT_TRUE(vehicle->IsRemovable());
}

// When the vehicle leaves the level the decals shot into its debris go with it, though the debris stays.
TEST_F(VehicleBaseTest, LeavingTheLevelRemovesTheDecalsOfTheDebris)
{
    Counted<vehicle_test::DebrisResource> debris(new vehicle_test::DebrisResource());
    mVehicleResource->SetDestroyedObjectResource(debris.Get());
    // The second pass is the control: a vehicle that was never destroyed has no debris, so its
    // removal must write no matching line.
    for (bool destroyed : {true, false})
    {
        SCOPED_TRACE(destroyed);
        VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), destroyed ? "Truck" : "Jeep");
        // The test's own reference keeps the vehicle valid however many references RemoveObject
        // gives up.
        Counted<VehicleBase> held(vehicle);
        if (destroyed)
        {
            vehicle->Destruct();
            ASSERT_NE(vehicle->GetDestroyedObject(), nullptr);
            (void)vehicle->GetDestroyedObject()->SetName(String("Wreck"));
        }
        // Cleared after the destruction, so that only what the removal itself writes is counted.
        mServices.mTranscript.Clear();
        mDatabase->RemoveObject(vehicle);
        // The line carries the name of the decals' owner. The debris was named Wreck for this
        // match, and a line for the vehicle, called Truck or Jeep, would not fit the prefix.
        EXPECT_EQ(mServices.mTranscript.LinesStartingWith("ImpactEffects.RemoveDecalsOf Wreck").size(),
                  destroyed ? 1u : 0u);
    }
}

TEST_F(VehicleBaseTest, AKillingHitKillsAndDisownsWhatRidesOnTheVehicle)
{
    // The last check, that the rider is still in its mount point after the vehicle's death, is
    // made with this flag off.
    mVehicleResource->mClearAttached = false;
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    ASSERT_TRUE(vehicle->DeclareMountPointByName(String("Gun"), String("Roof")));
    TestEntity* rider = MakeRider("Rider");
    ASSERT_TRUE(vehicle->AttachToMountPointByName(rider, String("Gun"), true));
    EXPECT_EQ(rider->GetVehicle(), vehicle);

    // A hit the vehicle survives must leave the rider alone, so the rider's death below comes from
    // the vehicle's death and not from just any hit.
    HitInfo small = HitOf(1.0f, 3);
    vehicle->ReceiveHit(small);
    EXPECT_TRUE(rider->IsAlive());

    HitInfo fatal = HitOf(1000.0f, 3);
    fatal.mForced = true;
    vehicle->ReceiveHit(fatal);
    EXPECT_FALSE(vehicle->IsAlive());
    EXPECT_FALSE(rider->IsAlive());
    EXPECT_EQ(rider->GetVehicle(), nullptr);
    // The mount point keeps its reference until the vehicle goes.
    EXPECT_TRUE(vehicle->IsAttached(rider));
}

TEST_F(VehicleBaseTest, StimuliArePostedOnceAndExpireASecondAfterDeath)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    // Set on the resource after the vehicle was made, yet expected in the stimulus: the strength
    // is read when the stimulus is posted, not copied at creation.
    mVehicleResource->mVisualStimulus = 0.75f;
    vehicle->Update(0.02f);
    vehicle->Update(0.02f);
    AIStimulus* sight = vehicle->GetSightStimulus();
    AIStimulus* sound = vehicle->GetSoundStimulus();
    ASSERT_NE(sight, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sight->mStrength, 0.75f);
    EXPECT_EQ(sound->mOuterRadius, VehicleBase::kSoundStimulusRange);
    // The lifetime stays at -1 while the vehicle lives and becomes 1 at its death, which gives the
    // stimulus one last second.
    EXPECT_EQ(sight->mLifetime, -1.0f);

    vehicle->Kill();
    // Death ends in the vehicle's destruction and takes its sounds back.
    EXPECT_TRUE(vehicle->IsDestroyed());
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RemoveOwner").size(), 1u);
    // The vehicle drops its pointer, but the stimulus objects live on for their last second, so
    // the pointers fetched before the kill can still be read here.
    EXPECT_EQ(vehicle->GetSightStimulus(), nullptr);
    EXPECT_EQ(sight->mLifetime, 1.0f);
    EXPECT_EQ(sound->mLifetime, 1.0f);
    // A dead vehicle that is still updated must not post a new stimulus.
    vehicle->Update(0.02f);
    EXPECT_EQ(vehicle->GetSightStimulus(), nullptr);
}

TEST_F(VehicleBaseTest, AMovingVehiclePostsADangerAreaAheadOfItAndAStoppedOneNone)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->Update(0.02f);
    EXPECT_EQ(vehicle->GetDangerArea(), nullptr);

    *vehicle->GetVelocity() = Vector3(0.0f, 3.0f, 0.0f);
    const float radius = vehicle->GetRadius();
    vehicle->Update(0.02f);
    AIDangerArea* area = vehicle->GetDangerArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->mRadius, radius);
    // The area lies along the direction of travel, here y. With a radius of 2 its centre would be
    // 2.2 + 6 = 8.2 ahead of the vehicle.
    EXPECT_NEAR(area->mPosition.y, vehicle->GetPosition().y + 1.1f * radius + 6.0f, 1e-5f);
    EXPECT_EQ(area->mSource.mObject, vehicle);

    *vehicle->GetVelocity() = Vector3::Zero;
    vehicle->Update(0.02f);
    EXPECT_EQ(vehicle->GetDangerArea(), nullptr);
    // The manager's list is checked as well, since a vehicle that merely forgot its pointer would
    // leave the area registered.
    EXPECT_TRUE(mServices.mAIManager.mDangerAreas.empty());
}

TEST_F(VehicleBaseTest, AWaypointClaimIsRenewedOnlyAfterMovingMoreThanHalfAUnit)
{
    // The recorder is handed to nobody: constructing it is enough for claims to reach it, so it
    // must exist before the first teleport.
    RecordingWaypointClaims claims;
    mVehicleResource->mClaimsWaypoints = true;
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->Teleport(Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity, false);
    ASSERT_EQ(claims.mClaims, 1);
    EXPECT_EQ(claims.mLastClaimer, vehicle);

    // The distance is measured from the last claim at 10.0, not from the last placement. 10.4 is
    // 0.4 away and claims nothing; 10.6 is 0.6 away and claims again, though it is only 0.2 from
    // 10.4.
    vehicle->Teleport(Vector3(10.4f, 0.0f, 0.0f), Quaternion::Identity, false);
    EXPECT_EQ(claims.mClaims, 1);
    vehicle->Teleport(Vector3(10.6f, 0.0f, 0.0f), Quaternion::Identity, false);
    EXPECT_EQ(claims.mClaims, 2);
    const Box* bounds = vehicle->GetLocalBounds();
    // The claimed box reaches 0.5 beyond the local bounds. The vehicle's x of 10.6 does not enter
    // into it, so the box is given in the vehicle's own space.
    EXPECT_EQ(claims.mLastBox.mMin.x, bounds->mMin.x - 0.5f);
    EXPECT_EQ(claims.mLastBox.mMax.z, bounds->mMax.z + 0.5f);

    // Placement always clears the velocity.
    *vehicle->GetVelocity() = Vector3(1.0f, 0.0f, 0.0f);
    // The vehicle is placed where it already stands, so the clearing depends neither on a distance
    // moved nor on a new claim.
    vehicle->Teleport(Vector3(10.6f, 0.0f, 0.0f), Quaternion::Identity, false);
    EXPECT_EQ(*vehicle->GetVelocity(), Vector3::Zero);
}

TEST_F(VehicleBaseTest, AVehicleThatClaimsNothingMakesNoClaim)
{
    RecordingWaypointClaims claims;
    // Neither the fixture nor this test sets mClaimsWaypoints, so the jump that made one claim
    // above also shows that claiming is off by default.
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->Teleport(Vector3(10.0f, 0.0f, 0.0f), Quaternion::Identity, false);
    EXPECT_EQ(claims.mClaims, 0);
}

TEST_F(VehicleBaseTest, TheEyeSitsAtTheObserverBoneTurnedByTheHeading)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    // The observer is the second bone of the fixture's hull, after the root, hence index 1.
    ASSERT_EQ(vehicle->GetObserverBone(), 1);
    Quaternion turn;
    turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 1.5707964f);
    vehicle->Teleport(Vector3(2.0f, 0.0f, 0.0f), turn, true);
    // A new frame: the eye is computed afresh.
    vehicle->Update(0.02f);
    // The bone's rest offset (0, 1, 2) turns into (-1, 0, 2), and the vehicle's x of 2 moves it to
    // (1, 0, 2).
    const ActorEyeInfo& eye = vehicle->GetEyeInfo();
    // The bone lies 1 ahead and 2 up; a quarter turn puts ahead along -x.
    EXPECT_NEAR(eye.mPosition.x, 1.0f, 1e-5f);
    EXPECT_NEAR(eye.mPosition.y, 0.0f, 1e-5f);
    EXPECT_NEAR(eye.mPosition.z, 2.0f, 1e-5f);
    EXPECT_NEAR(eye.mDirection.x, -1.0f, 1e-5f);
}

TEST_F(VehicleBaseTest, WithoutAnObserverBoneTheEyeIsAtNineTenthsOfTheHeight)
{
    // The observer is found by its name, so renaming the bone is enough to lose it. The hull is
    // built anew for each test, and the change does not reach the others.
    mHull->GetBones()[1].mName = "lookout";
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    EXPECT_EQ(vehicle->GetObserverBone(), -1);
    const ActorEyeInfo& eye = vehicle->GetEyeInfo();
    EXPECT_NEAR(eye.mPosition.z, vehicle->GetPosition().z + 0.9f * vehicle->GetHeight(), 1e-6f);
}

TEST_F(VehicleBaseTest, TheGunBaseIsTheTargetPointAndTheChassisTheSecond)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    ModelSetBinding* binding = vehicle->GetBinding();
    ASSERT_GE(binding->GetBoneCount(), 2);
    // These are indices into the hull's bone table: 2 is Gun_Base_Bone and 3 is Chassis_Bone. Both
    // are listed, but just the first counts as a target point, at its rest height of 1.5.
    EXPECT_EQ(binding->GetListedBone(0), 2u);
    EXPECT_EQ(binding->GetListedBone(1), 3u);
    EXPECT_EQ(vehicle->GetTargetPointCount(), 1);
    EXPECT_NEAR(vehicle->GetTargetPointPosition(0).z, 1.5f, 1e-5f);
}

TEST_F(VehicleBaseTest, TheSwayStepsAtMostTwoPerUpdateAtFiftyHertzAndStaysWithinTen)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    const float dt = 0.02f;
    // Forward at a sharply rising speed: the sway steps by the limit, less its decay, toward -10.
    float previous = 0.0f;
    // The sway runs -2, -3.98, -5.96, -7.94, -9.92 and then holds at -10, so twelve rounds reach
    // the clamp and stay on it for a while.
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        vehicle->UpdateSway(dt, 5.0f, 50.0f, 0.0f);
        const float sway = vehicle->GetAccelerationSway();
        // Decay moves the sway toward 0, so at 0 there is nothing to take off and the first step
        // is the full 2.
        const float decay = previous == 0.0f ? 0.0f : dt;
        EXPECT_NEAR(sway, std::max(-10.0f, previous + decay - 2.0f), 1e-5f);
        EXPECT_GE(sway, -10.0f);
        previous = sway;
    }
    EXPECT_EQ(previous, -10.0f);
    // Without a speed change the sway only decays, by dt per update.
    vehicle->UpdateSway(dt, 5.0f, 0.0f, 0.0f);
    EXPECT_NEAR(vehicle->GetAccelerationSway(), -10.0f + dt, 1e-5f);
    // Reversing turns the sign.
    vehicle->SetAccelerationSway(0.0f);
    // A change of 0.5 is below the limit of 2 and is applied whole, and from a sway of 0 no decay
    // is taken: the result is +0.5.
    vehicle->UpdateSway(dt, -1.0f, 0.5f, 0.0f);
    EXPECT_NEAR(vehicle->GetAccelerationSway(), 0.5f, 1e-6f);
}

TEST_F(VehicleBaseTest, TheMovingBitFollowsTheVelocity)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->UpdateSway(0.02f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(vehicle->GetAnimationState() & VehicleBase::kStateMoving, 0u);
    *vehicle->GetVelocity() = Vector3(0.0f, 0.001f, 0.0f);
    // The speeds passed in are 0, so the bit can come only from the velocity vector.
    vehicle->UpdateSway(0.02f, 0.0f, 0.0f, 0.0f);
    EXPECT_NE(vehicle->GetAnimationState() & VehicleBase::kStateMoving, 0u);
    EXPECT_TRUE(vehicle->EvaluateAnimationQuery(VehicleBase::kConditionMoving, String()));
    // 2^-81 is below the limit.
    *vehicle->GetVelocity() = Vector3(0.0f, std::ldexp(1.0f, -81), 0.0f);
    // The value is tiny but not 0 in a float, so a plain comparison with zero would still count
    // the vehicle as moving.
    vehicle->UpdateSway(0.02f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(vehicle->GetAnimationState() & VehicleBase::kStateMoving, 0u);
}

TEST_F(VehicleBaseTest, WithoutASplineMoverTheLateUpdateLeavesTheSwayAlone)
{
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    vehicle->SetAccelerationSway(3.0f);
    // A sway of 3 would reveal a decay step at once, as 2.98; it must come through exactly
    // unchanged.
    vehicle->LateUpdate(0.02f);
    EXPECT_EQ(vehicle->GetAccelerationSway(), 3.0f);
}

TEST_F(VehicleBaseTest, ModifiersThatAreNoNumbersAreRefusedWithAReport)
{
    SystemReportCapture reports;
    VehicleBase* vehicle = MakeVehicle(mVehicleResource.Get(), "Truck");
    // The two modifiers are judged separately: the chassis refuses the NaN and reads 1, while the
    // main gun still takes its 2.
    vehicle->SetDamageModifiers(std::numeric_limits<float>::quiet_NaN(), 2.0f);
    EXPECT_EQ(vehicle->GetChassisModifier(), 1.0f);
    EXPECT_EQ(vehicle->GetMainGunModifier(), 2.0f);
    EXPECT_TRUE(SystemReportCapture::Contains("Chassis"));
    // The bad strength is met when the second vehicle updates. It is reported, yet a sound
    // stimulus is posted all the same.
    mVehicleResource->mAuralStimulus = std::numeric_limits<float>::infinity();
    VehicleBase* other = MakeVehicle(mVehicleResource.Get(), "Other");
    other->Update(0.02f);
    ASSERT_NE(other->GetSoundStimulus(), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("Aural"));
}

TEST_F(VehicleBaseTest, ADropShipTakesNoPartInTheActorCollision)
{
    VehicleBase* truck = MakeVehicle(mVehicleResource.Get(), "Truck");
    auto* ship = MakeVehicle<DropShip>(mDropShipResource.Get(), "Ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(truck->GetPushPriority(), 3);
    EXPECT_EQ(ship->GetPushPriority(), 0);
    EXPECT_EQ(ship->GetCollisionRadius(), 0.0f);
    ship->DeploySoldiers();
    // Masking with both bits and comparing with both fails if either request is missing; a test
    // for non-zero would pass with one.
    EXPECT_EQ(ship->GetAnimationSignals() & (VehicleBase::kRequestDeploy | VehicleBase::kRequestDoor),
              VehicleBase::kRequestDeploy | VehicleBase::kRequestDoor);
}

} // namespace
