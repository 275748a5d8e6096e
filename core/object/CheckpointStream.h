#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

class CoreObject;
class StateObject;

// The bytes of one checkpoint (a saved game's state), collected in memory: state objects write their state into it,
// and so do the scripts their data globals. Strings are written as 4-byte indexes into the checkpoint's string table
// and objects as 32-bit identifiers from its object table, so each is stored once however often it is referred to.
class CheckpointStream
{
public:
    // The identifier written for no object; the others are the object's position in the object table plus 1.
    static constexpr uint32_t kNoObject = 0;

    CheckpointStream() = default;
    ~CheckpointStream();

    CheckpointStream(const CheckpointStream&) = delete;
    CheckpointStream& operator=(const CheckpointStream&) = delete;

    // Appends the bytes (nothing for a count of 0 or less), growing the buffer to exactly the size needed.
    void WriteBytes(const void* bytes, int count);
    // Writes the string's index in the string table (little-endian), appending the string when it is not there yet.
    // The table is searched in order, by equality.
    void WriteString(const String& text);
    // Writes the object's identifier, entering the object into the object table when it is new.
    void WriteObjectId(CoreObject* object);

    const uint8_t* GetBytes() const { return mBytes; }
    int GetSize() const { return mSize; }
    const Array<String>& GetStrings() const { return mStrings; }
    int GetObjectCount() const { return mObjects.GetCount(); }
    CoreObject* GetObject(int index) const { return mObjects[index].mObject; }
    // The object's state part, or null when it has none.
    StateObject* GetStateObject(int index) const { return mObjects[index].mState; }

private:
    struct Entry
    {
        CoreObject* mObject;
        StateObject* mState;
    };

    void WriteWord(uint32_t word);

    uint8_t* mBytes = nullptr;
    int32_t mSize = 0;
    Array<String> mStrings;
    Array<Entry> mObjects;
};
