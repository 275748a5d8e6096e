/*
 * Turns the free session functions into virtual calls on one library object, which does the work.
 * The object is looked up again on each call, so a newly installed library takes effect from the
 * next call. Its results go back to the caller unchanged. The three functions that fill default
 * parameters work without the library and can be called before initialization. The shared pointer
 * is a plain variable with no lock, so it must not be swapped while another thread is inside one
 * of these functions.
 */
#include "host/talvex/TalvexSession.h"

#include "host/talvex/TalvexSessionClient.h"
#include "host/talvex/TalvexSessionLibrary.h"

#include <cstring>

namespace
{
// Null stands for the default client. The pointer is borrowed and never deleted here, so whoever
// installs a library keeps it alive until another takes its place.
TalvexSessionLibrary* gLibrary = nullptr;
} // namespace

// Swaps only the pointer: nothing is closed or started, and connection numbers or handles obtained
// earlier go to the new library from then on. Passing the returned value back restores the former
// state: installing a fake over the default returns null, and installing null later returns the
// fake.
TalvexSessionLibrary* TalvexSetSessionLibrary(TalvexSessionLibrary* library)
{
    TalvexSessionLibrary* previous = gLibrary;
    gLibrary = library;
    return previous;
}

TalvexSessionLibrary& TalvexGetSessionLibrary()
{
    return gLibrary ? *gLibrary : TalvexSessionClient::Default();
}

int32_t TalvexSessionSetMemoryCallbacks(TalvexAllocFunction alloc, TalvexFreeFunction free)
{
    return TalvexGetSessionLibrary().SetMemoryCallbacks(alloc, free);
}

// Overwrites the whole record with zeros and null pointers, so it must come before the caller's
// own settings.
int32_t TalvexSessionGetDefaultInitParams(TalvexSessionInitParams* params)
{
    if (!params)
    {
        return kTalvexBadArgument;
    }
    *params = TalvexSessionInitParams{};
    return kTalvexOk;
}

int32_t TalvexSessionInitialize(const TalvexSessionInitParams* params)
{
    return TalvexGetSessionLibrary().Initialize(params);
}

int32_t TalvexSessionClose()
{
    return TalvexGetSessionLibrary().Close();
}

int32_t TalvexSessionGetStatistics(TalvexSessionStatistics* statistics)
{
    return TalvexGetSessionLibrary().GetStatistics(statistics);
}

int32_t TalvexSessionConfigure(int32_t sendBufferBytes, int32_t receiveBufferBytes)
{
    return TalvexGetSessionLibrary().Configure(sendBufferBytes, receiveBufferBytes);
}

// The zeroed server block has address kind 0, not the 3 of a server that is set, so the caller
// still has to fill it in.
int32_t TalvexSessionGetDefaultConnectParams(TalvexSessionConnectParams* params)
{
    if (!params)
    {
        return kTalvexBadArgument;
    }
    *params = TalvexSessionConnectParams{};
    return kTalvexOk;
}

int32_t TalvexSessionConnect(const TalvexSessionConnectParams* params, int32_t* connection)
{
    return TalvexGetSessionLibrary().Connect(params, connection);
}

// Success from the connect call does not yet mean connected: the state can still be 2 until the
// welcome arrives, and becomes 3 after it.
int32_t TalvexSessionGetConnectionState(int32_t connection, int32_t* state)
{
    return TalvexGetSessionLibrary().GetConnectionState(connection, state);
}

int32_t TalvexSessionSetNetworkParams(int32_t connection, int32_t sendIntervalMs, int32_t receiveIntervalMs)
{
    return TalvexGetSessionLibrary().SetNetworkParams(connection, sendIntervalMs, receiveIntervalMs);
}

int32_t TalvexSessionGetDefaultJoinParams(TalvexSessionJoinParams* params)
{
    if (!params)
    {
        return kTalvexBadArgument;
    }
    *params = TalvexSessionJoinParams{};
    // Must follow the assignment above, which leaves 0 here; -1 keeps an unset field from reading
    // as connection number 0.
    params->mConnection = -1;
    return kTalvexOk;
}

// Callbacks can run before this returns, so whatever the user pointer refers to has to be ready
// beforehand.
int32_t TalvexSessionJoinWorld(const TalvexSessionJoinParams* params)
{
    return TalvexGetSessionLibrary().JoinWorld(params);
}

int32_t TalvexSessionGetLocalClientId(int32_t connection, int32_t* clientId)
{
    return TalvexGetSessionLibrary().GetLocalClientId(connection, clientId);
}

int32_t TalvexSessionGetHostClientId(int32_t connection, int32_t* clientId)
{
    return TalvexGetSessionLibrary().GetHostClientId(connection, clientId);
}

int32_t TalvexSessionLeaveWorld(int32_t connection)
{
    return TalvexGetSessionLibrary().LeaveWorld(connection);
}

int32_t TalvexSessionDisconnect(int32_t connection)
{
    return TalvexGetSessionLibrary().Disconnect(connection);
}

int32_t TalvexSessionUpdate()
{
    return TalvexGetSessionLibrary().Update(true);
}

// Same library method as the full update, told apart only by the flag.
int32_t TalvexSessionUpdateReduced()
{
    return TalvexGetSessionLibrary().Update(false);
}

// The answer comes in a later callback, so the user pointer must stay valid until then.
int32_t TalvexSessionMeasureLatency(int32_t connection, int32_t client, TalvexLatencyCallback callback, void* user)
{
    return TalvexGetSessionLibrary().MeasureLatency(connection, client, callback, user);
}

int32_t TalvexSessionGetClockMs(uint32_t* milliseconds)
{
    return TalvexGetSessionLibrary().GetClockMs(milliseconds);
}

int32_t TalvexSessionStartVoiceStream(int32_t connection, int32_t stream)
{
    return TalvexGetSessionLibrary().StartVoiceStream(connection, stream);
}

int32_t TalvexSessionStopVoiceStream(int32_t connection, int32_t stream)
{
    return TalvexGetSessionLibrary().StopVoiceStream(connection, stream);
}

int32_t TalvexSessionSetVoiceTarget(int32_t connection, int32_t target)
{
    return TalvexGetSessionLibrary().SetVoiceTarget(connection, target);
}

int32_t TalvexSessionIsReady()
{
    return TalvexGetSessionLibrary().IsReady();
}

int32_t TalvexSessionSetMessageHandler(TalvexMessageCallback callback, void* user, int32_t* handlerId)
{
    return TalvexGetSessionLibrary().SetMessageHandler(callback, user, handlerId);
}

int32_t TalvexSessionSendMessage(uint8_t type, int32_t connection, int32_t target, int32_t handlerId, int32_t size,
                                 const void* bytes)
{
    return TalvexGetSessionLibrary().SendMessage(type, connection, target, handlerId, size, bytes);
}

// No definition id is passed between these calls, so their order alone ties them together: begin,
// one add for each field, then register, which yields the class id. Two definitions cannot be
// interleaved.
int32_t TalvexSessionBeginClassDefinition()
{
    return TalvexGetSessionLibrary().BeginClassDefinition();
}

int32_t TalvexSessionAddClassField(int32_t* fieldId, int32_t offset, int32_t size, int32_t type, int32_t count,
                                   const TalvexFieldPolicy* policy)
{
    return TalvexGetSessionLibrary().AddClassField(fieldId, offset, size, type, count, policy);
}

int32_t TalvexSessionRegisterClass(int32_t* classId, const char* name, int32_t recordSize)
{
    return TalvexGetSessionLibrary().RegisterClass(classId, name, recordSize);
}

int32_t TalvexSessionSetClassCallbacks(int32_t classId, TalvexObjectCreatedCallback created,
                                       TalvexObjectChangedCallback changed, TalvexObjectDestroyedCallback destroyed)
{
    return TalvexGetSessionLibrary().SetClassCallbacks(classId, created, changed, destroyed);
}

int32_t TalvexSessionCreateObject(int32_t* handle, int32_t ownership, int32_t kind, int32_t zero1, int32_t zero2,
                                  int32_t intervalMs, int32_t one, const void* record, const char* name,
                                  int32_t classId)
{
    // The fixed words have no meaning here but must be what the callers pass.
    if (zero1 != 0 || zero2 != 0 || one != 1)
    {
        // Returns before the library is reached, so the handle is left unwritten; a last fixed
        // word of 0 gives 23 even when the session is not started.
        return kTalvexBadArgument;
    }
    // The three fixed words are dropped, leaving seven of the ten arguments. Kind and interval now
    // stand side by side with the same type, so swapping them would still compile.
    return TalvexGetSessionLibrary().CreateObject(handle, ownership, kind, intervalMs, record, name, classId);
}

int32_t TalvexSessionGetObjectInfo(int32_t handle, TalvexObjectInfo** info)
{
    return TalvexGetSessionLibrary().GetObjectInfo(handle, info);
}

int32_t TalvexSessionDestroyObject(int32_t handle)
{
    return TalvexGetSessionLibrary().DestroyObject(handle);
}

int32_t TalvexSessionRequestOwnership(int32_t handle)
{
    return TalvexGetSessionLibrary().RequestOwnership(handle);
}

int32_t TalvexSessionReleaseOwnership(int32_t handle)
{
    return TalvexGetSessionLibrary().ReleaseOwnership(handle);
}

int32_t TalvexSessionMarkFieldDirty(int32_t handle, int32_t field)
{
    return TalvexGetSessionLibrary().MarkFieldDirty(handle, field);
}

int32_t TalvexSessionFlushObject(int32_t handle)
{
    return TalvexGetSessionLibrary().FlushObject(handle);
}

// Scope comes before the handle, unlike the other object calls, and both are plain integers, so
// the compiler will not catch a swap.
int32_t TalvexSessionSetObjectScope(int32_t scope, int32_t handle)
{
    return TalvexGetSessionLibrary().SetObjectScope(scope, handle);
}

// Neither the callback nor its answer carries the host name or a user pointer, so two pending
// lookups that share a callback cannot be told apart by the answer.
int32_t TalvexSessionResolveHost(const TalvexResolveHostRecord* record)
{
    return TalvexGetSessionLibrary().ResolveHost(record);
}
