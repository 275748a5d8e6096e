#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The game's handle to one object of a replicated class of the session component, with a pointer to the object's
// record (the component's, valid while the object exists). Static helpers define and register a class and look a
// record up; the kinds of network objects derive from it. Copying copies the reference: both values then refer to
// the same network object, which only Destroy (or the component) ends. Main thread; the callbacks run inside the
// component's updates.

// The class callbacks, as the session component calls them (the changed callback's field -2: a change of owner,
// the first argument then the new owner's client id).
using NetObjectCreatedCallback = int32_t (*)(int32_t clientId, int32_t handle);
using NetObjectChangedCallback = int32_t (*)(int32_t clientId, int32_t handle, int32_t field);
using NetObjectDestroyedCallback = int32_t (*)(int32_t clientId, int32_t handle);

// A field's update policy as the session component takes it: interval, mode, parameter, flag byte.
struct NetFieldPolicy
{
    int32_t mIntervalMs = 0;
    int32_t mMode = 0;
    float mParam = 0.0f;
    uint8_t mFlag = 0;
};

class NetObjectType
{
public:
    NetObjectType() = default;
    NetObjectType(const NetObjectType&) = default;
    NetObjectType& operator=(const NetObjectType&) = default;
    // Never touches the network object.
    virtual ~NetObjectType() = default;

    // The session component's status (0: a new field list is begun).
    static int32_t BeginClassDefinition();
    // Registers the class and, when that succeeds, its callbacks (each may be null); true only when both did.
    static bool RegisterClass(int32_t& classId, const String& name, int32_t recordSize,
                              NetObjectCreatedCallback created, NetObjectChangedCallback changed,
                              NetObjectDestroyedCallback destroyed);
    // The object's record, or null when the component does not know the handle.
    static void* GetObjectData(int32_t handle);

    // Makes the network object from the creation data; on failure the data field stays as it was.
    bool Create(const void* creationData, int32_t classId, int32_t objectKind, int32_t ownershipMode);
    bool Destroy();
    void Bind(void* data, int32_t handle);

    int32_t mHandle = 0;
    void* mData = nullptr;
};
