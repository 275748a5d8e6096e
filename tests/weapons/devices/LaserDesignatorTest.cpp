/*
 * Tries a laser designator in a small world with a floor and a wall: firing launches a missile and
 * starts a countdown, and each Update then follows the look ray, places the dot, stretches the
 * beam and uses up time until the countdown or the missile ends. A test makes a designator through
 * the installed service, fires and updates, in that order. One test flies a guided missile to the
 * dot, and the last part runs the same service through a shared contract in a global context of
 * its own.
 */
#include "weapons/devices/LaserDesignator.h"

#include "core/object/MsgBase.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/LaserDesignatorService.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "tests/support/LaserDesignatorServiceContract.h"
#include "tests/weapons/projectiles/SteeredProjectileWorld.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/devices/LaserDot.h"
#include "weapons/projectiles/GuidedProjectile.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cmath>

namespace
{

using steered_test::SteeredProjectileWorld;

// A designator made as a character makes it, over a floor (z = 0) and a wall (x = 20), with a missile that flies
// upward out of the way and lasts until a test ends it.
class LaserDesignatorTest : public SteeredProjectileWorld
{
protected:
    LaserDesignatorTest()
    {
        AddGround();
        AddWall(20.0f);
        mResource.Reset(new LaserDesignatorResource());
        mResource->SetName(String("Designator"));
        mTexture.Reset(new Texture());
        mMaterial.Reset(new Material());
        mResource->mLaserBeamTexture.Reset(mTexture.Get());
        mResource->mLaserDotMaterial.Reset(mMaterial.Get());
        mMissileResource.Reset(new ProjectileResource());
        mMissileResource->SetName(String("Missile"));
        mMissileResource->mGravity = 0.0f;
        mMissileResource->mFuseTimer = 1000.0f;
        mOwner = MakeActor(Vector3(0.0f, -30.0f, 5.0f), Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), kEntityPlayer);
        // As the start-up installs it for the characters.
        mPreviousService = LaserDesignatorService::Install(&LaserDesignatorInstance::Service());
    }
    // The installed service is shared by the whole program, so the one that was there before goes
    // back, or later tests would get this one.
    ~LaserDesignatorTest() override { LaserDesignatorService::Install(mPreviousService); }

    LaserDesignatorInstance* MakeDesignator()
    {
        return Keep<LaserDesignatorInstance>(
            LaserDesignatorService::Get()->CreateDesignator(mResource.Get(), mDatabase));
    }
    void Fire(LaserDesignatorInstance* designator)
    {
        designator->Fire(mOwner, mMissileResource.Get(), Vector3(0.0f, -30.0f, 10.0f), Vector3(0.0f, 0.0f, 1.0f), 1.0f);
    }
    // Looking at the point from above it.
    static void LookDown(LaserDesignatorInstance* designator, Entity* owner, float dt)
    {
        // The eye and the beam's start are two points: the ray from (0, 0, 10) decides the hit,
        // here the floor's origin, while the beam is drawn from 0.3 to the side.
        designator->Update(owner, Vector3(0.0f, 0.0f, 10.0f), Vector3(0.3f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, -1.0f),
                           dt);
    }

    Counted<LaserDesignatorResource> mResource;
    Counted<Texture> mTexture;
    Counted<Material> mMaterial;
    Counted<ProjectileResource> mMissileResource;
    Entity* mOwner = nullptr;
    LaserDesignatorService* mPreviousService = nullptr;
};

TEST_F(LaserDesignatorTest, InitialisationMakesAHiddenDotWithTheMaterialAndABeam)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    ASSERT_NE(designator, nullptr);
    EXPECT_EQ(designator->GetResource(), mResource.Get());
    LaserDot* dot = designator->GetLaserDot();
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(mDatabase->Contains(dot));
    EXPECT_EQ(dot->GetMaterial(), mMaterial.Get());
    EXPECT_FALSE(dot->IsVisible());
    ASSERT_NE(designator->GetBeam(), nullptr);
    EXPECT_TRUE(mDatabase->Contains(designator->GetBeam()));
    EXPECT_EQ(designator->GetRenderState()->GetSortOrder(), uint32_t(LaserDesignatorInstance::kSortOrder));
    EXPECT_EQ(designator->GetRenderState()->GetSortMode(), uint32_t(DrawableRenderState::kSortBackToFront));
    EXPECT_EQ(designator->GetRemainingTime(), 0.0f);

    // Without a beam texture there is no beam; the dot is made all the same.
    mResource->mLaserBeamTexture = nullptr;
    LaserDesignatorInstance* plain = MakeDesignator();
    EXPECT_EQ(plain->GetBeam(), nullptr);
    EXPECT_NE(plain->GetLaserDot(), nullptr);
}

// The velocity is the direction times the speed, (0, 1, 0) * 40 = (0, 40, 0). The fixture sets no
// designation time, so the 10 seconds are the resource's default, still whole because no update
// has run.
TEST_F(LaserDesignatorTest, FireLaunchesTheMissileAlongTheDirectionAndStartsTheDesignationTime)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    designator->Fire(mOwner, mMissileResource.Get(), Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 1.0f, 0.0f), 40.0f);
    EXPECT_EQ(designator->GetRemainingTime(), 10.0f);
    ProjectileInstance* missile = designator->GetMissile();
    ASSERT_NE(missile, nullptr);
    EXPECT_TRUE(mDatabase->Contains(missile));
    EXPECT_EQ(missile->GetResource(), mMissileResource.Get());
    EXPECT_EQ(missile->GetOwner(), mOwner);
    EXPECT_EQ(missile->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(*missile->GetVelocity(), Vector3(0.0f, 40.0f, 0.0f));
    EXPECT_GT(missile->GetHealth(), 0.0f);

    // Without a projectile resource nothing happens.
    LaserDesignatorInstance* idle = MakeDesignator();
    idle->Fire(mOwner, nullptr, Vector3(), Vector3(0.0f, 1.0f, 0.0f), 40.0f);
    EXPECT_EQ(idle->GetRemainingTime(), 0.0f);
    EXPECT_EQ(idle->GetMissile(), nullptr);
}

// Each update takes its time off before it decides what to show: after update 19 there is 10 - 19
// * 0.5 = 0.5 left, and update 20 reaches 0 and hides the dot, which leaves 19. Since 0.5 is exact
// in binary, no rounding shifts the end by an update.
TEST_F(LaserDesignatorTest, HeldForTenSecondsInHalfSecondStepsTheDotShowsOnNineteenUpdates)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    Fire(designator);
    int shown = 0;
    for (int update = 1; update <= 25; ++update)
    {
        SCOPED_TRACE(update);
        LookDown(designator, mOwner, 0.5f);
        const bool designating = update < 20;
        EXPECT_EQ(designator->GetLaserDot()->IsVisible(), designating);
        EXPECT_EQ(designator->GetBeam()->IsBeamVisible(), designating);
        EXPECT_EQ(designator->GetRemainingTime() > 0.0f, designating);
        shown += designator->GetLaserDot()->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 19);
    // The missile flies on; only the designation ended.
    EXPECT_EQ(designator->GetMissile(), nullptr);
}

// The dot is raised 0.005 along the surface normal, so it does not share the floor's plane, while
// the beam ends on the floor itself.
TEST_F(LaserDesignatorTest, ADotOnTheFloorLiesJustAboveItWithItsRowsAcrossTheFloor)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    Fire(designator);
    LookDown(designator, mOwner, 0.5f);
    LaserDot* dot = designator->GetLaserDot();
    ASSERT_TRUE(dot->IsVisible());
    const Matrix4x4 placed = dot->GetWorldTransform();
    EXPECT_NEAR((placed.GetTranslation() - Vector3(0.0f, 0.0f, 0.005f)).Length(), 0.0f, 1e-5f);
    // Row 1 is the floor's normal, and the rows are right-handed: (0, 0, 1) cross (-1, 0, 0) = (0,
    // -1, 0), which is row 0.
    EXPECT_NEAR((placed.GetRow3(0) - Vector3(0.0f, -1.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((placed.GetRow3(1) - Vector3(0.0f, 0.0f, 1.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((placed.GetRow3(2) - Vector3(-1.0f, 0.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    const SimpleLaserBeam* beam = designator->GetBeam();
    EXPECT_EQ(beam->GetStart(), Vector3(0.3f, 0.0f, 10.0f));
    EXPECT_NEAR((beam->GetEnd() - Vector3(0.0f, 0.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(beam->GetTexture(), mTexture.Get());
    EXPECT_EQ(beam->GetRadius(), LaserDesignatorInstance::kBeamWidth);
}

// The dot's square lies in its own XZ plane, so a frame with the normal as its Y row lays it flat
// on the surface, whichever way that faces.
TEST_F(LaserDesignatorTest, TheDotFrameHasItsYAxisAlongTheSurfaceNormal)
{
    // Both directions of each axis are tried because a frame built by crossing the normal with a
    // fixed axis collapses when the two are parallel. The last one is tilted but still of unit
    // length: 0.36 + 0.64 = 1.
    const Vector3 normals[] = {Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(1, 0, 0),         Vector3(-1, 0, 0),
                               Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0.6f, 0.0f, 0.8f)};
    for (const Vector3& n : normals)
    {
        SCOPED_TRACE(testing::Message() << n.x << " " << n.y << " " << n.z);
        const Matrix4x4 frame = LaserDesignatorInstance::DotFrame(n);
        const Vector3 x = frame.GetRow3(0);
        const Vector3 y = frame.GetRow3(1);
        const Vector3 z = frame.GetRow3(2);
        EXPECT_EQ(y, n);
        EXPECT_NEAR(x.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(z.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(Vector3::Dot(x, y), 0.0f, 1e-6f);
        EXPECT_NEAR(Vector3::Dot(y, z), 0.0f, 1e-6f);
        EXPECT_NEAR(Vector3::Dot(x, z), 0.0f, 1e-6f);
        // Unit lengths and right angles would also pass a mirrored frame; this cross product
        // accepts only a right-handed one.
        EXPECT_NEAR((Vector3::Cross(y, z) - x).Length(), 0.0f, 1e-6f);
    }
}

// The wall faces the viewer with the normal (-1, 0, 0), so the dot's offset now works against x:
// 20 - 0.005 = 19.995.
TEST_F(LaserDesignatorTest, LookingAtAWallTheDotSitsInFrontOfItAndTheBeamEndsThere)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    Fire(designator);
    designator->Update(mOwner, Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.2f, 5.0f), Vector3(1.0f, 0.0f, 0.0f), 0.5f);
    LaserDot* dot = designator->GetLaserDot();
    ASSERT_TRUE(dot->IsVisible());
    EXPECT_NEAR((dot->GetWorldTransform().GetTranslation() - Vector3(19.995f, 0.0f, 5.0f)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((dot->GetWorldTransform().GetRow3(1) - Vector3(-1.0f, 0.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    // The beam starts at y = 0.2 but ends at y = 0, because its end is the point the eye's ray
    // hit.
    EXPECT_NEAR((designator->GetBeam()->GetEnd() - Vector3(20.0f, 0.0f, 5.0f)).Length(), 0.0f, 1e-4f);
}

// A look that hits nothing hides the dot but stops neither the beam nor the countdown. The beam
// then runs 500 along the look direction from its own start, not from the eye: (0, 0.2, 5) becomes
// (0, 0.2, 505).
TEST_F(LaserDesignatorTest, LookingAtTheSkyShowsNoDotAndABeamFiveHundredLong)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    Fire(designator);
    // Up and away from the wall: nothing within 75 units.
    designator->Update(mOwner, Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.2f, 5.0f), Vector3(0.0f, 0.0f, 1.0f), 0.5f);
    EXPECT_FALSE(designator->GetLaserDot()->IsVisible());
    EXPECT_TRUE(designator->GetBeam()->IsBeamVisible());
    EXPECT_NEAR((designator->GetBeam()->GetEnd() - Vector3(0.0f, 0.2f, 505.0f)).Length(), 0.0f, 1e-3f);
    EXPECT_GT(designator->GetRemainingTime(), 0.0f);
}

// Six updates use 3 of the 10 seconds, and a seventh would leave 6.5, so the zero at the end can
// come only from the loss of the missile.
TEST_F(LaserDesignatorTest, WhenTheMissileIsGoneTheNextUpdateEndsTheDesignation)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    Fire(designator);
    for (int update = 0; update < 6; ++update)
    {
        LookDown(designator, mOwner, 0.5f);
    }
    ASSERT_TRUE(designator->GetLaserDot()->IsVisible());
    designator->GetMissile()->Explode(-1);
    LookDown(designator, mOwner, 0.5f);
    EXPECT_EQ(designator->GetRemainingTime(), 0.0f);
    EXPECT_EQ(designator->GetMissile(), nullptr);
    EXPECT_FALSE(designator->GetLaserDot()->IsVisible());
    EXPECT_FALSE(designator->GetBeam()->IsBeamVisible());
}

// The second actor fills z = 4 to 6 on the ray down from z = 10. If it were hit, the dot would lie
// near z = 6.005 instead of 0.005.
TEST_F(LaserDesignatorTest, TheLaserIgnoresItsOwner)
{
    LaserDesignatorInstance* designator = MakeDesignator();
    Fire(designator);
    // The owner stands between the eye and the floor.
    Entity* owner = MakeActor(Vector3(0.0f, 0.0f, 5.0f), Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)), kEntityPlayer);
    LookDown(designator, owner, 0.5f);
    EXPECT_NEAR(designator->GetLaserDot()->GetWorldTransform().GetTranslation().z, 0.005f, 1e-5f);
}

// CallMissile launches only with an owner, a missile resource, a charge and no designation
// running. The charges go in by reference, and a refused call must leave them as they were.
TEST_F(LaserDesignatorTest, CallingTheMissileIsRefusedWhileDesignatingOrWithoutChargesAndCostsOneCharge)
{
    LaserDesignatorService& service = *LaserDesignatorService::Get();
    LaserDesignatorInstance* designator = MakeDesignator();
    const Vector3 start(0.0f, -30.0f, 10.0f);
    const Vector3 up(0.0f, 0.0f, 1.0f);
    struct Case
    {
        const char* mName;
        bool mOwner;
        bool mMissile;
        int32_t mCharges;
        bool mFired;
    };
    // The rows share one designator, so the one that fires has to come last: after it, each call
    // would be refused for the running designation and not for its own arguments.
    const Case cases[] = {{"no charge", true, true, 0, false},
                          {"no view actor", false, true, 1, false},
                          {"no missile", true, false, 1, false},
                          {"one charge", true, true, 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        int32_t charges = c.mCharges;
        EXPECT_EQ(service.CallMissile(designator, c.mOwner ? mOwner : nullptr,
                                      c.mMissile ? mMissileResource.Get() : nullptr, start, up, 1.0f, charges),
                  c.mFired);
        EXPECT_EQ(charges, c.mFired ? c.mCharges - 1 : c.mCharges);
        EXPECT_EQ(service.GetRemainingTime(designator) > 0.0f, c.mFired);
    }
    // While designating the charges are kept.
    int32_t charges = 3;
    EXPECT_FALSE(service.CallMissile(designator, mOwner, mMissileResource.Get(), start, up, 1.0f, charges));
    EXPECT_EQ(charges, 3);
    service.Stop(designator);
    EXPECT_EQ(service.GetRemainingTime(designator), 0.0f);
    EXPECT_TRUE(service.CallMissile(designator, mOwner, mMissileResource.Get(), start, up, 1.0f, charges));
    EXPECT_EQ(charges, 2);

    // Anything that is no designator is none.
    EXPECT_FALSE(service.CallMissile(mOwner, mOwner, mMissileResource.Get(), start, up, 1.0f, charges));
    EXPECT_EQ(service.GetRemainingTime(nullptr), 0.0f);
    EXPECT_EQ(service.CreateDesignator(mMissileResource.Get(), mDatabase), nullptr);
}

// Designator and missile are stepped together, the dot first, so that each flight step can steer
// by the dot of its own frame.
TEST_F(LaserDesignatorTest, TheGuidedMissileFollowsTheDotToWhereTheOwnerLooks)
{
    Counted<GuidedProjectileResource> guided(new GuidedProjectileResource());
    guided->SetName(String("Guided"));
    guided->mGravity = 0.0f;
    // Longer than the 600 / 60 = 10 seconds of the loop, so a blast comes from a hit and not from
    // the fuse.
    guided->mFuseTimer = 30.0f;
    // At launch the dot is 10 across and 10 down over 30 ahead, about 25 degrees off the course
    // and well inside this cone.
    guided->mViewConeAngle = 120.0f;
    LaserDesignatorInstance* designator = MakeDesignator();
    // Launched level, away from the floor point the owner looks at (10, 0, 0).
    designator->Fire(mOwner, guided.Get(), Vector3(0.0f, -30.0f, 10.0f), Vector3(0.0f, 1.0f, 0.0f), 20.0f);
    // The test holds a reference of its own, as it still reads the missile's health after the
    // blast.
    Counted<ProjectileInstance> missile(designator->GetMissile());
    ASSERT_NE(RttiCast<GuidedProjectileInstance>(missile.Get()), nullptr);
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 600 && missile->GetHealth() > 0.0f; ++frame)
    {
        designator->Update(mOwner, Vector3(10.0f, 0.0f, 10.0f), Vector3(10.3f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, -1.0f),
                           dt);
        missile->FlightStep(dt);
    }
    // Left alone it would fly level for ever; it turns (by the fraction dt of the angle left each step) down onto the
    // floor close to the dot.
    ASSERT_EQ(mBlasts.mBlasts.size(), 1u);
    const Vector3 hit = mBlasts.mBlasts[0].centre;
    EXPECT_LT((Vector3(hit.x, hit.y, 0.0f) - Vector3(10.0f, 0.0f, 0.0f)).Length(), 5.0f);
    EXPECT_NEAR(hit.z, 0.0f, 0.5f);
    // The next update finds the missile gone and ends the designation.
    designator->Update(mOwner, Vector3(10.0f, 0.0f, 10.0f), Vector3(10.3f, 0.0f, 10.0f), Vector3(0.0f, 0.0f, -1.0f),
                       dt);
    EXPECT_EQ(designator->GetRemainingTime(), 0.0f);
}

// The real designator in a level of its own (no collision world: the laser meets nothing), with a missile that
// lasts, for the contract the characters' fake keeps too.
struct DesignatorMaker
{
    // The order matters: the context is saved before its pointers are replaced, and the classes
    // are registered before the database and the owner are made.
    DesignatorMaker() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = nullptr;
        mMissile->mGravity = 0.0f;
        mMissile->mFuseTimer = 1000.0f;
        AddToDatabaseInitCallback callback(mDatabase);
        mOwner.Reset(RttiCast<Entity>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback)));
    }
    // The owner and the designator resources are let go before the database is deleted, and the
    // registry is destroyed after it, because the database's objects belong to registered classes.
    ~DesignatorMaker()
    {
        mOwner = nullptr;
        mResources.clear();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    LaserDesignatorService& Service() { return LaserDesignatorInstance::Service(); }
    CoreObject* MakeDesignator(float designationTime)
    {
        mResources.emplace_back(new LaserDesignatorResource());
        mResources.back()->mDesignationTime = designationTime;
        return Service().CreateDesignator(mResources.back().Get(), mDatabase);
    }
    Resource* Missile() { return mMissile.Get(); }
    Entity* Owner() { return mOwner.Get(); }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    std::vector<Counted<LaserDesignatorResource>> mResources;
    Counted<ProjectileResource> mMissile{new ProjectileResource()};
    Counted<Entity> mOwner;
};

} // namespace

// The first argument only prefixes the test names; the contract reaches the designator through
// DesignatorMaker, so that type's public functions must keep their names and meaning.
INSTANTIATE_TYPED_TEST_SUITE_P(LaserDesignatorInstance, LaserDesignatorServiceContract, DesignatorMaker);
