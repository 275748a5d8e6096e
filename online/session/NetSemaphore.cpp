/*
 * Keeps each lock's local state in step with the owner of its replicated object. Acquire and
 * Release only send a request and raise a pending flag; OnChanged later records the outcome. The
 * component's object points back to its lock through mUser, which Create or OnCreated sets and
 * OnDestroyed or the destructor clears. RegisterClass must come before Create, which uses the
 * class id it stores.
 */
#include "online/session/NetSemaphore.h"

#include "host/talvex/TalvexSession.h"
#include "online/session/NetworkSystem.h"

#include <cstring>

int32_t NetSemaphore::sClassId = -1;

namespace
{
int32_t OwnClientId()
{
    const NetworkSystem* system = NetworkSystem::GetInstance();
    return system ? system->mLocalClientId : -1;
}

// The lock bound to the object, or null (a handle no lock is bound to).
NetSemaphore* BoundLock(int32_t handle, int32_t& status, TalvexObjectInfo*& info)
{
    status = TalvexSessionGetObjectInfo(handle, &info);
    if (status != 0 || !info)
    {
        return nullptr;
    }
    return static_cast<NetSemaphore*>(info->mUser);
}
} // namespace

Array<NetSemaphore*>& NetSemaphore::Table()
{
    static Array<NetSemaphore*> sTable;
    return sTable;
}

NetSemaphore::~NetSemaphore()
{
    if (mOwned)
    {
        Release();
    }
    // A lock that goes away leaves no pointer to it in the component's object.
    TalvexObjectInfo* info = nullptr;
    // Comparing mUser with this keeps the binding intact when the object has since been bound to
    // another lock.
    if (mHandle != -1 && TalvexSessionGetObjectInfo(mHandle, &info) == 0 && info && info->mUser == this)
    {
        info->mUser = nullptr;
    }
}

bool NetSemaphore::RegisterClass(const NetFieldPolicy& policy)
{
    TalvexSessionBeginClassDefinition();
    TalvexFieldPolicy fieldPolicy{policy.mIntervalMs, policy.mMode, policy.mParam, policy.mFlag};
    int32_t field = -1;
    TalvexSessionAddClassField(&field, 0, 4, 4, 1, &fieldPolicy);
    TalvexSessionRegisterClass(&sClassId, "NetSemaphore", 4);
    return TalvexSessionSetClassCallbacks(sClassId, &NetSemaphore::OnCreated, &NetSemaphore::OnChanged,
                                          &NetSemaphore::OnDestroyed) == 0;
}

bool NetSemaphore::Create(int32_t index, const String& name)
{
    mIndex = index;
    // The index is the creation data: OnCreated reads it back from the object's record to find the
    // lock in the table.
    if (TalvexSessionCreateObject(&mHandle, kTalvexOwnedByNobody, 3, 0, 0, 0, 1, &index, name.GetText(), sClassId) != 0)
    {
        return false;
    }
    TalvexObjectInfo* info = nullptr;
    if (TalvexSessionGetObjectInfo(mHandle, &info) != 0 || !info)
    {
        return false;
    }
    mOwner = info->mOwner;
    mOwned = mOwner == OwnClientId();
    info->mUser = this;
    return true;
}

// True means the lock is held or a request is under way, so a caller must wait for IsOwned before
// relying on it.
bool NetSemaphore::Acquire()
{
    if (mAcquiring || mOwned)
    {
        return true;
    }
    // Set before the request, so that a change notice arriving inside the call can clear the flag
    // without it being raised again afterwards.
    mAcquiring = true;
    if (TalvexSessionRequestOwnership(mHandle) == 0)
    {
        return true;
    }
    mAcquiring = false;
    return false;
}

// True does not mean the lock is free yet: mOwned stays set until OnChanged reports the new owner.
// Releasing a lock not owned here does nothing and also gives true.
bool NetSemaphore::Release()
{
    if (mReleasing || !mOwned)
    {
        return true;
    }
    mReleasing = true;
    if (TalvexSessionReleaseOwnership(mHandle) == 0)
    {
        return true;
    }
    mReleasing = false;
    return false;
}

int32_t NetSemaphore::OnCreated(int32_t, int32_t handle)
{
    TalvexObjectInfo* info = nullptr;
    const int32_t status = TalvexSessionGetObjectInfo(handle, &info);
    if (status != 0 || !info)
    {
        return status;
    }
    int32_t index = -1;
    std::memcpy(&index, info->mRecord, 4);
    // Only the locks this console added are touched: another number is passed over.
    Array<NetSemaphore*>& table = Table();
    // The index comes from the record, so it is checked against the table before use; a null entry
    // is skipped too.
    if (index < 0 || index >= table.GetCount() || !table[index])
    {
        return 0;
    }
    NetSemaphore* lock = table[index];
    info->mUser = lock;
    lock->mHandle = handle;
    lock->mIndex = index;
    lock->mOwner = info->mOwner;
    lock->mOwned = lock->mOwner == OwnClientId();
    return 0;
}

int32_t NetSemaphore::OnChanged(int32_t newOwner, int32_t handle, int32_t field)
{
    if (field != kTalvexOwnerChangedField)
    {
        return kTalvexOwnerChangedField;
    }
    int32_t status = 0;
    TalvexObjectInfo* info = nullptr;
    NetSemaphore* lock = BoundLock(handle, status, info);
    if (!lock)
    {
        return status;
    }
    lock->mOwner = info->mOwner;
    // Cleared whoever became the owner, so a console that lost the race can ask again.
    lock->mAcquiring = false;
    lock->mOwned = lock->mOwner == OwnClientId();
    // A release counts as finished only when the reported new owner is -1.
    if (newOwner == -1)
    {
        lock->mReleasing = false;
    }
    return lock->mOwned ? 1 : 0;
}

int32_t NetSemaphore::OnDestroyed(int32_t, int32_t handle)
{
    int32_t status = 0;
    TalvexObjectInfo* info = nullptr;
    NetSemaphore* lock = BoundLock(handle, status, info);
    if (!lock)
    {
        return status;
    }
    // Only the binding ends here. The lock itself lives on, can be bound again by OnCreated, and
    // with handle -1 its destructor skips the lookup.
    info->mUser = nullptr;
    lock->mHandle = -1;
    lock->mIndex = -1;
    lock->mOwner = -1;
    lock->mOwned = false;
    lock->mAcquiring = false;
    lock->mReleasing = false;
    return 0;
}
