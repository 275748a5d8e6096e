#include "core/objectfile/CoreStreamReader.h"

#include "base/containers/PathString.h"
#include "base/files/Stream.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/AttributeConversion.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/objectfile/LoadProgress.h"
#include "core/objectfile/ReferenceFixups.h"
#include "host/system/HostReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

constexpr char kMagic[16] = {'C', 'o', 'r', 'e', '<', '1', '.', '7', '7', '>', '<', 'P', 'S', 'X', '2', '>'};

// Aligns the file position to 4 from the file's start.
bool AlignFile(Stream* file)
{
    uint64_t position = file->GetPos();
    uint64_t pad = (4 - (position & 3)) & 3;
    return pad == 0 || file->Skip(static_cast<int64_t>(pad));
}

} // namespace

void ReportObjectFileError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportUnderV("ObjectFile", format, args);
    va_end(args);
}

CoreStreamReader::CoreStreamReader(ObjectDatabase* database, ReferenceFixups* fixups,
                                   ObjectIdentifierTable* identifiers, Array<CoreObject*>* created,
                                   Array<CoreObject*>* existing, const String& path)
    : mIdentifiers(identifiers), mFixups(fixups), mCreated(created), mExisting(existing), mDatabase(database),
      mPath(path)
{
}

CoreStreamReader::~CoreStreamReader()
{
    Heap::Free(mBuffer);
}

void CoreStreamReader::Fail(const char* format, ...)
{
    if (mFailed)
    {
        return;
    }
    mFailed = true;
    char text[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ReportObjectFileError("Error in object file '%s': %s", mPath.GetText(), text);
}

bool CoreStreamReader::HasFailed()
{
    if (!mFailed && mBlock.HasError())
    {
        Fail("a read runs past the end of its block");
    }
    return mFailed;
}

bool CoreStreamReader::ReadHeader(Stream* file)
{
    mSource = file;
    char magic[16];
    uint8_t flags = 0;
    if (file->GetLength() < sizeof(magic) + 1 || !file->Read(magic, sizeof(magic)) || file->HasError() ||
        std::memcmp(magic, kMagic, sizeof(magic)) != 0 || !file->Read(&flags, 1) || file->HasError())
    {
        Fail("not an object file (the header is not \"Core<1.77><PSX2>\")");
        return false;
    }
    mFlags = flags;
    if ((flags & kFlagStreamFile) != 0)
    {
        mStreamPath = PathString::GetWithoutExtension(mPath);
        mStreamPath += ".CoreStream";
    }
    return true;
}

bool CoreStreamReader::ReadBlock(uint32_t length, LoadProgress* progress)
{
    uint64_t position = mSource->GetPos();
    uint64_t size = mSource->GetLength();
    // The length comes from the file: nothing is allocated for more than the file still holds.
    if (position > size || length > size - position)
    {
        Fail("a block of %u bytes at offset %llu runs past the end of the file (%llu bytes)", length,
             static_cast<unsigned long long>(position), static_cast<unsigned long long>(size));
        return false;
    }
    if (mBufferSize < length)
    {
        Heap::Free(mBuffer);
        mBuffer = static_cast<uint8_t*>(Heap::Allocate(length));
        mBufferSize = length;
    }
    mBlock.SetBuffer(mBuffer, length);
    mBlock.ClearError();
    if (length > 0 && (!mSource->Read(mBuffer, length) || mSource->HasError()))
    {
        Fail("cannot read %u bytes at offset %llu", length, static_cast<unsigned long long>(position));
        return false;
    }
    if (progress != nullptr)
    {
        progress->Update(static_cast<float>(mSource->GetPos()), static_cast<float>(size));
    }
    return true;
}

uint64_t CoreStreamReader::GetRemaining()
{
    uint64_t position = mBlock.GetPos();
    uint64_t length = mBlock.GetLength();
    return position < length ? length - position : 0;
}

void CoreStreamReader::AlignBlock(uint32_t alignment)
{
    mBlock.Align(alignment);
}

bool CoreStreamReader::SkipBytes(uint64_t count)
{
    if (mFailed || count > GetRemaining())
    {
        Fail("a read runs past the end of its block");
        return false;
    }
    mBlock.Seek(mBlock.GetPos() + count);
    return true;
}

bool CoreStreamReader::ReadBytes(void* destination, uint64_t count)
{
    if (mFailed || count > GetRemaining())
    {
        Fail("a read runs past the end of its block");
        return false;
    }
    if (count > 0)
    {
        std::memcpy(destination, mBlock.GetBegin() + mBlock.GetPos(), count);
        mBlock.Seek(mBlock.GetPos() + count);
    }
    return true;
}

bool CoreStreamReader::ReadWord(uint32_t& value)
{
    uint8_t bytes[4] = {};
    if (!ReadBytes(bytes, 4))
    {
        value = 0;
        return false;
    }
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool CoreStreamReader::ReadAlignedWord(uint32_t& value)
{
    mBlock.Align(4);
    return ReadWord(value);
}

bool CoreStreamReader::ReadStringReference(String& out)
{
    uint32_t index = 0;
    if (!ReadAlignedWord(index))
    {
        out = String();
        return false;
    }
    if (index >= static_cast<uint32_t>(mStrings.GetCount()))
    {
        Fail("string index %u is past the string table (%d strings)", index, mStrings.GetCount());
        out = String();
        return false;
    }
    out = mStrings[static_cast<int>(index)];
    return true;
}

void CoreStreamReader::ReadObjectReference(void** destination, const ClassDescriptor* referencedClass,
                                           CoreObject* owner, bool counted)
{
    uint32_t value = 0;
    if (!ReadAlignedWord(value))
    {
        return;
    }
    if (value == SerializableObject::kExternalReference)
    {
        ExternalReferenceFixup fixup;
        if (!ReadStringReference(fixup.mFileName) || !ReadStringReference(fixup.mObjectName))
        {
            return;
        }
        fixup.mOwner = owner;
        fixup.mReferencedClass = referencedClass;
        fixup.mDestination = destination;
        fixup.mCounted = counted ? 1 : 0;
        mFixups->AddExternal(fixup);
    }
    else if (value != SerializableObject::kNullReference)
    {
        LocalReferenceFixup fixup;
        fixup.mOwner = owner;
        fixup.mReferencedClass = referencedClass;
        fixup.mDestination = destination;
        fixup.mCounted = counted ? 1 : 0;
        fixup.mFileIndex = value;
        mFixups->AddLocal(fixup);
    }
    mBlock.Align(4);
}

void CoreStreamReader::ReadArray(void* destination, uint32_t count, int stride)
{
    if (static_cast<uint64_t>(count) * 4 > GetRemaining())
    {
        Fail("an array of %u words runs past the end of its block", count);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (stride == 4)
    {
        ReadBytes(out, static_cast<uint64_t>(count) * 4);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        ReadBytes(out, 4);
        out += stride;
    }
}

bool CoreStreamReader::ReadObjects(LoadProgress* progress)
{
    uint32_t length = 0;
    if (!AlignFile(mSource) || !mSource->Read(&length, 4) || mSource->HasError())
    {
        Fail("the file ends before its string table");
        return false;
    }
    if (!ReadBlock(length, progress))
    {
        return false;
    }
    uint32_t count = 0;
    if (!ReadWord(count))
    {
        return false;
    }
    // A string takes its length word at least.
    if (count > GetRemaining() / 4)
    {
        Fail("the string table claims %u strings, more than its %u bytes hold", count, length);
        return false;
    }
    mStrings.Clear(true);
    mStrings.Reserve(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t size = 0;
        if (!ReadAlignedWord(size))
        {
            return false;
        }
        if (size > GetRemaining())
        {
            Fail("string %u of %u bytes runs past the end of the string table", i, size);
            return false;
        }
        String text(reinterpret_cast<const char*>(mBlock.GetBegin() + mBlock.GetPos()), static_cast<int>(size));
        SkipBytes(size);
        text.GetHash();
        mStrings.Add(text);
    }
    while (ReadRecord(progress))
    {
    }
    if (HasFailed())
    {
        return false;
    }
    if (mCreated != nullptr && mDatabase != nullptr)
    {
        mDatabase->AddObjects(*mCreated);
    }
    return true;
}

bool CoreStreamReader::SkipObjectData(const Array<ObjectEntry>& entries, int first)
{
    uint64_t total = 0;
    for (int i = first; i < entries.GetCount(); ++i)
    {
        total += entries[i].mDataSize;
    }
    return SkipFileBytes(total);
}

bool CoreStreamReader::SkipFileBytes(uint64_t total)
{
    uint64_t position = mSource->GetPos();
    uint64_t size = mSource->GetLength();
    if (position > size || total > size - position)
    {
        Fail("the objects of a record run past the end of the file");
        return false;
    }
    if (total != 0 && (!mSource->Skip(static_cast<int64_t>(total)) || mSource->HasError()))
    {
        Fail("cannot skip %llu bytes at offset %llu", static_cast<unsigned long long>(total),
             static_cast<unsigned long long>(position));
        return false;
    }
    return true;
}

// The fields of a record's header, read in full before any object's data replaces the header in the block.
struct CoreStreamReader::RecordHeader
{
    String mClassName;
    uint32_t mObjectCount = 0;
    AttributeLayout mLayout;
    uint32_t mHasIdentifiers = 0;
    uint32_t mHasStreamLocations = 0;
};

bool CoreStreamReader::ReadRecord(LoadProgress* progress)
{
    RecordHeader header;
    Array<ObjectEntry> entries;
    if (!ReadRecordHeader(header, progress) || !ReadObjectEntries(header, entries) || !CheckCountWords(header, entries))
    {
        return false;
    }
    RecordConversionProgram program;
    Array<uint32_t> counts;
    counts.SetCount(entries.IsEmpty() ? 0 : static_cast<int>(header.mLayout.mCountSlots));
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        const ObjectEntry& entry = entries[i];
        bool found = false;
        if (!TakeExistingObject(header, entry, found))
        {
            return false;
        }
        if (found)
        {
            continue;
        }
        if (!ReadBlock(entry.mDataSize, progress))
        {
            return false;
        }
        CoreObject* object = CreateObject(header, entries.GetCount() - i);
        if (object == nullptr)
        {
            // The record's remaining objects are not made; their data is stepped over so the next record is found.
            return SkipObjectData(entries, i + 1);
        }
        if (!AdoptObject(header, entry, object, program) || !ReadCountWords(header, entry, counts) ||
            !ReadAttributeValues(program, object, counts))
        {
            return false;
        }
        RegisterStreamedData(header, entry, object);
        if (!ReadOwnData(header, object))
        {
            return false;
        }
    }
    return true;
}

bool CoreStreamReader::ReadRecordHeader(RecordHeader& header, LoadProgress* progress)
{
    if (mFailed)
    {
        return false;
    }
    uint32_t length = 0;
    if (!AlignFile(mSource) || !mSource->Read(&length, 4) || mSource->HasError())
    {
        Fail("the file ends without its end marker");
        return false;
    }
    if (length == kEndOfFile)
    {
        return false;
    }
    if (!ReadBlock(length, progress))
    {
        return false;
    }
    if (!ReadStringReference(header.mClassName) || !ReadAlignedWord(header.mObjectCount) ||
        !ReadAttributeLayout(header.mLayout, *this) || !ReadAlignedWord(header.mHasIdentifiers) ||
        !ReadAlignedWord(header.mHasStreamLocations))
    {
        HasFailed();
        return false;
    }
    uint64_t entrySize = 8 + (header.mHasIdentifiers != 0 ? 16 : 0) + (header.mHasStreamLocations != 0 ? 8 : 0);
    if (header.mObjectCount > GetRemaining() / entrySize)
    {
        Fail("record of \"%s\" claims %u objects, more than its header holds", header.mClassName.GetText(),
             header.mObjectCount);
        return false;
    }
    if (header.mHasStreamLocations != 0 && gGlobalContext.mStreamingManager == nullptr)
    {
        // Without a streaming manager nothing of this record or the ones after it is read.
        return false;
    }
    return true;
}

bool CoreStreamReader::ReadObjectEntries(const RecordHeader& header, Array<ObjectEntry>& entries)
{
    entries.Reserve(static_cast<int>(header.mObjectCount));
    for (uint32_t i = 0; i < header.mObjectCount; ++i)
    {
        ObjectEntry entry;
        ReadWord(entry.mDataSize);
        ReadWord(entry.mFileIndex);
        if (header.mHasIdentifiers != 0)
        {
            ReadArray(entry.mIdentifier.mWords, 4, 4);
        }
        if (header.mHasStreamLocations != 0)
        {
            ReadWord(entry.mStreamOffset);
            ReadWord(entry.mStreamSize);
        }
        entries.Add(entry);
    }
    return !HasFailed();
}

bool CoreStreamReader::CheckCountWords(const RecordHeader& header, const Array<ObjectEntry>& entries)
{
    uint32_t largest = 0;
    for (const ObjectEntry& entry : entries)
    {
        largest = entry.mDataSize > largest ? entry.mDataSize : largest;
    }
    uint64_t position = mSource->GetPos();
    uint64_t size = mSource->GetLength();
    uint64_t left = position < size ? size - position : 0;
    if (!entries.IsEmpty() && header.mLayout.mCountSlots > (largest < left ? largest : left) / 4)
    {
        Fail("record of \"%s\" claims %u count words, more than its objects' data holds", header.mClassName.GetText(),
             header.mLayout.mCountSlots);
        return false;
    }
    return true;
}

bool CoreStreamReader::TakeExistingObject(const RecordHeader& header, const ObjectEntry& entry, bool& found)
{
    found = false;
    if (header.mHasIdentifiers == 0 || mIdentifiers == nullptr)
    {
        return true;
    }
    CoreObject** existing = mIdentifiers->Find(entry.mIdentifier);
    if (existing == nullptr)
    {
        return true;
    }
    found = true;
    CoreObject* object = *existing;
    if (mExisting != nullptr)
    {
        object->AddRef();
        mExisting->Add(object);
    }
    if (!SkipFileBytes(entry.mDataSize))
    {
        return false;
    }
    mFixups->MapIndex(entry.mFileIndex, object);
    return true;
}

CoreObject* CoreStreamReader::CreateObject(const RecordHeader& header, int objectsLeft)
{
    SendCreateCallback callback(mDatabase);
    CoreObject* object = ClassRegistry::CreateObjectByName(header.mClassName, callback);
    if (object == nullptr)
    {
        ReportObjectFileError("Object file '%s': no object of class \"%s\" can be created; %d objects skipped",
                              mPath.GetText(), header.mClassName.GetText(), objectsLeft);
    }
    return object;
}

bool CoreStreamReader::AdoptObject(const RecordHeader& header, const ObjectEntry& entry, CoreObject* object,
                                   RecordConversionProgram& program)
{
    object->AddRef();
    if (mCreated != nullptr)
    {
        mCreated->Add(object);
    }
    if (program.mBuilt == 0 && !BuildConversionProgram(program, header.mLayout, object, *this))
    {
        return false;
    }
    mFixups->MapIndex(entry.mFileIndex, object);
    if (header.mHasIdentifiers != 0 && mIdentifiers != nullptr && !mIdentifiers->Contains(entry.mIdentifier))
    {
        mIdentifiers->Insert(entry.mIdentifier, object);
        mEnteredIdentifiers.Add(entry.mIdentifier);
    }
    return true;
}

bool CoreStreamReader::ReadCountWords(const RecordHeader& header, const ObjectEntry& entry, Array<uint32_t>& counts)
{
    if (static_cast<uint64_t>(header.mLayout.mCountSlots) * 4 > GetRemaining())
    {
        Fail("object %u of \"%s\" is shorter than its %u count words", entry.mFileIndex, header.mClassName.GetText(),
             header.mLayout.mCountSlots);
        return false;
    }
    ReadArray(counts.GetData(), header.mLayout.mCountSlots, 4);
    return true;
}

bool CoreStreamReader::ReadAttributeValues(RecordConversionProgram& program, CoreObject* object,
                                           const Array<uint32_t>& counts)
{
    if (!RunConversionProgram(program, *this, object, counts, *mFixups))
    {
        HasFailed();
        return false;
    }
    return true;
}

void CoreStreamReader::RegisterStreamedData(const RecordHeader& header, const ObjectEntry& entry, CoreObject* object)
{
    if (header.mHasStreamLocations == 0)
    {
        return;
    }
    if ((object->GetReferenceWord() & ObjectFlagNoStreaming) != 0)
    {
        mFlags &= static_cast<uint8_t>(~kFlagStreamFile);
    }
    else if (gGlobalContext.mStreamingManager != nullptr && entry.mStreamSize != 0)
    {
        RegisterStreamLocation(gGlobalContext.mStreamingManager, object, mStreamPath, entry.mStreamOffset,
                               entry.mStreamSize);
        object->SetReferenceFlags(ObjectFlagStreamed, true);
    }
}

bool CoreStreamReader::ReadOwnData(const RecordHeader& header, CoreObject* object)
{
    mBlock.Align(16);
    object->ReadBinary(*this);
    mBlock.Align(16);
    if (header.mHasStreamLocations != 0)
    {
        mFlags |= kFlagStreamFile;
    }
    return !HasFailed();
}

void CoreStreamReader::ForgetIdentifiers()
{
    if (mIdentifiers != nullptr)
    {
        for (const ObjectIdentifier& identifier : mEnteredIdentifiers)
        {
            mIdentifiers->Remove(identifier);
        }
    }
    mEnteredIdentifiers.Clear(false);
}
