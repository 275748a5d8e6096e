/*
 * Checks the ownership lock against a recording fake of the session component. A test queues
 * notices on the fake (ObjectArrives, ObjectChanges, ObjectGoes), runs its Update so that they
 * reach the lock's callbacks, then compares the lock's flags and the recorded calls. TakeCalls
 * empties the record, so a comparison covers just the calls since the previous take. The lock
 * table and the class id are static, so they have to be put back after a test or they would leak
 * into the next one.
 */
#include "online/session/NetSemaphore.h"

#include "online/session/NetworkSystem.h"
#include "tests/support/RecordingTalvexSession.h"

#include "tests/online/session/QuietNetworkSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace
{
// This console (client 1) with the lock class registered and the three locks of the voice chat in the table.
struct LockWorld
{
    // Declared before the locks and so destroyed after them: a lock that goes while owned still
    // calls the session to release itself.
    RecordingTalvexSession mSession;
    QuietNetworkSystem mSystem;
    NetSemaphore mLocks[3];

    LockWorld()
    {
        // The id is static and may still hold the value of an earlier registration; the check for
        // -1 below relies on this reset.
        NetSemaphore::ResetClass();
        mSession.mLocalId = 1;
        mSystem.mLocalClientId = 1;
        EXPECT_EQ(NetSemaphore::GetClassId(), -1);
        EXPECT_TRUE(NetSemaphore::RegisterClass(NetFieldPolicy{}));
        for (NetSemaphore& lock : mLocks)
        {
            NetSemaphore::Table().Add(&lock);
        }
    }
    ~LockWorld()
    {
        // Runs before the member locks are destroyed, so the static table is not left with their
        // addresses.
        NetSemaphore::Table().Clear(false);
        NetSemaphore::ResetClass();
    }

    // Lock 0 made by the host (client 0) and bound here through the created notice.
    int32_t BindLockZero()
    {
        const int32_t handle = 0x00001;
        // The four bytes hold the lock number, lowest byte first, and the -1 before them is the
        // owner, here nobody. The lock is bound by that number: {7, 0, 0, 0} would ask for lock 7.
        mSession.ObjectArrives(NetSemaphore::GetClassId(), handle, -1, {0, 0, 0, 0});
        mSession.Update(true);
        mSession.TakeCalls();
        return handle;
    }

    void Changes(int32_t handle, int32_t owner, int32_t field = kTalvexOwnerChangedField)
    {
        // The owner goes in twice, as the object's owner and as the new value. The field decides
        // whether the lock treats the notice as a change of owner.
        mSession.ObjectChanges(handle, owner, field, owner);
        mSession.Update(true);
    }
};
} // namespace

TEST(NetSemaphore, TheClassIsOneFourByteFieldWithItsThreeCallbacks)
{
    LockWorld world;
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"BeginClassDefinition", "AddClassField 0 4 4 1 mode 0",
                                                 "RegisterClass NetSemaphore 4", "SetClassCallbacks 0"}));
    EXPECT_EQ(NetSemaphore::GetClassId(), 0);
    // A failed registration leaves the class id at -1, which the component refuses callbacks for.
    world.mSession.Script("RegisterClass", {kTalvexBadArgument});
    // Drops the id from the constructor's registration. The scripted result is used up by the next
    // RegisterClass call.
    NetSemaphore::ResetClass();
    EXPECT_FALSE(NetSemaphore::RegisterClass(NetFieldPolicy{}));
}

TEST(NetSemaphore, CreatingMakesAnOwnerlessObjectOfKindThree)
{
    LockWorld world;
    world.mSession.TakeCalls();
    ASSERT_TRUE(world.mLocks[0].Create(0, "GLOBAL"));
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"CreateObject 2 3 0 \"GLOBAL\" class 0"}));
    EXPECT_EQ(world.mLocks[0].mOwner, -1);
    EXPECT_FALSE(world.mLocks[0].IsOwned());
    TalvexObjectInfo* info = nullptr;
    ASSERT_EQ(world.mSession.GetObjectInfo(world.mLocks[0].mHandle, &info), 0);
    // The object's user pointer leads back to its lock; for an object that no lock took it stays
    // null.
    EXPECT_EQ(info->mUser, &world.mLocks[0]);
    world.mSession.Script("CreateObject", {kTalvexLockFailed});
    EXPECT_FALSE(world.mLocks[1].Create(1, "SECOND"));
}

TEST(NetSemaphore, AcquiringAskedTwiceSendsOneRequestAndTheLoserOwnsItAfterTheRelease)
{
    LockWorld world;
    const int32_t handle = world.BindLockZero();
    NetSemaphore& lock = world.mLocks[0];
    EXPECT_EQ(lock.mHandle, handle);
    EXPECT_TRUE(lock.Acquire());
    // Still true, because a request is already under way: mAcquiring is set, so nothing more is
    // sent.
    EXPECT_TRUE(lock.Acquire());
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"RequestOwnership 1"}));
    // Another console got it: the request is over, the lock is not ours.
    world.Changes(handle, 2);
    // A lost request has to clear the flag as well. Left set, it would make the next Acquire
    // return true without sending anything.
    EXPECT_FALSE(lock.mAcquiring);
    EXPECT_FALSE(lock.IsOwned());
    EXPECT_EQ(lock.mOwner, 2);
    // It is released, and ours on the next try.
    world.Changes(handle, -1);
    EXPECT_TRUE(lock.Acquire());
    world.Changes(handle, 1);
    EXPECT_TRUE(lock.IsOwned());
    world.mSession.TakeCalls();
    // Asking for a lock already owned succeeds without a call. Of the two releases, the second
    // finds mReleasing set and sends nothing, so one line is recorded for all three calls.
    EXPECT_TRUE(lock.Acquire());
    EXPECT_TRUE(lock.Release());
    EXPECT_TRUE(lock.Release());
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"ReleaseOwnership 1"}));
    // Release only asks. The flag stays until the change to owner -1 arrives.
    EXPECT_TRUE(lock.mReleasing);
    world.Changes(handle, -1);
    EXPECT_FALSE(lock.mReleasing);
    EXPECT_FALSE(lock.IsOwned());
    world.mSession.TakeCalls();
    // Releasing a lock that is not owned counts as success and sends nothing.
    EXPECT_TRUE(lock.Release());
    EXPECT_TRUE(world.mSession.TakeCalls().empty());
}

TEST(NetSemaphore, ARefusedRequestClearsItsFlag)
{
    LockWorld world;
    world.BindLockZero();
    world.mSession.Script("RequestOwnership", {kTalvexBadArgument});
    EXPECT_FALSE(world.mLocks[0].Acquire());
    // No notice follows a refused request, so Acquire itself has to clear the flag; otherwise the
    // lock would wait for ever.
    EXPECT_FALSE(world.mLocks[0].mAcquiring);
}

TEST(NetSemaphore, AChangeOfAnotherFieldChangesNothing)
{
    LockWorld world;
    const int32_t handle = world.BindLockZero();
    world.mLocks[0].Acquire();
    EXPECT_EQ(NetSemaphore::OnChanged(1, handle, 0), kTalvexOwnerChangedField);
    // The owner given is this console, so the lock would become owned here if the field were not
    // checked.
    world.Changes(handle, 1, 0);
    EXPECT_TRUE(world.mLocks[0].mAcquiring);
    EXPECT_FALSE(world.mLocks[0].IsOwned());
}

TEST(NetSemaphore, NoticesForNoLockHereAreIgnored)
{
    LockWorld world;
    // Number 7 has no lock in the table; the object stays unbound and its changes touch nothing.
    world.mSession.ObjectArrives(NetSemaphore::GetClassId(), 0x00002, -1, {7, 0, 0, 0});
    world.mSession.Update(true);
    TalvexObjectInfo* info = nullptr;
    ASSERT_EQ(world.mSession.GetObjectInfo(0x00002, &info), 0);
    EXPECT_EQ(info->mUser, nullptr);
    // Names this console as the owner on purpose: a change applied to the wrong lock would show up
    // as an owned lock below.
    world.Changes(0x00002, 1);
    world.mSession.ObjectGoes(0x00002);
    world.mSession.Update(true);
    for (const NetSemaphore& lock : world.mLocks)
    {
        EXPECT_EQ(lock.mHandle, -1);
        EXPECT_FALSE(lock.IsOwned());
    }
    EXPECT_EQ(NetSemaphore::OnChanged(1, 0x54321, kTalvexOwnerChangedField), kTalvexBadArgument);
}

TEST(NetSemaphore, ADestroyedLockIsResetAndCanBeBoundAgain)
{
    LockWorld world;
    const int32_t handle = world.BindLockZero();
    world.Changes(handle, 1);
    ASSERT_TRUE(world.mLocks[0].IsOwned());
    world.mSession.ObjectGoes(handle);
    world.mSession.Update(true);
    EXPECT_EQ(world.mLocks[0].mHandle, -1);
    EXPECT_EQ(world.mLocks[0].mIndex, -1);
    EXPECT_FALSE(world.mLocks[0].IsOwned());
    // The same lock number under a new handle. Binding goes by the number, so the old handle 1
    // plays no part once the lock has been reset.
    world.mSession.ObjectArrives(NetSemaphore::GetClassId(), 0x00005, -1, {0, 0, 0, 0});
    world.mSession.Update(true);
    EXPECT_EQ(world.mLocks[0].mHandle, 0x00005);
    EXPECT_EQ(world.mLocks[0].mIndex, 0);
}

TEST(NetSemaphore, DroppingAnOwnedLockReleasesItFirst)
{
    // Set up by hand instead of with LockWorld, because the lock has to be destroyed in the middle
    // of the test while the session is still there to record it.
    RecordingTalvexSession session;
    QuietNetworkSystem system;
    system.mLocalClientId = 1;
    NetSemaphore::ResetClass();
    ASSERT_TRUE(NetSemaphore::RegisterClass(NetFieldPolicy{}));
    auto lock = std::make_unique<NetSemaphore>();
    NetSemaphore::Table().Add(lock.get());
    // The owner is already 1, the local client id, so the lock is owned on arrival without any
    // Acquire.
    session.ObjectArrives(NetSemaphore::GetClassId(), 0x00001, 1, {0, 0, 0, 0});
    session.Update(true);
    ASSERT_TRUE(lock->IsOwned());
    session.TakeCalls();
    lock.reset();
    EXPECT_EQ(session.TakeCalls(), (Lines{"ReleaseOwnership 1"}));
    TalvexObjectInfo* info = nullptr;
    ASSERT_EQ(session.GetObjectInfo(0x00001, &info), 0);
    // The object outlives its lock, so the destructor also has to clear the pointer to it, or
    // later notices would reach freed memory.
    EXPECT_EQ(info->mUser, nullptr);
    NetSemaphore::Table().Clear(false);
    NetSemaphore::ResetClass();
}
