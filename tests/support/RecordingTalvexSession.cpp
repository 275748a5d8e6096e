/*
 * Imitates the session library for tests: Answer logs calls and supplies scripted results, while
 * handlers, classes and objects are kept so that events can be acted out on them. The event
 * methods only append closures to mEvents, and Update runs them. A closure reads callbacks,
 * handlers and objects as they stand when it runs, so these must be registered by that update, not
 * by the time of queueing. Handler ids count from 1 and class ids from 0, both giving a place in
 * their vectors.
 */
#include "tests/support/RecordingTalvexSession.h"

#include <cstring>
#include <string>
#include <utility>

// The returned library is put back by the destructor, so nested instances must be destroyed in
// reverse order of creation.
RecordingTalvexSession::RecordingTalvexSession() : mPrevious(TalvexSetSessionLibrary(this)) {}

RecordingTalvexSession::~RecordingTalvexSession()
{
    TalvexSetSessionLibrary(mPrevious);
}

void RecordingTalvexSession::Script(const std::string& entry, std::vector<int32_t> results)
{
    // Adds behind results not yet used, so several calls for one entry build a single sequence.
    mResults[entry].insert(mResults[entry].end(), results.begin(), results.end());
}

std::vector<std::string> RecordingTalvexSession::TakeCalls()
{
    // Leaves the log empty, so a test sees just the calls made since it last took them.
    return std::exchange(mCalls, {});
}

// Const because const entries such as IsReady log through it too; the log and the scripted results
// are mutable for that reason.
int32_t RecordingTalvexSession::Answer(const std::string& entry, std::string line) const
{
    mCalls.push_back(line.empty() ? entry : entry + " " + line);
    // An entry never scripted gets an empty queue here and so falls to kTalvexOk below.
    std::deque<int32_t>& results = mResults[entry];
    if (results.empty())
    {
        return kTalvexOk;
    }
    const int32_t result = results.front();
    results.pop_front();
    return result;
}

void RecordingTalvexSession::ClientJoins(int32_t clientId)
{
    Membership(clientId, true);
}

void RecordingTalvexSession::ClientLeaves(int32_t clientId)
{
    Membership(clientId, false);
}

// As the component tells a change of membership: the connection's callback first, then the world's.
void RecordingTalvexSession::Membership(int32_t clientId, bool joined)
{
    mEvents.push_back(
        [this, clientId, joined]
        {
            // Read when the event runs, so the callbacks of the latest Connect are the ones told.
            const TalvexClientCallback callback = joined ? mConnect.mClientJoined : mConnect.mClientLeft;
            if (callback)
            {
                callback(0, clientId, mConnect.mUser);
            }
            if (mJoin.mWorldCallback)
            {
                // The first value is 0 for a join and 1 for a departure: client 3 leaving gives
                // {1, 0, 3}. The record lives only as long as the callback, which must copy what
                // it wants to keep.
                const TalvexMembershipRecord record{joined ? 0 : 1, 0, clientId};
                mJoin.mWorldCallback(&record, mJoin.mUser);
            }
        });
}

void RecordingTalvexSession::HostChanges(int32_t newHost)
{
    mEvents.push_back(
        [this, newHost]
        {
            // Set before the callback, so GetHostClientId called from inside it already gives the
            // new host. Until the update runs, the old one is still reported.
            mHostId = newHost;
            if (mJoin.mHostCallback)
            {
                mJoin.mHostCallback(newHost, mJoin.mUser);
            }
        });
}

void RecordingTalvexSession::AnswerSample(int32_t error, int32_t milliseconds)
{
    mEvents.push_back(
        [this, error, milliseconds]
        {
            // An answer with no measurement waiting is dropped without a callback.
            if (mSamples.empty())
            {
                return;
            }
            // Answers go to measurements oldest first. The entry is copied and removed before the
            // call, so a callback that starts another measurement just adds it at the back.
            const Sample sample = mSamples.front();
            mSamples.pop_front();
            sample.mCallback(error, milliseconds, sample.mUser);
        });
}

void RecordingTalvexSession::Deliver(int32_t sender, std::vector<uint8_t> bytes, int32_t handlerId)
{
    mEvents.push_back(
        [this, sender, bytes, handlerId]
        {
            // Ids start at 1, so id 1 is index 0. A delivery to an unknown id is dropped and adds
            // nothing to mConsumed, which then has fewer entries than there were deliveries.
            if (handlerId < 1 || handlerId > static_cast<int32_t>(mHandlers.size()))
            {
                return;
            }
            const Handler& handler = mHandlers[static_cast<size_t>(handlerId - 1)];
            mConsumed.push_back(
                handler.mCallback(sender, bytes.data(), static_cast<int32_t>(bytes.size()), handler.mUser));
        });
}

int32_t RecordingTalvexSession::SetMemoryCallbacks(TalvexAllocFunction alloc, TalvexFreeFunction free)
{
    // The functions are not kept; the log just tells whether both were given.
    return Answer("SetMemoryCallbacks", alloc && free ? "" : "null");
}

int32_t RecordingTalvexSession::Initialize(const TalvexSessionInitParams* params)
{
    if (params)
    {
        mInit = *params;
    }
    // "incomplete" marks missing params, work area or text callback in the log, but the result
    // still comes from the script.
    return Answer("Initialize", params && params->mWorkArea && params->mTextCallback ? "" : "incomplete");
}

int32_t RecordingTalvexSession::Close()
{
    return Answer("Close", "");
}

int32_t RecordingTalvexSession::GetStatistics(TalvexSessionStatistics* statistics)
{
    if (statistics)
    {
        *statistics = TalvexSessionStatistics{};
        // Must follow the reset above, which would otherwise wipe the size again.
        statistics->mSize = sizeof *statistics;
    }
    return Answer("GetStatistics", "");
}

int32_t RecordingTalvexSession::Configure(int32_t sendBufferBytes, int32_t receiveBufferBytes)
{
    return Answer("Configure", std::to_string(sendBufferBytes) + " " + std::to_string(receiveBufferBytes));
}

int32_t RecordingTalvexSession::Connect(const TalvexSessionConnectParams* params, int32_t* connection)
{
    // Membership events take their callbacks and user pointer from this copy. It is stored even
    // when the scripted result refuses the connection.
    mConnect = *params;
    *connection = 0;
    return Answer("Connect", std::string(params->mServer.mHost) + ":" + std::to_string(params->mServer.mPort) +
                                 " world " + std::to_string(params->mServer.mWorldId) + " limit " +
                                 std::to_string(params->mClientLimit));
}

int32_t RecordingTalvexSession::GetConnectionState(int32_t connection, int32_t* state) const
{
    *state = mConnectionState;
    // The state has been written by now, so the caller receives it even with a scripted error.
    return Answer("GetConnectionState", std::to_string(connection));
}

int32_t RecordingTalvexSession::SetNetworkParams(int32_t connection, int32_t sendIntervalMs, int32_t receiveIntervalMs)
{
    return Answer("SetNetworkParams", std::to_string(connection) + " " + std::to_string(sendIntervalMs) + " " +
                                          std::to_string(receiveIntervalMs));
}

int32_t RecordingTalvexSession::JoinWorld(const TalvexSessionJoinParams* params)
{
    // Kept for the world and host callbacks, which Membership and HostChanges call with this
    // record's user pointer.
    mJoin = *params;
    return Answer("JoinWorld", std::to_string(params->mConnection) + " \"" + params->mWorldName + "\" objects " +
                                   std::to_string(params->mObjectLimit) + " mode " + std::to_string(params->mMode));
}

int32_t RecordingTalvexSession::GetLocalClientId(int32_t connection, int32_t* clientId) const
{
    *clientId = mLocalId;
    return Answer("GetLocalClientId", std::to_string(connection));
}

int32_t RecordingTalvexSession::GetHostClientId(int32_t connection, int32_t* clientId) const
{
    *clientId = mHostId;
    return Answer("GetHostClientId", std::to_string(connection));
}

int32_t RecordingTalvexSession::LeaveWorld(int32_t connection)
{
    return Answer("LeaveWorld", std::to_string(connection));
}

int32_t RecordingTalvexSession::Disconnect(int32_t connection)
{
    // Only logs: mConnectionState and the stored callbacks stay as they are, so a test sets the
    // state itself and queued events still reach the callbacks.
    return Answer("Disconnect", std::to_string(connection));
}

int32_t RecordingTalvexSession::Update(bool full)
{
    // Taken before the events run, so "Update" stands in the log ahead of calls made by callbacks.
    // A scripted error does not hold the events back.
    const int32_t result = Answer(full ? "Update" : "UpdateReduced", "");
    // Moving the list out lets callbacks queue more events without upsetting the loop; those run
    // in the next update.
    std::vector<std::function<void()>> events = std::exchange(mEvents, {});
    for (const std::function<void()>& event : events)
    {
        event();
    }
    return result;
}

int32_t RecordingTalvexSession::MeasureLatency(int32_t connection, int32_t client, TalvexLatencyCallback callback,
                                               void* user)
{
    const int32_t result = Answer("MeasureLatency", std::to_string(connection) + " " + std::to_string(client));
    // Only an accepted measurement waits for AnswerSample. A refused one must not take an answer
    // meant for another.
    if (result == kTalvexOk)
    {
        mSamples.push_back(Sample{callback, user});
    }
    return result;
}

int32_t RecordingTalvexSession::GetClockMs(uint32_t* milliseconds)
{
    *milliseconds = mClockMs;
    // The clock never moves by itself; it shows what the test last put in mClockMs.
    return Answer("GetClockMs", "");
}

int32_t RecordingTalvexSession::StartVoiceStream(int32_t connection, int32_t stream)
{
    return Answer("StartVoiceStream", std::to_string(connection) + " " + std::to_string(stream));
}

int32_t RecordingTalvexSession::StopVoiceStream(int32_t connection, int32_t stream)
{
    return Answer("StopVoiceStream", std::to_string(connection) + " " + std::to_string(stream));
}

int32_t RecordingTalvexSession::SetVoiceTarget(int32_t connection, int32_t target)
{
    return Answer("SetVoiceTarget", std::to_string(connection) + " " + std::to_string(target));
}

int32_t RecordingTalvexSession::IsReady() const
{
    return Answer("IsReady", "");
}

int32_t RecordingTalvexSession::SetMessageHandler(TalvexMessageCallback callback, void* user, int32_t* handlerId)
{
    const int32_t result = Answer("SetMessageHandler", "");
    // A refused registration uses up no id. The id is the list's size after adding, so the first
    // handler gets 1, which is also Deliver's default.
    if (result == kTalvexOk)
    {
        mHandlers.push_back(Handler{callback, user});
        *handlerId = static_cast<int32_t>(mHandlers.size());
    }
    return result;
}

int32_t RecordingTalvexSession::SendMessage(uint8_t type, int32_t connection, int32_t target, int32_t handlerId,
                                            int32_t size, const void* bytes)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Copies the bytes before the result is known, so mSent also holds messages that the script
    // refuses.
    mSent.emplace_back(p, p + size);
    return Answer("SendMessage", std::to_string(type) + " " + std::to_string(connection) + " " +
                                     std::to_string(target) + " " + std::to_string(handlerId) + " " +
                                     std::to_string(size));
}

int32_t RecordingTalvexSession::BeginClassDefinition()
{
    // Restarts the numbering, so the fields of each class definition count from 0 again.
    mNextField = 0;
    return Answer("BeginClassDefinition", "");
}

int32_t RecordingTalvexSession::AddClassField(int32_t* fieldId, int32_t offset, int32_t size, int32_t type,
                                              int32_t count, const TalvexFieldPolicy* policy)
{
    // The mode is logged only when a policy is given: offset 8, size 4, type 1, count 1 without
    // one reads "AddClassField 8 4 1 1".
    const int32_t result =
        Answer("AddClassField", std::to_string(offset) + " " + std::to_string(size) + " " + std::to_string(type) + " " +
                                    std::to_string(count) + (policy ? " mode " + std::to_string(policy->mMode) : ""));
    // A number is used up only when the call succeeds and the caller takes the id.
    if (result == kTalvexOk && fieldId)
    {
        *fieldId = mNextField++;
    }
    return result;
}

int32_t RecordingTalvexSession::RegisterClass(int32_t* classId, const char* name, int32_t recordSize)
{
    const int32_t result = Answer("RegisterClass", std::string(name) + " " + std::to_string(recordSize));
    if (result == kTalvexOk)
    {
        ClassRecord cls;
        cls.mName = name;
        // CreateObject copies this many bytes from the caller's record.
        cls.mRecordSize = recordSize;
        // The class id is the index of this entry, so entries must never be removed or reordered.
        mClasses.push_back(cls);
        *classId = static_cast<int32_t>(mClasses.size() - 1);
    }
    return result;
}

int32_t RecordingTalvexSession::SetClassCallbacks(int32_t classId, TalvexObjectCreatedCallback created,
                                                  TalvexObjectChangedCallback changed,
                                                  TalvexObjectDestroyedCallback destroyed)
{
    const int32_t result = Answer("SetClassCallbacks", std::to_string(classId));
    // A scripted failure comes first and leaves the class's callbacks unchanged, even for a valid
    // id.
    if (result != kTalvexOk)
    {
        return result;
    }
    // By now the call is logged and its scripted result used, though an unknown class still gets
    // kTalvexBadArgument.
    if (classId < 0 || classId >= static_cast<int32_t>(mClasses.size()))
    {
        return kTalvexBadArgument;
    }
    mClasses[static_cast<size_t>(classId)].mCreated = created;
    mClasses[static_cast<size_t>(classId)].mChanged = changed;
    mClasses[static_cast<size_t>(classId)].mDestroyed = destroyed;
    return kTalvexOk;
}

int32_t RecordingTalvexSession::CreateObject(int32_t* handle, int32_t ownership, int32_t kind, int32_t intervalMs,
                                             const void* record, const char* name, int32_t classId)
{
    *handle = -1;
    // The handle already holds -1 here, so each failure below leaves the caller with -1.
    const int32_t result =
        Answer("CreateObject", std::to_string(ownership) + " " + std::to_string(kind) + " " +
                                   std::to_string(intervalMs) + " \"" + name + "\" class " + std::to_string(classId));
    if (result != kTalvexOk)
    {
        return result;
    }
    // The class must be known, since its record size decides how much is copied below.
    if (classId < 0 || classId >= static_cast<int32_t>(mClasses.size()))
    {
        return kTalvexBadArgument;
    }
    auto object = std::make_unique<ObjectRecord>();
    const auto* bytes = static_cast<const uint8_t*>(record);
    // The object owns its copy, so later writes to the caller's record do not show in it.
    object->mRecord.assign(bytes, bytes + mClasses[static_cast<size_t>(classId)].mRecordSize);
    // The creator's id sits above the low 16 bits and a running number below: local id 2 with
    // number 3 gives 131075. ObjectArrives relies on the same layout when it shifts the creator
    // out.
    object->mInfo.mHandle = (mLocalId << 16) | mNextHandle++;
    object->mInfo.mClassId = classId;
    // With any other ownership the object starts without an owner, shown as -1.
    object->mInfo.mOwner = ownership == kTalvexOwnedByCreator ? mLocalId : -1;
    object->mInfo.mCreator = mLocalId;
    object->mInfo.mKind = kind;
    // Set after the assign, which allocates the buffer. Moving the unique_ptr into the map leaves
    // the object in place, so this pointer stays good.
    object->mInfo.mRecord = object->mRecord.data();
    *handle = object->mInfo.mHandle;
    mObjects[*handle] = std::move(object);
    return kTalvexOk;
}

// Does not go through Answer, so it appears in no log and cannot be scripted. The pointer given
// out leads into the stored object and is good only until DestroyObject or ObjectGoes removes it.
int32_t RecordingTalvexSession::GetObjectInfo(int32_t handle, TalvexObjectInfo** info)
{
    auto found = mObjects.find(handle);
    if (found == mObjects.end())
    {
        return kTalvexBadArgument;
    }
    *info = &found->second->mInfo;
    return kTalvexOk;
}

int32_t RecordingTalvexSession::DestroyObject(int32_t handle)
{
    const int32_t result = Answer("DestroyObject", std::to_string(handle));
    // A scripted failure keeps the object. On success it goes at once and without the destroyed
    // callback, which only ObjectGoes calls.
    if (result == kTalvexOk)
    {
        mObjects.erase(handle);
    }
    return result;
}

int32_t RecordingTalvexSession::RequestOwnership(int32_t handle)
{
    // The owner stays unchanged; a test grants the request by queueing ObjectChanges with
    // kTalvexOwnerChangedField.
    return Answer("RequestOwnership", std::to_string(handle));
}

int32_t RecordingTalvexSession::ReleaseOwnership(int32_t handle)
{
    // As with RequestOwnership, only ObjectChanges alters the stored owner.
    return Answer("ReleaseOwnership", std::to_string(handle));
}

void RecordingTalvexSession::ObjectArrives(int32_t classId, int32_t handle, int32_t owner, std::vector<uint8_t> record)
{
    mEvents.push_back(
        [this, classId, handle, owner, record]
        {
            auto object = std::make_unique<ObjectRecord>();
            object->mRecord = record;
            object->mInfo.mHandle = handle;
            object->mInfo.mClassId = classId;
            object->mInfo.mOwner = owner;
            // The creator comes from the handle's upper half: 131075 >> 16 is 2.
            object->mInfo.mCreator = handle >> 16;
            object->mInfo.mRecord = object->mRecord.data();
            // Stored before the callback, so the callback can already look the object up with
            // GetObjectInfo. A handle already in use has its object replaced.
            mObjects[handle] = std::move(object);
            if (mClasses[static_cast<size_t>(classId)].mCreated)
            {
                mClasses[static_cast<size_t>(classId)].mCreated(handle >> 16, handle);
            }
        });
}

void RecordingTalvexSession::ObjectChanges(int32_t handle, int32_t client, int32_t field, int32_t newOwner)
{
    mEvents.push_back(
        [this, handle, client, field, newOwner]
        {
            auto found = mObjects.find(handle);
            // An object destroyed between queueing and the update gets no callback.
            if (found == mObjects.end())
            {
                return;
            }
            // The owner is updated before the callback so that it reads the new one. For other
            // fields newOwner is ignored and the record's bytes stay as they are.
            if (field == kTalvexOwnerChangedField)
            {
                found->second->mInfo.mOwner = newOwner;
            }
            const ClassRecord& cls = mClasses[static_cast<size_t>(found->second->mInfo.mClassId)];
            if (cls.mChanged)
            {
                cls.mChanged(client, handle, field);
            }
        });
}

void RecordingTalvexSession::ObjectGoes(int32_t handle)
{
    mEvents.push_back(
        [this, handle]
        {
            auto found = mObjects.find(handle);
            if (found == mObjects.end())
            {
                return;
            }
            const ClassRecord& cls = mClasses[static_cast<size_t>(found->second->mInfo.mClassId)];
            if (cls.mDestroyed)
            {
                // Called while the object is still stored, so the callback can read its info one
                // last time.
                cls.mDestroyed(found->second->mInfo.mCreator, handle);
            }
            // Erased by handle and not through the iterator, because the callback may have called
            // DestroyObject on it; then this finds nothing and does no harm.
            mObjects.erase(handle);
        });
}

int32_t RecordingTalvexSession::MarkFieldDirty(int32_t handle, int32_t field)
{
    // Neither this nor FlushObject touches the stored object; a test checks them by the log alone.
    return Answer("MarkFieldDirty", std::to_string(handle) + " " + std::to_string(field));
}

int32_t RecordingTalvexSession::FlushObject(int32_t handle)
{
    return Answer("FlushObject", std::to_string(handle));
}

int32_t RecordingTalvexSession::SetObjectScope(int32_t scope, int32_t handle)
{
    return Answer("SetObjectScope", std::to_string(scope) + " " + std::to_string(handle));
}

int32_t RecordingTalvexSession::ResolveHost(const TalvexResolveHostRecord* record)
{
    // AnswerLookup takes the callback from this copy. It is not cleared afterwards, so further
    // answers go to the same callback until another lookup replaces it.
    mLookup = *record;
    return Answer("ResolveHost", std::string(record->mHostName) + " via " + record->mNameServer);
}

void RecordingTalvexSession::AnswerLookup(const char* address, int32_t found, int32_t error)
{
    mEvents.push_back(
        [this, address = std::string(address), found, error]
        {
            TalvexResolveAnswer answer{};
            // The answer starts zeroed and the copy stops one byte short, so a long address is cut
            // but still terminated.
            std::strncpy(answer.mAddress, address.c_str(), sizeof answer.mAddress - 1);
            answer.mFound = found;
            answer.mError = error;
            if (mLookup.mCallback)
            {
                mLookup.mCallback(&answer);
            }
        });
}
