#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Builds binary object files (".Core") from a description of records, attribute layouts and objects.
//
// File layout (all words u32 little-endian; "aligned" counts from the start of the block being read):
//
//   0   "Core<1.77><PSX2>" (16 bytes, no terminator)
//   16  flags byte (bit 2: a ".CoreStream" file belongs to this one), 3 bytes of 0
//   20  string chunk: u32 L, then L bytes: u32 count, then per string an aligned u32 length and the bytes
//       then repeated, each at a file position aligned to 4: u32 L (0xFFFFFFFF ends the file), L bytes of record
//       header, then the data blocks of the record's objects back to back
//   record header: u32 class name index, u32 object count, u32 count slots N, u32 entries M, M x {u32 name index,
//       u32 type code, u32 size word, u32 member offset}, u32 has identifiers, u32 has stream locations, then per
//       object: u32 data size, u32 file index, [16 bytes identifier], [u32 stream offset, u32 stream size]
//   data block: N count words (element counts of the list entries), the attribute values in layout order, aligned
//       to 16, the object's own data, aligned to 16
//
// Values by their layout entry: size word 0xFFFFFFFF is text (one aligned string index); type code bit 23 or 15 are
// object references (aligned u32: 0 none, 0x80000000 external followed by two string indexes, file then object
// name, else a file index; aligned to 4 after each); bit 7 are structures (each aligned to 8, then its own fields);
// anything else is plain values: aligned to the element size (bits 28-31 of the size word: 1, 2, 8, else 4), then
// count x element size bytes (count = bits 0-27 / element size). Bit 31 of the type code marks a list: its element
// count is stored in the object's next count word.

// A reference as object files store it.
struct CoreFileReference
{
    enum class Kind
    {
        None,
        Local,
        External,
    };

    Kind mKind = Kind::None;
    uint32_t mFileIndex = 0;
    std::string mFile;
    std::string mName;

    static CoreFileReference None() { return {}; }
    static CoreFileReference Local(uint32_t fileIndex) { return {Kind::Local, fileIndex, {}, {}}; }
    static CoreFileReference External(const std::string& file, const std::string& name)
    {
        return {Kind::External, 0, file, name};
    }
};

// A run of bytes written as the reader of a block reads it: the object's own data, or the fields of one structure
// value. Alignments count from the start of the object's block, as the reader's do.
class CoreFileData
{
public:
    struct Item
    {
        enum class Kind
        {
            Bytes,
            Align,
            String,
            Reference,
        };
        Kind mKind;
        std::string mBytes;           // Bytes; String: the text
        uint32_t mAlignment = 0;      // Align
        CoreFileReference mReference; // Reference
    };

    CoreFileData& U8(uint8_t value);
    CoreFileData& U16(uint16_t value);
    CoreFileData& U32(uint32_t value);
    CoreFileData& F32(float value);
    CoreFileData& Bytes(const std::string& bytes);
    // Zero bytes up to the next multiple of the alignment (a power of two).
    CoreFileData& Align(uint32_t alignment);
    // An aligned u32 string-table index.
    CoreFileData& String(const std::string& text);
    // An aligned reference word (with the two names of an external one), then aligned to 4.
    CoreFileData& Reference(const CoreFileReference& reference);

    const std::vector<Item>& GetItems() const { return mItems; }
    bool IsEmpty() const { return mItems.empty(); }

private:
    std::vector<Item> mItems;
};

// One attribute value of an object, of the kind its layout entry says.
struct CoreFileValue
{
    enum class Kind
    {
        Plain,      // little-endian element bytes
        Text,       // one string
        References, // one per element
        Structs,    // one data run per element
    };

    Kind mKind = Kind::Plain;
    std::string mBytes;
    std::string mText;
    std::vector<CoreFileReference> mReferences;
    std::vector<CoreFileData> mStructs;

    static CoreFileValue Floats(const std::vector<float>& values);
    static CoreFileValue Words(const std::vector<uint32_t>& values);
    static CoreFileValue Ints(const std::vector<int32_t>& values);
    static CoreFileValue Halves(const std::vector<uint16_t>& values);
    static CoreFileValue Bytes(const std::vector<uint8_t>& values);
    static CoreFileValue Raw(const std::string& bytes);
    static CoreFileValue Text(const std::string& text);
    static CoreFileValue References(const std::vector<CoreFileReference>& references);
    static CoreFileValue Structs(const std::vector<CoreFileData>& structs);
};

// The four words of a layout entry.
struct CoreFileLayoutEntry
{
    std::string mName;
    uint32_t mTypeCode = 0;
    uint32_t mSizeWord = 0;
    uint32_t mMemberOffset = 0;
};

// Type codes and size words of the common attribute types, for layout entries.
namespace CoreFileType
{
constexpr uint32_t Code(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}
constexpr uint32_t kListBit = 0x80000000u;
constexpr uint32_t kObjectReferenceBit = 0x00800000u;
constexpr uint32_t kResourceReferenceBit = 0x00008000u;
constexpr uint32_t kStructureBit = 0x00000080u;
constexpr uint32_t kText = 0xffffffffu;
constexpr uint32_t kObjectReference = 0x43CF5245u;
constexpr uint32_t kResourceReference = 0x434FD245u;
constexpr uint32_t kObjectReferenceList = 0xC3CF5245u;
constexpr uint32_t kResourceReferenceList = 0xC34FD245u;
constexpr uint32_t kStructure = 0x434F52C5u;
// Lists held by value: the element type's code with the list bit.
constexpr uint32_t kRecordArray = kStructure | kListBit;   // 0xC34F52C5
constexpr uint32_t kFloatList = Code("FLOA") | kListBit;   // 0xC64C4F41
constexpr uint32_t kIntList = Code("INT ") | kListBit;     // 0xC94E5420
constexpr uint32_t kVector2List = Code("FVC2") | kListBit; // 0xC6564332
constexpr uint32_t kMatrixList = Code("MPRJ") | kListBit;  // 0xCD50524A
constexpr uint32_t SizeWord(uint32_t elementSize, uint32_t width)
{
    return elementSize << 28 | width;
}
} // namespace CoreFileType

// Where the parts of a built file lie, for tests that spoil a file on purpose.
struct CoreFileMap
{
    uint32_t mStringChunk = 0; // offset of the string chunk's length word
    struct Record
    {
        uint32_t mLengthWord = 0;
        uint32_t mHeader = 0;              // first byte of the header chunk
        std::vector<uint32_t> mEntries;    // each object's entry (its data size word) in the header
        std::vector<uint32_t> mDataBlocks; // each object's data block
    };
    std::vector<Record> mRecords;
    uint32_t mEndMarker = 0;
};

class CoreFileWriter
{
public:
    class Object
    {
    public:
        // The value of one layout entry; entries without a value get zeros, the empty text, no references, no list
        // elements, and zero-filled structures.
        Object& Set(const std::string& name, const CoreFileValue& value);
        Object& SetIdentifier(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
        Object& SetStreamLocation(uint32_t offset, uint32_t size);
        // The object's own data, read by its ReadBinary.
        CoreFileData& OwnData() { return mOwnData; }

    private:
        friend class CoreFileWriter;
        uint32_t mFileIndex = 0;
        uint32_t mIdentifier[4] = {};
        uint32_t mStreamOffset = 0;
        uint32_t mStreamSize = 0;
        std::vector<std::pair<std::string, CoreFileValue>> mValues;
        CoreFileData mOwnData;
    };

    class Record
    {
    public:
        Record& AddEntry(const std::string& name, uint32_t typeCode, uint32_t sizeWord, uint32_t memberOffset = 0);
        Record& SetHasIdentifiers(bool on)
        {
            mHasIdentifiers = on;
            return *this;
        }
        Record& SetHasStreamLocations(bool on)
        {
            mHasStreamLocations = on;
            return *this;
        }
        // Objects are kept in a list of their own: the reference stays valid while more are added.
        Object& AddObject(uint32_t fileIndex);

    private:
        friend class CoreFileWriter;
        std::string mClassName;
        std::vector<CoreFileLayoutEntry> mEntries;
        bool mHasIdentifiers = false;
        bool mHasStreamLocations = false;
        std::vector<std::unique_ptr<Object>> mObjects;
    };

    CoreFileWriter() = default;
    CoreFileWriter(const CoreFileWriter&) = delete;
    CoreFileWriter& operator=(const CoreFileWriter&) = delete;

    void SetFlags(uint8_t flags) { mFlags = flags; }
    // Strings enter the table in the order they are first used; this puts some first.
    uint32_t AddString(const std::string& text);
    Record& AddRecord(const std::string& className);

    // The file's bytes; false, with a reason, when a value does not fit its layout entry (a plain value whose byte
    // count is not the entry's, a list that is not a whole number of elements, a value of another kind) or names no
    // entry of the record.
    bool Build(std::string& bytes, std::string& error, CoreFileMap* map = nullptr);
    bool Write(const std::string& hostPath, std::string& error);

private:
    bool EncodeObject(const Record& record, const Object& object, std::string& block, std::string& error);
    bool EncodeValue(const CoreFileLayoutEntry& entry, const CoreFileValue* value, std::string& block,
                     std::string& error);
    void EncodeData(const CoreFileData& data, std::string& block);
    void EncodeReference(const CoreFileReference& reference, std::string& block);

    uint8_t mFlags = 0;
    std::vector<std::string> mStrings;
    // Each string's index in mStrings: a file of many objects names many strings, and a search of the table for
    // each one would make the writer quadratic in them.
    std::unordered_map<std::string, uint32_t> mStringIndexes;
    std::vector<std::unique_ptr<Record>> mRecords;
};
