/*
 * Wraps the session component's calls for replicated classes and objects, turning its
 * zero-for-success statuses into bools. A class is defined and registered first, which yields the
 * class id that Create needs; Create or Bind then fills the handle and record pointer.
 */
#include "online/session/NetObjectType.h"

#include "host/talvex/TalvexSession.h"

#include <cstddef>

static_assert(offsetof(NetFieldPolicy, mMode) == offsetof(TalvexFieldPolicy, mMode));
static_assert(offsetof(NetFieldPolicy, mParam) == offsetof(TalvexFieldPolicy, mParam));
static_assert(offsetof(NetFieldPolicy, mFlag) == offsetof(TalvexFieldPolicy, mFlag));

int32_t NetObjectType::BeginClassDefinition()
{
    return TalvexSessionBeginClassDefinition();
}

bool NetObjectType::RegisterClass(int32_t& classId, const String& name, int32_t recordSize,
                                  NetObjectCreatedCallback created, NetObjectChangedCallback changed,
                                  NetObjectDestroyedCallback destroyed)
{
    if (TalvexSessionRegisterClass(&classId, name.GetText(), recordSize) != 0)
    {
        return false;
    }
    // A false result can therefore also mean that the class was registered but its callbacks were
    // not set.
    return TalvexSessionSetClassCallbacks(classId, created, changed, destroyed) == 0;
}

void* NetObjectType::GetObjectData(int32_t handle)
{
    TalvexObjectInfo* info = nullptr;
    if (TalvexSessionGetObjectInfo(handle, &info) != 0 || !info)
    {
        return nullptr;
    }
    return info->mRecord;
}

bool NetObjectType::Create(const void* creationData, int32_t classId, int32_t objectKind, int32_t ownershipMode)
{
    if (TalvexSessionCreateObject(&mHandle, ownershipMode, objectKind, 0, 0, 0, 1, creationData, "", classId) != 0)
    {
        return false;
    }
    // The lookup may give null while Create still returns true, so mData needs its own check.
    mData = GetObjectData(mHandle);
    return true;
}

bool NetObjectType::Destroy()
{
    return TalvexSessionDestroyObject(mHandle) == 0;
}

// Points this value at an object without asking the component whether the data and handle belong
// together.
void NetObjectType::Bind(void* data, int32_t handle)
{
    mData = data;
    mHandle = handle;
}
