#include "core/objectfile/AttributeConversion.h"

#include "base/containers/PathString.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/CoreObject.h"
#include "core/object/CoreStruct.h"
#include "core/object/QuickSort.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/objectfile/ReferenceFixups.h"

#include <cstdint>
#include <cstring>

namespace
{

// The fewest bytes from one list element's start to the next: a reference is a word at least; a structure starts at
// a multiple of 8 and reads something.
constexpr int32_t kReferenceStride = 4;
constexpr int32_t kStructureStride = 8;
constexpr uint32_t kStructureAlignment = 8;

bool IsList(uint32_t typeCode, uint32_t sizeWord)
{
    return (typeCode & kTypeCodeListBit) != 0 && sizeWord != kBinaryFormText;
}

bool IsReference(uint32_t typeCode)
{
    return (typeCode & kTypeCodeReferenceKindMask) != 0;
}

bool IsStructure(uint32_t typeCode)
{
    return (typeCode & kTypeCodeStructureBit) != 0;
}

// The bit flag's value is a masked word: it is written through the record, never copied over the whole word.
bool IsBitFlag(const AttributeRecord* record)
{
    return record->GetTypeCode() == kTypeCodeBool && record->GetBinaryForm() == MakeBinaryForm(4, 4);
}

void Append(RecordConversionProgram& program, uint8_t operation, AttributeRecord* attribute, uint32_t elementSize,
            int32_t count, int32_t slot, int32_t memberOffset)
{
    ConversionStep step;
    step.mOperation = operation;
    step.mAttribute = attribute;
    step.mElementSize = static_cast<uint8_t>(elementSize);
    step.mCount = count;
    step.mCountSlot = slot;
    step.mMemberOffset = memberOffset;
    program.mSteps.Add(step);
}

// A value of the attribute's type in the program's scratch buffer, holding the object's current value.
class ScratchValue
{
public:
    ScratchValue(RecordConversionProgram& program, AttributeRecord* attribute, SerializableObject* object)
        : mAttribute(attribute)
    {
        int32_t size = attribute->GetValueSize();
        if (program.mScratch.GetCount() < size)
        {
            program.mScratch.SetCount(size);
        }
        mAddress = program.mScratch.GetData();
        mSize = static_cast<uint32_t>(size);
        attribute->ConstructValue(mAddress);
        attribute->GetValue(object, mAddress);
    }
    ~ScratchValue() { mAttribute->DestroyValue(mAddress); }

    void WriteBack(SerializableObject* object) { mAttribute->SetValue(object, mAddress, kAttributeReasonDefault); }
    void* GetAddress() const { return mAddress; }
    uint32_t GetSize() const { return mSize; }

private:
    AttributeRecord* mAttribute;
    void* mAddress;
    uint32_t mSize;
};

// Reads one reference value (and an external link's names); queues the fix-up when an attribute is given.
bool ReadReference(CoreStreamReader& reader, ReferenceFixups* fixups, CoreObject* owner, AttributeRecord* attribute,
                   int32_t element)
{
    uint32_t value = 0;
    if (!reader.ReadAlignedWord(value))
    {
        return false;
    }
    if (value == SerializableObject::kExternalReference)
    {
        String file;
        String name;
        if (!reader.ReadStringReference(file) || !reader.ReadStringReference(name))
        {
            return false;
        }
        if (attribute != nullptr)
        {
            ExternalReferenceFixup fixup;
            fixup.mOwner = owner;
            fixup.mReferencedClass = attribute->GetReferencedClass();
            fixup.mAttribute = attribute;
            fixup.mElementIndex = element;
            fixup.mObjectName = name;
            fixup.mFileName = file;
            fixups->AddExternal(fixup);
        }
    }
    else if (value != SerializableObject::kNullReference && attribute != nullptr)
    {
        LocalReferenceFixup fixup;
        fixup.mOwner = owner;
        fixup.mReferencedClass = attribute->GetReferencedClass();
        fixup.mAttribute = attribute;
        fixup.mElementIndex = element;
        fixup.mFileIndex = value;
        fixups->AddLocal(fixup);
    }
    reader.AlignBlock(4);
    return true;
}

// One plain value: into its member, or through the attribute's value (a block value, accessors). A value wider than
// the class's is stepped over. The program knows the member's offset (the attribute's place in a SerializableObject)
// and the value's size, so the values of every object are placed without asking the attribute.
void CopyValue(RecordConversionProgram& program, CoreStreamReader& reader, const ConversionStep& step,
               SerializableObject* target, uint64_t bytes)
{
    AttributeRecord* attribute = step.mAttribute;
    // A bool holds only 0 or 1: any other byte of the file would be an invalid bool in memory, so it reads as true.
    const bool boolean = attribute->GetTypeCode() == kTypeCodeBool && step.mValueSize == 1;
    auto normalise = [boolean](uint8_t* byte)
    {
        if (boolean)
        {
            *byte = *byte != 0 ? 1 : 0;
        }
    };
    if (bytes > static_cast<uint64_t>(step.mValueSize))
    {
        reader.SkipBytes(bytes);
    }
    else if (step.mMemberOffset >= 0)
    {
        uint8_t* member = reinterpret_cast<uint8_t*>(target) + step.mMemberOffset;
        reader.ReadBytes(member, bytes);
        normalise(member);
    }
    else
    {
        ScratchValue value(program, attribute, target);
        reader.ReadBytes(value.GetAddress(), bytes);
        normalise(static_cast<uint8_t*>(value.GetAddress()));
        value.WriteBack(target);
    }
}

// The elements of a plain list, resized to `count` by the step before, as they lie in the file: into the list's
// element storage, wherever the list lives (member, block, getter). A list without storage skips them.
bool CopyListElements(CoreStreamReader& reader, const ConversionStep& step, SerializableObject* target, uint32_t count,
                      uint64_t bytes)
{
    AttributeRecord* attribute = step.mAttribute;
    if (count == 0)
    {
        return true;
    }
    uint8_t* first = static_cast<uint8_t*>(attribute->GetElementAddress(target, 0));
    if (first == nullptr)
    {
        reader.SkipBytes(bytes);
        return true;
    }
    // The elements must lie one after the other, each as wide as in the file, or the copy would run past them.
    uint64_t width = bytes / count;
    uint8_t* last = static_cast<uint8_t*>(attribute->GetElementAddress(target, static_cast<int>(count - 1)));
    if (last == nullptr || static_cast<uint64_t>(last - first) != (count - 1) * width)
    {
        reader.Fail("attribute [%s]: the list does not hold %u elements of %llu bytes",
                    attribute->GetQualifiedName().GetText(), count, static_cast<unsigned long long>(width));
        return false;
    }
    return reader.ReadBytes(first, bytes);
}

// The records of a list, resized by the step before, each reading itself at a multiple of 8 in place: the references
// they queue point into the list's elements, which stay where they are until the references are resolved.
bool ReadListStructures(CoreStreamReader& reader, AttributeRecord* attribute, SerializableObject* target,
                        uint64_t count)
{
    for (uint64_t j = 0; j < count; ++j)
    {
        reader.AlignBlock(kStructureAlignment);
        // Structure values derive from CoreStruct alone, so the structure part is at the element's address.
        void* element = attribute->GetElementAddress(target, static_cast<int>(j));
        if (element == nullptr)
        {
            reader.Fail("attribute [%s] has no list to read its records into", attribute->GetQualifiedName().GetText());
            return false;
        }
        static_cast<CoreStruct*>(element)->ReadBinary(reader);
        if (reader.HasFailed())
        {
            return false;
        }
    }
    return true;
}

// Whether a fix-up queued from the given one on stores into the bytes [begin, begin + size).
bool FixupsStoreInto(const ReferenceFixups& fixups, int firstLocal, int firstExternal, const void* begin, uint32_t size)
{
    const uint8_t* low = static_cast<const uint8_t*>(begin);
    auto inside = [low, size](void** destination)
    {
        const uint8_t* address = reinterpret_cast<const uint8_t*>(destination);
        return address >= low && address < low + size;
    };
    const Array<LocalReferenceFixup>& locals = fixups.GetLocalFixups();
    for (int i = firstLocal; i < locals.GetCount(); ++i)
    {
        if (inside(locals[i].mDestination))
        {
            return true;
        }
    }
    const Array<ExternalReferenceFixup>& externals = fixups.GetExternalFixups();
    for (int i = firstExternal; i < externals.GetCount(); ++i)
    {
        if (inside(externals[i].mDestination))
        {
            return true;
        }
    }
    return false;
}

// One structure value, at a multiple of 8: in place where it has storage (member or block), so the references it
// queues are stored there once resolved; otherwise (accessors) into a scratch value written back through the setter.
// A scratch value is gone by the time references are resolved: one that queued references into itself fails the load.
bool ReadStructure(RecordConversionProgram& program, CoreStreamReader& reader, AttributeRecord* attribute,
                   SerializableObject* target, ReferenceFixups& fixups)
{
    reader.AlignBlock(kStructureAlignment);
    // Structure values derive from CoreStruct alone, so the structure part is at the value's address.
    if (void* stored = attribute->GetMemberAddress(target))
    {
        static_cast<CoreStruct*>(stored)->ReadBinary(reader);
        return !reader.HasFailed();
    }
    int firstLocal = fixups.GetLocalFixups().GetCount();
    int firstExternal = fixups.GetExternalFixups().GetCount();
    ScratchValue value(program, attribute, target);
    static_cast<CoreStruct*>(value.GetAddress())->ReadBinary(reader);
    if (reader.HasFailed())
    {
        return false;
    }
    if (FixupsStoreInto(fixups, firstLocal, firstExternal, value.GetAddress(), value.GetSize()))
    {
        reader.Fail("attribute [%s] is reached through accessors: the references of its structure have nowhere to go",
                    attribute->GetQualifiedName().GetText());
        return false;
    }
    value.WriteBack(target);
    return true;
}

} // namespace

uint32_t GetElementSize(uint32_t sizeWord)
{
    uint32_t code = sizeWord >> 28;
    return code == 1 || code == 2 || code == 8 ? code : 4;
}

uint32_t GetElementCount(uint32_t sizeWord)
{
    return (sizeWord & 0x0fffffffu) / GetElementSize(sizeWord);
}

bool ReadAttributeLayout(AttributeLayout& out, CoreStreamReader& reader)
{
    out.mEntries.Clear(true);
    uint32_t count = 0;
    if (!reader.ReadAlignedWord(out.mCountSlots) || !reader.ReadAlignedWord(count))
    {
        return false;
    }
    // Four words per entry: a count the block cannot hold is refused before anything is allocated for it.
    if (count > reader.GetRemaining() / 16)
    {
        reader.Fail("the attribute layout claims %u entries, more than its record header holds", count);
        return false;
    }
    out.mEntries.Reserve(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        AttributeLayoutEntry entry;
        uint32_t offset = 0;
        if (!reader.ReadStringReference(entry.mName) || !reader.ReadAlignedWord(entry.mTypeCode) ||
            !reader.ReadAlignedWord(entry.mSizeWord) || !reader.ReadAlignedWord(offset))
        {
            return false;
        }
        entry.mMemberOffset = static_cast<int32_t>(offset);
        out.mEntries.Add(entry);
    }
    return true;
}

void BuildClassLayout(AttributeLayout& out, CoreObject* object)
{
    out.mEntries.Clear(true);
    out.mCountSlots = 0;
    const Array<AttributeRecord*>& attributes = object->GetClassDescriptor()->GetAttributes();
    out.mEntries.Reserve(attributes.GetCount());
    for (AttributeRecord* record : attributes)
    {
        AttributeLayoutEntry entry;
        entry.mName = record->GetQualifiedName();
        entry.mTypeCode = record->GetTypeCode();
        entry.mSizeWord = record->GetBinaryForm();
        bool member = !record->IsInBlock() && record->GetLocation() > 0 && !IsBitFlag(record);
        entry.mMemberOffset = member ? record->GetLocation() - 1 : -1;
        entry.mAttribute = record;
        out.mEntries.Add(entry);
    }
    if (out.mEntries.GetCount() > 1)
    {
        QuickSort(out.mEntries.GetData(), 0, out.mEntries.GetCount() - 1,
                  [](const AttributeLayoutEntry& a, const AttributeLayoutEntry& b)
                  { return a.mMemberOffset < b.mMemberOffset; });
    }
}

bool BuildConversionProgram(RecordConversionProgram& program, const AttributeLayout& fileLayout,
                            CoreObject* firstObject, CoreStreamReader& reader)
{
    AttributeLayout classLayout;
    BuildClassLayout(classLayout, firstObject);
    program.mBuilt = 1;
    program.mSteps.Clear(true);

    uint32_t slot = 0;
    Array<const AttributeLayoutEntry*> recordLists;
    for (const AttributeLayoutEntry& file : fileLayout.mEntries)
    {
        const AttributeLayoutEntry* match = nullptr;
        for (const AttributeLayoutEntry& entry : classLayout.mEntries)
        {
            if (entry.mTypeCode == file.mTypeCode && entry.mName == file.mName)
            {
                match = &entry;
                break;
            }
        }
        // The records of a list hold the references read into them until the file has been read; a second value of
        // the list would move or drop them under those references.
        if (match != nullptr && IsStructure(match->mTypeCode) && (match->mTypeCode & kTypeCodeListBit) != 0)
        {
            if (recordLists.Contains(match))
            {
                reader.Fail("attribute [%s] is given twice", file.mName.GetText());
                return false;
            }
            recordLists.Add(match);
        }
        bool list = IsList(file.mTypeCode, file.mSizeWord);
        if (list && slot >= fileLayout.mCountSlots)
        {
            reader.Fail("attribute [%s] needs count slot %u of %u", file.mName.GetText(), slot, fileLayout.mCountSlots);
            return false;
        }
        int32_t countSlot = list ? static_cast<int32_t>(slot) : -1;
        uint32_t elementSize = GetElementSize(file.mSizeWord);
        int32_t count = static_cast<int32_t>(GetElementCount(file.mSizeWord));
        if (list)
        {
            ++slot;
        }

        if (file.mSizeWord == kBinaryFormText)
        {
            Append(program, match != nullptr ? StepText : StepSkipText, match != nullptr ? match->mAttribute : nullptr,
                   0, 0, -1, -1);
            continue;
        }
        // Values whose stored form is not the class's are skipped, never copied into a member of another size.
        bool sameForm = match != nullptr && match->mSizeWord == file.mSizeWord;
        if (IsReference(file.mTypeCode))
        {
            if (sameForm)
            {
                if (list)
                {
                    Append(program, StepResize, match->mAttribute, 0, kReferenceStride, countSlot, -1);
                }
                Append(program, StepReferences, match->mAttribute, 4, count, countSlot, match->mMemberOffset);
            }
            else
            {
                Append(program, StepSkipReferences, nullptr, 0, count, countSlot, -1);
            }
            continue;
        }
        if (IsStructure(file.mTypeCode))
        {
            // A structure reads its own fields, so one the class does not have (or has in another form) cannot be
            // stepped over.
            if (!sameForm)
            {
                reader.Fail("Error in file format, attribute [%s] of corestructs is incompatible with this version of "
                            "Core. Please reconvert your .Core files",
                            file.mName.GetText());
                return false;
            }
            if (list)
            {
                Append(program, StepResize, match->mAttribute, 0, kStructureStride, countSlot, -1);
            }
            Append(program, StepStructs, match->mAttribute, elementSize, 1, countSlot, match->mMemberOffset);
            continue;
        }
        if (sameForm)
        {
            if (list)
            {
                Append(program, StepResize, match->mAttribute, 0, count * static_cast<int32_t>(elementSize), countSlot,
                       -1);
            }
            Append(program, StepCopy, match->mAttribute, elementSize, count, countSlot, match->mMemberOffset);
            program.mSteps.GetLast().mValueSize = match->mAttribute->GetValueSize();
        }
        else
        {
            Append(program, StepSkip, nullptr, elementSize, count, countSlot, -1);
        }
    }
    return true;
}

bool RunConversionProgram(RecordConversionProgram& program, CoreStreamReader& reader, CoreObject* object,
                          const Array<uint32_t>& counts, ReferenceFixups& fixups)
{
    SerializableObject* target = object;
    for (const ConversionStep& step : program.mSteps)
    {
        uint64_t n = static_cast<uint64_t>(step.mCount);
        if (step.mCountSlot >= 0)
        {
            if (step.mCountSlot >= counts.GetCount())
            {
                reader.Fail("a list has no count word");
                return false;
            }
            n *= counts[step.mCountSlot];
        }
        AttributeRecord* attribute = step.mAttribute;
        switch (step.mOperation)
        {
            case StepCopy:
            case StepSkip:
            {
                if (step.mElementSize > 1)
                {
                    reader.AlignBlock(step.mElementSize);
                }
                uint64_t bytes = n * step.mElementSize;
                if (bytes > reader.GetRemaining())
                {
                    reader.Fail("a value runs past the end of its object's data");
                    return false;
                }
                if (step.mOperation == StepSkip)
                {
                    reader.SkipBytes(bytes);
                }
                else if (step.mCountSlot >= 0)
                {
                    if (!CopyListElements(reader, step, target, counts[step.mCountSlot], bytes))
                    {
                        return false;
                    }
                }
                else
                {
                    CopyValue(program, reader, step, target, bytes);
                }
                break;
            }
            case StepReferences:
            case StepSkipReferences:
            {
                reader.AlignBlock(4);
                // Every element takes a word at least: a count the data cannot hold is refused before the walk.
                if (n > reader.GetRemaining() / 4)
                {
                    reader.Fail("a reference list runs past the end of its object's data");
                    return false;
                }
                for (uint64_t j = 0; j < n; ++j)
                {
                    int32_t element = static_cast<int32_t>(j);
                    if (step.mOperation == StepReferences)
                    {
                        attribute->StoreReference(target, nullptr, element, -1);
                    }
                    if (!ReadReference(reader, &fixups, object, step.mOperation == StepReferences ? attribute : nullptr,
                                       element))
                    {
                        return false;
                    }
                }
                break;
            }
            case StepSkipText:
            {
                String text;
                if (!reader.ReadStringReference(text))
                {
                    return false;
                }
                break;
            }
            case StepResize:
            {
                uint64_t count = counts[step.mCountSlot];
                uint64_t stride = step.mCount > 0 ? static_cast<uint64_t>(step.mCount) : 1;
                if (count > 0 && ((count - 1) * stride + 1 > reader.GetRemaining() || count > INT32_MAX))
                {
                    reader.Fail("a list of %llu elements runs past the end of its object's data",
                                static_cast<unsigned long long>(count));
                    return false;
                }
                attribute->ResizeList(target, static_cast<int>(count));
                break;
            }
            case StepText:
            {
                String text;
                if (!reader.ReadStringReference(text))
                {
                    return false;
                }
                uint32_t code = attribute->GetTypeCode();
                if (code == kTypeCodeString)
                {
                    attribute->SetValue(target, &text, kAttributeReasonDefault);
                }
                else if (code == kTypeCodePath)
                {
                    PathString path(text);
                    attribute->SetValue(target, &path, kAttributeReasonDefault);
                }
                else
                {
                    attribute->FromText(target, text, kAttributeReasonDefault);
                }
                break;
            }
            case StepStructs:
            {
                bool read = step.mCountSlot >= 0 ? ReadListStructures(reader, attribute, target, n)
                                                 : ReadStructure(program, reader, attribute, target, fixups);
                if (!read)
                {
                    return false;
                }
                break;
            }
            default:
                break;
        }
        if (reader.HasFailed())
        {
            return false;
        }
    }
    return true;
}
