/*
 * Checks the life of a particle instance from Spawn to its end: where it is placed, how it emits,
 * when it switches itself off and how it leaves the manager. Finite systems take their bursts
 * through a queue that the next update consumes, while the others emit until the delay given with
 * a stop has run out. Tests of one instance's timing call its own Update; tests that depend on the
 * active list go through the manager's Update. The counts expected of that list assume that
 * nothing but the test's own instances has been activated.
 */
#include "effects/particles/ParticleSystemInstance.h"

#include "core/object/MsgBase.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleSystemState.h"
#include "mesh/drawable/DrawableObject.h"
#include "tests/effects/particles/ParticleTestWorld.h"

#include <gtest/gtest.h>

using ParticleSystemInstanceTest = ParticleTestWorld;

TEST_F(ParticleSystemInstanceTest, SpawnPlacesActivatesAndAlwaysEndsAutoDisabling)
{
    Counted<ParticleSystemResource> resource = MakeFountain(10.0f, 1.0f);
    // A quarter turn about z, twice the size: the instance takes the turn and the place, not the scale.
    Matrix4x4 transform = Matrix4x4::Identity;
    // Rows 0 to 2 hold the axes and row 3 the position. Each axis has length 2, so dividing by it
    // turns (0, 2, 0) into the (0, 1, 0) expected below, and (-2, 0, 0) into (-1, 0, 0).
    transform.SetRow(0, Vector4(0.0f, 2.0f, 0.0f, 0.0f));
    transform.SetRow(1, Vector4(-2.0f, 0.0f, 0.0f, 0.0f));
    transform.SetRow(2, Vector4(0.0f, 0.0f, 2.0f, 0.0f));
    transform.SetRow(3, Vector4(1.0f, 2.0f, 3.0f, 1.0f));
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(resource.Get(), transform, true, false, true, true));
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->GetAutoDisable());
    EXPECT_TRUE(instance->IsActive());
    EXPECT_FALSE(instance->IsFinite());
    // The states exist as soon as Spawn returns; no update has run yet.
    EXPECT_NE(instance->GetState(), nullptr);
    const Matrix4x4 placed = instance->GetWorldTransform();
    EXPECT_EQ(placed.GetTranslation(), Vector3(1.0f, 2.0f, 3.0f));
    const Vector3 rows[3] = {Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1)};
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_NEAR((placed.GetRow3(row) - rows[row]).Length(), 0.0f, 1e-5f);
    }
    EXPECT_TRUE(mDatabase->Contains(instance.Get()));
    ASSERT_EQ(GetManager()->GetActive().GetCount(), 1);
    EXPECT_EQ(GetManager()->GetActive()[0], instance.Get());
    // Without a resource there is nothing to show, so Spawn returns null even with all four flags
    // set.
    EXPECT_EQ(ParticleSystemInstance::Spawn(nullptr, transform, true, true, true, true), nullptr);
}

TEST_F(ParticleSystemInstanceTest, CodeMadeAndFileMadeInstancesStartDifferently)
{
    // The plain constructor leaves both switches off, while an object created by name through the
    // registry starts with both on. Code that constructs an instance itself therefore has to
    // activate it.
    ParticleSystemInstance made;
    EXPECT_FALSE(made.mActive);
    EXPECT_FALSE(made.GetAutoDisable());
    SendCreateCallback create(mDatabase);
    Counted<ParticleSystemInstance> loaded(
        RttiCast<ParticleSystemInstance>(ClassRegistry::CreateObjectByName(String("ParticleSystemInstance"), create)));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->mActive);
    EXPECT_TRUE(loaded->GetAutoDisable());
    EXPECT_EQ(loaded->GetClassDescriptor()->GetClassFlags(), ParticleSystemInstance::kClassFlags);
}

TEST_F(ParticleSystemInstanceTest, AFiniteSystemQueuesAtMostThirtyTwoBursts)
{
    Counted<ParticleSystemResource> resource = MakeBurst();
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, false, true, false, false));
    ASSERT_TRUE(instance);
    // Calls 0 to 31 fill the queue. The 33rd call, with x = 32, is dropped instead of overwriting
    // an entry, which is why the last slot still holds 31.
    for (int i = 0; i < 33; ++i)
    {
        instance->ActivateAt(Vector3(float(i), 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    }
    EXPECT_TRUE(instance->IsFinite());
    ASSERT_NE(instance->GetBurstQueue(), nullptr);
    EXPECT_EQ(instance->GetBurstQueue()->mCount, 32);
    EXPECT_EQ(instance->GetBurstQueue()->mPositions[31].x, 31.0f);

    // The next update consumes the queue.
    instance->Update(0.1f);
    // Either outcome counts as consumed: the queue may be gone, or it may still exist with a count
    // of 0.
    EXPECT_EQ(instance->GetBurstQueue() != nullptr ? instance->GetBurstQueue()->mCount : 0, 0);
}

TEST_F(ParticleSystemInstanceTest, StartEmittingOnAFiniteSystemQueuesABurstAtTheOriginAlongZ)
{
    Counted<ParticleSystemResource> resource = MakeBurst();
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, false, true, false, false));
    ASSERT_TRUE(instance);
    instance->StartEmitting();
    ASSERT_NE(instance->GetBurstQueue(), nullptr);
    ASSERT_EQ(instance->GetBurstQueue()->mCount, 1);
    // The queue stores four floats per vector, and w is 0 for the position as well as for the
    // direction.
    EXPECT_EQ(instance->GetBurstQueue()->mPositions[0], Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(instance->GetBurstQueue()->mDirections[0], Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    // Finite systems ignore a stop.
    instance->StopEmitting(2.5f);
    EXPECT_EQ(instance->GetBurstQueue()->mCount, 1);
}

TEST_F(ParticleSystemInstanceTest, StopEmittingLetsTheEmittersRunOnForTheDelay)
{
    Counted<ParticleSystemResource> resource = MakeFountain(20.0f, 10.0f);
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, true, true, true, false));
    ASSERT_TRUE(instance);
    instance->Update(0.1f);
    ASSERT_TRUE(instance->IsEmitting());
    instance->StopEmitting(2.5f);
    // After 24 steps of 0.1 the delay of 2.5 still has about 0.1 left, so the emitters must be
    // running at each of these steps.
    for (int step = 0; step < 24; ++step)
    {
        instance->Update(0.1f);
        ASSERT_TRUE(instance->IsEmitting()) << "step " << step;
    }
    // The 25th step brings the sum to about 2.5, where float rounding may leave a tiny rest. The
    // 26th step is past the delay either way, so the check does not hang on the rounding.
    instance->Update(0.1f);
    instance->Update(0.1f);
    EXPECT_FALSE(instance->IsEmitting());
    // The particles still live, so the instance stays on.
    EXPECT_TRUE(instance->IsActive());
}

TEST_F(ParticleSystemInstanceTest, ADeadSystemSwitchesItselfOffAndDropsItsStates)
{
    Counted<ParticleSystemResource> resource = MakeFountain(20.0f, 0.2f);
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, true, true, true, false));
    ASSERT_TRUE(instance);
    instance->StopEmitting(0.0f);
    ParticleSystemManager* manager = GetManager();
    ASSERT_NE(manager, nullptr);
    // At most 20 frames, 2 seconds in all, are given for the system to die. The loop ends with the
    // frame that switches the instance off, so the empty active list expected below means that the
    // entry goes within that same manager update.
    for (int frame = 0; frame < 20 && instance->IsActive(); ++frame)
    {
        manager->Update(0.1f);
    }
    EXPECT_FALSE(instance->IsActive());
    EXPECT_EQ(instance->GetState(), nullptr);
    EXPECT_EQ(manager->GetActive().GetCount(), 0);
}

TEST_F(ParticleSystemInstanceTest, TheInstanceReferenceReplacesTheOwnResource)
{
    Counted<ParticleSystemResource> resource = MakeFountain(10.0f, 1.0f);
    resource->GetRenderState().SetSortOrder(3);
    Counted<ParticleSystemInstance> shown(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, true, true, true, false));
    Counted<ParticleSystemInstance> other(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, true, true, true, false));
    ASSERT_TRUE(shown);
    ASSERT_TRUE(other);
    // An instance cannot show itself, as that reference would lead back to its own start. The call
    // is ignored and the own resource stays in place.
    other->SetInstance(other.Get());
    EXPECT_EQ(other->GetInstance(), nullptr);
    EXPECT_EQ(other->GetResource(), resource.Get());
    // From here on the resource is reached through the shown instance. This one has none of its
    // own any more, so the sort order 3 read below has to come from the other's resource.
    other->SetInstance(shown.Get());
    EXPECT_EQ(other->GetInstance(), shown.Get());
    EXPECT_EQ(other->GetResource(), nullptr);
    EXPECT_EQ(other->GetRenderState()->GetSortOrder(), 3u);
}

TEST_F(ParticleSystemInstanceTest, OnlyAnInstanceWithParticlesMakesARenderItem)
{
    Counted<ParticleSystemResource> resource = MakeFountain(50.0f, 1.0f);
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, true, true, true, false));
    ASSERT_TRUE(instance);
    Array<DrawRecord> records;
    // Right after the spawn there are states but no particles yet, so no record is added. One
    // manager update of 0.1 emits some, and the same call then adds exactly one record.
    instance->AddToDrawList(nullptr, records);
    EXPECT_EQ(records.GetCount(), 0);
    GetManager()->Update(0.1f);
    ASSERT_GT(instance->GetState()->mCount, 0);
    instance->AddToDrawList(nullptr, records);
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(records[0].mDrawable, static_cast<DrawableObject*>(instance.Get()));
    EXPECT_TRUE(instance->IsVisible());
    EXPECT_TRUE(records[0].mBounds.IsValid());
}

TEST_F(ParticleSystemInstanceTest, SpawningACyclicTreeBeforeItsInitialisationEnds)
{
    // A lists B, B lists A: spawning activates the tree before the instance's MsgInit cuts the cycle.
    Counted<ParticleSystemResource> a = MakeFountain(10.0f, 1.0f);
    Counted<ParticleSystemResource> b = MakeFountain(10.0f, 1.0f);
    a->AddResource(b.Get());
    b->AddResource(a.Get());
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(a.Get(), Matrix4x4::Identity, true, true, true, false));
    ASSERT_TRUE(instance);
    ASSERT_NE(instance->GetState(), nullptr);
    // The tree is walked from a, so b's entry for a is the one that closes the cycle and gets
    // removed.
    EXPECT_EQ(b->GetResources().GetCount(), 0);
    GetManager()->Update(0.1f);
    EXPECT_TRUE(instance->IsActive());
    // Give b's reference to a back, which the cut already did.
    a->SetResources(Array<ParticleSystemResource*>(), 1);
}

TEST_F(ParticleSystemInstanceTest, AnInstanceDestroyedWhileActiveLeavesTheManagersList)
{
    Counted<ParticleSystemResource> resource = MakeFountain(10.0f, 1.0f);
    Counted<ParticleSystemInstance> kept(
        ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, true, true, true, false));
    {
        // Not in the database: the last reference is the test's.
        Counted<ParticleSystemInstance> dropped(
            ParticleSystemInstance::Spawn(resource.Get(), Matrix4x4::Identity, true, true, true, false));
        ASSERT_EQ(GetManager()->GetActive().GetCount(), 2);
    }
    // No update has run since the block ended, so the destruction itself must have taken the entry
    // out. A pointer left behind would be followed by the next manager update.
    ASSERT_EQ(GetManager()->GetActive().GetCount(), 1);
    EXPECT_EQ(GetManager()->GetActive()[0], kept.Get());
    GetManager()->Update(0.1f);
    EXPECT_FLOAT_EQ(kept->GetState()->mTimes.mCurrent, 0.1f);
}
