#include "core/object/CheckpointStream.h"

#include "base/system/Heap.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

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
    mBytes = static_cast<uint8_t*>(Heap::Reallocate(mBytes, static_cast<size_t>(mSize) + static_cast<size_t>(count)));
    std::memcpy(mBytes + mSize, bytes, static_cast<size_t>(count));
    mSize += count;
}

void CheckpointStream::WriteWord(uint32_t word)
{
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
    if (index == mStrings.GetCount())
    {
        mStrings.Add(text);
    }
    WriteWord(static_cast<uint32_t>(index));
}

void CheckpointStream::WriteObjectId(CoreObject* object)
{
    if (object == nullptr)
    {
        WriteWord(kNoObject);
        return;
    }
    int index = 0;
    while (index < mObjects.GetCount() && mObjects[index].mObject != object)
    {
        ++index;
    }
    if (index == mObjects.GetCount())
    {
        // State objects are told apart by their state part.
        mObjects.Add(Entry{object, RttiCast<StateObject>(object)});
    }
    WriteWord(static_cast<uint32_t>(index) + 1);
}
