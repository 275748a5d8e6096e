#pragma once

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityHitQuery.h"
#include "entity/core/EntityManager.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingServices.h"
#include "weapons/WeaponsLibrary.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ShotTrace.h"

#include <gtest/gtest.h>

#include <vector>

namespace trace_test
{

// An actor whose own ray test finds its body a set depth inside its world box (so that a box entered first need not
// be the body hit first), and answers the zone it is given. Its box is its local bounds placed at its position.
class TraceActor : public Actor
{
    DROVMARK_DECLARE_CLASS(TraceActor)

public:
    bool IntersectRay(EntityHitQuery& query) override
    {
        ++mRayTests;
        const Box* box = GetWorldBounds();
        SegmentHit entry;
        if (box == nullptr || !Box::IntersectSegment(*box, Segment(query.mStart, query.mEnd), &entry, nullptr))
        {
            return false;
        }
        Vector3 direction = query.mEnd - query.mStart;
        const float length = direction.Length();
        direction.Normalise();
        const float distance = entry.mDistance + mDepth;
        if (distance > length)
        {
            return false;
        }
        query.mHit = true;
        query.mDistance = distance;
        query.mPoint = query.mStart + direction * distance;
        query.mNormal = -direction;
        query.mZone = mZone;
        query.mSurface = mSurface;
        query.mCollisionObject = mCollisionObject;
        query.mBone = mBone;
        return true;
    }

    void SetLocalBoundsForTest(const Box& bounds) { mLocalBounds = bounds; }

    int32_t mZone = 2;
    // What the ray test names with its hit.
    int32_t mSurface = -1;
    CollisionInterface* mCollisionObject = nullptr;
    int32_t mBone = -1;
    float mDepth = 0.0f;
    int mRayTests = 0;
};

// A level for traces: the weapons' registry, an object database with its entity manager reached through the recording
// game system, and a current collision world of boxes (taken out again at the end).
class TraceWorld : public ::testing::Test
{
protected:
    TraceWorld() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterWeapons();
        ClassRegistry::RegisterClass(&TraceActor::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mWorld.Get();
        mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mServices.mGameSystem.mEntityManager = mManager;
    }
    ~TraceWorld() override
    {
        HitQueue::Instance().ClearHitQueue();
        ShotTrace::ReleaseCandidates();
        for (CollisionInstance* instance : mAdded)
        {
            mWorld->Remove(instance);
        }
        mInstances.clear();
        mResources.clear();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // A Draskari actor (flags ACTOR | DRASKARI | extra) whose box is the local box at the position.
    TraceActor* MakeActor(const Vector3& at, const Box& local = Box(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1, 1, 1)),
                          uint32_t extraFlags = 0)
    {
        AddToDatabaseInitCallback callback(mDatabase);
        auto* actor = RttiCast<TraceActor>(ClassRegistry::CreateObject(&TraceActor::StaticClassDescriptor, callback));
        EXPECT_NE(actor, nullptr);
        actor->SetFlags(actor->GetFlags() | kEntityActor | kEntityDraskari | extraFlags);
        actor->SetLocalBoundsForTest(local);
        actor->SetPlacement(at, Quaternion::Identity);
        mManager->RebuildTree();
        return actor;
    }
    // A fixed box of the surface material in the current collision world, placed at the offset.
    CollisionInstance* AddBox(const Box& local, const Vector3& at, uint16_t material)
    {
        mResources.emplace_back(new CollisionResourceBox());
        mResources.back()->SetLocalBounds(local);
        mResources.back()->SetMaterialType(material);
        mInstances.emplace_back(new CollisionInstance());
        CollisionInstance* instance = mInstances.back().Get();
        instance->SetResource(mResources.back().Get(), kAttributeReasonDefault);
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(at);
        instance->SetLocalTransform(placement);
        instance->SetChanged();
        mWorld->Add(instance);
        mAdded.push_back(instance);
        return instance;
    }
    // A wall across the x axis whose near face is the plane x = x0, of the thickness.
    CollisionInstance* AddWall(float x0, uint16_t material = 7, float thickness = 1.0f)
    {
        return AddBox(Box(Vector3(0.0f, -50.0f, -50.0f), Vector3(thickness, 50.0f, 50.0f)), Vector3(x0, 0.0f, 0.0f),
                      material);
    }
    // A plate of a surface that bullets may pass, thinner than the step a bullet takes through it.
    CollisionInstance* AddPlate(float x0, uint16_t material) { return AddWall(x0, material, 0.002f); }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    EntityManager* mManager = nullptr;
    RecordingServices mServices;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<Held<CollisionResourceBox>> mResources;
    std::vector<Held<CollisionInstance>> mInstances;
    std::vector<CollisionInstance*> mAdded;
};

} // namespace trace_test
