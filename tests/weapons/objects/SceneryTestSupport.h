#pragma once

#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/EntityManager.h"
#include "entity/core/HitInfo.h"
#include "entity/services/GameSystemService.h"
#include "mesh/static/StaticMeshResources.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingServices.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/damage/ShotTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace scenery_test
{

// What a bullet fired through the bullet trails struck: the impact's object and material, and the hits it queued.
struct BulletShot
{
    bool mImpact = false;
    WorldNode* mHitObject = nullptr;
    uint16_t mMaterial = 0;
    int mHitsQueued = 0;
};

inline BulletShot& LastShot()
{
    static BulletShot shot;
    return shot;
}

inline void RecordShotImpact(const ImpactInfo& impact, uint16_t material, bool& passes, float&)
{
    LastShot().mImpact = true;
    LastShot().mHitObject = impact.mHitObject;
    LastShot().mMaterial = material;
    passes = false;
}

// Fires one bullet of the damage from the point along the unit direction as a weapon does (through the bullet trails,
// with the bullets' entity mask) for the shooter, then delivers the hits it queued.
inline BulletShot FireBullet(const Vector3& from, const Vector3& direction, float damage, Entity* shooter = nullptr)
{
    LastShot() = BulletShot();
    // The entity manager's queries see what its last rebuild filed, as after a frame.
    if (GameSystemService* game = GameSystemService::Get(); game != nullptr && game->GetEntityManager() != nullptr)
    {
        game->GetEntityManager()->RebuildTree();
    }
    BulletTrails::SetImpactFunction(&RecordShotImpact);
    BulletTrails::CreateForLevel();
    BulletLaunch launch;
    launch.mOrigin = from;
    launch.mDirection = direction;
    launch.mRange = 50.0f;
    launch.mSpeed = 1000.0f;
    launch.mDamage = damage;
    launch.mAmmoType = 1;
    launch.mShooter.Reset(shooter);
    BulletTrails::AddBullet(launch);
    for (int n = 0; n < 10; ++n)
    {
        BulletTrails::UpdateAll(0.1f);
    }
    LastShot().mHitsQueued = HitQueue::Instance().GetCount();
    HitQueue::Instance().DeliverQueuedHits();
    BulletTrails::Destroy();
    BulletTrails::SetImpactFunction(nullptr);
    return LastShot();
}

inline bool SameBox(const Box& a, const Box& b)
{
    return a.mMin == b.mMin && a.mMax == b.mMax;
}

// A one-second destruction animation whose instances leave the pose as it is.
class TestAnimationInstance : public SkeletonAnimationInstance
{
public:
    using SkeletonAnimationInstance::SkeletonAnimationInstance;
    uint32_t Evaluate(Pose&, uint32_t) override { return 1; }
};

class TestDestructionAnimation : public SkeletonAnimationResource
{
public:
    float GetLength() const override { return 1.0f; }
    AnimationInstance* CreateInstance(const AnimationStateContext*) override { return new TestAnimationInstance(this); }
};

// A level for scenery objects: the weapons' registry, an object database with its entity manager, a current
// collision world, and the recording services (the game system among them, so that sounds are recorded). Everything
// is taken out again at the end.
class SceneryWorld : public ::testing::Test
{
protected:
    SceneryWorld() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mWorld.Get();
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
        mServices.mGameSystem.mSoundPlayer = &mServices.mSoundPlayer;
    }
    ~SceneryWorld() override
    {
        HitQueue::Instance().ClearHitQueue();
        ClearExplosionBlasts();
        ShotTrace::ReleaseCandidates();
        mHeld.clear();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // An object of the registered class made as the loader makes it (defaults applied), kept until the end.
    template <typename T>
    T* Make()
    {
        SendCreateCallback callback(mDatabase);
        auto* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        EXPECT_NE(object, nullptr);
        Keep(object);
        return object;
    }
    void Keep(CoreObject* object) { mHeld.push_back(std::make_unique<Held<CoreObject>>(object)); }

    // A box shape of the local bounds in the collision group.
    CollisionResourceBox* MakeShape(const Box& local, uint32_t group, const char* name = "Shape")
    {
        auto* shape = Make<CollisionResourceBox>();
        shape->SetLocalBounds(local);
        shape->mGroup = group;
        shape->SetName(String(name));
        return shape;
    }
    RegularStaticMeshResource* MakeMesh(const Box& bounds)
    {
        auto* mesh = Make<RegularStaticMeshResource>();
        mesh->mBounds = bounds;
        return mesh;
    }

    // Places the node at the position, marks it changed and sends it MsgInit.
    void Place(WorldNode& node, const Vector3& at)
    {
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(at);
        node.SetLocalTransform(placement);
        node.SetChanged();
        MsgInit init(&node, mDatabase);
        node.SendMessage(init);
    }

    // A hit of the ammunition type and amount.
    static HitInfo Hit(int32_t ammoType, float amount, bool forced = false)
    {
        HitInfo hit;
        hit.mAmmoType = ammoType;
        hit.mAmount = amount;
        hit.mForced = forced;
        return hit;
    }

    // Whether a line between the points meets anything in the collision world, and what.
    bool LineHits(const Vector3& from, const Vector3& to, CoreObject** hitObject = nullptr)
    {
        HitResultLine hit;
        const CollisionFilter filter(0x08000000u);
        const bool found = mWorld->QueryLine(Segment(from, to), &hit, 1, filter) > 0;
        if (found && hitObject != nullptr)
        {
            *hitObject = hit.GetCoreObject();
        }
        return found;
    }

    // The transcript's lines that start with the prefix.
    size_t CountLines(const std::string& prefix) const
    {
        return mServices.mTranscript.LinesStartingWith(prefix).size();
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    RecordingServices mServices;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<std::unique_ptr<Held<CoreObject>>> mHeld;
};

} // namespace scenery_test
