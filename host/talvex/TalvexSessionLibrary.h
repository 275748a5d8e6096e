/*
 * Declares an abstract set of session calls and the two functions that install and fetch the
 * implementation in use. The calls follow a session's life: initialize, connect, join a world,
 * exchange messages, voice and objects there, leave, close. Each call returns an int32_t status
 * and hands any other result back through pointers, so a scripted implementation can refuse any
 * step.
 */
#pragma once

#include "host/talvex/TalvexSession.h"

// The session component behind the TalvexSession* entries: the default client (TalvexSessionClient) unless a program
// installs another, as unit tests install a recording fake with scripted answers. One installed at a time; the
// entries reach it on the caller's thread.
class TalvexSessionLibrary
{
public:
    // Lets an implementation deleted through a pointer to this type run its own destructor.
    virtual ~TalvexSessionLibrary() = default;

    virtual int32_t SetMemoryCallbacks(TalvexAllocFunction alloc, TalvexFreeFunction free) = 0;
    virtual int32_t Initialize(const TalvexSessionInitParams* params) = 0;
    virtual int32_t Close() = 0;
    virtual int32_t GetStatistics(TalvexSessionStatistics* statistics) = 0;
    virtual int32_t Configure(int32_t sendBufferBytes, int32_t receiveBufferBytes) = 0;
    virtual int32_t Connect(const TalvexSessionConnectParams* params, int32_t* connection) = 0;
    virtual int32_t GetConnectionState(int32_t connection, int32_t* state) const = 0;
    virtual int32_t SetNetworkParams(int32_t connection, int32_t sendIntervalMs, int32_t receiveIntervalMs) = 0;
    virtual int32_t JoinWorld(const TalvexSessionJoinParams* params) = 0;
    virtual int32_t GetLocalClientId(int32_t connection, int32_t* clientId) const = 0;
    virtual int32_t GetHostClientId(int32_t connection, int32_t* clientId) const = 0;
    virtual int32_t LeaveWorld(int32_t connection) = 0;
    virtual int32_t Disconnect(int32_t connection) = 0;
    virtual int32_t Update(bool full) = 0;
    virtual int32_t MeasureLatency(int32_t connection, int32_t client, TalvexLatencyCallback callback, void* user) = 0;
    virtual int32_t GetClockMs(uint32_t* milliseconds) = 0;
    virtual int32_t ResolveHost(const TalvexResolveHostRecord* record) = 0;
    virtual int32_t IsReady() const = 0;
    virtual int32_t StartVoiceStream(int32_t connection, int32_t stream) = 0;
    virtual int32_t StopVoiceStream(int32_t connection, int32_t stream) = 0;
    virtual int32_t SetVoiceTarget(int32_t connection, int32_t target) = 0;
    virtual int32_t SetMessageHandler(TalvexMessageCallback callback, void* user, int32_t* handlerId) = 0;
    virtual int32_t SendMessage(uint8_t type, int32_t connection, int32_t target, int32_t handlerId, int32_t size,
                                const void* bytes) = 0;
    // In TalvexSessionClient a class is described in a fixed order: this call, AddClassField for
    // the fields, then RegisterClass, which gives out the id that SetClassCallbacks and
    // CreateObject take.
    virtual int32_t BeginClassDefinition() = 0;
    virtual int32_t AddClassField(int32_t* fieldId, int32_t offset, int32_t size, int32_t type, int32_t count,
                                  const TalvexFieldPolicy* policy) = 0;
    virtual int32_t RegisterClass(int32_t* classId, const char* name, int32_t recordSize) = 0;
    virtual int32_t SetClassCallbacks(int32_t classId, TalvexObjectCreatedCallback created,
                                      TalvexObjectChangedCallback changed, TalvexObjectDestroyedCallback destroyed) = 0;
    // The record's length is not passed. TalvexSessionClient reads as many bytes as the class was
    // registered with, so record must point to at least that many.
    virtual int32_t CreateObject(int32_t* handle, int32_t ownership, int32_t kind, int32_t intervalMs,
                                 const void* record, const char* name, int32_t classId) = 0;
    virtual int32_t GetObjectInfo(int32_t handle, TalvexObjectInfo** info) = 0;
    virtual int32_t DestroyObject(int32_t handle) = 0;
    virtual int32_t RequestOwnership(int32_t handle) = 0;
    virtual int32_t ReleaseOwnership(int32_t handle) = 0;
    // In TalvexSessionClient this only sets a mark, and FlushObject sends what is marked.
    virtual int32_t MarkFieldDirty(int32_t handle, int32_t field) = 0;
    virtual int32_t FlushObject(int32_t handle) = 0;
    virtual int32_t SetObjectScope(int32_t scope, int32_t handle) = 0;
};

// Installs the library the entries use (null: the default client) and returns the one installed before.
TalvexSessionLibrary* TalvexSetSessionLibrary(TalvexSessionLibrary* library);
// Returns a reference where the setter takes a pointer, so an entry can call through it without
// testing for null.
TalvexSessionLibrary& TalvexGetSessionLibrary();
