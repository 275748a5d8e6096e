#pragma once

#include "host/talvex/TalvexSessionLibrary.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The session component's recording fake: installed for its life in place of the client library, it writes every
// entry called into a call log (one line each, "Connect 127.0.0.1:3658 world 1 limit 8"), answers each entry with the
// results scripted for it (0 once they run out), and keeps the callbacks it was given so that a test can make the
// component's events happen inside the next update, as the real component does. Its clock is the test's.
// A test program that uses it links host_talvex. Main thread.
class RecordingTalvexSession final : public TalvexSessionLibrary
{
public:
    RecordingTalvexSession();
    ~RecordingTalvexSession() override;

    // The next results of an entry, by its name without "TalvexSession" ("Update", "MeasureLatency", ...).
    void Script(const std::string& entry, std::vector<int32_t> results);
    std::vector<std::string> TakeCalls();

    // Events of the world, delivered inside the next full or reduced update in the order queued.
    void ClientJoins(int32_t clientId);
    void ClientLeaves(int32_t clientId);
    void HostChanges(int32_t newHost);
    void AnswerSample(int32_t error, int32_t milliseconds);
    void Deliver(int32_t sender, std::vector<uint8_t> bytes, int32_t handlerId = 1);
    // What the handler answered for each delivery, in order.
    std::vector<int32_t> mConsumed;

    int32_t mLocalId = 0;
    int32_t mHostId = 0;
    int32_t mConnectionState = kTalvexConnectionConnected;
    uint32_t mClockMs = 0;
    TalvexSessionInitParams mInit{};
    TalvexSessionConnectParams mConnect{};
    TalvexSessionJoinParams mJoin{};
    std::vector<std::vector<uint8_t>> mSent;

    int32_t SetMemoryCallbacks(TalvexAllocFunction alloc, TalvexFreeFunction free) override;
    int32_t Initialize(const TalvexSessionInitParams* params) override;
    int32_t Close() override;
    int32_t GetStatistics(TalvexSessionStatistics* statistics) override;
    int32_t Configure(int32_t sendBufferBytes, int32_t receiveBufferBytes) override;
    int32_t Connect(const TalvexSessionConnectParams* params, int32_t* connection) override;
    int32_t GetConnectionState(int32_t connection, int32_t* state) const override;
    int32_t SetNetworkParams(int32_t connection, int32_t sendIntervalMs, int32_t receiveIntervalMs) override;
    int32_t JoinWorld(const TalvexSessionJoinParams* params) override;
    int32_t GetLocalClientId(int32_t connection, int32_t* clientId) const override;
    int32_t GetHostClientId(int32_t connection, int32_t* clientId) const override;
    int32_t LeaveWorld(int32_t connection) override;
    int32_t Disconnect(int32_t connection) override;
    int32_t Update(bool full) override;
    int32_t MeasureLatency(int32_t connection, int32_t client, TalvexLatencyCallback callback, void* user) override;
    // Records the lookup ("ResolveHost NAME via SERVER"); AnswerLookup tells its callback inside the next update.
    int32_t ResolveHost(const TalvexResolveHostRecord* record) override;
    void AnswerLookup(const char* address, int32_t found, int32_t error);
    TalvexResolveHostRecord mLookup{};
    int32_t GetClockMs(uint32_t* milliseconds) override;
    int32_t IsReady() const override;
    int32_t StartVoiceStream(int32_t connection, int32_t stream) override;
    int32_t StopVoiceStream(int32_t connection, int32_t stream) override;
    int32_t SetVoiceTarget(int32_t connection, int32_t target) override;
    int32_t SetMessageHandler(TalvexMessageCallback callback, void* user, int32_t* handlerId) override;
    int32_t SendMessage(uint8_t type, int32_t connection, int32_t target, int32_t handlerId, int32_t size,
                        const void* bytes) override;

    int32_t BeginClassDefinition() override;
    int32_t AddClassField(int32_t* fieldId, int32_t offset, int32_t size, int32_t type, int32_t count,
                          const TalvexFieldPolicy* policy) override;
    int32_t RegisterClass(int32_t* classId, const char* name, int32_t recordSize) override;
    int32_t SetClassCallbacks(int32_t classId, TalvexObjectCreatedCallback created, TalvexObjectChangedCallback changed,
                              TalvexObjectDestroyedCallback destroyed) override;
    int32_t CreateObject(int32_t* handle, int32_t ownership, int32_t kind, int32_t intervalMs, const void* record,
                         const char* name, int32_t classId) override;
    int32_t GetObjectInfo(int32_t handle, TalvexObjectInfo** info) override;
    int32_t DestroyObject(int32_t handle) override;
    int32_t RequestOwnership(int32_t handle) override;
    int32_t ReleaseOwnership(int32_t handle) override;
    int32_t MarkFieldDirty(int32_t handle, int32_t field) override;
    int32_t FlushObject(int32_t handle) override;
    int32_t SetObjectScope(int32_t scope, int32_t handle) override;

    // An object another console made, told inside the next update through its class's created callback.
    void ObjectArrives(int32_t classId, int32_t handle, int32_t owner, std::vector<uint8_t> record);
    // A change of owner (field -2) or of another field, told through the class's changed callback.
    void ObjectChanges(int32_t handle, int32_t client, int32_t field, int32_t newOwner);
    void ObjectGoes(int32_t handle);

    struct ClassRecord
    {
        std::string mName;
        int32_t mRecordSize = 0;
        int32_t mFields = 0;
        TalvexObjectCreatedCallback mCreated = nullptr;
        TalvexObjectChangedCallback mChanged = nullptr;
        TalvexObjectDestroyedCallback mDestroyed = nullptr;
    };
    std::vector<ClassRecord> mClasses;
    struct ObjectRecord
    {
        TalvexObjectInfo mInfo{};
        std::vector<uint8_t> mRecord;
    };
    std::map<int32_t, std::unique_ptr<ObjectRecord>> mObjects;
    int32_t mNextHandle = 1;
    // The field ids of the class being defined count from 0.
    int32_t mNextField = 0;

private:
    int32_t Answer(const std::string& entry, std::string line) const;
    void Membership(int32_t clientId, bool joined);

    TalvexSessionLibrary* mPrevious;
    mutable std::vector<std::string> mCalls;
    mutable std::map<std::string, std::deque<int32_t>> mResults;
    std::vector<std::function<void()>> mEvents;
    struct Handler
    {
        TalvexMessageCallback mCallback;
        void* mUser;
    };
    std::vector<Handler> mHandlers;
    struct Sample
    {
        TalvexLatencyCallback mCallback;
        void* mUser;
    };
    std::deque<Sample> mSamples;
};
