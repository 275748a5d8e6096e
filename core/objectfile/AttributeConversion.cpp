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

#include <cstring>

namespace
{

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
                    Append(program, StepResize, match->mAttribute, 0, 0, countSlot, -1);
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
            if (!sameForm || list)
            {
                reader.Fail("Error in file format, attribute [%s] of corestructs is incompatible with this version of "
                            "Core. Please reconvert your .Core files",
                            file.mName.GetText());
                return false;
            }
            Append(program, StepStructs, match->mAttribute, elementSize, count, -1, match->mMemberOffset);
            continue;
        }
        if (sameForm && !list)
        {
            Append(program, StepCopy, match->mAttribute, elementSize, count, -1, match->mMemberOffset);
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
                    break;
                }
                void* member = step.mMemberOffset >= 0 ? attribute->GetMemberAddress(target) : nullptr;
                if (bytes > static_cast<uint64_t>(attribute->GetValueSize()))
                {
                    reader.SkipBytes(bytes);
                }
                else if (member != nullptr)
                {
                    reader.ReadBytes(member, bytes);
                }
                else
                {
                    ScratchValue value(program, attribute, target);
                    reader.ReadBytes(value.GetAddress(), bytes);
                    value.WriteBack(target);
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
                uint32_t count = counts[step.mCountSlot];
                if (count > reader.GetRemaining() / 4)
                {
                    reader.Fail("a list of %u elements runs past the end of its object's data", count);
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
                // Structure values derive from CoreStruct alone, so the structure part is at the value's address.
                reader.AlignBlock(8);
                void* member = step.mMemberOffset >= 0 ? attribute->GetMemberAddress(target) : nullptr;
                if (member != nullptr)
                {
                    static_cast<CoreStruct*>(member)->ReadBinary(reader);
                }
                else
                {
                    ScratchValue value(program, attribute, target);
                    static_cast<CoreStruct*>(value.GetAddress())->ReadBinary(reader);
                    if (!reader.HasFailed())
                    {
                        value.WriteBack(target);
                    }
                }
                if (reader.HasFailed())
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
