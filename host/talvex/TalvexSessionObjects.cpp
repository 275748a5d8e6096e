// The session client's classes, objects and their fields; the connections, worlds, clock and messages are in
// TalvexSessionClient.cpp.
#include "host/talvex/TalvexSessionClient.h"

#include "host/talvex/TalvexSessionConnection.h"
#include "host/talvex/wire/TalvexMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Applies one server frame to the object table. Creation, field and owner frames change the table
// before the class's callback runs, so it sees the new state; a destruction calls back first and
// removes afterwards. False with a reason means a refused frame that changed nothing; false with
// the reason left alone, at the end, means a kind not handled here.
bool TalvexSessionClient::HandleObjectFrame(Connection& c, const TalvexFrame& frame, const char*& reason)
{
    const uint8_t* p = frame.mPayload.data();
    const size_t n = frame.mPayload.size();
    // Outside a world the frame is accepted undecoded, so one that arrives after leaving is not
    // refused.
    if (!c.mInWorld)
    {
        return true;
    }
    if (frame.mKind == TalvexKindObjectCreated)
    {
        WireObjectCreated created;
        if ((reason = DecodeObjectCreated(p, n, created)) != nullptr)
        {
            return false;
        }
        const WireCreateObject& body = created.mObject;
        const int32_t handle = static_cast<int32_t>(body.mHandle);
        // The class number indexes mClasses, so it is bounded first. The record must have exactly
        // the registered size, because RegisterClass checked the fields' offsets against that size
        // and later copies rely on it.
        if (body.mClass >= mClasses.size() || body.mRecord.size() != mClasses[body.mClass].mRecordSize)
        {
            reason = "an object of no class of this table";
            return false;
        }
        // A handle contains its creator's client number, and the two must agree. An object made
        // here is already in the table, so a creation frame for it is refused as well.
        if (mObjects.count(handle) || TalvexHandleClient(body.mHandle) != created.mCreator)
        {
            reason = "an object under a handle in use or of another numbering";
            return false;
        }
        auto object = std::make_unique<Object>();
        object->mRecord = body.mRecord;
        object->mInfo.mHandle = handle;
        object->mInfo.mClassId = static_cast<int32_t>(body.mClass);
        object->mInfo.mOwner = created.mOwner;
        object->mInfo.mCreator = static_cast<int32_t>(created.mCreator);
        object->mInfo.mKind = body.mKind;
        // Points into the object's own vector, so mRecord may be overwritten in place but not
        // resized, or this pointer would dangle.
        object->mInfo.mRecord = object->mRecord.data();
        TrackFields(*object);
        mObjects[handle] = std::move(object);
        const ClassDefinition& cls = mClasses[body.mClass];
        if (cls.mCreated)
        {
            cls.mCreated(static_cast<int32_t>(created.mCreator), handle);
        }
        return true;
    }
    if (frame.mKind == TalvexKindObjectDestroyed)
    {
        WireHandle destroyed;
        if ((reason = DecodeHandle(p, n, destroyed)) != nullptr)
        {
            return false;
        }
        auto found = mObjects.find(static_cast<int32_t>(destroyed.mHandle));
        if (found == mObjects.end())
        {
            reason = "no such object";
            return false;
        }
        // The callback may still look the object up; it goes afterwards.
        const TalvexObjectInfo info = found->second->mInfo;
        const ClassDefinition& cls = mClasses[static_cast<size_t>(info.mClassId)];
        if (cls.mDestroyed)
        {
            cls.mDestroyed(info.mCreator, info.mHandle);
        }
        // Looked up again because the callback may itself call DestroyObject, which erases the
        // entry and invalidates the iterator.
        found = mObjects.find(info.mHandle);
        if (found != mObjects.end())
        {
            mGone.push_back(std::move(found->second));
            mObjects.erase(found);
        }
        return true;
    }
    if (frame.mKind == TalvexKindFieldChanged)
    {
        WireFieldUpdate update;
        if ((reason = DecodeFieldUpdate(p, n, update, true)) != nullptr)
        {
            return false;
        }
        auto found = mObjects.find(static_cast<int32_t>(update.mHandle));
        if (found == mObjects.end())
        {
            reason = "no such object";
            return false;
        }
        Object& object = *found->second;
        const ClassDefinition& cls = mClasses[static_cast<size_t>(object.mInfo.mClassId)];
        size_t offset = 0;
        size_t size = object.mRecord.size();
        // A whole-record update keeps offset 0 and the full size. For a field at offset 8 with
        // three 4-byte elements, the value must be 12 bytes and replaces bytes 8 to 19.
        if (update.mField != kTalvexWholeRecord)
        {
            if (update.mField >= cls.mFields.size())
            {
                reason = "no such field";
                return false;
            }
            offset = cls.mFields[update.mField].mOffset;
            size = size_t(cls.mFields[update.mField].mElementSize) * cls.mFields[update.mField].mCount;
        }
        if (update.mBytes.size() != size)
        {
            reason = "a value of another size than its field";
            return false;
        }
        // The size check above keeps this copy inside the record. It comes before the callback,
        // which can then read the new value.
        std::copy(update.mBytes.begin(), update.mBytes.end(), object.mRecord.begin() + static_cast<ptrdiff_t>(offset));
        if (cls.mChanged)
        {
            cls.mChanged(static_cast<int32_t>(update.mSender), static_cast<int32_t>(update.mHandle),
                         update.mField == kTalvexWholeRecord ? kTalvexWholeRecordField : update.mField);
        }
        return true;
    }
    if (frame.mKind == TalvexKindOwnerChanged)
    {
        WireOwnerChanged changed;
        if ((reason = DecodeOwnerChanged(p, n, changed)) != nullptr)
        {
            return false;
        }
        auto found = mObjects.find(static_cast<int32_t>(changed.mHandle));
        if (found == mObjects.end())
        {
            reason = "no such object";
            return false;
        }
        // A change of ownership takes effect here, not when it is requested: OwnedObject compares
        // mOwner with the local id, so from now on it accepts or refuses the handle accordingly.
        found->second->mInfo.mOwner = changed.mOwner;
        const ClassDefinition& cls = mClasses[static_cast<size_t>(found->second->mInfo.mClassId)];
        if (cls.mChanged)
        {
            cls.mChanged(changed.mOwner, static_cast<int32_t>(changed.mHandle), kTalvexOwnerChangedField);
        }
        return true;
    }
    return false;
}

// Starts an empty definition and drops any left unregistered. The client holds one open definition
// at a time, so two classes cannot be described in alternation.
int32_t TalvexSessionClient::BeginClassDefinition()
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    mDefining.clear();
    mDefiningTests.clear();
    mDefiningOpen = true;
    return kTalvexOk;
}

// The size is that of one element and must match the type; count gives the number of elements. The
// field's end is not checked here, since the record size is first known in RegisterClass. The id
// is the field's position in the definition.
int32_t TalvexSessionClient::AddClassField(int32_t* fieldId, int32_t offset, int32_t size, int32_t type, int32_t count,
                                           const TalvexFieldPolicy* policy)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    // The upper limits keep count and type within the 16 and 8 bits they are narrowed to below; a
    // count of 65536 would become 0.
    if (!mDefiningOpen || offset < 0 || count <= 0 || count > 0xFFFF || type < 0 || type > 255 ||
        TalvexFieldTypeBytes(static_cast<uint8_t>(type)) != static_cast<uint32_t>(size) ||
        mDefining.size() >= static_cast<size_t>(kTalvexMaxClassFields))
    {
        return kTalvexBadArgument;
    }
    WireClassField field;
    TalvexFieldChangeTest changeTest = nullptr;
    field.mOffset = static_cast<uint32_t>(offset);
    field.mElementSize = static_cast<uint32_t>(size);
    field.mType = static_cast<uint8_t>(type);
    field.mCount = static_cast<uint16_t>(count);
    if (policy)
    {
        field.mIntervalMs = static_cast<uint32_t>(std::max(0, policy->mIntervalMs));
        field.mMode = static_cast<uint8_t>(policy->mMode);
        field.mParam = policy->mParam;
        field.mFlag = policy->mFlag;
        // A mode-5 field without a test is accepted, but AskChangeTest then answers no, so the
        // field waits for a dirty mark or a whole-record send.
        changeTest = policy->mMode == 5 ? policy->mChangeTest : nullptr;
    }
    if (field.mMode != 0 && field.mMode != 1 && field.mMode != 2 && field.mMode != 5)
    {
        return kTalvexBadArgument;
    }
    if (fieldId)
    {
        *fieldId = static_cast<int32_t>(mDefining.size());
    }
    mDefining.push_back(field);
    mDefiningTests.push_back(changeTest);
    return kTalvexOk;
}

// The id is the class's index in mClasses, and object frames carry it both ways, so clients
// sharing a world must register the same classes in the same order. A refusal leaves the
// definition open with its fields, and the call can be repeated with other arguments.
int32_t TalvexSessionClient::RegisterClass(int32_t* classId, const char* name, int32_t recordSize)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!classId || !name || name[0] == '\0' || std::strlen(name) >= static_cast<size_t>(kTalvexClassNameBytes) ||
        recordSize <= 0 || static_cast<uint32_t>(recordSize) > kTalvexMaxRecordBytes || !mDefiningOpen ||
        mClasses.size() >= static_cast<size_t>(kTalvexMaxClasses))
    {
        return kTalvexBadArgument;
    }
    for (const WireClassField& field : mDefining)
    {
        // Computed in 64 bits so that a large offset or product cannot wrap and pass. A field at
        // offset 12 with two 4-byte elements ends at 20: it fits a 20-byte record and is refused
        // for 16.
        if (uint64_t(field.mOffset) + uint64_t(field.mElementSize) * field.mCount > uint64_t(recordSize))
        {
            return kTalvexBadArgument;
        }
    }
    ClassDefinition cls;
    cls.mName = name;
    cls.mRecordSize = static_cast<uint32_t>(recordSize);
    cls.mFields = std::move(mDefining);
    cls.mChangeTests = std::move(mDefiningTests);
    mDefining.clear();
    mDefiningTests.clear();
    mDefiningOpen = false;
    mClasses.push_back(std::move(cls));
    *classId = static_cast<int32_t>(mClasses.size() - 1);
    return kTalvexOk;
}

// Replaces all three together, so a null turns that notice off. Frames look the class up afresh,
// so existing objects use the new callbacks too.
int32_t TalvexSessionClient::SetClassCallbacks(int32_t classId, TalvexObjectCreatedCallback created,
                                               TalvexObjectChangedCallback changed,
                                               TalvexObjectDestroyedCallback destroyed)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (classId < 0 || static_cast<size_t>(classId) >= mClasses.size())
    {
        return kTalvexBadArgument;
    }
    mClasses[static_cast<size_t>(classId)].mCreated = created;
    mClasses[static_cast<size_t>(classId)].mChanged = changed;
    mClasses[static_cast<size_t>(classId)].mDestroyed = destroyed;
    return kTalvexOk;
}

// Enters the object locally under a handle made here and then tells the server, so the caller can
// use the handle at once. The record is copied, and mCreated is not called for the caller's own
// object.
int32_t TalvexSessionClient::CreateObject(int32_t* handle, int32_t ownership, int32_t kind, int32_t, const void* record,
                                          const char* name, int32_t classId)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    if (!handle)
    {
        return kTalvexBadArgument;
    }
    // Once the request is looked at, a refusal leaves no valid handle behind.
    *handle = -1;
    Connection* c = WorldConnection();
    // A sequence above 16 bits would run into the client number in the handle's upper half.
    if (!c || !record || classId < 0 || static_cast<size_t>(classId) >= mClasses.size() ||
        (ownership != kTalvexOwnedByCreator && ownership != kTalvexOwnedByNobody) || kind < 2 || kind > 4 ||
        mNextSequence > 0xFFFF)
    {
        return kTalvexBadArgument;
    }
    const ClassDefinition& cls = mClasses[static_cast<size_t>(classId)];
    WireCreateObject create;
    // Client 3 with sequence 5 gives 3 * 65536 + 5 = 196613, so clients number their objects
    // without colliding.
    create.mHandle = static_cast<uint32_t>(c->mLocalId) << 16 | mNextSequence;
    create.mClass = static_cast<uint32_t>(classId);
    create.mOwnership = static_cast<uint8_t>(ownership);
    create.mKind = static_cast<uint8_t>(kind);
    std::strncpy(create.mName, name ? name : "", kTalvexObjectNameBytes - 1);
    const auto* bytes = static_cast<const uint8_t*>(record);
    create.mRecord.assign(bytes, bytes + cls.mRecordSize);
    ++mNextSequence;

    auto object = std::make_unique<Object>();
    object->mRecord = create.mRecord;
    object->mInfo.mHandle = static_cast<int32_t>(create.mHandle);
    object->mInfo.mClassId = classId;
    object->mInfo.mOwner = ownership == kTalvexOwnedByCreator ? c->mLocalId : kTalvexNoOwner;
    object->mInfo.mCreator = c->mLocalId;
    object->mInfo.mKind = kind;
    object->mInfo.mRecord = object->mRecord.data();
    *handle = object->mInfo.mHandle;
    TrackFields(*object);
    mObjects[*handle] = std::move(object);
    std::vector<uint8_t> payload;
    EncodeCreateObject(payload, create);
    Queue(*c, TalvexKindCreateObject, payload);
    Flush(*c);
    return kTalvexOk;
}

// Gives a pointer to the live entry, which later frames change in place. The object sits behind a
// unique_ptr, so neither changes to the map nor its own move to mGone shift the address.
int32_t TalvexSessionClient::GetObjectInfo(int32_t handle, TalvexObjectInfo** info)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    auto found = mObjects.find(handle);
    if (!info || found == mObjects.end())
    {
        return kTalvexBadArgument;
    }
    *info = &found->second->mInfo;
    return kTalvexOk;
}

// Serves the requests that carry only a handle. The object must be known here but need not be
// owned by this client, as RequestOwnership needs.
int32_t TalvexSessionClient::SendObjectRequest(uint16_t kind, int32_t handle)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Connection* c = WorldConnection();
    if (!c || !mObjects.count(handle))
    {
        return kTalvexBadArgument;
    }
    std::vector<uint8_t> payload;
    EncodeHandle(payload, WireHandle{static_cast<uint32_t>(handle)});
    Queue(*c, kind, payload);
    Flush(*c);
    return kTalvexOk;
}

int32_t TalvexSessionClient::DestroyObject(int32_t handle)
{
    const int32_t result = SendObjectRequest(TalvexKindDestroyObject, handle);
    if (result == kTalvexOk)
    {
        // Gone here at once; the others hear of it from the server.
        auto found = mObjects.find(handle);
        // Moved to mGone instead of freed, so info and record pointers already handed out stay
        // usable. The mDestroyed callback does not run on this path.
        mGone.push_back(std::move(found->second));
        mObjects.erase(found);
    }
    return result;
}

// Success means the request was queued, not granted: mOwner stays as it was until an owner-changed
// frame arrives.
int32_t TalvexSessionClient::RequestOwnership(int32_t handle)
{
    return SendObjectRequest(TalvexKindRequestOwnership, handle);
}

int32_t TalvexSessionClient::ReleaseOwnership(int32_t handle)
{
    return SendObjectRequest(TalvexKindReleaseOwnership, handle);
}

namespace
{
// The first element of a field as a number, for the dead band of mode 2.
double FirstValue(uint8_t type, const uint8_t* p)
{
    switch (type)
    {
        case 0:
            return static_cast<int8_t>(p[0]);
        case 3:
        {
            uint16_t v;
            // Copied with memcpy because AddClassField demands no alignment of a field's offset.
            std::memcpy(&v, p, 2);
            return v;
        }
        case 4:
        {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
        {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// Whether a field moved far enough since it was last sent to go out, by its mode: 1 its first element differs, 2 its
// first value (for three floats, the point) moved beyond the parameter. Mode 0 waits to be marked dirty.
bool Moved(const WireClassField& field, const uint8_t* now, const uint8_t* sent)
{
    // In an array of four elements, a change to the third alone is not noticed here and needs
    // MarkFieldDirty.
    if (field.mMode == 1)
    {
        return std::memcmp(now, sent, field.mElementSize) != 0;
    }
    if (field.mMode == 2)
    {
        if (field.mType == 13)
        {
            float a[3], b[3];
            std::memcpy(a, now, 12);
            std::memcpy(b, sent, 12);
            double squared = 0.0;
            for (int i = 0; i < 3; ++i)
            {
                squared += double(a[i] - b[i]) * double(a[i] - b[i]);
            }
            // Comparing squares spares the root. With a parameter of 5, a move of (3, 4, 0) gives
            // 25 against 25 and does not count; the distance must be greater.
            return squared > double(field.mParam) * double(field.mParam);
        }
        return std::fabs(FirstValue(field.mType, now) - FirstValue(field.mType, sent)) > field.mParam;
    }
    return false;
}
} // namespace

// The request points straight into the current and last sent records at the field's offset. Only
// an answer of exactly 1 sends the field.
bool TalvexSessionClient::AskChangeTest(TalvexFieldChangeTest test, Object& object, size_t field)
{
    if (!test)
    {
        return false;
    }
    const WireClassField& definition = mClasses[static_cast<size_t>(object.mInfo.mClassId)].mFields[field];
    TalvexFieldChangeRequest request{};
    request.mHandle = object.mInfo.mHandle;
    request.mField = static_cast<int32_t>(field);
    request.mCurrent = object.mRecord.data() + definition.mOffset;
    request.mLastSent = object.mLastSent.data() + definition.mOffset;
    return test(&request) == 1;
}

// Takes the present record as last sent and the present time as send time, so a new object has no
// changes and its intervals start now. Needs mClassId and mRecord set first.
void TalvexSessionClient::TrackFields(Object& object)
{
    const ClassDefinition& cls = mClasses[static_cast<size_t>(object.mInfo.mClassId)];
    object.mLastSent = object.mRecord;
    object.mFieldSentNs.assign(cls.mFields.size(), NowNs());
    object.mDirty.assign(cls.mFields.size(), 0);
}

// Chooses the fields in one pass and queues them in a second, because each update carries the
// combined flags of all the chosen fields: flags 1 and 4 put 5 on both. The updates are only
// queued here; FlushObject flushes after the call.
void TalvexSessionClient::SendFields(Connection& c, Object& object, bool withPolicies)
{
    const ClassDefinition& cls = mClasses[static_cast<size_t>(object.mInfo.mClassId)];
    const uint64_t now = NowNs();
    std::vector<uint16_t> going;
    uint8_t flags = 0;
    for (size_t i = 0; i < cls.mFields.size(); ++i)
    {
        const WireClassField& field = cls.mFields[i];
        bool send = object.mDirty[i] != 0;
        // A dirty field skips both interval and mode. An interval of 50 ms is compared as
        // 50,000,000 ns. A test that says no leaves the send time alone, so the field is tested
        // again on each policy pass until it has moved.
        if (!send && withPolicies && field.mMode != 0 &&
            now - object.mFieldSentNs[i] >= uint64_t(field.mIntervalMs) * 1000000u)
        {
            send = field.mMode == 5
                       ? AskChangeTest(cls.mChangeTests[i], object, i)
                       : Moved(field, object.mRecord.data() + field.mOffset, object.mLastSent.data() + field.mOffset);
        }
        if (send)
        {
            going.push_back(static_cast<uint16_t>(i));
            flags = static_cast<uint8_t>(flags | field.mFlag);
        }
    }
    for (uint16_t i : going)
    {
        const WireClassField& field = cls.mFields[i];
        const size_t size = size_t(field.mElementSize) * field.mCount;
        WireFieldUpdate update;
        update.mHandle = static_cast<uint32_t>(object.mInfo.mHandle);
        update.mField = i;
        update.mFlags = flags;
        update.mBytes.assign(object.mRecord.begin() + field.mOffset, object.mRecord.begin() + field.mOffset + size);
        // Later tests compare with what was sent, not with what was last looked at, so slow drift
        // adds up: with a mode 2 parameter of 5, steps of 2 go out at the third, when the
        // difference is 6.
        std::copy(update.mBytes.begin(), update.mBytes.end(), object.mLastSent.begin() + field.mOffset);
        object.mFieldSentNs[i] = now;
        object.mDirty[i] = 0;
        std::vector<uint8_t> payload;
        EncodeFieldUpdate(payload, update, false);
        Queue(c, TalvexKindFieldUpdate, payload);
    }
}

// No world, an unknown handle and another owner all give null, which the callers answer with
// kTalvexBadArgument. The table keeps ownership of the object returned.
TalvexSessionClient::Object* TalvexSessionClient::OwnedObject(int32_t handle) const
{
    const Connection* c = WorldConnection();
    auto found = mObjects.find(handle);
    if (!c || found == mObjects.end() || found->second->mInfo.mOwner != c->mLocalId)
    {
        return nullptr;
    }
    return found->second.get();
}

// Sends nothing itself. The field goes out with the value it has at the next SendFields, so
// marking it twice before then sends it once. mDirty has one entry per class field, which bounds
// the id.
int32_t TalvexSessionClient::MarkFieldDirty(int32_t handle, int32_t field)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Object* object = OwnedObject(handle);
    if (!object || field < 0 || static_cast<size_t>(field) >= object->mDirty.size())
    {
        return kTalvexBadArgument;
    }
    object->mDirty[static_cast<size_t>(field)] = 1;
    return kTalvexOk;
}

// Sends the marked fields without looking at intervals or modes. With none marked, no update is
// queued and the result is still kTalvexOk.
int32_t TalvexSessionClient::FlushObject(int32_t handle)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Object* object = OwnedObject(handle);
    Connection* c = WorldConnection();
    if (!object || !c)
    {
        return kTalvexBadArgument;
    }
    SendFields(*c, *object, false);
    Flush(*c);
    return kTalvexOk;
}

// Takes -1 as the only scope and sends the owned object's whole record at once, whatever its
// fields' modes and marks.
int32_t TalvexSessionClient::SetObjectScope(int32_t scope, int32_t handle)
{
    if (!mInitialized)
    {
        return kTalvexNotStarted;
    }
    Object* object = OwnedObject(handle);
    Connection* c = WorldConnection();
    if (!object || !c || scope != -1)
    {
        return kTalvexBadArgument;
    }
    WireFieldUpdate update;
    update.mHandle = static_cast<uint32_t>(handle);
    update.mField = kTalvexWholeRecord;
    update.mBytes = object->mRecord;
    // The whole record includes the marked fields, so their marks are cleared and the last sent
    // copy is brought level; otherwise the next SendFields would send them again.
    object->mLastSent = object->mRecord;
    std::fill(object->mDirty.begin(), object->mDirty.end(), uint8_t(0));
    std::vector<uint8_t> payload;
    EncodeFieldUpdate(payload, update, false);
    Queue(*c, TalvexKindFieldUpdate, payload);
    Flush(*c);
    return kTalvexOk;
}
