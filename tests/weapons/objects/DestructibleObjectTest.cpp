/*
 * Checks scenery that can be destroyed: which hits count, how health runs out, and what an object
 * shows, collides with, plays and saves on its way from Normal through Destruction to Destructed.
 * One resource holds the settings, and the tests change it before or after making instances from
 * it. ReceiveHit, Destruct and Kill start the change of state; with a destruction animation the
 * object waits in between until its separate mesh instance has played and its own Update notices.
 * An explosive charge is armed by the destruction and burns down in the same updates. The record
 * tests build checkpoint bytes by hand to load valid, damaged and partly usable states.
 */
#include "weapons/objects/DestructibleObject.h"

#include "core/object/ClassDescriptor.h"
#include "effects/game/GameEffect.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "sound/SoundResource.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/objects/SceneryTestSupport.h"
#include "weapons/devices/Explosive.h"
#include "weapons/objects/SceneryObject.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using scenery_test::SameBox;
using scenery_test::SceneryWorld;

class DestructibleObjectTest : public SceneryWorld
{
protected:
    DestructibleObjectTest() { mResource = Make<DestructibleObjectResource>(); }

    // An instance of the resource in the database, placed and initialised.
    DestructibleObjectInstance* MakeObject(const Vector3& at = Vector3(0.0f, 0.0f, 0.0f))
    {
        // CreateInstance hands back a general object, hence the cast. The EXPECT only reports a
        // null; it does not stop the helper.
        auto* object = RttiCast<DestructibleObjectInstance>(mResource->CreateInstance(mDatabase, true));
        EXPECT_NE(object, nullptr);
        Keep(object);
        Place(*object, at);
        return object;
    }

    // The intact shape is a 2 m cube around the origin, the wreck only its lower half metre.
    void GiveShapes()
    {
        // The three shapes share their bottom and end at z = 1, 0 and -0.5, so a level line tells
        // which one is in use: at 0.25 it meets only the intact shape, at -0.25 also the falling
        // one, at -0.75 all three.
        mResource->mNormalCollision.Reset(
            MakeShape(Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)), 0x08000000u, "Intact"));
        mResource->mDestructionCollision.Reset(
            MakeShape(Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 0.0f)), 0x08000000u, "Falling"));
        mResource->mDestructedCollision.Reset(
            MakeShape(Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, -0.5f)), 0x08000000u, "Wreck"));
    }
    // The destruction mesh and its animation.
    void GiveDestructionAnimation()
    {
        // Mesh and animation are both needed for the Destruction state; with the mesh alone an
        // object goes straight to Destructed.
        mResource->mDestructionMesh.Reset(Make<RegularSkinnedMeshResource>());
        auto* animation = new scenery_test::TestDestructionAnimation();
        Keep(animation);
        mResource->mDestructionAnimation.Reset(animation);
    }
    // Plays the destruction mesh instance's animation on by the time.
    static void PlayDestructionMesh(DestructibleObjectInstance& object, float seconds)
    {
        // Guards the dereference below. The ASSERT leaves only this helper, so the calling test
        // continues.
        ASSERT_NE(object.GetDestructionMeshInstance(), nullptr);
        MsgUpdate update;
        update.mDelta = seconds;
        // The message goes to the mesh instance, not the object: the object's own Update does not
        // advance this animation.
        object.GetDestructionMeshInstance()->SendMessage(update);
    }

    // Shared by all instances a test makes, so a change here can also affect objects that already
    // exist.
    DestructibleObjectResource* mResource = nullptr;
};

TEST_F(DestructibleObjectTest, EveryConcreteClassIsMadeByItsName)
{
    for (const char* name : {"DestructibleObjectResource", "DestructibleObjectInstance",
                             "DestructibleObjectiveResource", "DestructibleObjectiveInstance", "BreakableObject"})
    {
        SCOPED_TRACE(name);
        SendCreateCallback callback(mDatabase);
        CoreObject* object = ClassRegistry::CreateObjectByName(String(name), callback);
        ASSERT_NE(object, nullptr);
        Keep(object);
        // Compares the name of the class actually made, so a name registered for the wrong class
        // fails even though an object came back.
        EXPECT_STREQ(object->GetClassDescriptor()->GetName().GetText(), name);
    }
}

TEST_F(DestructibleObjectTest, ANewResourceTakesTheFourKindsAndStartsItsInstancesAtHealthOne)
{
    // 27 is 1 + 2 + 8 + 16, the bits of the four damage attributes; 4 and 32 are missing, so
    // artillery and fire do no damage by default.
    EXPECT_EQ(mResource->mDamageKinds, 27u);
    EXPECT_EQ(mResource->mHealth, 1.0f);
    DestructibleObjectInstance* object = MakeObject();
    EXPECT_EQ(object->GetHealth(), 1.0f);
    EXPECT_EQ(object->GetFlags(), 0x10000800u);
    EXPECT_EQ(object->GetState(), DestructionState::Normal);
    EXPECT_EQ(object->GetResource(), mResource);
}

TEST_F(DestructibleObjectTest, TheAmmunitionTypeDecidesWhetherAHitDamages)
{
    struct Case
    {
        int32_t mAmmoType;
        uint32_t mBit;
        bool mDamages;
    };
    // Fire (8) and artillery (9) select bits no attribute sets; unknown codes count as bullets.
    const Case cases[] = {{0, 1, true},  {1, 1, true},  {2, 1, true},  {3, 2, true},   {4, 2, true},
                          {5, 2, true},  {6, 8, true},  {7, 16, true}, {8, 32, false}, {9, 4, false},
                          {10, 1, true}, {-1, 1, true}, {255, 1, true}};
    // High enough that one hit of 10 leaves 90 and the object stays intact.
    mResource->mHealth = 100.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAmmoType);
        EXPECT_EQ(DamageKindBit(c.mAmmoType), c.mBit);
        for (bool forced : {false, true})
        {
            SCOPED_TRACE(forced ? "forced" : "not forced");
            // A new object for each hit, so that damage does not add up from case to case.
            DestructibleObjectInstance* object = MakeObject();
            (void)object->ReceiveHit(Hit(c.mAmmoType, 10.0f, forced));
            // Type 8 selects bit 32, and 32 & 27 is 0: a plain hit leaves 100, while a forced one
            // skips the test of the kind and leaves 90.
            EXPECT_EQ(object->GetHealth(), c.mDamages || forced ? 90.0f : 100.0f);
        }
    }
}

TEST_F(DestructibleObjectTest, ABulletStrikesTheObjectItselfAndDamagesIt)
{
    GiveShapes();
    mResource->mHealth = 100.0f;
    DestructibleObjectInstance* object = MakeObject(Vector3(0.0f, 5.0f, 0.0f));
    // The intact cube reaches from y = 4 to y = 6 here, so a shot from the origin along +y meets
    // it. This goes the whole way from shot to queued hit to object, where the other tests call
    // ReceiveHit directly.
    const scenery_test::BulletShot shot = scenery_test::FireBullet(Vector3(), Vector3::UnitY, 25.0f);
    EXPECT_EQ(shot.mHitsQueued, 1);
    EXPECT_EQ(shot.mHitObject, object);
    EXPECT_EQ(object->GetHealth(), 75.0f);
}

TEST_F(DestructibleObjectTest, EachDamageAttributeSwitchesOnlyItsOwnKinds)
{
    struct Case
    {
        const char* mAttribute;
        uint32_t mBit;
    };
    const Case cases[] = {{"BulletDamage", 1}, {"ProjectileDamage", 2}, {"KnifeDamage", 8}, {"ObjectDamage", 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttribute);
        // Takes one bit out of the default. Without bit 1 the mask is 26: types 0 to 2 stop
        // damaging while 3 to 7 still do. The attribute's name serves only as a label in the
        // trace.
        mResource->mDamageKinds = DamageKindFlags::kDefault & ~c.mBit;
        mResource->mHealth = 100.0f;
        for (int32_t ammo = 0; ammo <= 9; ++ammo)
        {
            DestructibleObjectInstance* object = MakeObject();
            (void)object->ReceiveHit(Hit(ammo, 1.0f));
            // The expectation uses DamageKindBit itself, whose table is checked on its own in the
            // test of the ammunition types.
            const bool allowed = (mResource->mDamageKinds & DamageKindBit(ammo)) != 0;
            EXPECT_EQ(object->GetHealth() < 100.0f, allowed) << "ammunition " << ammo;
        }
    }
}

TEST_F(DestructibleObjectTest, AForcedHitDamagesEvenWhenTheKindIsOffOrTheObjectIsDestroyed)
{
    mResource->mDamageKinds = 0;
    mResource->mHealth = 5.0f;
    DestructibleObjectInstance* object = MakeObject();
    (void)object->ReceiveHit(Hit(1, 2.0f));
    // With no kind allowed the plain hit is dropped and the health stays 5; the forced one takes 2
    // and leaves 3.
    EXPECT_EQ(object->GetHealth(), 5.0f);
    (void)object->ReceiveHit(Hit(1, 2.0f, true));
    EXPECT_EQ(object->GetHealth(), 3.0f);

    object->Destruct();
    EXPECT_FALSE(object->IsAlive());
    EXPECT_EQ(object->GetHealth(), 0.0f);
    EXPECT_TRUE(object->CanBeDamagedBy(Hit(1, 4.0f, true))) << "a forced hit still reaches a dead destructible object";
    // A plain hit does not, even of an allowed kind.
    mResource->mDamageKinds = DamageKindFlags::kDefault;
    // The kinds are read from the resource at the time of the hit, so this object, made while they
    // were 0, would now take a bullet. What refuses it is that the object is dead.
    EXPECT_FALSE(object->CanBeDamagedBy(Hit(1, 4.0f)));
}

TEST_F(DestructibleObjectTest, HealthReachingExactlyZeroDestroysTheObject)
{
    struct Case
    {
        float mHealth;
        float mAmount;
        bool mDestroyed;
    };
    // The limit is health at or below zero: 0.5 - 0.5 is exactly 0 and destroys, about 0.001 left
    // does not, an overshoot of 1 does, and a hit of 0 changes nothing.
    const Case cases[] = {{0.5f, 0.5f, true}, {1.0f, 0.999f, false}, {1.0f, 2.0f, true}, {3.0f, 0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mHealth << " - " << c.mAmount);
        mResource->mHealth = c.mHealth;
        DestructibleObjectInstance* object = MakeObject();
        (void)object->ReceiveHit(Hit(1, c.mAmount));
        EXPECT_EQ(object->IsDestructed(), c.mDestroyed);
        EXPECT_EQ(object->IsAlive(), !c.mDestroyed);
    }
}

TEST_F(DestructibleObjectTest, AnObjectWithoutAResourceIgnoresHitsAndAnswersTheMissingValues)
{
    // Made directly instead of through a resource's CreateInstance, so the test has to add it to
    // the database itself.
    auto* object = Make<DestructibleObjectInstance>();
    mDatabase->AddObject(object);
    Place(*object, Vector3());
    // The hit is answered with true although nothing is damaged, even by a forced one.
    EXPECT_TRUE(object->ReceiveHit(Hit(1, 100.0f, true)));
    EXPECT_TRUE(object->IsAlive());
    EXPECT_EQ(object->GetCollisionResource(), nullptr);
    EXPECT_EQ(object->GetCurrentModel(), nullptr);
    EXPECT_EQ(object->GetDrawDistance(), 0.0f);
    EXPECT_TRUE(SameBox(*object->GetLocalBounds(), Box::Unit));
    EXPECT_TRUE(SameBox(object->GetCollisionBox(), Box::Unit));
    EXPECT_FALSE(object->KeepAfterDeath());
    EntityHitQuery query;
    // The line runs through the middle of the unit box the object reports, so the answer false
    // comes from the missing shape and not from a line that passes by.
    query.mStart = Vector3(-5.0f, 0.0f, 0.0f);
    query.mEnd = Vector3(5.0f, 0.0f, 0.0f);
    EXPECT_FALSE(object->IntersectRay(query));
}

TEST_F(DestructibleObjectTest, ADestructionMeshWithoutAnimationGoesStraightToTheWreckAndLetsTheEffectGo)
{
    mResource->mDestructionMesh.Reset(Make<RegularSkinnedMeshResource>());
    mResource->mGameEffect.Reset(Make<GameEffectResource>());
    DestructibleObjectInstance* object = MakeObject();
    object->Destruct();
    // Read directly after Destruct with no Update between, so the whole change happens inside that
    // call.
    EXPECT_EQ(object->GetState(), DestructionState::Destructed);
    EXPECT_TRUE(object->IsDestructed());
    EXPECT_EQ(object->GetDestructionMeshInstance(), nullptr);
    EXPECT_EQ(object->GetGameEffect(), nullptr);
}

TEST_F(DestructibleObjectTest, TheDestructionAnimationPlaysBeforeTheObjectCountsAsDestructed)
{
    GiveDestructionAnimation();
    mResource->mGameEffect.Reset(Make<GameEffectResource>());
    DestructibleObjectInstance* object = MakeObject();
    object->Destruct();
    EXPECT_EQ(object->GetState(), DestructionState::Destruction);
    EXPECT_FALSE(object->IsDestructed());
    ASSERT_NE(object->GetDestructionMeshInstance(), nullptr);
    // The mesh instance is an object of its own in the database, which is why it can receive
    // updates apart from its owner.
    EXPECT_TRUE(mDatabase->Contains(object->GetDestructionMeshInstance()));
    EXPECT_NE(object->GetGameEffect(), nullptr) << "the effect follows the object while the destruction plays";
    EXPECT_EQ(object->GetCurrentModel(), mResource->mDestructionMesh.Get());

    // Half a second passes for the object only. It asks whether the animation has finished and
    // does not count the time itself.
    object->Update(0.5f);
    EXPECT_EQ(object->GetState(), DestructionState::Destruction) << "the animation has not played yet";
    PlayDestructionMesh(*object, 2.0f);
    // The end of the animation is noticed at the object's next update, so playing has to come
    // first and this call second.
    object->Update(0.02f);
    EXPECT_TRUE(object->IsDestructed());
    EXPECT_EQ(object->GetDestructionMeshInstance(), nullptr) << "without holding the mesh instance goes";
}

TEST_F(DestructibleObjectTest, HoldingKeepsTheDestructionMeshInItsLastPoseButStillDrawsTheWreck)
{
    GiveDestructionAnimation();
    mResource->mHoldDestructionAnimation = true;
    // A flat wreck 4 m wide, so that its box can be told from that of the destruction mesh when
    // the bounds are compared.
    mResource->mDestructedMesh.Reset(MakeMesh(Box(Vector3(-2.0f, -2.0f, 0.0f), Vector3(2.0f, 2.0f, 0.5f))));
    DestructibleObjectInstance* object = MakeObject();
    object->Destruct();
    PlayDestructionMesh(*object, 2.0f);
    object->Update(0.02f);
    EXPECT_TRUE(object->IsDestructed());
    ASSERT_NE(object->GetDestructionMeshInstance(), nullptr);
    EXPECT_TRUE(mDatabase->Contains(object->GetDestructionMeshInstance()));
    // The bound model is the destruction mesh; the wreck mesh is what the object itself draws.
    EXPECT_EQ(object->GetCurrentModel(), mResource->mDestructionMesh.Get());
    // While the pose is held the bounds come from the mesh instance, not from the wreck mesh that
    // is drawn.
    EXPECT_TRUE(SameBox(*object->GetLocalBounds(), *object->GetDestructionMeshInstance()->GetLocalBounds()));
    EXPECT_FALSE(object->IsRemovable()) << "a holding object stays";
}

TEST_F(DestructibleObjectTest, QueriesMeetTheCollisionShapeOfTheCurrentState)
{
    GiveShapes();
    GiveDestructionAnimation();
    DestructibleObjectInstance* object = MakeObject(Vector3(10.0f, 0.0f, 0.0f));
    // A line at a height of 0.25 m through the object.
    const Vector3 from(5.0f, 0.0f, 0.25f);
    const Vector3 to(15.0f, 0.0f, 0.25f);
    CoreObject* hit = nullptr;
    // Asked of the collision world, not of the object, so it also shows that placing the object
    // has put its shape there.
    ASSERT_TRUE(LineHits(from, to, &hit));
    EXPECT_EQ(hit, object) << "a world hit names the object, so the shot's hit goes to it";
    EXPECT_TRUE(SameBox(object->GetWorldCollisionBox(), Box(Vector3(9.0f, -1.0f, -1.0f), Vector3(11.0f, 1.0f, 1.0f))));

    object->Destruct();
    // The shape changes inside Destruct, before the animation has played at all.
    EXPECT_EQ(object->GetCollisionResource(), mResource->mDestructionCollision.Get());
    EXPECT_FALSE(LineHits(from, to)) << "the falling shape ends at z = 0";
    EXPECT_TRUE(LineHits(Vector3(5.0f, 0.0f, -0.25f), Vector3(15.0f, 0.0f, -0.25f)));

    PlayDestructionMesh(*object, 2.0f);
    object->Update(0.02f);
    EXPECT_EQ(object->GetCollisionResource(), mResource->mDestructedCollision.Get());
    // The same line that met the falling shape now passes over the wreck, whose top is at z =
    // -0.5.
    EXPECT_FALSE(LineHits(Vector3(5.0f, 0.0f, -0.25f), Vector3(15.0f, 0.0f, -0.25f)));
    EXPECT_TRUE(LineHits(Vector3(5.0f, 0.0f, -0.75f), Vector3(15.0f, 0.0f, -0.75f)));
    EXPECT_TRUE(SameBox(object->GetCollisionBox(), Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, -0.5f))));
}

TEST_F(DestructibleObjectTest, TheObjectsOwnRayTestAsksOnlyForShapesThatBlockProjectiles)
{
    GiveShapes();
    DestructibleObjectInstance* object = MakeObject(Vector3(10.0f, 0.0f, 0.0f));
    EntityHitQuery ray;
    // The segment starts at x = 0 and meets the near face of the cube at 10 - 1 = 9. The distance
    // is a length along the segment, not a fraction of its 20 m.
    ray.mKind = EntityHitQuery::kSegment;
    ray.mStart = Vector3(0.0f, 0.0f, 0.0f);
    ray.mEnd = Vector3(20.0f, 0.0f, 0.0f);
    ASSERT_TRUE(object->IntersectRay(ray));
    EXPECT_TRUE(ray.mHit);
    EXPECT_NEAR(ray.mPoint.x, 9.0f, 1e-4f);
    EXPECT_NEAR(ray.mDistance, 9.0f, 1e-4f);
    EXPECT_EQ(ray.mZone, 0);

    EntityHitQuery sphere;
    sphere.mKind = EntityHitQuery::kSphere;
    // The far face of the cube is at x = 11 and the sphere reaches back to 12.5 - 2 = 10.5, so
    // they overlap by half a metre.
    sphere.mStart = Vector3(12.5f, 0.0f, 0.0f);
    sphere.mRadius = 2.0f;
    EXPECT_TRUE(object->IntersectRay(sphere));
    EntityHitQuery other;
    // A kind that is neither segment nor sphere is answered with false.
    other.mKind = 3;
    EXPECT_FALSE(object->IntersectRay(other));

    // A shape outside the projectile-blocking group is passed by the test.
    mResource->mNormalCollision->mGroup = 0x10000000u;
    // The group was changed on the shape itself, behind the object's back, so the object has to be
    // told.
    object->SetChanged();
    EntityHitQuery again = ray;
    // The copy still carries the hit of the first query, which has to be cleared before it is used
    // again.
    again.mHit = false;
    EXPECT_FALSE(object->IntersectRay(again));
}

TEST_F(DestructibleObjectTest, TheSizeFollowsTheBoundsOfTheState)
{
    // The half sizes 3 and 4 make the expected radius a whole number: the horizontal half
    // diagonal, sqrt(9 + 16) = 5. The height is the extent in z, 2.5.
    mResource->mNormalMesh.Reset(MakeMesh(Box(Vector3(-3.0f, -4.0f, 0.0f), Vector3(3.0f, 4.0f, 2.5f))));
    DestructibleObjectInstance* object = MakeObject();
    EXPECT_EQ(object->GetHeight(), 2.5f);
    EXPECT_EQ(object->GetRadius(), 5.0f);
    object->Destruct();
    // No wreck and no destruction mesh: the unit box.
    EXPECT_EQ(object->GetHeight(), 2.0f);
    // The unit box reaches 1 m to each side, which gives sqrt(1 + 1). The intact mesh no longer
    // counts once the object is destroyed.
    EXPECT_NEAR(object->GetRadius(), std::sqrt(2.0f), 1e-6f);
}

TEST_F(DestructibleObjectTest, KillDestroysTheObjectWhateverItsDamageKinds)
{
    mResource->mDamageKinds = 0;
    // With no kind allowed and this much health no ordinary hit could do it; Kill goes round both
    // and leaves the health at 0.
    mResource->mHealth = 1e30f;
    DestructibleObjectInstance* object = MakeObject();
    object->Kill();
    EXPECT_TRUE(object->IsDestructed());
    EXPECT_EQ(object->GetHealth(), 0.0f);
}

TEST_F(DestructibleObjectTest, ASecondDestructRestartsNoEffectAndNoSound)
{
    mResource->mSound.Reset(Make<SoundResource>());
    mResource->mGameEffect.Reset(Make<GameEffectResource>());
    mResource->mParticles.Reset(Make<ParticleSystemResource>());
    DestructibleObjectInstance* object = MakeObject();
    // Sounds are checked by counting the lines that the calls to the sound player leave behind.
    // This one is written when the object is made, before any destruction.
    EXPECT_EQ(CountLines("GameSoundPlayer.RegisterOwnerSound"), 1u) << "the intact object's sound";
    object->Destruct();
    ParticleSystemInstance* particles = object->GetParticles();
    ASSERT_NE(particles, nullptr);
    EXPECT_TRUE(particles->GetAutoDisable());
    EXPECT_EQ(CountLines("GameSoundPlayer.CreateInstance"), 1u);
    EXPECT_EQ(CountLines("GameSoundPlayer.RemoveOwner"), 1u) << "the wreck stops the object's sounds";
    Array<CoreObject*> effects;
    // Counted in the database, since an object that goes straight to the wreck no longer holds its
    // effect.
    mDatabase->FindAllObjectsOfClass(&GameEffectInstance::StaticClassDescriptor, effects);
    EXPECT_EQ(effects.GetCount(), 1);
    object->Destruct();
    object->Kill();
    EXPECT_EQ(CountLines("GameSoundPlayer.CreateInstance"), 1u);
    EXPECT_EQ(object->GetParticles(), particles);
    // The same array is passed again, so a count of 1 also needs the call to fill it afresh
    // instead of appending.
    mDatabase->FindAllObjectsOfClass(&GameEffectInstance::StaticClassDescriptor, effects);
    EXPECT_EQ(effects.GetCount(), 1) << "no second game effect";
}

TEST_F(DestructibleObjectTest, KeepAfterDeathExactlyWithAWreckMesh)
{
    // The resource has no wreck mesh yet. The second object is made after it gets one.
    EXPECT_FALSE(MakeObject()->KeepAfterDeath());
    mResource->mDestructedMesh.Reset(MakeMesh(Box::Unit));
    EXPECT_TRUE(MakeObject()->KeepAfterDeath());
}

TEST_F(DestructibleObjectTest, OnlyADestroyedObjectWhoseParticlesStoppedAndWhoseChargeWentOffIsRemovable)
{
    struct Case
    {
        bool mParticles;
        bool mExplosive;
        bool mRemovable;
    };
    // Without particles or without a charge an object is never removable.
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "particles " << c.mParticles << ", charge " << c.mExplosive);
        // The null branch matters as well: it clears what the previous case left in the shared
        // resource.
        mResource->mParticles.Reset(c.mParticles ? Make<ParticleSystemResource>() : nullptr);
        ExplosiveResource* charge = c.mExplosive ? Make<ExplosiveResource>() : nullptr;
        if (charge != nullptr)
        {
            // Short against the ten updates of 0.05 s below: the fuse of 0.1 s is over after about
            // two of them.
            charge->mFuseTime = 0.1f;
        }
        mResource->mExplosive.Reset(charge);
        DestructibleObjectInstance* object = MakeObject();
        EXPECT_FALSE(object->IsRemovable());
        object->Destruct();
        if (object->GetParticles() != nullptr)
        {
            // Emission is stopped by hand, so that the case does not depend on how long the
            // particles would run.
            object->GetParticles()->StopEmitting(0.0f);
        }
        for (int step = 0; step < 10; ++step)
        {
            object->Update(0.05f);
        }
        EXPECT_EQ(object->IsRemovable(), c.mRemovable);
        // The list of blasts outlives the object, so it is emptied before the next case adds its
        // own.
        ClearExplosionBlasts();
    }
}

TEST_F(DestructibleObjectTest, TheChargeArmedByTheDestructionBurnsDownByTheObjectsUpdates)
{
    auto* charge = Make<ExplosiveResource>();
    charge->mFuseTime = 0.5f;
    // Set before the object is made, because the object gets its charge at creation; one made
    // earlier has none.
    mResource->mExplosive.Reset(charge);
    DestructibleObjectInstance* object = MakeObject(Vector3(3.0f, 4.0f, 5.0f));
    ExplosiveInstance* explosive = object->GetExplosive();
    ASSERT_NE(explosive, nullptr);
    EXPECT_TRUE(mDatabase->Contains(explosive));
    EXPECT_EQ(explosive->GetLocalTransform().GetTranslation(), Vector3(3.0f, 4.0f, 5.0f));

    // An intact object's charge is not armed and its updates do not burn it.
    object->Update(1.0f);
    EXPECT_FALSE(explosive->IsActive());
    EXPECT_FALSE(explosive->mExploded);

    object->Destruct();
    EXPECT_TRUE(explosive->IsActive());
    int updates = 0;
    // Bounded, so a charge that never goes off ends in the failure below instead of an endless
    // loop.
    while (!explosive->mExploded && updates < 100)
    {
        object->Update(0.1f);
        ++updates;
    }
    EXPECT_TRUE(explosive->mExploded) << "the armed charge must go off";
    // 0.5 s in steps of 0.1 s is five updates. One more or less is allowed because 0.1 is not
    // exact in binary and a tiny rest can cost another update.
    EXPECT_NEAR(updates, 5, 1);
    EXPECT_EQ(GetExplosionBlastCount(), 1);
}

// Checkpoints.

class DestructibleObjectRecordTest : public DestructibleObjectTest
{
protected:
    // The bytes the object writes after its entity record.
    static std::vector<uint8_t> OwnRecord(DestructibleObjectInstance& object)
    {
        // Saving the entity part alone gives its length, and that many bytes are cut from the
        // front of the full record. This relies on SaveState writing the entity part first and at
        // the same length both times.
        CheckpointStream entity;
        // The qualified name calls the base class version and passes by the override.
        object.Entity::SaveState(entity);
        CheckpointStream whole;
        object.SaveState(whole);
        return std::vector<uint8_t>(whole.GetBytes() + entity.GetSize(), whole.GetBytes() + whole.GetSize());
    }
    // A stream of the object's entity record followed by the bytes, ready to be read.
    static std::unique_ptr<CheckpointStream> RecordWith(DestructibleObjectInstance& object,
                                                        const std::vector<uint8_t>& own)
    {
        CheckpointStream entity;
        object.Entity::SaveState(entity);
        // A real entity record goes in front, so LoadState gets past that part and reaches the
        // hand-made bytes.
        std::vector<uint8_t> bytes(entity.GetBytes(), entity.GetBytes() + entity.GetSize());
        bytes.insert(bytes.end(), own.begin(), own.end());
        auto stream = entity.CopyWithBytes(bytes.data(), int(bytes.size()));
        stream->StartReading();
        return stream;
    }
    static std::vector<uint8_t> Own(float health, int32_t state, uint8_t hasExplosive,
                                    const std::vector<uint8_t>& explosive = {})
    {
        // Four bytes of health, four of state, one flag, then the charge's record if there is one.
        // Own(1.0f, 2, 0) is 00 00 80 3F, 02 00 00 00, 00. Nothing is checked here, so a test can
        // ask for values that no object would write. The numbers are copied in the machine's own
        // byte order.
        std::vector<uint8_t> bytes(9);
        std::memcpy(bytes.data(), &health, 4);
        std::memcpy(bytes.data() + 4, &state, 4);
        bytes[8] = hasExplosive;
        bytes.insert(bytes.end(), explosive.begin(), explosive.end());
        return bytes;
    }
};

TEST_F(DestructibleObjectRecordTest, TheRecordOfAnObjectWithAChargeIsHealthStateFlagAndTheChargesRecord)
{
    auto* charge = Make<ExplosiveResource>();
    charge->mFuseTime = 2.0f;
    mResource->mExplosive.Reset(charge);
    mResource->mHealth = 40.0f;
    DestructibleObjectInstance* object = MakeObject();
    // A value other than zero, so that the field can be recognised in the bytes.
    object->GetExplosive()->mMaterialType = 7;
    (void)object->ReceiveHit(Hit(1, 10.0f));
    const std::vector<uint8_t> golden = {
        0x00, 0x00, 0xF0, 0x41, // health 30.0
        0x00, 0x00, 0x00, 0x00, // state Normal
        0x01,                   // a charge follows
        0x07, 0x00, 0x00, 0x00, // its material type 7
        0x00,                   // not armed
        0x00, 0x00, 0x00, 0x00, // its fuse, never set: 0.0
        0x00,                   // not gone off
    };
    EXPECT_EQ(OwnRecord(*object), golden);

    object->Destruct();
    const std::vector<uint8_t> destroyed = OwnRecord(*object);
    // 9 bytes of the object and 10 of the charge: type 4, armed 1, fuse 4, gone off 1.
    ASSERT_EQ(destroyed.size(), 19u);
    // Byte 4 is the lowest byte of the state, which starts after the four of the health. The armed
    // flag is at 9 + 4 = 13.
    EXPECT_EQ(destroyed[4], 2) << "Destructed (no destruction animation)";
    EXPECT_EQ(destroyed[13], 1) << "the charge is armed";
}

TEST_F(DestructibleObjectRecordTest, ARestoreToNormalBringsTheIntactObjectBackAndStopsItsParticles)
{
    mResource->mParticles.Reset(Make<ParticleSystemResource>());
    mResource->mHealth = 20.0f;
    GiveShapes();
    DestructibleObjectInstance* object = MakeObject(Vector3(10.0f, 0.0f, 0.0f));
    // Saved while the object is intact with health 20; it is destroyed only afterwards.
    CheckpointStream saved;
    object->SaveState(saved);
    object->Destruct();
    ASSERT_TRUE(object->GetParticles() != nullptr);

    auto stream = saved.CopyWithBytes(saved.GetBytes(), saved.GetSize());
    stream->StartReading();
    object->LoadState(*stream);
    ASSERT_FALSE(stream->HasReadFailed());
    EXPECT_EQ(object->GetState(), DestructionState::Normal);
    EXPECT_EQ(object->GetHealth(), 20.0f);
    // The particle instance made by the destruction stays with the object; only its emission ends.
    EXPECT_FALSE(object->GetParticles()->IsEmitting());
    EXPECT_TRUE(object->IsAlive());
    EXPECT_EQ(object->GetCollisionResource(), mResource->mNormalCollision.Get());
    // Only the intact shape reaches a height of 0.25 m. No update runs in between, so loading
    // itself has to put that shape back into the world.
    EXPECT_TRUE(LineHits(Vector3(5.0f, 0.0f, 0.25f), Vector3(15.0f, 0.0f, 0.25f)));
}

TEST_F(DestructibleObjectRecordTest, AnOutOfRangeRecordIsRefusedAndChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* mWhat;
        std::vector<uint8_t> mBytes;
    };
    // Each entry breaks one rule: the state is 0 to 2, the flag 0 or 1, the health finite. The
    // last one ends after six of the nine bytes, in the middle of the state.
    const Case cases[] = {
        {"state 3", Own(1.0f, 3, 0)},        {"state -1", Own(1.0f, -1, 0)},
        {"flag 2", Own(1.0f, 0, 2)},         {"health NaN", Own(nan, 0, 0)},
        {"health infinite", Own(inf, 2, 0)}, {"truncated", std::vector<uint8_t>{0, 0, 0x80, 0x3F, 2, 0}}};
    // Differs from every health in the records. Health comes first in the record, so a load that
    // applied fields as it read them would show here when the state after it is refused.
    mResource->mHealth = 7.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        SystemReportCapture capture;
        DestructibleObjectInstance* object = MakeObject();
        auto stream = RecordWith(*object, c.mBytes);
        object->LoadState(*stream);
        EXPECT_TRUE(stream->HasReadFailed());
        EXPECT_EQ(object->GetHealth(), 7.0f);
        EXPECT_EQ(object->GetState(), DestructionState::Normal);
        EXPECT_EQ(object->GetExplosive(), nullptr);
    }
}

TEST_F(DestructibleObjectRecordTest, AChargeRecordForAnObjectThatCannotMakeAChargeIsPassedOver)
{
    mResource->mHealth = 9.0f;
    DestructibleObjectInstance* object = MakeObject();
    // Material type 1, armed, a fuse of 1.0 and not gone off: ten bytes that are well formed, for
    // an object whose resource has no charge.
    const std::vector<uint8_t> charge = {1, 0, 0, 0, 1, 0, 0, 0x80, 0x3F, 0};
    std::vector<uint8_t> bytes = Own(4.0f, 2, 1, charge);
    // Whatever follows the record is read from the right place.
    bytes.push_back(0xAB);
    auto stream = RecordWith(*object, bytes);
    object->LoadState(*stream);
    ASSERT_FALSE(stream->HasReadFailed());
    EXPECT_EQ(object->GetHealth(), 4.0f);
    EXPECT_TRUE(object->IsDestructed());
    EXPECT_EQ(object->GetExplosive(), nullptr);
    uint8_t next = 0;
    ASSERT_TRUE(stream->ReadBytes(&next, 1));
    // Comes out only if exactly ten bytes were skipped; one more or less would shift everything
    // saved after this object.
    EXPECT_EQ(next, 0xAB);
}

TEST_F(DestructibleObjectRecordTest, AChargeRecordMakesTheResourcesChargeWhenTheObjectHasNone)
{
    // Made before the resource gets its charge, so it starts without one and loading has to make
    // it.
    DestructibleObjectInstance* object = MakeObject();
    ASSERT_EQ(object->GetExplosive(), nullptr);
    auto* charge = Make<ExplosiveResource>();
    mResource->mExplosive.Reset(charge);
    const float fuse = 1.5f;
    std::vector<uint8_t> record = {3, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // The fuse follows the four bytes of the type and the armed byte, so it starts at 5.
    std::memcpy(record.data() + 5, &fuse, 4);
    auto stream = RecordWith(*object, Own(0.0f, 2, 1, record));
    object->LoadState(*stream);
    ASSERT_FALSE(stream->HasReadFailed());
    ASSERT_NE(object->GetExplosive(), nullptr);
    EXPECT_TRUE(mDatabase->Contains(object->GetExplosive()));
    EXPECT_TRUE(object->GetExplosive()->IsActive());
    EXPECT_EQ(object->GetExplosive()->GetFuseRemaining(), 1.5f);
    EXPECT_EQ(object->GetExplosive()->mMaterialType, 3);

    // A charge record the charge refuses leaves the object without the charge it made for it.
    DestructibleObjectInstance* other = MakeObject();
    ASSERT_NE(other->GetExplosive(), nullptr);
    // The resource has a charge by now, so this object was made with one; it is taken away to
    // start from the same place as the first.
    other->SetExplosive(nullptr);
    // Byte 4 is the armed flag, and 9 is neither 0 nor 1.
    record[4] = 9;
    SystemReportCapture capture;
    auto refused = RecordWith(*other, Own(0.0f, 2, 1, record));
    other->LoadState(*refused);
    EXPECT_TRUE(refused->HasReadFailed());
    EXPECT_EQ(other->GetExplosive(), nullptr);
}

TEST_F(DestructibleObjectRecordTest, AnObjectRestoredDuringItsDestructionFinishesAtItsNextUpdate)
{
    GiveDestructionAnimation();
    DestructibleObjectInstance* object = MakeObject();
    ASSERT_EQ(object->GetDestructionMeshInstance(), nullptr);
    // State 1 is Destruction. The record says nothing about the mesh instance or how far its
    // animation had come.
    auto stream = RecordWith(*object, Own(0.0f, 1, 0));
    object->LoadState(*stream);
    ASSERT_FALSE(stream->HasReadFailed());
    EXPECT_EQ(object->GetState(), DestructionState::Destruction);
    // With no mesh instance playing, a single update is enough to reach Destructed, so a restored
    // object cannot stay stuck halfway.
    object->Update(0.02f);
    EXPECT_TRUE(object->IsDestructed()) << "no destruction mesh to wait for";
}

} // namespace

namespace
{

// Has no shared resource, unlike the fixture above: each case makes its own, with or without the
// two parts.
class DestructibleObjectResourceTest : public scenery_test::SceneryWorld
{
};

TEST_F(DestructibleObjectResourceTest, AResourceWithoutAnIntactMeshOrShapeIsReportedAndStillWorks)
{
    struct Case
    {
        bool mMesh;
        bool mShape;
        std::vector<std::string> mReports;
    };
    const std::string mesh =
        "(Weapons) DestructibleObjectResource 'Crate' has no \"Normal Mesh Resource\": its objects "
        "are not drawn while intact";
    const std::string shape = "(Weapons) DestructibleObjectResource 'Crate' has no \"Normal CollisionResource\": no "
                              "shot or blast meets its objects while intact";
    // With both parts missing the mesh is reported before the shape, and the lists are compared in
    // order.
    const Case cases[] = {
        {true, true, {}}, {false, true, {mesh}}, {true, false, {shape}}, {false, false, {mesh, shape}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mesh " << c.mMesh << ", shape " << c.mShape);
        // Made anew in each pass, so a case sees only its own reports.
        SystemReportCapture capture;
        auto* resource = Make<DestructibleObjectResource>();
        // The name appears in the expected texts, so it has to be set before the message below.
        resource->SetName(String("Crate"));
        resource->mNormalMesh.Reset(c.mMesh ? MakeMesh(Box::Unit) : nullptr);
        resource->mNormalCollision.Reset(c.mShape ? MakeShape(Box::Unit, 0x08000000u) : nullptr);
        MsgInit init(nullptr, mDatabase);
        // The check runs when the resource handles this message, so mesh and shape must already be
        // in place.
        resource->SendMessage(init);
        EXPECT_EQ(SystemReportCapture::Reports(), c.mReports);
        auto* object = RttiCast<DestructibleObjectInstance>(resource->CreateInstance(mDatabase, true));
        Keep(object);
        Place(*object, Vector3());
        (void)object->ReceiveHit(Hit(1, 5.0f));
        // The hit of 5 is handed over directly and needs no shape to be found, and it is more than
        // the default health of 1.
        EXPECT_TRUE(object->IsDestructed());
    }
}

} // namespace
