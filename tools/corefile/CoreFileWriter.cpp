/*
 * Serialises records of objects into one little-endian binary image and can save it to disk.
 * Callers describe records, layout entries, objects and their values first, and nothing is encoded
 * or checked against the layout until Build runs. Build encodes each object into its own data
 * block, which also fills the shared string table, and then lays out magic, flags, strings,
 * records and end marker. The layout entries drive the encoding: a value is matched to its entry
 * by name, and its kind must suit the entry's type code and size word.
 */
#include "tools/corefile/CoreFileWriter.h"

#include <cstring>
#include <fstream>

namespace
{

// Exactly 16 characters; Build copies that many, so the terminating null stays out of the image.
constexpr char kMagic[] = "Core<1.77><PSX2>";
constexpr uint32_t kEndOfFile = 0xffffffffu;
// Written in place of a file index to announce that two string indexes follow.
constexpr uint32_t kExternalReference = 0x80000000u;

// Shifts the value out lowest byte first, so the result does not depend on the host's byte order:
// 0x12345678 becomes 78 56 34 12.
void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// Pads with zero bytes until the distance from `base` is a multiple of `alignment`, so a size of 5
// with alignment 4 grows to 8. `alignment` must not be zero and `base` must not lie past the end
// of `out`.
void AlignTo(std::string& out, size_t base, uint32_t alignment)
{
    while ((out.size() - base) % alignment != 0)
    {
        out.push_back('\0');
    }
}

// The top four bits of a size word give the element size in bytes; a code other than 1, 2 or 8
// counts as 4, so the result is never zero and can be divided by.
uint32_t ElementSize(uint32_t sizeWord)
{
    uint32_t code = sizeWord >> 28;
    return code == 1 || code == 2 || code == 8 ? code : 4;
}

// The low 28 bits are a length in bytes. 0x2000000c has element size 2 and length 12, hence 6
// elements; a remainder is dropped.
uint32_t ElementCount(uint32_t sizeWord)
{
    return (sizeWord & 0x0fffffffu) / ElementSize(sizeWord);
}

// Text is recognised by the whole size word, not by type bits, and EncodeValue tests it before the
// other forms.
bool IsText(const CoreFileLayoutEntry& entry)
{
    return entry.mSizeWord == CoreFileType::kText;
}

// A text entry is never a list, even with the list bit set, so it gets no count word.
bool IsList(const CoreFileLayoutEntry& entry)
{
    return (entry.mTypeCode & CoreFileType::kListBit) != 0 && !IsText(entry);
}

bool IsReference(const CoreFileLayoutEntry& entry)
{
    return (entry.mTypeCode & (CoreFileType::kObjectReferenceBit | CoreFileType::kResourceReferenceBit)) != 0;
}

bool IsStructure(const CoreFileLayoutEntry& entry)
{
    return (entry.mTypeCode & CoreFileType::kStructureBit) != 0;
}

// Copies each value as the host stores it, so the bytes are little-endian when the host is.
template <typename T>
std::string LittleEndian(const std::vector<T>& values)
{
    std::string out;
    for (T value : values)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }
    return out;
}

} // namespace

CoreFileData& CoreFileData::U8(uint8_t value)
{
    return Bytes(std::string(1, static_cast<char>(value)));
}

CoreFileData& CoreFileData::U16(uint16_t value)
{
    return Bytes(LittleEndian(std::vector<uint16_t>{value}));
}

CoreFileData& CoreFileData::U32(uint32_t value)
{
    return Bytes(LittleEndian(std::vector<uint32_t>{value}));
}

CoreFileData& CoreFileData::F32(float value)
{
    return Bytes(LittleEndian(std::vector<float>{value}));
}

// The numeric appenders all end here and add no padding; a caller that needs a U32 or F32 on a
// boundary calls Align first.
CoreFileData& CoreFileData::Bytes(const std::string& bytes)
{
    mItems.push_back({Item::Kind::Bytes, bytes, 0, {}});
    return *this;
}

// Records a request that EncodeData resolves later, relative to the start of the object's block.
// Zero is turned into 1, which pads nothing, because AlignTo takes a remainder by this number.
CoreFileData& CoreFileData::Align(uint32_t alignment)
{
    mItems.push_back({Item::Kind::Align, {}, alignment == 0 ? 1 : alignment, {}});
    return *this;
}

// Keeps the text itself; its index in the string table is only assigned when the block is encoded.
CoreFileData& CoreFileData::String(const std::string& text)
{
    mItems.push_back({Item::Kind::String, text, 0, {}});
    return *this;
}

CoreFileData& CoreFileData::Reference(const CoreFileReference& reference)
{
    mItems.push_back({Item::Kind::Reference, {}, 0, reference});
    return *this;
}

CoreFileValue CoreFileValue::Floats(const std::vector<float>& values)
{
    return Raw(LittleEndian(values));
}

CoreFileValue CoreFileValue::Words(const std::vector<uint32_t>& values)
{
    return Raw(LittleEndian(values));
}

CoreFileValue CoreFileValue::Ints(const std::vector<int32_t>& values)
{
    return Raw(LittleEndian(values));
}

CoreFileValue CoreFileValue::Halves(const std::vector<uint16_t>& values)
{
    return Raw(LittleEndian(values));
}

CoreFileValue CoreFileValue::Bytes(const std::vector<uint8_t>& values)
{
    return Raw(LittleEndian(values));
}

// The numeric factories all reduce to this form. The element type is not kept, so EncodeValue can
// only compare byte lengths with the entry: three floats and three words look alike.
CoreFileValue CoreFileValue::Raw(const std::string& bytes)
{
    CoreFileValue value;
    value.mKind = Kind::Plain;
    value.mBytes = bytes;
    return value;
}

CoreFileValue CoreFileValue::Text(const std::string& text)
{
    CoreFileValue value;
    value.mKind = Kind::Text;
    value.mText = text;
    return value;
}

CoreFileValue CoreFileValue::References(const std::vector<CoreFileReference>& references)
{
    CoreFileValue value;
    value.mKind = Kind::References;
    value.mReferences = references;
    return value;
}

CoreFileValue CoreFileValue::Structs(const std::vector<CoreFileData>& structs)
{
    CoreFileValue value;
    value.mKind = Kind::Structs;
    value.mStructs = structs;
    return value;
}

// Replaces the value when the name is already set, so each name occurs once. The order of calls
// does not matter, since encoding follows the record's layout; an unknown name is accepted here
// and reported by Build.
CoreFileWriter::Object& CoreFileWriter::Object::Set(const std::string& name, const CoreFileValue& value)
{
    for (auto& entry : mValues)
    {
        if (entry.first == name)
        {
            entry.second = value;
            return *this;
        }
    }
    mValues.emplace_back(name, value);
    return *this;
}

// These words reach the file only if the record's mHasIdentifiers is set.
CoreFileWriter::Object& CoreFileWriter::Object::SetIdentifier(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    mIdentifier[0] = a;
    mIdentifier[1] = b;
    mIdentifier[2] = c;
    mIdentifier[3] = d;
    return *this;
}

// Written only if the record's mHasStreamLocations is set.
CoreFileWriter::Object& CoreFileWriter::Object::SetStreamLocation(uint32_t offset, uint32_t size)
{
    mStreamOffset = offset;
    mStreamSize = size;
    return *this;
}

// The order of calls fixes the order of both the count words and the values in every object of the
// record.
CoreFileWriter::Record& CoreFileWriter::Record::AddEntry(const std::string& name, uint32_t typeCode, uint32_t sizeWord,
                                                         uint32_t memberOffset)
{
    mEntries.push_back({name, typeCode, sizeWord, memberOffset});
    return *this;
}

CoreFileWriter::Object& CoreFileWriter::Record::AddObject(uint32_t fileIndex)
{
    // Objects are held by pointer, so the returned reference stays valid when later calls make the
    // vector grow. AddRecord relies on the same arrangement.
    mObjects.push_back(std::make_unique<Object>());
    mObjects.back()->mFileIndex = fileIndex;
    return *mObjects.back();
}

// Returns the text's position in mStrings, adding it on first use: "A", "B", "A" give 0, 1, 0.
// Indexes already handed out are stored in encoded blocks, so mStrings may only grow at its end
// and must stay in step with mStringIndexes.
uint32_t CoreFileWriter::AddString(const std::string& text)
{
    // The current size is the index the text gets if it is new; try_emplace leaves an existing
    // entry and its index alone.
    auto [place, added] = mStringIndexes.try_emplace(text, static_cast<uint32_t>(mStrings.size()));
    if (added)
    {
        mStrings.push_back(text);
    }
    return place->second;
}

CoreFileWriter::Record& CoreFileWriter::AddRecord(const std::string& className)
{
    mRecords.push_back(std::make_unique<Record>());
    mRecords.back()->mClassName = className;
    return *mRecords.back();
}

// The encoded length varies: 4 bytes for none or a local object, 12 for an external one. A local
// index of 0 produces the same word as no reference.
void CoreFileWriter::EncodeReference(const CoreFileReference& reference, std::string& block)
{
    AlignTo(block, 0, 4);
    switch (reference.mKind)
    {
        case CoreFileReference::Kind::None:
            PutU32(block, 0);
            break;
        case CoreFileReference::Kind::Local:
            PutU32(block, reference.mFileIndex);
            break;
        case CoreFileReference::Kind::External:
            PutU32(block, kExternalReference);
            PutU32(block, AddString(reference.mFile));
            PutU32(block, AddString(reference.mName));
            break;
    }
    AlignTo(block, 0, 4);
}

// Replays the recorded items in order. Alignments count from the start of `block`, which already
// holds the count words and attributes, not from the start of this data. Strings and references
// align themselves to 4; raw bytes go in as they are.
void CoreFileWriter::EncodeData(const CoreFileData& data, std::string& block)
{
    for (const CoreFileData::Item& item : data.GetItems())
    {
        switch (item.mKind)
        {
            case CoreFileData::Item::Kind::Bytes:
                block += item.mBytes;
                break;
            case CoreFileData::Item::Kind::Align:
                AlignTo(block, 0, item.mAlignment);
                break;
            case CoreFileData::Item::Kind::String:
                AlignTo(block, 0, 4);
                PutU32(block, AddString(item.mBytes));
                break;
            case CoreFileData::Item::Kind::Reference:
                EncodeReference(item.mReference, block);
                break;
        }
    }
}

// Appends one attribute in the form its entry calls for; a null `value` means the attribute was
// not set and yields a default. The tests run from text to reference to structure to plain, and
// the first match decides. A mismatch is reported before this entry adds anything to `block`.
bool CoreFileWriter::EncodeValue(const CoreFileLayoutEntry& entry, const CoreFileValue* value, std::string& block,
                                 std::string& error)
{
    const std::string where = "attribute \"" + entry.mName + "\": ";
    if (IsText(entry))
    {
        if (value != nullptr && value->mKind != CoreFileValue::Kind::Text)
        {
            error = where + "a text value is expected";
            return false;
        }
        AlignTo(block, 0, 4);
        PutU32(block, AddString(value != nullptr ? value->mText : std::string()));
        return true;
    }
    if (IsReference(entry))
    {
        if (value != nullptr && value->mKind != CoreFileValue::Kind::References)
        {
            error = where + "references are expected";
            return false;
        }
        size_t count = value != nullptr ? value->mReferences.size() : 0;
        // A list takes as many references as given, a fixed entry has a set number of slots. With
        // size word 0x4000000c there are 3 slots, so one given reference is followed by two empty
        // ones and four are refused.
        size_t expected = IsList(entry) ? count : ElementCount(entry.mSizeWord);
        if (count > expected)
        {
            error = where + "more references than the entry holds";
            return false;
        }
        AlignTo(block, 0, 4);
        for (size_t i = 0; i < expected; ++i)
        {
            EncodeReference(i < count ? value->mReferences[i] : CoreFileReference::None(), block);
        }
        return true;
    }
    if (IsStructure(entry))
    {
        if (value != nullptr && value->mKind != CoreFileValue::Kind::Structs)
        {
            error = where + "structure values are expected";
            return false;
        }
        size_t count = value != nullptr ? value->mStructs.size() : 0;
        if (!IsList(entry))
        {
            if (count > 1)
            {
                error = where + "one structure value is expected";
                return false;
            }
            AlignTo(block, 0, 8);
            if (count == 1)
            {
                EncodeData(value->mStructs[0], block);
            }
            else
            {
                // An unset structure still takes the length from its size word, so the entries
                // after it keep their place.
                block.append(entry.mSizeWord & 0x0fffffffu, '\0');
            }
            return true;
        }
        // Each element is aligned on its own, so padding can appear between structures. An empty
        // list adds nothing, not even alignment.
        for (size_t i = 0; i < count; ++i)
        {
            AlignTo(block, 0, 8);
            EncodeData(value->mStructs[i], block);
        }
        return true;
    }
    if (value != nullptr && value->mKind != CoreFileValue::Kind::Plain)
    {
        error = where + "plain values are expected";
        return false;
    }
    uint32_t elementSize = ElementSize(entry.mSizeWord);
    // The bytes of one value, rounded down to whole elements. For a list this is the width of a
    // single list item.
    size_t width = static_cast<size_t>(ElementCount(entry.mSizeWord)) * elementSize;
    std::string bytes = value != nullptr ? value->mBytes : std::string();
    if (IsList(entry))
    {
        // With a width of 12, a list of 24 bytes holds two values and one of 20 is refused. A zero
        // width accepts only an empty list, and testing it first avoids a division by zero.
        if (width == 0 ? !bytes.empty() : bytes.size() % width != 0)
        {
            error = where + "the list is not a whole number of values";
            return false;
        }
    }
    else if (value == nullptr)
    {
        bytes.assign(width, '\0');
    }
    else if (bytes.size() != width)
    {
        error = where + "the value has " + std::to_string(bytes.size()) + " bytes, the entry " + std::to_string(width);
        return false;
    }
    if (elementSize > 1)
    {
        AlignTo(block, 0, elementSize);
    }
    block += bytes;
    return true;
}

// Builds one block: count words, attribute values in layout order, then the object's own data on a
// 16-byte boundary. `block` must come in empty, because all alignment inside it is measured from
// its start.
bool CoreFileWriter::EncodeObject(const Record& record, const Object& object, std::string& block, std::string& error)
{
    // Values are looked up from the layout side below, so a misspelt name would be dropped
    // silently without this check.
    for (const auto& value : object.mValues)
    {
        bool known = false;
        for (const CoreFileLayoutEntry& entry : record.mEntries)
        {
            known = known || entry.mName == value.first;
        }
        if (!known)
        {
            error = "object " + std::to_string(object.mFileIndex) + " of \"" + record.mClassName +
                    "\": no layout entry \"" + value.first + "\"";
            return false;
        }
    }
    // Returns null for an attribute that was not set, which EncodeValue turns into a default. The
    // pointer refers into the object's own list and is used at once.
    auto find = [&object](const std::string& name) -> const CoreFileValue*
    {
        for (const auto& value : object.mValues)
        {
            if (value.first == name)
            {
                return &value.second;
            }
        }
        return nullptr;
    };

    // The count words first, one per list entry in layout order.
    for (const CoreFileLayoutEntry& entry : record.mEntries)
    {
        if (!IsList(entry))
        {
            continue;
        }
        const CoreFileValue* value = find(entry.mName);
        uint32_t count = 0;
        if (value != nullptr)
        {
            switch (value->mKind)
            {
                case CoreFileValue::Kind::References:
                    count = static_cast<uint32_t>(value->mReferences.size());
                    break;
                case CoreFileValue::Kind::Structs:
                    count = static_cast<uint32_t>(value->mStructs.size());
                    break;
                // Plain lists are counted by width: 24 bytes at width 12 make 2. A value of the
                // wrong kind may get a meaningless count here, but EncodeValue then fails the
                // whole object.
                default:
                {
                    uint32_t width = ElementCount(entry.mSizeWord) * ElementSize(entry.mSizeWord);
                    count = width == 0 ? 0 : static_cast<uint32_t>(value->mBytes.size() / width);
                    break;
                }
            }
        }
        PutU32(block, count);
    }
    for (const CoreFileLayoutEntry& entry : record.mEntries)
    {
        if (!EncodeValue(entry, find(entry.mName), block, error))
        {
            error = "object " + std::to_string(object.mFileIndex) + " of \"" + record.mClassName + "\", " + error;
            return false;
        }
    }
    AlignTo(block, 0, 16);
    EncodeData(object.mOwnData, block);
    // Every block ends on a multiple of 16, whether or not the object has data of its own.
    AlignTo(block, 0, 16);
    return true;
}

// Fails only while encoding objects, before `bytes` or `map` is touched. The string table outlives
// the call, so strings added by an earlier or failed Build remain in later images.
bool CoreFileWriter::Build(std::string& bytes, std::string& error, CoreFileMap* map)
{
    // The data blocks first: they add to the string table.
    std::vector<std::vector<std::string>> blocks;
    for (const auto& record : mRecords)
    {
        // Class and entry names must be in the table before it is written out; the AddString calls
        // made for the headers further down then only look up existing indexes.
        AddString(record->mClassName);
        for (const CoreFileLayoutEntry& entry : record->mEntries)
        {
            AddString(entry.mName);
        }
        // `blocks` runs parallel to mRecords and their objects, so blocks[r][o] belongs to object
        // o of record r.
        blocks.emplace_back();
        for (const auto& object : record->mObjects)
        {
            blocks.back().emplace_back();
            if (!EncodeObject(*record, *object, blocks.back().back(), error))
            {
                return false;
            }
        }
    }

    CoreFileMap layout;
    bytes.assign(kMagic, 16);
    bytes.push_back(static_cast<char>(mFlags));
    // Fills the flags byte up to a word, which puts the string chunk's length word at offset 20.
    bytes.append(3, '\0');

    layout.mStringChunk = static_cast<uint32_t>(bytes.size());
    std::string chunk;
    PutU32(chunk, static_cast<uint32_t>(mStrings.size()));
    for (const std::string& text : mStrings)
    {
        // Padding comes before each length word, not after the last text. For "abc" and "de" the
        // count ends at 4, "abc" at 11, the next length starts at 12, and the chunk is 18 bytes
        // long. Texts carry no terminating null.
        AlignTo(chunk, 0, 4);
        PutU32(chunk, static_cast<uint32_t>(text.size()));
        chunk += text;
    }
    PutU32(bytes, static_cast<uint32_t>(chunk.size()));
    bytes += chunk;

    for (size_t r = 0; r < mRecords.size(); ++r)
    {
        const Record& record = *mRecords[r];
        CoreFileMap::Record recordMap;
        std::string header;
        PutU32(header, AddString(record.mClassName));
        PutU32(header, static_cast<uint32_t>(record.mObjects.size()));
        uint32_t slots = 0;
        for (const CoreFileLayoutEntry& entry : record.mEntries)
        {
            // The number of count words that EncodeObject puts at the head of each block; both
            // must use the same list test.
            slots += IsList(entry) ? 1 : 0;
        }
        PutU32(header, slots);
        PutU32(header, static_cast<uint32_t>(record.mEntries.size()));
        for (const CoreFileLayoutEntry& entry : record.mEntries)
        {
            PutU32(header, AddString(entry.mName));
            PutU32(header, entry.mTypeCode);
            PutU32(header, entry.mSizeWord);
            PutU32(header, entry.mMemberOffset);
        }
        PutU32(header, record.mHasIdentifiers ? 1 : 0);
        PutU32(header, record.mHasStreamLocations ? 1 : 0);
        std::vector<uint32_t> entryOffsets;
        for (size_t o = 0; o < record.mObjects.size(); ++o)
        {
            const Object& object = *record.mObjects[o];
            // Offsets are relative to the header for now, as its place in the file is not yet
            // known. With two layout entries the fixed part takes 16 + 32 + 8 bytes, so the first
            // object's entry starts at 56.
            entryOffsets.push_back(static_cast<uint32_t>(header.size()));
            PutU32(header, static_cast<uint32_t>(blocks[r][o].size()));
            PutU32(header, object.mFileIndex);
            if (record.mHasIdentifiers)
            {
                for (uint32_t word : object.mIdentifier)
                {
                    PutU32(header, word);
                }
            }
            if (record.mHasStreamLocations)
            {
                PutU32(header, object.mStreamOffset);
                PutU32(header, object.mStreamSize);
            }
        }
        // The string chunk can end off a word boundary: the 18-byte example ends at 42, so the
        // first record starts at 44.
        AlignTo(bytes, 0, 4);
        recordMap.mLengthWord = static_cast<uint32_t>(bytes.size());
        // The length covers the header alone, neither this word nor the data blocks.
        PutU32(bytes, static_cast<uint32_t>(header.size()));
        recordMap.mHeader = static_cast<uint32_t>(bytes.size());
        for (uint32_t offset : entryOffsets)
        {
            recordMap.mEntries.push_back(recordMap.mHeader + offset);
        }
        bytes += header;
        // Blocks follow the header without padding, in the order of the header's object entries,
        // which carry their sizes. The header consists of whole words, so blocks start on a
        // multiple of 4 in the file; wider alignment holds only within a block.
        for (const std::string& block : blocks[r])
        {
            recordMap.mDataBlocks.push_back(static_cast<uint32_t>(bytes.size()));
            bytes += block;
        }
        layout.mRecords.push_back(recordMap);
    }
    AlignTo(bytes, 0, 4);
    layout.mEndMarker = static_cast<uint32_t>(bytes.size());
    // Stands where the next record's length word would be.
    PutU32(bytes, kEndOfFile);
    if (map != nullptr)
    {
        *map = layout;
    }
    return true;
}

// Building comes first, so a description that fails to encode leaves an existing file at
// `hostPath` untouched.
bool CoreFileWriter::Write(const std::string& hostPath, std::string& error)
{
    std::string bytes;
    if (!Build(bytes, error))
    {
        return false;
    }
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes buffered data, so the single check below catches a failed
    // open, write or flush.
    out.close();
    if (!out)
    {
        error = "cannot write " + hostPath;
        return false;
    }
    return true;
}
