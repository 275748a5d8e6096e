#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

struct dxWorld;
struct dxJointGroup;
class ObjectDatabase;
class PhysicsInstance;

// The rigid-body world of a level: the level's physics instances and the rigid-body library's world that holds their
// bodies, advanced one fixed sub-step at a time. Each sub-step asks the current collision world what every awake
// instance touches and turns the answers into contact joints (the library's own collision detection is never used),
// steps the library's world, writes the bodies' new places back into the instances' nodes (a movement never longer
// than the body's smallest half extent), damps the velocities, and puts to sleep the bodies that stopped moving over a
// whole sleep window. The windows are the world's, shared by all its instances.
//
// The game system makes one world per level in the level's object database; instances find it there under its class
// when they enter or leave the database. The world holds one reference on each listed instance, and owns the bodies:
// destroying it destroys them, and the instances it still lists are left without a body and out of the world.
//
// Sub-steps, masses, velocities and impulses that are not finite numbers never reach the library (which they would
// corrupt): they are refused with a report. Main thread only, from the game system's simulation update.
class PhysicsWorld : public CoreObject
{
    DROVMARK_DECLARE_CLASS(PhysicsWorld)

public:
    // The game system steps the world in sub-steps of this length; a shorter remainder is dropped.
    static constexpr float kSubStep = 0.008333334f;
    static constexpr int kSleepWindowCount = 2;
    // The most contacts one instance makes in one sub-step.
    static constexpr int kMaxContacts = 10;

    PhysicsWorld();
    ~PhysicsWorld() override;

    // The world of the database: the object it keeps under this class; null without one.
    static PhysicsWorld* Find(const ObjectDatabase* database);

    // A vector that is not finite is refused with a report.
    void SetGravity(const Vector3& gravity);
    // Wakes the instance whatever its "Frozen", marks it in the world, gives it a body placed at its node and lists
    // it (one reference taken). An instance already listed is left as it is.
    void AddInstance(PhysicsInstance* instance);
    // Puts it to sleep, takes it out of the world, destroys its body and unlists it (its reference given back after
    // the call has done with it). An instance not listed is left alone.
    void RemoveInstance(PhysicsInstance* instance);
    // One sub-step of h seconds. Nothing happens for h = 0 or an empty world; an h that is negative or not finite is
    // refused with a report.
    void Step(float h);

    int GetInstanceCount() const { return mInstances.GetCount(); }
    int GetInstanceCapacity() const { return mInstances.GetCapacity(); }
    PhysicsInstance* GetInstance(int index) const { return mInstances[index].Get(); }
    float GetSleepTimer(int window) const { return mSleepTimer[window]; }
    dxWorld* GetOdeWorld() const { return mWorld; }

private:
    // Contact joints between the instance's body and whatever it touches; the physics instances it touches are woken.
    void MakeContacts(PhysicsInstance& instance);
    // The body's new place into the node, the movement cut to the smallest half extent, the velocities damped and the
    // sleep accumulators grown.
    void WriteBack(PhysicsInstance& instance);
    // Advances the sleep windows; at the close of one, every awake instance that stayed under its thresholds sleeps.
    void CheckSleep(float h);

    Array<Counted<PhysicsInstance>> mInstances;
    dxWorld* mWorld = nullptr;
    dxJointGroup* mContactGroup = nullptr;
    float mSleepTimer[kSleepWindowCount] = {};
};
