#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "online/session/NetObjectType.h"

#include <cstdint>

// A lock shared by every console of a game: whoever owns the lock's replicated object ("NetSemaphore", 4 bytes: the
// lock's number) holds the lock. A console asks the session component for ownership to take it and gives ownership
// back to release it; the component reports each change of owner through the class's changed callback. The pending
// flags keep a console from asking again while an answer is outstanding. Locks are numbered by their place in the
// lock table, which every console fills in the same order; the table does not own them. A notice for a number with
// no lock here, or for an object no lock is bound to, is ignored. Main thread.
class NetSemaphore
{
public:
    NetSemaphore() = default;
    // Releases the lock first when this console owns it.
    ~NetSemaphore();
    NetSemaphore(const NetSemaphore&) = delete;
    NetSemaphore& operator=(const NetSemaphore&) = delete;

    static bool RegisterClass(const NetFieldPolicy& policy);
    bool Create(int32_t index, const String& name);
    bool Acquire();
    bool Release();
    bool IsOwned() const { return mOwned; }

    static int32_t OnCreated(int32_t clientId, int32_t handle);
    static int32_t OnChanged(int32_t newOwner, int32_t handle, int32_t field);
    static int32_t OnDestroyed(int32_t clientId, int32_t handle);

    // The lock table, empty at start; its buffer is given back by Clear.
    static Array<NetSemaphore*>& Table();
    static int32_t GetClassId() { return sClassId; }
    // The registration's class id goes back to none (a program's end, or a test's).
    static void ResetClass() { sClassId = -1; }

    int32_t mIndex = -1;
    int32_t mOwner = -1;
    bool mOwned = false;
    int32_t mHandle = -1;
    bool mAcquiring = false;
    bool mReleasing = false;

private:
    static int32_t sClassId;
};
