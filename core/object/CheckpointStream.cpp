/*
 * Appends checkpoint state to one growing byte buffer and reads it back through a cursor that is
 * checked on every move. Writes end in WriteBytes and reads in ReadBytes, so strings, matrices and
 * identifiers share one bounds test. The string and object tables only grow while writing, which
 * keeps each index or identifier already in the bytes valid. After a failed read the flag
 * mReadFailed makes the reads that follow fail too, until StartReading clears it.
 */
#include "core/object/CheckpointStream.h"

#include "base/math/Matrix.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "core/object/CoreObject.h"
#include "core/object/LiveObjectSet.h"
#include "core/object/StateObject.h"

#include <cstdarg>
#include <cstring>

CheckpointStream::~CheckpointStream()
{
    Heap::Free(mBytes);
}

void CheckpointStream::WriteBytes(const void* bytes, int count)
{
    if (count <= 0)
    {
        return;
    }
    // The block may move here, so a pointer taken from GetBytes must not be kept across a write.
    mBytes = static_cast<uint8_t*>(Heap::Reallocate(mBytes, static_cast<size_t>(mSize) + static_cast<size_t>(count)));
    std::memcpy(mBytes + mSize, bytes, static_cast<size_t>(count));
    mSize += count;
}

void CheckpointStream::WriteWord(uint32_t word)
{
    // Split by shifts, so the order does not depend on the host: 0x80000001 is stored as 01 00 00
    // 80.
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    WriteBytes(bytes, 4);
}

void CheckpointStream::WriteString(const String& text)
{
    int index = 0;
    while (index < mStrings.GetCount() && !(mStrings[index] == text))
    {
        ++index;
    }
    // The scan ran off the end, so the string added now lands at exactly this index.
    if (index == mStrings.GetCount())
    {
        mStrings.Add(text);
    }
    WriteWord(static_cast<uint32_t>(index));
}

uint32_t CheckpointStream::EnterObject(CoreObject* object, StateObject* state)
{
    bool inserted = false;
    if (state != nullptr)
    {
        // The identifier must equal the first of its space plus the table position, because
        // FindObject subtracts to get back. With two state objects entered, the next is 0x80000003
        // and goes to position 2. For an object already known, this number is discarded and the
        // stored one returned.
        const uint32_t next = kFirstStateObjectId + uint32_t(mStateObjects.GetCount());
        const uint32_t id = *mStateObjectIds.FindOrInsert(state, next, &inserted);
        if (inserted)
        {
            mStateObjects.Add(object);
        }
        return id;
    }
    const uint32_t next = kFirstObjectId + uint32_t(mObjects.GetCount());
    const uint32_t id = *mObjectIds.FindOrInsert(object, next, &inserted);
    if (inserted)
    {
        mObjects.Add(object);
    }
    return id;
}

void CheckpointStream::WriteObjectId(CoreObject* object)
{
    if (object == nullptr)
    {
        WriteWord(kNoObject);
        return;
    }
    // The cast picks the identifier space. A state object referred to before its own record is
    // written therefore keeps the same identifier in RegisterObject.
    WriteWord(EnterObject(object, RttiCast<StateObject>(object)));
}

void CheckpointStream::WriteMatrix(const Matrix4x4& matrix)
{
    Matrix4x3 packed;
    packed.FromMatrix4x4(matrix);
    static_assert(sizeof(packed.mElements) == kMatrixSize);
    WriteBytes(packed.mElements, kMatrixSize);
}

void CheckpointStream::RegisterObject(StateObject* object)
{
    CoreObject* whole = RttiCast<CoreObject>(object);
    if (whole == nullptr)
    {
        WriteWord(kNoObject);
        return;
    }
    RecordSpan span;
    span.mObject = whole;
    span.mStart = mSize;
    span.mId = EnterObject(whole, object);
    WriteWord(span.mId);
    // Entered before the state is written, so that records written inside it follow it in the list.
    const int index = mRecords.GetCount();
    mRecords.Add(span);
    object->SaveState(*this);
    // Reached by index, not through a kept reference: SaveState may register held objects, and
    // adding their spans can move the array's storage.
    mRecords[index].mEnd = mSize;
    mSaved.FindOrInsert(object, true);
}

void CheckpointStream::MarkSection(const char* name)
{
    SectionMark mark;
    mark.mName = name;
    mark.mStart = mSize;
    mSections.Add(mark);
}

bool CheckpointStream::ContainsObject(const StateObject* object) const
{
    return object != nullptr && mSaved.Contains(object);
}

CoreObject* CheckpointStream::FindObject(uint32_t id) const
{
    if (id >= kFirstStateObjectId)
    {
        const uint32_t index = id - kFirstStateObjectId;
        return index < uint32_t(mStateObjects.GetCount()) ? mStateObjects[int(index)] : nullptr;
    }
    // With three objects entered, identifiers 1 to 3 give positions 0 to 2, and 4 falls through to
    // null.
    if (id >= kFirstObjectId && id - kFirstObjectId < uint32_t(mObjects.GetCount()))
    {
        return mObjects[int(id - kFirstObjectId)];
    }
    return nullptr;
}

bool CheckpointStream::FailRead(const char* format, ...)
{
    // Later failures mostly follow from the first, so they are not reported.
    if (!mReadFailed)
    {
        mReadFailed = true;
        va_list arguments;
        va_start(arguments, format);
        ReportUnderV("Checkpoint", format, arguments);
        va_end(arguments);
    }
    return false;
}

bool CheckpointStream::ReadBytes(void* destination, int count)
{
    // Tested before the count, so even an empty read fails once the stream has failed.
    if (mReadFailed)
    {
        return false;
    }
    if (count <= 0)
    {
        return true;
    }
    // Compared with the bytes left, since adding a huge count to the cursor could overflow. At
    // byte 8 of 10, a count of 4 exceeds the 2 left and fails.
    if (count > mSize - mReadPosition)
    {
        return FailRead("Corrupt save game, %d bytes are read at byte %d of %d", count, mReadPosition, mSize);
    }
    std::memcpy(destination, mBytes + mReadPosition, static_cast<size_t>(count));
    mReadPosition += count;
    return true;
}

bool CheckpointStream::ReadWord(uint32_t& word)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
    {
        return false;
    }
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would overflow
    // a signed int.
    word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool CheckpointStream::ReadString(String& destination)
{
    int start = mReadPosition;
    uint32_t index = 0;
    if (!ReadWord(index))
    {
        return false;
    }
    // The index is signed in the stream: a negative one is as wrong as one past the table.
    if (index >= uint32_t(mStrings.GetCount()))
    {
        // ReadWord has already moved the cursor four bytes on, so it is put back to keep a failed
        // read without effect.
        mReadPosition = start;
        // The sentence is the system's own; where it happened goes on a line of its own.
        return FailRead("Corrupt save game, String does not exist!\nString index %d at byte %d", int32_t(index), start);
    }
    destination = mStrings[int(index)];
    return true;
}

bool CheckpointStream::ReadMatrix(Matrix4x4& destination)
{
    // Read into a local first, so the destination stays untouched when the bytes run out.
    Matrix4x3 packed;
    if (!ReadBytes(packed.mElements, kMatrixSize))
    {
        return false;
    }
    destination.FromMatrix4x3(packed);
    return true;
}

CoreObject* CheckpointStream::ReadObjectId()
{
    int start = mReadPosition;
    uint32_t id = 0;
    // Null stands for a failed read as well as for no object; HasReadFailed tells them apart.
    if (!ReadWord(id) || id == kNoObject)
    {
        return nullptr;
    }
    CoreObject* object = FindObject(id);
    if (object == nullptr)
    {
        mReadPosition = start;
        FailRead("Corrupt save game, ObjectID does not exist!\nObjectID 0x%08x at byte %d", id, start);
        return nullptr;
    }
    // The tables hold no references: an object destroyed since it was written must not be handed out.
    return LiveObjectSet::Contains(object) ? object : nullptr;
}

bool CheckpointStream::SetReadPosition(int position)
{
    if (mReadFailed)
    {
        return false;
    }
    // A position equal to the size is allowed: it is the end, where only an empty read succeeds.
    if (position < 0 || position > mSize)
    {
        return FailRead("Corrupt save game, byte %d lies outside the checkpoint's %d", position, mSize);
    }
    mReadPosition = position;
    return true;
}

void CheckpointStream::StartReading()
{
    mReadPosition = 0;
    mReadFailed = false;
}

std::unique_ptr<CheckpointStream> CheckpointStream::CopyWithBytes(const void* bytes, int count) const
{
    // Only the reading side is filled. The identifier maps stay empty, so writing a known object
    // into the copy would hand out a new identifier; records and sections are not carried over
    // either.
    auto copy = std::make_unique<CheckpointStream>();
    copy->WriteBytes(bytes, count);
    for (const String& text : mStrings)
    {
        copy->mStrings.Add(text);
    }
    for (CoreObject* object : mStateObjects)
    {
        copy->mStateObjects.Add(object);
    }
    for (CoreObject* object : mObjects)
    {
        copy->mObjects.Add(object);
    }
    return copy;
}
