#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"

#include <cstdint>
#include <memory>

class CoreObject;
class StateObject;
struct Matrix4x4;

// The bytes of one checkpoint (a saved game's state), collected in memory: state objects write their state into it,
// and so do the scripts their data globals. Strings are written as 4-byte indexes into the checkpoint's string table
// and objects as 32-bit identifiers, so each is stored once however often it is referred to. Identifiers are handed
// out at an object's first reference, in two spaces: objects with a state part count up from 0x80000001, all others
// from 1; 0 is no object. All values are little-endian, with no tags, lengths or alignment between them.
//
// The same stream is read back from its first byte, in the order it was written, through the read cursor: each state
// object's LoadState reads what its SaveState wrote. A checkpoint may have been spoilt (or kept where it could be
// changed), so every read is checked: a read past the end, a string index outside the table or an identifier that
// names no object is reported once through the report path and fails the stream. A failed read leaves its
// destination as it was and the cursor where it was, and every read after the failure does the same, so a caller
// reads a whole record and then asks HasReadFailed before it applies any of it.
//
// Identifiers and the saved set are looked up by hash, strings by a scan of the table.
class CheckpointStream
{
public:
    // The identifier written for no object.
    static constexpr uint32_t kNoObject = 0;
    // The first identifier of an object without a state part, and of one with it (the top bit marks the space).
    static constexpr uint32_t kFirstObjectId = 1;
    static constexpr uint32_t kFirstStateObjectId = 0x80000001u;
    // Size of a transform: three rotation rows, then the translation row, three floats each.
    static constexpr int kMatrixSize = 48;

    CheckpointStream() = default;
    ~CheckpointStream();

    CheckpointStream(const CheckpointStream&) = delete;
    CheckpointStream& operator=(const CheckpointStream&) = delete;

    // Appends the bytes (nothing for a count of 0 or less), growing the buffer to exactly the size needed.
    void WriteBytes(const void* bytes, int count);
    // Writes the string's index in the string table (little-endian), appending the string when it is not there yet.
    // The table is searched in order, by equality.
    void WriteString(const String& text);
    // Writes the object's identifier, handing out the next one of its space when the object is new.
    void WriteObjectId(CoreObject* object);
    // Writes the matrix's rows 0 to 3 without their fourth column.
    void WriteMatrix(const Matrix4x4& matrix);
    // Writes a state object's record: its identifier (0 for null, and nothing more), then what its SaveState writes.
    // The object is then held to be in the checkpoint (ContainsObject).
    void RegisterObject(StateObject* object);
    // Whether the object's state was written by RegisterObject; an object only referred to is not in the checkpoint.
    bool ContainsObject(const StateObject* object) const;

    // Copies the next bytes and moves the cursor past them; a count of 0 or less reads nothing and succeeds.
    bool ReadBytes(void* destination, int count);
    // Reads a string index and copies that string of the table ("Corrupt save game, String does not exist!" for an
    // index outside it).
    bool ReadString(String& destination);
    // Reads 48 bytes into rows 0 to 3 of the matrix, whose fourth column becomes 0, 0, 0, 1.
    bool ReadMatrix(Matrix4x4& destination);
    // Reads an identifier and answers its object: null for kNoObject, for an identifier that was never handed out
    // ("Corrupt save game, ObjectID does not exist!", failing the stream) and for an object that no longer exists
    // (destroyed since it was written: not a fault of the checkpoint).
    CoreObject* ReadObjectId();
    // True once a read has failed; it stays true until StartReading.
    bool HasReadFailed() const { return mReadFailed; }
    // Reports the first failure and fails the stream; always false. A reader that finds a record it must refuse (a
    // class it cannot take) fails the stream so, since what follows the record can no longer be found.
    bool FailRead(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int GetReadPosition() const { return mReadPosition; }
    // Moves the cursor, for a reader that reads a section through GetBytes (the scripts' globals); a position
    // outside 0 to GetSize is a failed read.
    bool SetReadPosition(int position);
    // Puts the cursor back on the first byte and clears a failure, to read the stream again from the start.
    void StartReading();
    // A stream to read that has this one's string table and identifiers but other bytes (a checkpoint spoilt in
    // place, as the restore's tests and fuzzing make one); nothing in it counts as saved.
    std::unique_ptr<CheckpointStream> CopyWithBytes(const void* bytes, int count) const;

    // Where a record RegisterObject wrote lies in the bytes: from its identifier's first byte to the end of its
    // state. A record written inside another's (a held object's) comes after its holder's in the list and lies within
    // it. Kept for every stream, so that a comparison of two checkpoints can name the object a byte belongs to.
    struct RecordSpan
    {
        CoreObject* mObject = nullptr; // not counted: it may have left the level since
        uint32_t mId = kNoObject;
        int32_t mStart = 0;
        int32_t mEnd = 0;
    };
    const Array<RecordSpan>& GetRecords() const { return mRecords; }
    // A section of the checkpoint begins at the next byte; the name must outlive the stream (a literal).
    struct SectionMark
    {
        const char* mName = nullptr;
        int32_t mStart = 0;
    };
    void MarkSection(const char* name);
    const Array<SectionMark>& GetSections() const { return mSections; }

    const uint8_t* GetBytes() const { return mBytes; }
    int GetSize() const { return mSize; }
    const Array<String>& GetStrings() const { return mStrings; }
    // How many identifiers were handed out, in both spaces.
    int GetObjectCount() const { return mObjects.GetCount() + mStateObjects.GetCount(); }
    // The object written under the identifier; null for kNoObject and for one never handed out. It is not checked
    // for being alive.
    CoreObject* FindObject(uint32_t id) const;

private:
    void WriteWord(uint32_t word);
    // The object's identifier, handing out the next one of its space when it is new.
    uint32_t EnterObject(CoreObject* object, StateObject* state);
    bool ReadWord(uint32_t& word);

    uint8_t* mBytes = nullptr;
    int32_t mSize = 0;
    Array<String> mStrings;
    // The saved set: the state objects whose state RegisterObject wrote.
    HashMap<const StateObject*, bool> mSaved{2};
    HashMap<const StateObject*, uint32_t> mStateObjectIds{2};
    HashMap<const CoreObject*, uint32_t> mObjectIds{2};
    // The reading side of the two tables: the objects by identifier, less the first of the space.
    Array<CoreObject*> mStateObjects;
    Array<CoreObject*> mObjects;
    Array<RecordSpan> mRecords;
    Array<SectionMark> mSections;
    int32_t mReadPosition = 0;
    bool mReadFailed = false;
};
