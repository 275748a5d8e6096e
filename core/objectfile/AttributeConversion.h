#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

class AttributeRecord;
class CoreObject;
class CoreStreamReader;
class ReferenceFixups;

// One attribute of a record's layout: as the file stored it, or as the compiled class has it.
struct AttributeLayoutEntry
{
    String mName;           // "Category.Name", or the bare name
    uint32_t mTypeCode = 0; // bit 31 list, bits 23/15 object references, bit 7 structures
    uint32_t mSizeWord = 0; // element size in bits 28-31, bytes of one value in bits 0-27; 0xFFFFFFFF text
    int32_t mMemberOffset = -1;
    AttributeRecord* mAttribute = nullptr; // class side only
};

// How a record's attribute values lie in each object's data ("corestructs"), or how a class holds them.
struct AttributeLayout
{
    uint32_t mCountSlots = 0;
    Array<AttributeLayoutEntry> mEntries;
};

enum ConversionOperation : uint8_t
{
    StepCopy = 0x10,
    StepReferences = 0x30,
    StepSkip = 0x40,
    StepSkipText = 0x50,
    StepSkipReferences = 0x51,
    StepResize = 0x60,
    StepText = 0x70,
    StepStructs = 0x80,
};

struct ConversionStep
{
    uint8_t mOperation = 0;
    AttributeRecord* mAttribute = nullptr;
    uint8_t mElementSize = 0;
    // Values of the step per element count word (of a list), or in all. StepStructs: 1, a structure per element.
    // StepResize: the fewest bytes from one element's start to the next in the object's data, so that a count the
    // data cannot hold is refused before the list grows.
    int32_t mCount = 0;
    int32_t mCountSlot = -1;
    int32_t mMemberOffset = -1;
    // StepCopy: the bytes of one value of the attribute in memory (a wider stored value is stepped over).
    int32_t mValueSize = 0;
};

// The steps that turn one record's stored values into its objects' attributes: built once per record from the file's
// layout and the class of its first object, run once per object.
struct RecordConversionProgram
{
    uint8_t mBuilt = 0;
    Array<ConversionStep> mSteps;
    // Values reached through accessors are assembled here.
    Array<uint8_t> mScratch;
};

// Element size (1, 2, 8, else 4) and element count of a size word.
uint32_t GetElementSize(uint32_t sizeWord);
uint32_t GetElementCount(uint32_t sizeWord);

// The count slot total, the entries and their four words each, from the reader's block. False when the block ends
// first or a name index is past the string table.
[[nodiscard]] bool ReadAttributeLayout(AttributeLayout& out, CoreStreamReader& reader);
// One entry per attribute of the object's class, by member offset (accessor values, -1, first).
void BuildClassLayout(AttributeLayout& out, CoreObject* object);
// False, with a report, when the file's layout cannot be read into this class: a structure attribute the class lost,
// or a count slot the file's total does not hold.
bool BuildConversionProgram(RecordConversionProgram& program, const AttributeLayout& fileLayout,
                            CoreObject* firstObject, CoreStreamReader& reader);
// False, with the reader failed, when the object's data runs out before the values do.
bool RunConversionProgram(RecordConversionProgram& program, CoreStreamReader& reader, CoreObject* object,
                          const Array<uint32_t>& counts, ReferenceFixups& fixups);
