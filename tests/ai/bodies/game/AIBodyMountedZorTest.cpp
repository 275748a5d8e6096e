/*
 * Checks what AI bodies for emplaced guns, peek areas, turrets and carriers report to the AI:
 * position, heading, aim and look ranges, stance and facets. Most tests place a gun, a user or a
 * fake peek area, bind it to a body through the mounted weapon service or a direct setter, and
 * read the answers back from the body. Where a gun has both, its owner is bound before its user.
 * Several tests then cut the binding and expect neutral answers, so the fakes carry non-zero
 * places and headings that cannot be mistaken for those.
 */
#include "ai/bodies/game/AIBodyMountedZor.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIAngles.h"
#include "ai/bodies/game/AIBodyPeekArea.h"
#include "core/object/ClassRegistry.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/AIMountedWeaponService.h"
#include "entity/services/AIPeekArea.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/vehicles/EmplacedGun.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"

#include <gtest/gtest.h>

namespace
{

using AIAngles::kPi;

// A gun body whose weapons turn the gun to aim, as no weapon data of the tree says yet.
class TurningGunBody : public AIBodyEmplacedGun
{
public:
    // The base runs first, so nothing it does with the new actor can overwrite the flag. The flag
    // is raised again on each call, including one with a null actor.
    void SetActor(Actor* actor) override
    {
        AIBodyEmplacedGun::SetActor(actor);
        mAimsByTurning = true;
    }
};

// An emplaced weapon that only names its body.
class GunStandIn : public AIEmplacedWeapon
{
public:
    explicit GunStandIn(CoreObject* body) : mBody(body) {}
    String GetEmplacedName() override { return String(); }
    void GetEmplacedBounds(Box&) override {}
    bool Claim(CoreObject*) override { return false; }
    void ReleaseClaim() override {}
    bool IsClaimed() override { return false; }
    bool IsClaimedBy(CoreObject*) override { return false; }
    int32_t GetUseStance() override { return 4; }
    float GetUseHeading() override { return 0.0f; }
    bool CanBeUsedByAgent(CoreObject*) override { return false; }
    bool IsBeingMounted() override { return false; }
    bool IsManned() override { return false; }
    bool IsFree() override { return true; }
    Entity* GetEmplacedEntity() override { return nullptr; }
    CoreObject* GetEmplacedAIBody() override { return mBody; }
    Array<Counted<CoreObject>> GetWeaponInterfaces() override { return {}; }

private:
    CoreObject* mBody;
};

// A peek area of settable place, facing and positions.
class FakePeekArea : public AIPeekArea
{
public:
    Vector3 GetPeekStandPosition() override { return mStand; }
    float GetPeekHeading() override { return mHeading; }
    // The range is tested before the array is read, so a negative or too large position is simply
    // not allowed instead of reading outside mAllowed.
    bool AllowsPeekPosition(int32_t position) override
    {
        return position >= 0 && position < kPeekPositionCount && mAllowed[position];
    }

    // Neither the place nor the heading is zero, which lets a test tell a bound area's answers
    // from the zeros a body gives once it has no area.
    Vector3 mStand = Vector3(1.0f, 2.0f, 0.0f);
    float mHeading = 0.5f;
    // Starts with every position closed; a test has to open the ones it wants.
    bool mAllowed[kPeekPositionCount] = {};
};

class MountedBodies : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the registration is repeated once per
    // test. The level member is already constructed when it runs.
    MountedBodies() { RegisterAI(); }

    // Sets the yaw in radians about the z axis and keeps the position. The rotation is replaced,
    // not added to, so turning by 1.25 gives a heading of 1.25 whatever it was before.
    static void Turn(Entity& entity, float yaw)
    {
        Quaternion rotation;
        rotation.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), yaw);
        entity.SetPlacement(entity.GetPosition(), rotation);
    }

    // Builds a gun away from the origin with one weapon for each pair, heading range first and
    // pitch range second. An empty list gives a gun without weapons, to be armed by the caller.
    EmplacedGun* MakeGun(std::initializer_list<std::pair<FloatRange, FloatRange>> limits)
    {
        auto* gun = mLevel.Make<EmplacedGun>("Gun");
        (void)gun->Teleport(Vector3(3.0f, 4.0f, 0.0f), Quaternion::Identity, true);
        for (const auto& [heading, pitch] : limits)
        {
            auto* weapon = mLevel.Make<TestCarriedWeapon>("GunWeapon");
            weapon->mLimits.mHeadingRange[0] = heading.mMinimum;
            weapon->mLimits.mHeadingRange[1] = heading.mMaximum;
            weapon->mLimits.mPitchRange[0] = pitch.mMinimum;
            weapon->mLimits.mPitchRange[1] = pitch.mMaximum;
            // Differs from the speeds the tests expect from the user, about 1.57 and 0.79, so a
            // body that answered with the weapon's speed would fail them.
            weapon->mLimits.mMaxHeadingSpeed = 2.0f;
            (void)gun->InsertWeapon(weapon, -1);
        }
        return gun;
    }

    // As a fixture member it outlives the counted bodies that the tests hold as locals, so the
    // actors made in it are still there while those bodies are released.
    AILevelDatabase mLevel;
};

// The body widens one heading range and one pitch range over the gun's weapons, and the aim and
// look facets must both report the result. Exact comparison works because a union only picks
// existing limits and calculates no new ones.
TEST_F(MountedBodies, AGunAimsWithinTheUnionOfItsWeaponsLimits)
{
    struct Case
    {
        const char* title;
        std::vector<std::pair<FloatRange, FloatRange>> limits;
        FloatRange heading;
        FloatRange pitch;
    };
    // The union starts from 0 to 0 and takes the lowest minimum and highest maximum. Headings -1
    // to 0.5 and -0.5 to 1.5 give -1 to 1.5; a single 0.25 to 0.5 gives 0 to 0.5, because the
    // starting 0 is never dropped.
    const Case cases[] = {
        {"zero limits: no heading limit", {{{0.0f, 0.0f}, {0.0f, 0.0f}}}, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"one weapon", {{{-1.0f, 0.5f}, {-0.25f, 0.75f}}}, {-1.0f, 0.5f}, {-0.25f, 0.75f}},
        {"two weapons widen it",
         {{{-1.0f, 0.5f}, {-0.25f, 0.75f}}, {{-0.5f, 1.5f}, {-0.5f, 0.5f}}},
         {-1.0f, 1.5f},
         {-0.5f, 0.75f}},
        {"a range beside 0 still holds 0", {{{0.25f, 0.5f}, {0.1f, 0.2f}}}, {0.0f, 0.5f}, {0.0f, 0.2f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // The weapons are added in the loop below because MakeGun takes an initializer list, which
        // cannot be built from a case's vector at run time.
        EmplacedGun* gun = MakeGun({});
        for (const auto& limit : c.limits)
        {
            auto* weapon = mLevel.Make<TestCarriedWeapon>("GunWeapon");
            weapon->mLimits.mHeadingRange[0] = limit.first.mMinimum;
            weapon->mLimits.mHeadingRange[1] = limit.first.mMaximum;
            weapon->mLimits.mPitchRange[0] = limit.second.mMinimum;
            weapon->mLimits.mPitchRange[1] = limit.second.mMaximum;
            (void)gun->InsertWeapon(weapon, -1);
        }
        Counted<AIBodyEmplacedGun> body(new AIBodyEmplacedGun);
        // The gun is fully armed before it is bound, so the result does not depend on whether the
        // ranges are gathered at binding or when they are asked for.
        AIMountedWeaponService::Get()->BindBodyOwner(body.Get(), gun);
        FloatRange heading;
        FloatRange pitch;
        body->GetWeaponFacet()->GetAimRanges(heading, pitch);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(pitch, c.pitch);
        FloatRange lookHeading;
        FloatRange lookPitch;
        body->GetLookFacet()->GetLookRanges(lookHeading, lookPitch);
        EXPECT_EQ(lookHeading, c.heading);
        EXPECT_EQ(lookPitch, c.pitch);
    }
}

// Owner and user play different parts: the position stays the gun's throughout, while the actor,
// the heading and the aiming speed come from the user once there is one.
TEST_F(MountedBodies, AnUnmannedGunAnswersForItselfAndAMannedOneForItsUser)
{
    EmplacedGun* gun = MakeGun({{{-1.0f, 1.0f}, {-0.5f, 0.5f}}});
    Turn(*gun, 1.25f);
    Counted<AIBodyEmplacedGun> body(new AIBodyEmplacedGun);
    AIMountedWeaponService* service = AIMountedWeaponService::Get();
    service->BindBodyOwner(body.Get(), gun);
    EXPECT_EQ(body->GetPosition(), gun->GetPosition());
    EXPECT_NEAR(body->GetHeading(), 1.25f, 1e-5f);
    EXPECT_FALSE(body->GetObjectRef().IsValid());
    // A gun can neither walk nor change posture, and it says so with a null facet. Callers have to
    // test for null before they use either one.
    EXPECT_EQ(body->GetMoveFacet(), nullptr);
    EXPECT_EQ(body->GetPostureFacet(), nullptr);

    auto* user = mLevel.Make<ThirdPersonHumanoidActor>("Gunner");
    Turn(*user, 2.0f);
    // Set in degrees per second but reported in radians: 90 becomes pi / 2 and 45 becomes pi / 4.
    // The two differ so that the checks show which of them the body used.
    user->SetMaxAimHeadingSpeedDegrees(90.0f);
    user->SetMaxTurnSpeedDegrees(45.0f);
    service->BindBodyUser(body.Get(), user);
    EXPECT_EQ(body->GetActor(), user);
    EXPECT_NEAR(body->GetHeading(), 2.0f, 1e-5f);
    // The user was never moved to the gun, so this holds only if the position is still taken from
    // the gun at (3, 4, 0).
    EXPECT_EQ(body->GetPosition(), gun->GetPosition());
    EXPECT_NEAR(body->GetWeaponFacet()->GetMaxAimHeadingSpeed(), kPi / 2.0f, 1e-5f);

    // A gun that turns to aim has no heading limit and aims at the user's turn speed.
    Counted<TurningGunBody> turning(new TurningGunBody);
    service->BindBodyOwner(turning.Get(), gun);
    service->BindBodyUser(turning.Get(), user);
    FloatRange heading;
    FloatRange pitch;
    turning->GetWeaponFacet()->GetAimRanges(heading, pitch);
    // The weapon's heading limit of -1 to 1 gives way to the default range, but its pitch limit
    // still applies, since turning the gun replaces only the sideways aim.
    EXPECT_EQ(heading, FloatRange());
    EXPECT_EQ(pitch, FloatRange(-0.5f, 0.5f));
    EXPECT_NEAR(turning->GetWeaponFacet()->GetMaxAimHeadingSpeed(), kPi / 4.0f, 1e-5f);
}

// The peek area binds its body through the service, and a peek area that goes leaves its body bound to nothing.
TEST_F(MountedBodies, APeekBodyIsBoundToItsAreaAndLetGoWhenTheAreaGoes)
{
    FakePeekArea area;
    area.mAllowed[AIPeekArea::kStandLeft] = true;
    Counted<AIBodyPeekArea> body(new AIBodyPeekArea);
    AIMountedWeaponService* service = AIMountedWeaponService::Get();
    service->BindPeekArea(body.Get(), &area);
    EXPECT_EQ(body->GetPeekArea(), &area);
    EXPECT_TRUE(body->IsPositionAllowed(AIPeekArea::kStandLeft));
    // Any other body is left alone.
    Counted<AIBodyEmplacedGun> gunBody(new AIBodyEmplacedGun);
    // No assertion belongs to this call. It passes a body of another kind and has only to return
    // without harm.
    service->BindPeekArea(gunBody.Get(), &area);
    service->BindBodyOwner(body.Get(), mLevel.Make<ThirdPersonHumanoidActor>("Peeker"));
    // Without an actor at this point, the null check after the release would pass without proving
    // that anything was let go.
    ASSERT_NE(body->GetActor(), nullptr);
    GunStandIn going(body.Get());
    service->ForgetEmplacedWeapon(&going);
    EXPECT_EQ(body->GetPeekArea(), nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    // The area still exists and still allows this position, so a false answer shows that the body
    // no longer asks it.
    EXPECT_FALSE(body->IsPositionAllowed(AIPeekArea::kStandLeft));
}

// The gun and the gunner both stay in the level; only the binding is cut. The body must therefore
// drop its pointers to them and fall back to neutral answers.
TEST_F(MountedBodies, AGunThatGoesLeavesItsBodyPointingAtNothing)
{
    EmplacedGun* gun = MakeGun({{{-1.0f, 1.0f}, {-0.5f, 0.5f}}});
    Counted<AIBodyEmplacedGun> body(new AIBodyEmplacedGun);
    AIMountedWeaponService* service = AIMountedWeaponService::Get();
    service->BindBodyOwner(body.Get(), gun);
    service->BindBodyUser(body.Get(), mLevel.Make<ThirdPersonHumanoidActor>("Gunner"));
    // The gun as the service sees it when it goes: its emplaced-weapon part, whose body is this one.
    GunStandIn going(body.Get());
    service->ForgetEmplacedWeapon(&going);
    EXPECT_EQ(body->GetEmplacedGun(), nullptr);
    EXPECT_EQ(body->GetActor(), nullptr);
    // The gun still stands at (3, 4, 0), so a zero position cannot have come from it.
    EXPECT_EQ(body->GetPosition(), Vector3());
    FloatRange heading;
    FloatRange pitch;
    body->GetWeaponFacet()->GetAimRanges(heading, pitch);
    EXPECT_EQ(heading, FloatRange());
}

// Each position has its own heading range about the facing, and the body reports the union of the
// allowed ones for weapon and look alike. Pitch stays at 45 degrees up and down whichever
// positions are open, even with none.
TEST_F(MountedBodies, APeekAreasRangesAreTheUnionOfItsAllowedPositions)
{
    struct Case
    {
        const char* title;
        std::vector<int32_t> allowed;
        FloatRange heading;
    };
    // In degrees, peeking over covers -60 to 60, left -60 to 20 and right -20 to 60. Left and
    // right together therefore reach -60 to 60, the same as peeking over.
    const Case cases[] = {
        {"none: no limit", {}, {0.0f, 0.0f}},
        {"crouch and peek over only", {AIPeekArea::kCrouchOver}, {-kPi / 3.0f, kPi / 3.0f}},
        {"stand and peek left only", {AIPeekArea::kStandLeft}, {-kPi / 3.0f, kPi / 9.0f}},
        {"crouch right only", {AIPeekArea::kCrouchRight}, {-kPi / 9.0f, kPi / 3.0f}},
        {"left and right", {AIPeekArea::kStandLeft, AIPeekArea::kStandRight}, {-kPi / 3.0f, kPi / 3.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        FakePeekArea area;
        for (int32_t position : c.allowed)
        {
            area.mAllowed[position] = true;
        }
        Counted<AIBodyPeekArea> body(new AIBodyPeekArea);
        body->SetPeekArea(&area);
        EXPECT_EQ(body->GetWeaponHeadingRange(), c.heading);
        EXPECT_EQ(body->GetLookHeadingRange(), c.heading);
        EXPECT_EQ(body->GetWeaponPitchRange(), FloatRange(-kPi / 4.0f, kPi / 4.0f));
        EXPECT_EQ(body->GetLookPitchRange(), FloatRange(-kPi / 4.0f, kPi / 4.0f));
        FloatRange heading;
        FloatRange pitch;
        body->GetWeaponFacet()->GetAimRanges(heading, pitch);
        EXPECT_EQ(heading, c.heading);
    }
}

TEST_F(MountedBodies, APeekAreaIsFacedAwayFromAndItsPositionsChosenByHeading)
{
    FakePeekArea area;
    area.mAllowed[AIPeekArea::kStandLeft] = true;
    area.mAllowed[AIPeekArea::kStandRight] = true;
    Counted<AIBodyPeekArea> body(new AIBodyPeekArea);
    body->SetPeekArea(&area);
    EXPECT_EQ(body->GetPosition(), Vector3(1.0f, 2.0f, 0.0f));
    // The body faces opposite to the area's own heading. The sum, about 3.64, is above pi and is
    // expected as it stands, not wrapped into -pi to pi.
    EXPECT_NEAR(body->GetHeading(), 0.5f + kPi, 1e-5f);
    const float facing = body->GetHeading();
    struct Case
    {
        float relative;
        int32_t position;
    };
    // The two centres lie 20 degrees either side of the facing: straight ahead is a tie, which keeps position 0.
    const Case cases[] = {{0.0f, 0}, {-0.1f, 0}, {0.1f, 1}, {kPi / 3.0f, 1}, {-2.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(body->ChoosePeekPosition(facing + c.relative), c.position);
    }
    // The area is changed without being bound again: the body asks it at each choice and keeps no
    // copy of the allowed positions.
    area.mAllowed[AIPeekArea::kStandLeft] = false;
    area.mAllowed[AIPeekArea::kStandRight] = false;
    EXPECT_EQ(body->ChoosePeekPosition(facing), AIBodyPeekArea::kNoPosition);
    // Stance and lean are static functions of the position number and a flag, so they answer
    // without any area or body.
    EXPECT_EQ(AIBodyPeekArea::GetPositionStance(0), ControlState::kStanceStanding);
    EXPECT_EQ(AIBodyPeekArea::GetPositionStance(4), ControlState::kStanceCrouched);
    EXPECT_EQ(AIBodyPeekArea::GetPositionLean(2, true), 0.8f);
    EXPECT_EQ(AIBodyPeekArea::GetPositionLean(3, false), -1.0f);
    EXPECT_EQ(AIBodyPeekArea::GetPositionLean(4, true), 0.4f);
    EXPECT_EQ(AIBodyPeekArea::GetPositionLean(7, false), 0.0f);
    EXPECT_FALSE(body->IsPositionAllowed(5));
}

// The area is on the heap so that it can be destroyed while the body lives on. The body has only a
// plain pointer to it, so the unbinding must come before the reset, or the queries below would
// read freed memory.
TEST_F(MountedBodies, ARemovedPeekAreaIsNeverReadAgain)
{
    auto area = std::make_unique<FakePeekArea>();
    area->mAllowed[AIPeekArea::kCrouchOver] = true;
    Counted<AIBodyPeekArea> body(new AIBodyPeekArea);
    body->SetPeekArea(area.get());
    // The area's removal unbinds it first.
    body->SetPeekArea(nullptr);
    area.reset();
    EXPECT_EQ(body->GetPeekArea(), nullptr);
    EXPECT_EQ(body->GetPosition(), Vector3());
    EXPECT_EQ(body->GetHeading(), 0.0f);
    EXPECT_FALSE(body->IsPositionAllowed(AIPeekArea::kCrouchOver));
    EXPECT_EQ(body->GetWeaponHeadingRange(), FloatRange());
    EXPECT_EQ(body->ChoosePeekPosition(1.0f), AIBodyPeekArea::kNoPosition);
}

TEST_F(MountedBodies, APeekBodyTakesItsUsersStanceAndReleasesThePeekButton)
{
    Counted<AIBodyPeekArea> body(new AIBodyPeekArea);
    auto* user = mLevel.Make<ThirdPersonHumanoidActor>("Peeker");
    // The stance is set before the actor is bound, because binding is the moment at which the body
    // copies it into its wanted stance.
    user->SetStance(ControlState::kStanceCrouched);
    body->SetActor(user);
    EXPECT_EQ(body->GetControlState().mWantedStance, ControlState::kStanceCrouched);
    body->GetControlState().mAltTurnActive.Write(true);
    body->BeginUpdate(AIFrameTime{});
    EXPECT_EQ(body->GetControlState().mAltTurnActive.mDown, 0);
    // Both halves of the button must be cleared, not just the current one, so that no trace of the
    // press is carried into the update.
    EXPECT_EQ(body->GetControlState().mAltTurnActive.mWasDown, 0);
    EXPECT_EQ(body->GetControlState().mWantedStance, ControlState::kStanceCrouched);
}

TEST_F(MountedBodies, TurretsAndCarriersAreMadeByNameWithTheirFacets)
{
    SendCreateCallback callback(mLevel.Get());
    Counted<CoreObject> turret(ClassRegistry::CreateObjectByName(String("AIBodyTurretZor"), callback));
    Counted<CoreObject> carrier(ClassRegistry::CreateObjectByName(String("AIBodyAPCZor"), callback));
    auto* turretBody = RttiCast<AIBodyInterface>(turret.Get());
    auto* carrierBody = RttiCast<AIBodyInterface>(carrier.Get());
    // These stop the test when a name did not produce an AI body, since the lines below call
    // through both pointers.
    ASSERT_NE(turretBody, nullptr);
    ASSERT_NE(carrierBody, nullptr);
    EXPECT_NE(turretBody->GetWeaponFacet(), nullptr);
    EXPECT_NE(turretBody->GetLookFacet(), nullptr);
    EXPECT_EQ(turretBody->GetMoveFacet(), nullptr);
    EXPECT_NE(carrierBody->GetMoveFacet(), nullptr);
    EXPECT_TRUE(carrierBody->GetMoveFacet()->MovesOnGround());
    EXPECT_EQ(carrierBody->GetPostureFacet(), nullptr);
    // A carrier arrives by the soldiers' test.
    EXPECT_TRUE(carrierBody->GetMoveFacet()->IsAtPosition(Vector3(0.0f, 0.0f, 1.2f)));
    // Half a metre to the side is already too far, while 1.2 above is accepted: height is judged
    // more loosely than distance along the ground.
    EXPECT_FALSE(carrierBody->GetMoveFacet()->IsAtPosition(Vector3(0.5f, 0.0f, 0.0f)));
}

} // namespace
