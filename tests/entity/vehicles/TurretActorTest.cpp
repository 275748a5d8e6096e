/*
 * Checks the turret actor: its aim, its hit reaction and animation conditions, its stimuli, its
 * bone set rates and its checkpoint record. Tests drive the turret by hand, with SetAim,
 * ReceiveHit and Update, and read the result back, so time passes only through the step given to
 * Update and the clock of the fake game system. Most of them use a turret without a model, which
 * falls back to default size and answers; those on bone sets give it the model of the humanoid
 * fixture.
 */
#include "entity/vehicles/TurretActor.h"

#include "base/math/Quaternion.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/FloatRange.h"
#include "core/object/MsgBase.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/HitInfo.h"
#include "entity/services/AIStimulus.h"
#include "tests/entity/HumanoidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

class TurretWorld : public HumanoidWorld
{
protected:
    // A turret of the resource (none for a model-less one), named, initialised and in the database.
    TurretActor* MakeTurret(const char* name, EntityResource* resource = nullptr)
    {
        AddToDatabaseCallback callback(mDatabase);
        auto* turret =
            RttiCast<TurretActor>(ClassRegistry::CreateObject(&TurretActor::StaticClassDescriptor, callback));
        EXPECT_NE(turret, nullptr);
        turret->SetName(String(name));
        if (resource != nullptr)
        {
            // Set before the init message, so that the turret already has its model when it
            // initialises.
            turret->SetResource(resource);
        }
        MsgInit init(nullptr, mDatabase);
        turret->SendMessage(init);
        return turret;
    }

    // Gives access to the test weapon's fire modes, whose clip, spare rounds, last shot and
    // transform the tests write directly.
    static actor_test::ActorWeaponInstance* Weapon(Actor& actor, int index)
    {
        return RttiCast<actor_test::ActorWeaponInstance>(actor.GetWeapon(index));
    }

    static HitInfo Hit(float amount)
    {
        HitInfo hit;
        hit.mAmount = amount;
        return hit;
    }
};

TEST_F(TurretWorld, WithoutAModelTheAISeesOneTargetPointAtTheCentreOfItsBoxAndNoSpeed)
{
    TurretActor* turret = MakeTurret("Bare");
    const AIObjectRef ref = turret->GetAIObjectRef();
    // The interface is a single shared instance, so comparing addresses is enough. Its answers
    // take the turret as an argument because it holds no turret itself.
    ASSERT_EQ(ref.mInterface, &AITurretInterfaceZor::Instance());
    const AIObjectInterface& answers = ref.Answers();
    EXPECT_EQ(answers.GetKind(turret), 5);
    EXPECT_FALSE(answers.IsVisibleFromWaypoint(turret, 3));
    ASSERT_EQ(turret->GetBinding(), nullptr);
    EXPECT_EQ(answers.GetTargetPointCount(turret), 1);
    const Box* box = turret->GetWorldBounds();
    ASSERT_NE(box, nullptr);
    const Vector3 centre = answers.GetTargetPoint(turret, 0);
    EXPECT_FLOAT_EQ(centre.x, 0.5f * (box->mMin.x + box->mMax.x));
    EXPECT_FLOAT_EQ(centre.y, 0.5f * (box->mMin.y + box->mMax.y));
    EXPECT_FLOAT_EQ(centre.z, 0.5f * (box->mMin.z + box->mMax.z));
    *turret->GetVelocity() = Vector3(3.0f, 0.0f, 0.0f);
    // Speed and velocity are separate answers: the velocity is passed on as it stands, while the
    // speed stays 0 for a turret without a model.
    EXPECT_FLOAT_EQ(answers.GetSpeed(turret), 0.0f);
    EXPECT_FLOAT_EQ(answers.GetVelocity(turret).x, 3.0f);
}

TEST_F(TurretWorld, AimHeadingWrapsJustInsideTheHalfOpenCircle)
{
    struct Case
    {
        float mAim;
        float mExpected;
    };
    // A wrapped value lands 0.1 degree inside the far end and not on it, so that wrapping it again
    // changes nothing. For pi: 3.1415927 - 6.2831853 + 0.0017453 = -3.139847.
    const Case cases[] = {
        {3.2f, -3.0814402f},      // 3.2 - 2 pi + 0.1 degree
        {3.1415927f, -3.139847f}, // exactly pi wraps
        {-3.1415927f, 3.139847f}, // and so does -pi
        {-3.1f, -3.1f},           // inside the circle: untouched
        {0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAim);
        EXPECT_NEAR(TurretActor::WrapAimHeading(c.mAim), c.mExpected, 1e-5f);
    }
}

TEST_F(TurretWorld, UpdatedAimStaysInsideTheCircleAndTheAimRange)
{
    struct Case
    {
        float mAim;
        float mRangeDegrees;
    };
    // The wide range shows the wrap alone, the narrow one the wrap together with the limit: 3.2
    // wraps to about -3.08, which then has to be brought up to the limit of -1.5708.
    for (const Case& c : {Case{3.1415927f, 180.0f}, Case{3.2f, 180.0f}, Case{3.2f, 90.0f}, Case{-3.1415927f, 90.0f}})
    {
        SCOPED_TRACE(c.mAim);
        TurretActor* turret = MakeTurret("Turret");
        turret->SetAimHeadingRangeDegrees(FloatRange(-c.mRangeDegrees, c.mRangeDegrees));
        turret->SetAim(c.mAim, 0.0f);
        // A step of zero seconds is enough, because the aim is corrected on each update whatever
        // time has passed.
        turret->Update(0.0f);
        const float limit = c.mRangeDegrees * 0.017453292f;
        EXPECT_GT(turret->GetAimHeading(), -3.1415927f);
        EXPECT_LT(turret->GetAimHeading(), 3.1415927f);
        EXPECT_GE(turret->GetAimHeading(), -limit - 1e-6f);
        EXPECT_LE(turret->GetAimHeading(), limit + 1e-6f);
    }
}

TEST_F(TurretWorld, HitReactionHoldsUntilThreeTenthsOfASecondAfterTheLastHit)
{
    TurretActor* turret = MakeTurret("Turret");
    EXPECT_FALSE(turret->EvaluateAnimationQuery(TurretActor::kConditionHitReaction));
    // An eighth is exact in binary, so the steps add up without rounding.
    const float dt = 0.125f;
    (void)turret->ReceiveHit(Hit(1.0f));
    turret->Update(dt);
    (void)turret->ReceiveHit(Hit(1.0f));
    // After the second hit: the first alone would have ended at 0.3 s, before the third update.
    const bool expected[] = {true, true, false, false};
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        turret->Update(dt);
        EXPECT_EQ(turret->EvaluateAnimationQuery(TurretActor::kConditionHitReaction), expected[step]);
    }
    EXPECT_LT(turret->GetHitTimer(), 0.0f);
}

TEST_F(TurretWorld, DeadTurretIgnoresHitsAndReactsForEver)
{
    TurretActor* turret = MakeTurret("Turret");
    (void)turret->ReceiveHit(Hit(1.0e6f));
    ASSERT_FALSE(turret->IsAlive());
    EXPECT_FALSE(turret->KeepAfterDeath());
    // One second outlasts the 0.3 s of an ordinary reaction, so the reaction still reported below
    // comes from the turret being dead.
    turret->Update(1.0f);
    const float timer = turret->GetHitTimer();
    EXPECT_FALSE(turret->ReceiveHit(Hit(1.0f)));
    // The timer must not be started again by a hit on a dead turret.
    EXPECT_EQ(turret->GetHitTimer(), timer);
    EXPECT_TRUE(turret->EvaluateAnimationQuery(TurretActor::kConditionHitReaction));
    EXPECT_TRUE(turret->EvaluateAnimationQuery(TurretActor::kConditionDead));
}

TEST_F(TurretWorld, ConditionsAnswerAmmunitionOfTheFirstFireModeAndNothingElse)
{
    TurretActor* turret = MakeTurret("Turret");
    EXPECT_TRUE(turret->EvaluateAnimationQuery(TurretActor::kConditionAlways));
    // No weapon has been added yet, which counts as having no ammunition.
    EXPECT_FALSE(turret->EvaluateAnimationQuery(TurretActor::kConditionAmmoFirst));
    MakeWeaponResource("TurretGun", {actor_test::FireModeSpec()});
    ASSERT_TRUE(turret->AddWeapon(String("TurretGun"), 0, 0));
    turret->SelectWeapon(0);
    actor_test::TestFireMode* mode = Weapon(*turret, 0)->Mode(0);
    mode->mClip = 0;
    mode->mSpare = 0;
    EXPECT_FALSE(turret->EvaluateAnimationQuery(TurretActor::kConditionAmmoSecond));
    // Spare rounds alone are enough: the clip is still empty, yet both ammunition conditions now
    // hold.
    mode->mSpare = 5;
    EXPECT_TRUE(turret->EvaluateAnimationQuery(TurretActor::kConditionAmmoFirst));
    EXPECT_TRUE(turret->EvaluateAnimationQuery(TurretActor::kConditionAmmoSecond));
    // The actor's own conditions are not consulted.
    EXPECT_FALSE(turret->EvaluateAnimationQuery(Actor::kConditionReload));
}

TEST_F(TurretWorld, ModelLessTurretHasDefaultSizeAndEveryRayHitsItsPosition)
{
    TurretActor* turret = MakeTurret("Turret");
    (void)turret->Teleport(Vector3(1.0f, 2.0f, 0.0f), Quaternion::Identity, true);
    EXPECT_FLOAT_EQ(turret->GetHeight(), 1.8f);
    EXPECT_FLOAT_EQ(turret->GetRadius(), 0.5f);
    EXPECT_EQ(turret->GetLocalBounds()->mMax.z, 1.8f);
    EntityHitQuery query;
    // The ray runs level at a height of 5, well above the default height of 1.8, so a test against
    // the box would miss. The hit is still reported at the turret's position.
    query.mStart = Vector3(1.0f, -8.0f, 5.0f);
    query.mEnd = Vector3(1.0f, 12.0f, 5.0f);
    ASSERT_TRUE(turret->IntersectRay(query));
    EXPECT_TRUE(query.mHit);
    EXPECT_EQ(query.mPoint, Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(query.mZone, 3);
    EXPECT_EQ(query.mPart, -1);
    // The normal points back along the ray, which runs towards +y.
    EXPECT_FLOAT_EQ(query.mNormal.y, -1.0f);
    // Measured from the start to the reported point: 10 along y and 5 down, about 11.18.
    EXPECT_FLOAT_EQ(query.mDistance, std::sqrt(100.0f + 25.0f));
}

TEST_F(TurretWorld, SoundStimulusIsLoudOnlyForTwoTenthsOfASecondAfterAShot)
{
    TurretActor* turret = MakeTurret("Turret");
    (void)turret->Teleport(Vector3(3.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    MakeWeaponResource("TurretGun", {actor_test::FireModeSpec()});
    ASSERT_TRUE(turret->AddWeapon(String("TurretGun"), 10, 0));
    turret->SelectWeapon(0);
    // The sound is judged by the time since this shot: 10.19 - 10 = 0.19 is still loud, 10.25 - 10
    // = 0.25 is silent.
    Weapon(*turret, 0)->Mode(0)->mLastFireTime = 10.0f;
    struct Case
    {
        float mTime;
        float mStrength;
    };
    for (const Case& c : {Case{10.1f, 1.0f}, Case{10.19f, 1.0f}, Case{10.25f, 0.0f}, Case{20.0f, 0.0f}})
    {
        SCOPED_TRACE(c.mTime);
        // The clock has to be set before the update, which compares it with the time of the last
        // shot. The step passed to Update plays no part in that window.
        mServices.mGameSystem.mTime = c.mTime;
        turret->Update(0.01f);
        ASSERT_NE(turret->GetSoundStimulus(), nullptr);
        EXPECT_EQ(turret->GetSoundStimulus()->mStrength, c.mStrength);
    }
    ASSERT_NE(turret->GetSightStimulus(), nullptr);
    EXPECT_EQ(turret->GetSightStimulus()->mKind, 1);
    EXPECT_EQ(turret->GetSightStimulus()->mPosition, Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(turret->GetSoundStimulus()->mInnerRadius, 20.0f);
    EXPECT_EQ(turret->GetSoundStimulus()->mOuterRadius, 100.0f);
    // Death lets them run out a second later.
    AIStimulus* sight = turret->GetSightStimulus();
    (void)turret->ReceiveHit(Hit(1.0e6f));
    EXPECT_EQ(sight->mLifetime, 1.0f);
    EXPECT_EQ(turret->GetSightStimulus(), nullptr);
}

TEST_F(TurretWorld, DetailBoneSetsSlowDownBeyondSixteenUnits)
{
    struct Case
    {
        float mDistance;
        float mDetailRate;
    };
    // The rate is 16 divided by the distance, never more than 1: 16 / 32 = 0.5 and 16 / 200 =
    // 0.08. The far set keeps the full rate at each of these distances.
    for (const Case& c : {Case{8.0f, 1.0f}, Case{16.0f, 1.0f}, Case{32.0f, 0.5f}, Case{200.0f, 0.08f}})
    {
        SCOPED_TRACE(c.mDistance);
        EXPECT_FLOAT_EQ(TurretActor::DetailBoneSetRate(c.mDistance), c.mDetailRate);
        EXPECT_FLOAT_EQ(TurretActor::FarBoneSetRate(c.mDistance), 1.0f);
    }
}

TEST_F(TurretWorld, DetailDistanceOfZeroOrBelowGivesTheFarSetFullRateRatherThanNaN)
{
    for (float distance : {0.0f, -4.0f})
    {
        SCOPED_TRACE(distance);
        EXPECT_EQ(TurretActor::FarBoneSetRate(distance), 1.0f);
    }
    TurretActor* turret = MakeTurret("Turret", mResource.Get());
    ASSERT_NE(turret->GetBinding(), nullptr);
    turret->SetAnimationLodDistance(0.0f);
    EXPECT_EQ(turret->GetAnimationLodDistance(), 0.0f);
    // At distance 0 the detail sets are at full rate too, so no entry of the table may differ from
    // 1.
    for (const ModelSetBinding::LodEntry& entry : turret->GetBinding()->GetLodTable())
    {
        EXPECT_EQ(entry.mThreshold, 1.0f);
    }
}

TEST_F(TurretWorld, ModelledTurretSetsItsDetailBoneSetsAtThirtyTwoToHalfRate)
{
    // The test skeleton has the bone sets "Head" and "Far" (no "Hands" nor "Bags").
    TurretActor* turret = MakeTurret("Turret", mResource.Get());
    ModelSetBinding* binding = turret->GetBinding();
    ASSERT_NE(binding, nullptr);
    turret->SetAnimationLodDistance(32.0f);
    const Array<ModelSetBinding::LodEntry>& table = binding->GetLodTable();
    // Bone sets the skeleton lacks get no entry, which leaves one for "Head" and one for "Far".
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_FLOAT_EQ(table[0].mThreshold, 0.5f);
    EXPECT_FLOAT_EQ(table[1].mThreshold, 1.0f);
    EXPECT_EQ(binding->GetUpdateRate(), 30.0f);
    EXPECT_EQ(turret->GetAnimationLodDistance(), 32.0f);
}

TEST_F(TurretWorld, FireModesLookAlongTheBodyHeadingPlusTheAim)
{
    TurretActor* turret = MakeTurret("Turret");
    turret->SetAimHeadingRangeDegrees(FloatRange(-180.0f, 180.0f));
    Quaternion quarter;
    quarter.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
    (void)turret->Teleport(Vector3::Zero, quarter, true);
    MakeWeaponResource("TurretGun", {actor_test::FireModeSpec(), actor_test::FireModeSpec()});
    ASSERT_TRUE(turret->AddWeapon(String("TurretGun"), 10, 0));
    turret->SelectWeapon(0);
    for (int i = 0; i < 2; ++i)
    {
        // A position that is not zero, so the last check can show that aiming rewrites the axes
        // and leaves the place of the muzzle alone.
        Weapon(*turret, 0)->Mode(i)->mFireTransform.SetRow3(3, Vector3(0.0f, 1.0f, 2.0f));
    }
    turret->SetAim(0.25f, 0.1f);
    turret->UpdateWeaponAim();
    // Aim heading adds to the body's yaw. For a yaw of 0.75 and a pitch of 0.1 the forward row is
    // about (-0.678, 0.728, 0.100).
    const float yaw = turret->GetYaw() + 0.25f;
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const Matrix4x4& fire = Weapon(*turret, 0)->Mode(i)->mFireTransform;
        EXPECT_NEAR(fire(1, 0), -std::sin(yaw) * std::cos(0.1f), 1e-6f);
        EXPECT_NEAR(fire(1, 1), std::cos(yaw) * std::cos(0.1f), 1e-6f);
        EXPECT_NEAR(fire(1, 2), std::sin(0.1f), 1e-6f);
        EXPECT_EQ(fire.GetRow3(3), Vector3(0.0f, 1.0f, 2.0f));
    }
}

TEST_F(TurretWorld, CheckpointKeepsTheHitTimerAndRefusesOneOutOfRange)
{
    TurretActor* saved = MakeTurret("Saved");
    (void)saved->ReceiveHit(Hit(1.0f));
    saved->Update(0.1f);
    CheckpointStream stream;
    saved->SaveState(stream);
    TurretActor* loaded = MakeTurret("Loaded");
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    // The loader must read exactly what was written; bytes left over would shift whatever follows
    // in a checkpoint.
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
    // A hit sets 0.3 and the update took off 0.1.
    EXPECT_FLOAT_EQ(loaded->GetHitTimer(), 0.2f);

    // The same record with another timer: one a hit could leave is taken, the others refuse the whole record.
    struct Case
    {
        float mTimer;
        bool mTaken;
    };
    // A hit leaves at most 0.3, so 0.5 cannot come from play; the values that are not finite are
    // refused as well.
    for (const Case& c : {Case{0.05f, true}, Case{std::nanf(""), false}, Case{0.5f, false}, Case{-INFINITY, false}})
    {
        SCOPED_TRACE(c.mTimer);
        std::vector<uint8_t> bytes(stream.GetBytes(), stream.GetBytes() + stream.GetSize());
        // The hit timer is the first four bytes of the record. Saving anything ahead of it would
        // make this edit change another value.
        std::memcpy(bytes.data(), &c.mTimer, 4);
        std::unique_ptr<CheckpointStream> edited = stream.CopyWithBytes(bytes.data(), int(bytes.size()));
        TurretActor* victim = MakeTurret("Victim");
        // An aim the saved turret did not have, so it shows whether the actor's part was
        // overwritten.
        victim->SetAim(0.5f, 0.0f);
        victim->LoadState(*edited);
        EXPECT_EQ(edited->HasReadFailed(), !c.mTaken);
        EXPECT_EQ(victim->GetHitTimer(), c.mTaken ? 0.05f : 0.0f);
        // A refused record leaves the actor's part alone too.
        EXPECT_EQ(victim->GetAimHeading() == 0.5f, !c.mTaken);
    }
}

TEST_F(TurretWorld, ResourceMakesTurretsBoundToIt)
{
    Counted<TurretActorResource> resource(new TurretActorResource());
    // The new resource borrows the fixture's model sets, so the turret it makes has a model.
    resource->GetModelSets() = mResource->GetModelSets();
    CoreObject* made = resource->CreateInstance(mDatabase, true);
    auto* turret = RttiCast<TurretActor>(made);
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->GetResource(), resource.Get());
    EXPECT_TRUE(mDatabase->Contains(turret));
}

TEST_F(TurretWorld, ThroughItsStateAndAnimationPartsTheTurretIsCastWhole)
{
    TurretActor* turret = MakeTurret("Turret");
    // Both are base parts of the turret and may lie at other addresses than the turret itself, so
    // the cast has to find the whole object from either.
    StateObject* state = turret;
    AnimationMsgHandler* handler = turret;
    EXPECT_EQ(RttiCast<TurretActor>(state), turret);
    EXPECT_EQ(RttiCast<TurretActor>(handler), turret);
    EXPECT_EQ(RttiCast<Actor>(state), turret);
    EXPECT_EQ(TurretActorResource::StaticClassDescriptor.GetClassFlags(), 1u);
}

} // namespace
