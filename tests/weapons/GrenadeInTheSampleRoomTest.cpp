// The sample disc's explosives at work in the sample room: the room's AABB tree as the data build packed it, the
// material infos every level loads, the soldier "Soldier" and the grenade, rocket and charge of "weapons/grenades",
// all read from the disc's archive, with a crate standing in the room as a rigid body on the physics world. A frame
// runs the game's steps in the game's order: the entity passes, the physics sub-steps, the fire modes' update, the
// impact effects, the blasts and the delivery of the hits. The real launcher, blasts and impact effects are
// installed; sounds go through the game sound player's service and are recorded.

#include "base/files/ArchiveDevice.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceAABBTree.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "effects/game/GameEffect.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/static/StaticMeshResource.h"
#include "sound/SoundResource.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponResource.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/ShotTrace.h"
#include "weapons/devices/Explosive.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileLauncher.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr float kFrame = 1.0f / 30.0f;
constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

class GrenadeInTheSampleRoomTest : public WeaponTestWorld
{
protected:
    GrenadeInTheSampleRoomTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
        gGlobalContext.mCollisionInterface = &mWorld;
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
        // The real explosions in place of the recording ones, as the start-up installs them.
        mPreviousLauncher = FireModeLaunchService::Install(&ProjectileLauncher::Instance());
        mPreviousBlasts = ExplosionBlastService::Install(&GetExplosionBlastService());
        mPreviousImpacts = ImpactEffectsService::Install(&ImpactEffects::Instance());
        ImpactEffects::Instance().Reset();
        // The fire modes' imprecision draws from it.
        SetRandomSeed(1);
    }
    ~GrenadeInTheSampleRoomTest() override
    {
        ClearExplosionBlasts();
        HitQueue::Instance().ClearHitQueue();
        ImpactEffects::Instance().Reset();
        ImpactEffectsService::Install(mPreviousImpacts);
        ExplosionBlastService::Install(mPreviousBlasts);
        FireModeLaunchService::Install(mPreviousLauncher);
        if (mCrate != nullptr && mCrate->IsInWorld())
        {
            mDatabase->RemoveObject(mCrate.Get());
        }
        // The weapons go before their holders.
        mDatabase->RemoveAllObjects();
        ShotTrace::ReleaseCandidates();
        if (mRoom != nullptr)
        {
            mWorld.Remove(mRoom.Get());
        }
        ModelSetBinding::ClearBoneValueCache();
    }

    // The room's collision, its tree resource in the level so that the level's material infos are kept for it; the
    // material infos; the soldier; the explosives.
    void LoadLevel()
    {
        File file;
        ASSERT_TRUE(file.Open(PathString("appdir:collision/room.aabb"), FileModeRead));
        Counted<CollisionResourceAABBTree> tree(new CollisionResourceAABBTree());
        ASSERT_TRUE(tree->GetTree().Read(file));
        mDatabase->AddObject(tree.Get());
        mRoom.Reset(new CollisionInstance());
        mRoom->SetResource(tree.Get(), kAttributeReasonDefault);
        mRoom->SetLocalTransform(Matrix4x4::Identity);
        mRoom->SetChanged();
        mWorld.Add(mRoom.Get());

        for (const char* name : {"appdir:LocalCache.PS2/Lumps/Custom.MaterialEffects", "chars/soldier/soldier_entity",
                                 "chars/soldier/soldier_face", "weapons/grenades"})
        {
            SCOPED_TRACE(name);
            Array<CoreObject*> loaded;
            ASSERT_TRUE(LoadBinaryFile(PathString(name), mDatabase, nullptr, &loaded, nullptr, nullptr));
            for (CoreObject* object : loaded)
            {
                MsgInit init(nullptr, mDatabase);
                object->SendMessage(init);
                mLoaded.Add(object);
            }
        }
        LinkWeaponModelSets(mDatabase);
        ImpactEffects::Instance().PrepareLevel(mDatabase);
        mSoldier = Find<HumanoidActorResource>("Soldier");
        ASSERT_NE(mSoldier, nullptr);
    }

    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    // A soldier of the side standing at the place, facing the heading (0 along +y), in the level.
    ThirdPersonHumanoidActor* PlaceSoldier(const char* name, const Vector3& at, float headingDegrees, uint32_t side)
    {
        SendCreateCallback create(mDatabase);
        auto* soldier = RttiCast<ThirdPersonHumanoidActor>(
            ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, create));
        EXPECT_NE(soldier, nullptr);
        mDatabase->AddObject(soldier);
        soldier->SetResource(mSoldier);
        (void)soldier->SetName(String(name));
        soldier->SetFlags(soldier->GetFlags() | kEntityActor | kEntityAI | side);
        Quaternion facing;
        facing.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), headingDegrees * kDegrees);
        soldier->SetPlacement(at, facing);
        MsgInit init(nullptr, mDatabase);
        soldier->SendMessage(init);
        mManager->RebuildTree();
        return soldier;
    }

    // The disc's crate (a 2 m cube scaled to 0.7 m, as the scene places it) as a rigid body of 10 kg standing on the
    // floor at the place, with the level's physics world made on first use.
    void PlaceCrate(float x, float y)
    {
        mPhysics.Reset(new PhysicsWorld());
        mDatabase->AddObject(mPhysics.Get());
        mCrateShape.Reset(new CollisionResourceBox());
        mCrateShape->SetLocalBounds(Box(Vector3(-0.35f, -0.35f, -0.35f), Vector3(0.35f, 0.35f, 0.35f)));
        mCrate.Reset(new PhysicsInstance());
        mCrate->SetResource(mCrateShape.Get(), kAttributeReasonDefault);
        mCrate->SetMass(10.0f, kAttributeReasonDefault);
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(Vector3(x, y, 0.36f));
        mCrate->SetLocalTransform(placement);
        mCrate->SetChanged();
        mDatabase->AddObject(mCrate.Get());
    }
    Vector3 CratePosition() const { return mCrate->GetWorldTransform().GetTranslation(); }

    // One frame of the game's steps that the explosives take part in, in the frame's order.
    void Frame()
    {
        mManager->UpdatePass(kFrame);
        if (mPhysics != nullptr)
        {
            for (float left = kFrame; left >= PhysicsWorld::kSubStep; left -= PhysicsWorld::kSubStep)
            {
                mPhysics->Step(PhysicsWorld::kSubStep);
            }
        }
        mManager->PhaseZeroPass(kFrame);
        mManager->LatePass(kFrame);
        mManager->PostPass(kFrame);
        MsgUpdate update;
        update.mDelta = kFrame;
        (void)mDatabase->SendMessageToClass(update, &WeaponFunctionInstance::StaticClassDescriptor);
        ImpactEffects::Instance().Update();
        UpdateExplosionBlasts(kFrame);
        HitQueue::Instance().DeliverQueuedHits();
        mManager->FinalPhasePass(kFrame);
        ++mFrames;
        if (mBlastFrame < 0 && GetExplosionBlastCount() > 0)
        {
            mBlastFrame = mFrames;
            mBlastCentre = GetExplosionBlast(0).GetParams().centre;
        }
    }
    void RunUntilBlast(float seconds)
    {
        for (int i = 0; i < int(seconds / kFrame) && mBlastFrame < 0; ++i)
        {
            Frame();
        }
    }
    void Run(float seconds)
    {
        for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i)
        {
            Frame();
        }
    }

    std::vector<ProjectileInstance*> Projectiles()
    {
        Array<CoreObject*> found;
        mDatabase->FindAllObjectsOfClass(&ProjectileInstance::StaticClassDescriptor, found);
        std::vector<ProjectileInstance*> projectiles;
        for (CoreObject* object : found)
        {
            projectiles.push_back(RttiCast<ProjectileInstance>(object));
        }
        return projectiles;
    }

    // The sound starts of the recorded sound player naming the resource.
    std::vector<std::string> SoundStarts(const char* resource) const
    {
        std::vector<std::string> starts;
        for (const std::string& line : mServices.mTranscript.LinesStartingWith("GameSoundPlayer.CreateInstance"))
        {
            if (line.find(std::string(" ") + resource + " group") != std::string::npos)
            {
                starts.push_back(line);
            }
        }
        return starts;
    }

    static float Horizontal(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

    CollisionWorld mWorld;
    Counted<CollisionInstance> mRoom;
    EntityManager* mManager = nullptr;
    HumanoidActorResource* mSoldier = nullptr;
    Counted<PhysicsWorld> mPhysics;
    Counted<CollisionResourceBox> mCrateShape;
    Counted<PhysicsInstance> mCrate;
    FireModeLaunchService* mPreviousLauncher = nullptr;
    ExplosionBlastService* mPreviousBlasts = nullptr;
    ImpactEffectsService* mPreviousImpacts = nullptr;
    int mFrames = 0;
    int mBlastFrame = -1;
    Vector3 mBlastCentre;
};

TEST_F(GrenadeInTheSampleRoomTest, TheDiscsExplosivesComeWithTheirProjectilesMeshesSoundsAndEffect)
{
    LoadLevel();
    struct Case
    {
        const char* mWeapon;
        int32_t mWeaponType;
        int32_t mAmmoType;
        const char* mProjectile;
        const char* mMesh;
        float mFuse;
        bool mExplodesOnImpact;
    };
    const Case cases[] = {
        {"HandGrenade", 13, 3, "Hand grenade", "grenade", 3.0f, false},
        {"RocketLauncher", 12, 4, "Rocket", "rocket", 6.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWeapon);
        WeaponResource* weapon = Find<WeaponResource>(c.mWeapon);
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->GetWeaponType(), c.mWeaponType);
        ASSERT_EQ(weapon->GetFunctions().GetCount(), 1);
        EXPECT_NE(weapon->GetThirdPersonModelSet(), nullptr);
        EXPECT_NE(weapon->GetFirstPersonModelSet(), nullptr);
        const WeaponFunctionResource* mode = weapon->GetFunctions()[0];
        EXPECT_EQ(mode->mAmmoType, c.mAmmoType);
        auto* projectile = RttiCast<ProjectileResource>(mode->mProjectile.Get());
        ASSERT_NE(projectile, nullptr);
        EXPECT_EQ(projectile->GetName(), c.mProjectile);
        EXPECT_EQ(projectile->mFuseTimer, c.mFuse);
        EXPECT_EQ(projectile->mExplodeOnImpact, c.mExplodesOnImpact);
        ASSERT_NE(projectile->mModel.Get(), nullptr);
        EXPECT_EQ(projectile->mModel->GetName(), c.mMesh);
        ASSERT_NE(projectile->mExplosionSound.Get(), nullptr);
        EXPECT_EQ(projectile->mExplosionSound->GetName(), "Explosion");
    }
    EXPECT_EQ(Find<ProjectileResource>("Hand grenade")->mBounceSound->GetName(), "Grenade bounce");

    ExplosiveResource* charge = Find<ExplosiveResource>("Charge");
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->mFuseTime, 5.0f);
    EXPECT_FALSE(charge->mActive);
    ASSERT_NE(charge->mExplosionSound.Get(), nullptr);
    EXPECT_EQ(charge->mExplosionSound->GetName(), "Explosion");
    ASSERT_NE(charge->mGameEffect.Get(), nullptr);
    const Array<GameEffectEntry>& parts = charge->mGameEffect->mEffects;
    ASSERT_EQ(parts.GetCount(), 2);
    ASSERT_NE(parts[0].mParticleSystem.Get(), nullptr);
    EXPECT_EQ(parts[0].mParticleSystem->GetName(), "burst");
    ASSERT_NE(parts[1].mParticleSystem.Get(), nullptr);
    EXPECT_EQ(parts[1].mParticleSystem->GetName(), "sparks");
    EXPECT_EQ(parts[1].mParticleTime, 0.05f);
}

// The whole road of a hand grenade: a soldier's animation lets the grenade go, it arcs over the floor, bounces (with
// its sound) until it lies still, goes off on its three-second fuse with the explosion's sound and impact effects,
// hurts the soldiers near it by their distance, not the one behind the pillar, and pushes the crate away.
TEST_F(GrenadeInTheSampleRoomTest, AThrownGrenadeBouncesExplodesHurtsTheSoldiersNearItAndPushesTheCrate)
{
    LoadLevel();
    ThirdPersonHumanoidActor* thrower = PlaceSoldier("Thrower", Vector3(-0.5f, -2.5f, 0.0f), 0.0f, kEntityUCF);
    ThirdPersonHumanoidActor* nearer = PlaceSoldier("Nearer", Vector3(0.7f, 2.2f, 0.0f), 90.0f, kEntityDraskari);
    ThirdPersonHumanoidActor* farther = PlaceSoldier("Farther", Vector3(2.8f, 2.2f, 0.0f), 90.0f, kEntityDraskari);
    // Behind the pillar (x -2.5 to -1.5, y 0.5 to 1.5, the room's height) as seen from where the grenade comes down.
    ThirdPersonHumanoidActor* hidden = PlaceSoldier("Hidden", Vector3(-3.4f, -0.3f, 0.0f), -45.0f, kEntityDraskari);
    PlaceCrate(0.9f, 0.6f);
    ASSERT_TRUE(thrower->AddWeapon(String("HandGrenade"), 3, 0));
    thrower->SetAimPitch(12.0f * kDegrees);
    Run(0.2f);
    WeaponInstanceService* held = thrower->GetCurrentWeapon();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetWeaponType(), 13);
    const float healthBefore = nearer->GetHealth();
    ASSERT_GT(healthBefore, 0.0f);
    const Vector3 crateBefore = CratePosition();
    EXPECT_NEAR(crateBefore.z, 0.35f, 0.03f); // standing on the floor

    // The throwing animation's "Release" lets it go; the fire mode throws it in the frame's update of the fire modes.
    thrower->OnAnimationEvent(nullptr, String("Release"));
    Frame();
    const int thrownFrame = mFrames;
    std::vector<ProjectileInstance*> thrown = Projectiles();
    ASSERT_EQ(thrown.size(), 1u);
    ProjectileInstance* grenade = thrown[0];
    Counted<ProjectileInstance> keep(grenade);
    EXPECT_EQ(grenade->GetResource(), Find<ProjectileResource>("Hand grenade"));
    EXPECT_EQ(grenade->GetOwner(), thrower);
    EXPECT_EQ(grenade->GetWeaponType(), 13);
    EXPECT_EQ(held->FindFireMode(0)->GetClipCount(), 0);
    // From the right hand, not the feet, along the aim.
    EXPECT_GT(grenade->GetPosition().z, 0.5f);
    const Vector3 launched = *grenade->GetVelocity();
    EXPECT_NEAR(launched.Length(), 9.0f, 0.5f);
    EXPECT_GT(launched.y, 8.0f);
    EXPECT_GT(launched.z, 0.0f);

    // It comes down on the floor ahead and bounces there, each bounce knocking.
    Run(1.0f);
    EXPECT_GT(grenade->GetPosition().y, -1.0f);
    EXPECT_NEAR(grenade->GetPosition().z, 0.0f, 0.3f);
    EXPECT_FALSE(SoundStarts("Grenade bounce").empty());
    EXPECT_GT(grenade->GetHealth(), 0.0f);
    EXPECT_EQ(mBlastFrame, -1);

    // At rest long before its fuse runs out; the fuse counts from the throw.
    Run(1.0f);
    EXPECT_FALSE(grenade->IsMoving());
    const Vector3 resting = grenade->GetPosition();
    EXPECT_LT(Horizontal(CratePosition(), crateBefore), 0.01f); // nothing moved it before
    RunUntilBlast(1.5f);
    ASSERT_GT(mBlastFrame, 0);
    // The fuse starts burning with the flight step of the frame after the throw.
    EXPECT_NEAR(float(mBlastFrame - thrownFrame) * kFrame, 3.0f, 1.5f * kFrame);
    EXPECT_LE(grenade->GetHealth(), 0.0f);
    EXPECT_NEAR(Horizontal(mBlastCentre, resting), 0.0f, 0.05f);
    EXPECT_NEAR(mBlastCentre.z, 0.0f, 0.05f);
    const ExplosionBlastParams& params = GetExplosionBlast(0).GetParams();
    EXPECT_EQ(params.range, 6.0f);
    EXPECT_EQ(params.attacker, thrower);
    EXPECT_EQ(params.weaponType, 13);

    // The explosion's sound in the effects group, and the floor's impact effects for a grenade: its sound, its
    // particles and its scorch mark.
    const std::vector<std::string> bangs = SoundStarts("Explosion");
    ASSERT_EQ(bangs.size(), 1u);
    EXPECT_NE(bangs[0].find("group 6"), std::string::npos);
    EXPECT_EQ(SoundStarts("Impact blast").size(), 1u);
    ZorMaterialInfoResource* floor = ImpactEffects::Instance().FindByType(1);
    ASSERT_NE(floor, nullptr);
    EXPECT_NE(ImpactEffects::Instance().GetDecalInstance(floor, 3), nullptr);
    ParticleSystemResource* burst = Find<ParticleSystemResource>("burst");
    ASSERT_NE(burst, nullptr);
    const Array<Counted<ParticleSystemInstance>>* spawned = ImpactEffects::Instance().GetSpawnedParticles(burst);
    EXPECT_TRUE(ImpactEffects::Instance().GetSharedParticles(burst) != nullptr ||
                (spawned != nullptr && !spawned->IsEmpty()));

    // The sphere grows over the room in half a second.
    Run(1.0f);
    EXPECT_EQ(GetExplosionBlastCount(), 0);
    const float nearerLoss = healthBefore - nearer->GetHealth();
    const float fartherLoss = healthBefore - farther->GetHealth();
    SCOPED_TRACE(testing::Message() << "blast at " << mBlastCentre.x << ", " << mBlastCentre.y << "; nearer "
                                    << Horizontal(nearer->GetPosition(), mBlastCentre) << " m, farther "
                                    << Horizontal(farther->GetPosition(), mBlastCentre) << " m");
    EXPECT_GT(nearerLoss, 0.0f);
    EXPECT_GT(fartherLoss, 0.0f);
    EXPECT_GT(nearerLoss, fartherLoss);
    EXPECT_EQ(hidden->GetHealth(), healthBefore);

    // The crate slid away from the blast over the floor.
    const Vector3 crateAfter = CratePosition();
    EXPECT_GT(Horizontal(crateAfter, mBlastCentre), Horizontal(crateBefore, mBlastCentre) + 0.1f);
    EXPECT_GT(crateAfter.z, 0.2f);
}

// Whichever way the thrower faces, its grenade starts at its right wrist and leaves along its aim.
TEST_F(GrenadeInTheSampleRoomTest, AGrenadeLeavesFromTheThrowersRightWristAlongItsAim)
{
    LoadLevel();
    struct Case
    {
        float mHeading;
        float mPitch;
        Vector3 mAt;
    };
    const Case cases[] = {
        {0.0f, 0.0f, Vector3(-3.0f, -2.0f, 0.0f)},
        {90.0f, 20.0f, Vector3(3.0f, 2.0f, 0.0f)},
        {-135.0f, -10.0f, Vector3(-3.0f, 2.0f, 0.0f)},
    };
    size_t before = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "heading " << c.mHeading << ", pitch " << c.mPitch);
        ThirdPersonHumanoidActor* thrower = PlaceSoldier("Thrower", c.mAt, c.mHeading, kEntityUCF);
        ASSERT_TRUE(thrower->AddWeapon(String("HandGrenade"), 1, 0));
        thrower->SetAimPitch(c.mPitch * kDegrees);
        Run(0.2f);
        ModelSetBinding* binding = thrower->GetBinding();
        ASSERT_NE(binding, nullptr);
        const int wrist = binding->GetSkeleton()->FindBone(String("wrist_right"));
        ASSERT_GE(wrist, 0);
        const Vector3 hand =
            thrower->GetWorldTransform().TransformPoint(binding->GetBoneMatrix(wrist).GetTranslation());
        EXPECT_GT(hand.z, 0.5f);

        thrower->OnAnimationEvent(nullptr, String("Release"));
        Frame();
        const std::vector<ProjectileInstance*> thrown = Projectiles();
        ASSERT_EQ(thrown.size(), before + 1);
        before = thrown.size();
        ProjectileInstance* grenade = nullptr;
        for (ProjectileInstance* projectile : thrown)
        {
            if (projectile->GetOwner() == thrower)
            {
                grenade = projectile;
            }
        }
        ASSERT_NE(grenade, nullptr);
        EXPECT_LT((grenade->GetPosition() - hand).Length(), 0.03f);
        Vector3 direction = *grenade->GetVelocity();
        direction.Normalise();
        const Vector3 aim = thrower->GetEyeInfo().mDirection;
        // Within the few degrees of the fire mode's imprecision.
        EXPECT_GT(Vector3::Dot(direction, aim), std::cos(5.0f * kDegrees));
        EXPECT_NEAR(std::asin(direction.z), c.mPitch * kDegrees, 5.0f * kDegrees);
    }
}

// The rocket flies straight along its tube at the fire mode's speed, nose first, dropping little, and goes off where
// it meets the room's north wall, with the explosion's sound; the soldier standing by that wall is hurt.
TEST_F(GrenadeInTheSampleRoomTest, AFiredRocketFliesNoseFirstAndExplodesAgainstTheWall)
{
    LoadLevel();
    ThirdPersonHumanoidActor* gunner = PlaceSoldier("Gunner", Vector3(-3.2f, -2.5f, 0.0f), 0.0f, kEntityUCF);
    ThirdPersonHumanoidActor* target = PlaceSoldier("Target", Vector3(-2.2f, 2.4f, 0.0f), 180.0f, kEntityDraskari);
    ASSERT_TRUE(gunner->AddWeapon(String("RocketLauncher"), 2, 0));
    Run(0.1f);
    WeaponInstanceService* held = gunner->GetCurrentWeapon();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->GetWeaponType(), 12);
    auto* tube = RttiCast<WeaponFunctionInstance>(held->FindFireMode(0));
    ASSERT_NE(tube, nullptr);
    const float healthBefore = target->GetHealth();
    // Shouldered: 1.4 m up, along +y.
    Matrix4x4 shoulder = Matrix4x4::Identity;
    shoulder.SetRow3(3, Vector3(-3.2f, -2.4f, 1.4f));
    tube->SetBulletOriginFrame(shoulder);
    tube->Activate(true);
    ASSERT_TRUE(tube->Fire(kFrame));
    EXPECT_EQ(SoundStarts("Rocket launch").size(), 1u);
    const std::vector<ProjectileInstance*> fired = Projectiles();
    ASSERT_EQ(fired.size(), 1u);
    ProjectileInstance* rocket = fired[0];
    Counted<ProjectileInstance> keep(rocket);
    EXPECT_EQ(rocket->GetResource(), Find<ProjectileResource>("Rocket"));
    EXPECT_EQ(rocket->GetWeaponType(), 12);
    const Vector3 start = rocket->GetPosition();
    const Vector3 aimed = *rocket->GetVelocity();

    Frame();
    Frame();
    EXPECT_GT(rocket->GetHealth(), 0.0f);
    // Nose first along its flight; the tube's imprecision turns it off +y by a little only.
    Vector3 flight = *rocket->GetVelocity();
    flight.Normalise();
    EXPECT_GT(Vector3::Dot(rocket->GetWorldTransform().GetRow3(1), flight), 0.999f);
    EXPECT_GT(flight.y, 0.99f);
    EXPECT_NEAR(rocket->GetPosition().x, -3.2f, 0.1f);
    // Two steps of 30 m/s, each advancing 0.99 of its length.
    EXPECT_NEAR(rocket->GetPosition().y, -2.4f + 2.0f * 0.99f * 30.0f * kFrame, 0.02f);

    // 5.4 m to the wall: it meets it in the sixth step, long after its 0.1 s of safety.
    RunUntilBlast(0.5f);
    ASSERT_GT(mBlastFrame, 0);
    EXPECT_LE(rocket->GetHealth(), 0.0f);
    // On the straight line it left along (its slight drop aside), at the wall.
    EXPECT_NEAR(mBlastCentre.y, 3.0f, 0.05f);
    const float along = (mBlastCentre.y - start.y) / aimed.y;
    EXPECT_NEAR(mBlastCentre.x, start.x + aimed.x * along, 0.01f);
    EXPECT_NEAR(mBlastCentre.z, start.z + aimed.z * along, 0.05f);
    EXPECT_EQ(GetExplosionBlast(0).GetParams().range, 4.0f);
    EXPECT_EQ(SoundStarts("Explosion").size(), 1u);
    Run(0.5f);
    EXPECT_LT(target->GetHealth(), healthBefore);
    EXPECT_EQ(gunner->GetHealth(), healthBefore);
}

// The charge burns only while its holder updates it and goes off when its five seconds are up: the explosion sound
// in the effects group, its game effect placed where the charge lies, and a blast that hurts the soldier beside it
// and shoves the crate.
TEST_F(GrenadeInTheSampleRoomTest, AnArmedChargeGoesOffOnItsFuseWithItsSoundGameEffectAndBlast)
{
    LoadLevel();
    ThirdPersonHumanoidActor* sapper = PlaceSoldier("Sapper", Vector3(-3.5f, -2.5f, 0.0f), 0.0f, kEntityUCF);
    ThirdPersonHumanoidActor* guard = PlaceSoldier("Guard", Vector3(2.0f, 2.0f, 0.0f), 180.0f, kEntityDraskari);
    PlaceCrate(1.6f, -0.4f);
    ExplosiveResource* resource = Find<ExplosiveResource>("Charge");
    ASSERT_NE(resource, nullptr);
    auto* charge = RttiCast<ExplosiveInstance>(resource->CreateInstance(mDatabase, true));
    ASSERT_NE(charge, nullptr);
    Matrix4x4 placement = Matrix4x4::Identity;
    placement.SetTranslation(Vector3(0.5f, 0.5f, 0.0f));
    charge->SetLocalTransform(placement);
    charge->SetChanged();
    MsgInit init(nullptr, mDatabase);
    charge->SendMessage(init);
    charge->mOwner = sapper;
    EXPECT_FALSE(charge->IsActive());
    const float healthBefore = guard->GetHealth();
    Run(0.2f);
    const Vector3 crateBefore = CratePosition();

    charge->SetActive(true);
    int frames = 0;
    while (mBlastFrame < 0 && frames < 200)
    {
        charge->Update(kFrame);
        Frame();
        ++frames;
    }
    ASSERT_GT(mBlastFrame, 0);
    EXPECT_NEAR(float(frames) * kFrame, 5.0f, 1.5f * kFrame);
    EXPECT_NEAR(mBlastCentre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(mBlastCentre.y, 0.5f, 1e-4f);
    EXPECT_EQ(GetExplosionBlast(0).GetParams().attacker, sapper);
    const std::vector<std::string> bangs = SoundStarts("Explosion");
    ASSERT_EQ(bangs.size(), 1u);
    EXPECT_NE(bangs[0].find("group 6"), std::string::npos);
    Array<CoreObject*> effects;
    mDatabase->FindAllObjectsOfClass(&GameEffectInstance::StaticClassDescriptor, effects);
    ASSERT_EQ(effects.GetCount(), 1);
    auto* effect = RttiCast<GameEffectInstance>(effects[0]);
    EXPECT_EQ(effect->GetResource(), resource->mGameEffect.Get());
    EXPECT_NEAR(effect->GetLocalTransform().GetTranslation().x, 0.5f, 1e-4f);
    EXPECT_NEAR(effect->GetLocalTransform().GetTranslation().y, 0.5f, 1e-4f);

    Run(1.0f);
    EXPECT_EQ(GetExplosionBlastCount(), 0);
    EXPECT_LT(guard->GetHealth(), healthBefore);
    EXPECT_GT(Horizontal(CratePosition(), mBlastCentre), Horizontal(crateBefore, mBlastCentre) + 0.1f);
}

} // namespace
