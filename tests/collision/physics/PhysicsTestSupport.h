#pragma once

#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsLibrary.h"
#include "collision/physics/PhysicsWorld.h"
#include "core/object/ObjectDatabase.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstring>

// A level as the game system sets one up for physics: an object database holding the current collision world, a
// physics world and a static floor (20 x 20 x 1, its top at z = 0), into which the tests drop bodies.
class PhysicsScene
{
public:
    PhysicsScene()
    {
        RegisterCollisionPhysics();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mCollision.Get();
        mDatabase->AddObject(mCollision.Get());
        mDatabase->AddObject(mPhysics.Get());
        mDatabase->AddObject(mFloor.Get());
    }
    ~PhysicsScene() { delete mDatabase; }
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    // A body of the resource placed by the matrix, entered into the level (and so into the physics world).
    Held<PhysicsInstance> Drop(CollisionResource* resource, const Matrix4x4& placement, float mass = 1.0f)
    {
        Held<PhysicsInstance> body(new PhysicsInstance());
        body->SetResource(resource, kAttributeReasonDefault);
        body->SetMass(mass, kAttributeReasonDefault);
        body->SetLocalTransform(placement);
        body->SetChanged();
        mDatabase->AddObject(body.Get());
        return body;
    }
    Held<PhysicsInstance> DropUnitBox(const Vector3& at, float mass = 1.0f)
    {
        return Drop(mUnitBox.Get(), Translation(at.x, at.y, at.z), mass);
    }

    // Steps n sub-steps, checking after each that every listed body is awake exactly when its body is enabled.
    void Step(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            mPhysics->Step(PhysicsWorld::kSubStep);
            ExpectAwakeMatchesEnabled();
        }
    }
    void ExpectAwakeMatchesEnabled() const
    {
        for (int i = 0; i < mPhysics->GetInstanceCount(); ++i)
        {
            PhysicsInstance* body = mPhysics->GetInstance(i);
            EXPECT_EQ(body->IsActive(), dBodyIsEnabled(body->GetBody()) != 0) << "body " << i;
        }
    }

    CollisionWorldStateGuard mGuard;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    Held<CollisionWorld> mCollision{new CollisionWorld()};
    Held<PhysicsWorld> mPhysics{new PhysicsWorld()};
    Held<CollisionResourceBox> mFloorBox =
        MakeBoxResource(Box(Vector3(-10.0f, -10.0f, -1.0f), Vector3(10.0f, 10.0f, 0.0f)));
    Held<CollisionInstance> mFloor = MakeInstance(mFloorBox.Get(), Matrix4x4::Identity);
    Held<CollisionResourceBox> mUnitBox = MakeBoxResource(Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
};

// What a step may change of a body: its node, its velocities and its sleep state, compared to the bit.
struct BodySnapshot
{
    explicit BodySnapshot(const PhysicsInstance& body)
        : mTransform(body.GetLocalTransform()), mLinear(body.GetLinearVelocity()), mAngular(body.GetAngularVelocity()),
          mActive(body.IsActive())
    {
    }
    bool operator==(const BodySnapshot& other) const
    {
        return std::memcmp(&mTransform, &other.mTransform, sizeof(Matrix4x4)) == 0 &&
               std::memcmp(&mLinear, &other.mLinear, sizeof(Vector3)) == 0 &&
               std::memcmp(&mAngular, &other.mAngular, sizeof(Vector3)) == 0 && mActive == other.mActive;
    }

    Matrix4x4 mTransform;
    Vector3 mLinear;
    Vector3 mAngular;
    bool mActive;
};
