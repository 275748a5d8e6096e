#include "core/objectfile/CoreStreamReader.h"

#include "base/containers/PathString.h"
#include "base/files/Stream.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/CountedLists.h"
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
constexpr uint32_t kChunkAlignment = 4;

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
    Heap::Free(mFile.GetBegin());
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

bool CoreStreamReader::FailPastBlock()
{
    Fail("a read runs past the end of its block");
    return false;
}

bool CoreStreamReader::ReadHeader(Stream* file)
{
    if (!mFile.ReadRestOf(*file))
    {
        if (file->HasError())
        {
            Fail("the file cannot be read");
        }
        else
        {
            Fail("the file of %llu bytes does not fit into memory", static_cast<unsigned long long>(file->GetLength()));
        }
        return false;
    }
    if (mFile.GetRemaining() < sizeof(kMagic) + 1 || std::memcmp(mFile.GetCurrent(), kMagic, sizeof(kMagic)) != 0)
    {
        Fail("not an object file (the header is not \"Core<1.77><PSX2>\")");
        return false;
    }
    mFile.Advance(sizeof(kMagic));
    mFlags = *mFile.GetCurrent();
    mFile.Advance(1);
    if ((mFlags & kFlagStreamFile) != 0)
    {
        mStreamPath = PathString::GetWithoutExtension(mPath);
        mStreamPath += ".CoreStream";
    }
    return true;
}

bool CoreStreamReader::ReadChunkLength(uint32_t& length)
{
    // Chunks are aligned from the file's start; a file that ends inside the padding has no chunk.
    mFile.AlignTo(kChunkAlignment);
    if (mFile.GetOffset() % kChunkAlignment != 0 || mFile.GetRemaining() < sizeof(length))
    {
        return false;
    }
    std::memcpy(&length, mFile.GetCurrent(), sizeof(length));
    mFile.Advance(sizeof(length));
    return true;
}

bool CoreStreamReader::ReadBlock(uint32_t length, LoadProgress* progress)
{
    // The length comes from the file: nothing is allocated for more than the file still holds.
    if (length > mFile.GetRemaining())
    {
        Fail("a block of %u bytes at offset %llu runs past the end of the file (%llu bytes)", length,
             static_cast<unsigned long long>(mFile.GetOffset()), static_cast<unsigned long long>(mFile.GetSize()));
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
    if (length > 0)
    {
        std::memcpy(mBuffer, mFile.GetCurrent(), length);
        mFile.Advance(length);
    }
    if (progress != nullptr)
    {
        progress->Update(static_cast<float>(mFile.GetOffset()), static_cast<float>(mFile.GetSize()));
    }
    return true;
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
    mBlock.AlignTo(4);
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
    if (!ReadChunkLength(length))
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
        String text(reinterpret_cast<const char*>(mBlock.GetCurrent()), static_cast<int>(size));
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
    if (total > mFile.GetRemaining())
    {
        Fail("the objects of a record run past the end of the file");
        return false;
    }
    mFile.Advance(total);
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
    if (mCreated != nullptr && mCreated->GetCapacity() - mCreated->GetCount() < entries.GetCount())
    {
        // A file of many records grows the list by doubling, not by a copy per record.
        int needed = mCreated->GetCount() + entries.GetCount();
        mCreated->Reserve(needed > 2 * mCreated->GetCapacity() ? needed : 2 * mCreated->GetCapacity());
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
        mFixups->BeginObject();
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
    if (!ReadChunkLength(length))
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
    uint64_t left = mFile.GetRemaining();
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
        AddCounted(*mExisting, object);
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
    // Bare by the loader's rule: each object it makes comes with one reference, which the created list carries to the
    // load, and the load gives back or hands on to its caller.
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
    mBlock.AlignTo(16);
    object->ReadBinary(*this);
    mBlock.AlignTo(16);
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
