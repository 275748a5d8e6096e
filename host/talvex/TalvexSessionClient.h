#pragma once

#include "host/talvex/TalvexSession.h"
#include "host/talvex/TalvexSessionLibrary.h"
#include "host/talvex/wire/TalvexFrame.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One session component's state: its start-up record, up to four connections to game-world servers, the message
// handlers. The TalvexSession* entries call the default client; a program may make more (a soak runs many in one
// process). Every frame the server sends is checked (host/talvex/wire) before anything of it is used; a frame that
// fails is dropped and told through the text callback. Single-threaded: one caller at a time, and the callbacks run
// on it, inside the updates and the join's wait. The voice streams are in TalvexSessionVoice.cpp.
class TalvexSessionClient final : public TalvexSessionLibrary
{
public:
    TalvexSessionClient();
    ~TalvexSessionClient() override;
    TalvexSessionClient(const TalvexSessionClient&) = delete;
    TalvexSessionClient& operator=(const TalvexSessionClient&) = delete;

    static TalvexSessionClient& Default();

    int32_t SetMemoryCallbacks(TalvexAllocFunction alloc, TalvexFreeFunction free) override;
    int32_t Initialize(const TalvexSessionInitParams* params) override;
    int32_t Close() override;
    bool IsInitialized() const { return mInitialized; }
    int32_t GetStatistics(TalvexSessionStatistics* statistics) override;
    int32_t Configure(int32_t sendBufferBytes, int32_t receiveBufferBytes) override;
    int32_t IsReady() const override;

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
    int32_t GetClockMs(uint32_t* milliseconds) override;
    int32_t ResolveHost(const TalvexResolveHostRecord* record) override;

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

    // The time the join waits for the server's answer before it fails.
    void SetJoinTimeoutMs(int milliseconds) { mJoinTimeoutMs = milliseconds; }
    // Frames of a connection that failed their checks, for tests.
    uint64_t DroppedFrames() const { return mDroppedFrames; }
    // A connection's buffered bytes held for the next full update.
    size_t HeldBytes(int32_t connection) const;

private:
    struct Connection;
    struct PendingSample
    {
        uint64_t mSentNs = 0;
        int32_t mTarget = 0;
        TalvexLatencyCallback mCallback = nullptr;
        void* mUser = nullptr;
        const Connection* mConnection = nullptr;
    };

    struct ClassDefinition
    {
        std::string mName;
        uint32_t mRecordSize = 0;
        std::vector<WireClassField> mFields;
        // The mode-5 fields' callbacks by field (null for the others).
        std::vector<TalvexFieldChangeTest> mChangeTests;
        TalvexObjectCreatedCallback mCreated = nullptr;
        TalvexObjectChangedCallback mChanged = nullptr;
        TalvexObjectDestroyedCallback mDestroyed = nullptr;
    };
    struct Object
    {
        TalvexObjectInfo mInfo{};
        std::vector<uint8_t> mRecord;
        // What the owner last sent of each field, when, and whether it is to go out regardless.
        std::vector<uint8_t> mLastSent;
        std::vector<uint64_t> mFieldSentNs;
        std::vector<uint8_t> mDirty;
    };

    Connection* Find(int32_t connection) const;
    // The connection in a world, which the objects belong to; null when none.
    Connection* WorldConnection() const;
    bool HandleObjectFrame(Connection& c, const TalvexFrame& frame, const char*& reason);
    int32_t SendObjectRequest(uint16_t kind, int32_t handle);
    Object* OwnedObject(int32_t handle) const;
    // Sends the owned object's fields that are dirty or, with the policies, whose interval has passed and whose value
    // moved as its mode says.
    void SendFields(Connection& c, Object& object, bool withPolicies);
    void TrackFields(Object& object);
    // A mode-5 field's answer: its callback asked with the field's current and last sent values.
    bool AskChangeTest(TalvexFieldChangeTest test, Object& object, size_t field);
    int32_t Pump(Connection& c, int waitMs);
    void Flush(Connection& c);
    void Queue(Connection& c, uint16_t kind, const std::vector<uint8_t>& payload);
    void Handle(Connection& c, const TalvexFrame& frame, bool full);
    bool HandleWorldFrame(Connection& c, const TalvexFrame& frame);
    void OnPong(Connection& c, const TalvexFrame& frame);
    // Sends what the capture callback recorded, while a stream is started and someone is to hear it.
    void CaptureVoice(Connection& c);
    bool OnVoice(Connection& c, const TalvexFrame& frame);
    void OnProbe(Connection& c, const TalvexFrame& frame, bool reply);
    void FailSamplesOf(Connection& c, int32_t target);
    // Keeps a world's frame for the next full update; false (the connection lost) past the bound.
    bool Hold(Connection& c, const TalvexFrame& frame);
    void Lose(Connection& c, const char* why);
    void Text(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint64_t NowNs() const;

    bool mInitialized = false;
    TalvexAllocFunction mAlloc = nullptr;
    TalvexFreeFunction mFree = nullptr;
    TalvexSessionInitParams mInit{};
    std::unique_ptr<Connection> mConnections[kTalvexMaxConnections];
    struct Handler
    {
        TalvexMessageCallback mCallback;
        void* mUser;
    };
    std::vector<Handler> mHandlers; // id = index + 1
    std::map<uint32_t, PendingSample> mSamples;
    uint32_t mNextToken = 1;
    int mJoinTimeoutMs = 5000;
    uint64_t mDroppedFrames = 0;
    uint32_t mLastClock = 0;
    std::vector<WireClassField> mDefining;
    std::vector<TalvexFieldChangeTest> mDefiningTests;
    bool mDefiningOpen = false;
    std::vector<ClassDefinition> mClasses;
    std::map<int32_t, std::unique_ptr<Object>> mObjects;
    // Destroyed objects keep their records until the world is left: a program may still read one it was told of.
    std::vector<std::unique_ptr<Object>> mGone;
    uint32_t mNextSequence = 1;
    // Host lookups answered, to be told inside the next update.
    std::vector<std::pair<TalvexResolveCallback, TalvexResolveAnswer>> mResolved;
};
