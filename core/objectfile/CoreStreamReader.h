#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"
#include "base/containers/String.h"
#include "base/files/MemoryBufferStream.h"

#include <bit>
#include <cstdint>
#include <cstring>

class ClassDescriptor;
class CoreObject;
class LoadProgress;
class ObjectDatabase;
class ReferenceFixups;
class Stream;
struct AttributeLayout;
struct RecordConversionProgram;

// The 16-byte identity that object files may give objects, so that a second load finds them instead of making new
// ones. Compared as four words; a table keyed by it hashes it by its first word.
struct ObjectIdentifier
{
    uint32_t mWords[4] = {};

    bool operator==(const ObjectIdentifier& other) const
    {
        return mWords[0] == other.mWords[0] && mWords[1] == other.mWords[1] && mWords[2] == other.mWords[2] &&
               mWords[3] == other.mWords[3];
    }
    static uint32_t Hash(const ObjectIdentifier& identifier) { return identifier.mWords[0]; }
};

// Identifier to object, for loads that should find the objects of earlier loads. Holds no references.
using ObjectIdentifierTable = HashMap<ObjectIdentifier, CoreObject*, HashKeyFunction<&ObjectIdentifier::Hash>>;

// Reports a fault of an object file through the system's report path.
void ReportObjectFileError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads one binary object file: its header, the string table and the records of objects. Objects reading their own
// data (ReadBinary) and structure values reading their fields use the block stream and the typed reads below; every
// read is bounded by the block it lies in. A read that runs past its block, an index past the string table or any
// other fault of the file fails the reader: the fault is reported once, reads from then on give nothing, and the load
// is abandoned.
//
// The file is read from its device whole, with one request, when its header is read; the chunks are then taken from
// memory. Each chunk is copied into a block of its own, which starts on a 16-byte boundary, so that the alignments
// counted from a block's start are alignments in memory too. The typed reads are inline: the attribute values of
// every object pass through them.
class CoreStreamReader
{
public:
    static constexpr uint8_t kFlagStreamFile = 0x4;
    static constexpr uint32_t kEndOfFile = 0xffffffffu;

    CoreStreamReader(ObjectDatabase* database, ReferenceFixups* fixups, ObjectIdentifierTable* identifiers,
                     Array<CoreObject*>* created, Array<CoreObject*>* existing, const String& path);
    ~CoreStreamReader();

    CoreStreamReader(const CoreStreamReader&) = delete;
    CoreStreamReader& operator=(const CoreStreamReader&) = delete;

    // Reads the file from its position to its end into memory, then the magic and the flags byte; false when the file
    // cannot be read, is too short or has another magic.
    [[nodiscard]] bool ReadHeader(Stream* file);
    // The next `length` bytes of the file into the block stream; false when the file has fewer.
    [[nodiscard]] bool ReadBlock(uint32_t length, LoadProgress* progress);
    // The string table, then every record; the created objects are added to the database when all went well.
    [[nodiscard]] bool ReadObjects(LoadProgress* progress);
    // One record; false at the end of the file (or of what can be read) and on failure.
    [[nodiscard]] bool ReadRecord(LoadProgress* progress);

    // Reads for ReadBinary implementations.

    // An aligned string index; the table's string, or the empty string after a fault.
    bool ReadStringReference(String& out);
    // An aligned reference: none leaves the destination as it is; others are queued and stored once the whole file
    // has been read. Aligned to 4 afterwards.
    void ReadObjectReference(void** destination, const ClassDescriptor* referencedClass, CoreObject* owner,
                             bool counted);
    // `count` words as they lie, to destinations `stride` bytes apart.
    void ReadArray(void* destination, uint32_t count, int stride);
    // A little-endian word; false (and 0) past the block.
    bool ReadWord(uint32_t& value)
    {
        if (mFailed || mBlock.GetRemaining() < sizeof(value))
        {
            value = 0;
            return FailPastBlock();
        }
        const uint8_t* bytes = mBlock.GetCurrent();
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        mBlock.Advance(sizeof(value));
        return true;
    }
    bool ReadAlignedWord(uint32_t& value)
    {
        mBlock.AlignTo(4);
        return ReadWord(value);
    }
    // A float stored as its bit pattern in an aligned word; 0 past the block.
    float ReadAlignedFloat()
    {
        uint32_t bits = 0;
        ReadAlignedWord(bits);
        return std::bit_cast<float>(bits);
    }
    // Moves the block position to a multiple of the alignment counted from the block's start.
    void AlignBlock(uint32_t alignment) { mBlock.AlignTo(alignment); }
    // Skips bytes of the block; false past its end.
    bool SkipBytes(uint64_t count)
    {
        if (mFailed || count > mBlock.GetRemaining())
        {
            return FailPastBlock();
        }
        mBlock.Advance(count);
        return true;
    }
    // Copies bytes of the block; false past its end.
    bool ReadBytes(void* destination, uint64_t count)
    {
        if (mFailed || count > mBlock.GetRemaining())
        {
            return FailPastBlock();
        }
        if (count > 0)
        {
            std::memcpy(destination, mBlock.GetCurrent(), count);
            mBlock.Advance(count);
        }
        return true;
    }
    // Bytes left in the block.
    uint64_t GetRemaining() const { return mBlock.GetRemaining(); }

    MemoryBufferStream& GetBlockStream() { return mBlock; }
    // The file's flags byte; bit 2 is cleared while an object excluded from streaming reads its data.
    uint8_t GetFlags() const { return mFlags; }
    const Array<String>& GetStrings() const { return mStrings; }
    const String& GetStreamPath() const { return mStreamPath; }
    const String& GetPath() const { return mPath; }
    ObjectDatabase* GetDatabase() const { return mDatabase; }
    ReferenceFixups* GetFixups() const { return mFixups; }

    // The first fault is reported (with the file's name); later ones only keep the reader failed.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Also true once a read through the block stream itself ran past the block (reported then).
    bool HasFailed()
    {
        if (!mFailed && mBlock.HasError())
        {
            FailPastBlock();
        }
        return mFailed;
    }
    // Takes the identifiers this reader entered into the identifier table out again (a failed load leaves none).
    void ForgetIdentifiers();

private:
    // A reading memory stream that the reader also moves through inline, without its virtual operations: the block
    // of the chunk being read, and the whole file. Its error flag can be cleared for the next block.
    class BlockStream final : public MemoryBufferStream
    {
    public:
        BlockStream() : MemoryBufferStream(false) {}
        void ClearError() { mError = 0; }

        uint8_t* GetCurrent() const { return mCurrent; }
        uint64_t GetOffset() const { return static_cast<uint64_t>(mCurrent - mBegin); }
        uint64_t GetSize() const { return static_cast<uint64_t>(mEnd - mBegin); }
        uint64_t GetRemaining() const { return static_cast<uint64_t>(mEnd - mCurrent); }
        // By no more than GetRemaining().
        void Advance(uint64_t count) { mCurrent += count; }
        // As Align: to the next multiple of a power of two counted from the start, stopping at the end.
        void AlignTo(uint32_t alignment)
        {
            if (alignment <= 1)
            {
                return;
            }
            uint64_t mask = alignment - 1u;
            uint64_t aligned = (GetOffset() + mask) & ~mask;
            mCurrent = mBegin + (aligned < GetSize() ? aligned : GetSize());
        }
    };

    struct ObjectEntry
    {
        uint32_t mDataSize = 0;
        uint32_t mFileIndex = 0;
        ObjectIdentifier mIdentifier;
        uint32_t mStreamOffset = 0;
        uint32_t mStreamSize = 0;
    };

    struct RecordHeader;

    // The steps of ReadRecord, in their order. Each returns false when reading records ends there; whether that is a
    // fault, the reader's failed state says.

    // The record's length word (the end marker ends the file), its block, and the header fields: the class name, the
    // object count, the attribute layout and the two entry flags. Refuses an object count whose entries the header
    // cannot hold, and stops before a record with stream locations when there is no streaming manager.
    bool ReadRecordHeader(RecordHeader& header, LoadProgress* progress);
    // Every object's entry; fails when the entries run past the header.
    bool ReadObjectEntries(const RecordHeader& header, Array<ObjectEntry>& entries);
    // Refuses a count-word total that no object's data, or the rest of the file, can hold, before anything is
    // allocated for it.
    bool CheckCountWords(const RecordHeader& header, const Array<ObjectEntry>& entries);
    // An object an earlier load entered under the entry's identifier is kept (found) and its data stepped over;
    // fails when that data runs past the file.
    bool TakeExistingObject(const RecordHeader& header, const ObjectEntry& entry, bool& found);
    // A new object of the record's class; null, reported with the number of objects left, when the class cannot
    // make one.
    CoreObject* CreateObject(const RecordHeader& header, int objectsLeft);
    // The reader holds the new object and lists it as created; the record's first object builds the conversion
    // program, which fails when the file's layout cannot be read into the class (a structure attribute it lost, a
    // count slot the total lacks). Then the file index and the identifier lead to the object.
    bool AdoptObject(const RecordHeader& header, const ObjectEntry& entry, CoreObject* object,
                     RecordConversionProgram& program);
    // The list counts at the start of the object's data; fails when the data is shorter than they are.
    bool ReadCountWords(const RecordHeader& header, const ObjectEntry& entry, Array<uint32_t>& counts);
    // The attribute values through the conversion program; fails when the object's data runs out before they do.
    bool ReadAttributeValues(RecordConversionProgram& program, CoreObject* object, const Array<uint32_t>& counts);
    // Where the object's bulk data lies goes to the streaming manager, unless the object is excluded from streaming,
    // which clears the stream-file flag for its own read.
    void RegisterStreamedData(const RecordHeader& header, const ObjectEntry& entry, CoreObject* object);
    // The object's own read of its data, 16-aligned on both sides, after which a record with stream locations sets
    // the stream-file flag again; fails when the read left the reader failed.
    bool ReadOwnData(const RecordHeader& header, CoreObject* object);

    // Skips the data of the entries from `first` on in the file.
    bool SkipObjectData(const Array<ObjectEntry>& entries, int first);
    bool SkipFileBytes(uint64_t count);
    // Aligns the file position to 4 and reads the word there; false when the file ends first.
    bool ReadChunkLength(uint32_t& length);

    // Reports a read past the end of the block (once, as Fail does); false.
    bool FailPastBlock();

    ObjectIdentifierTable* mIdentifiers;
    BlockStream mBlock;
    uint8_t* mBuffer = nullptr;
    uint32_t mBufferSize = 0;
    // The whole file, read by ReadHeader; its block is the reader's and freed with it.
    BlockStream mFile;
    ReferenceFixups* mFixups;
    Array<CoreObject*>* mCreated;
    Array<CoreObject*>* mExisting;
    ObjectDatabase* mDatabase;
    Array<String> mStrings;
    uint8_t mFlags = 0;
    String mStreamPath;
    String mPath;
    bool mFailed = false;
    Array<ObjectIdentifier> mEnteredIdentifiers;
};
