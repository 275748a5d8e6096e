#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

#include <cstdint>

class ClassDescriptor;
class CoreObject;
class ReferenceAttribute;
class SerializableObject;

// Why a value is written; setters receive it. Defaults, copies and object-file fix-ups write with 0; the re-apply
// after MsgInit and the rewiring of reference lists with 1; changes by text, by typed set by name and the rewiring of
// single references with 2.
constexpr int kAttributeReasonDefault = 0;
constexpr int kAttributeReasonReapply = 1;
constexpr int kAttributeReasonChange = 2;

// Type codes: four characters read as one big-endian word, "FLOA" = 0x464C4F41.
constexpr uint32_t MakeTypeCode(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// Bits of the reference family's codes ("CORE" with the high bit of single letters set): on the first letter a list,
// on the second an uncounted object reference, on the third a counted resource reference, on the fourth a structure
// value that holds references. Comparisons that do not care which reference kind is meant mask out both kind bits.
constexpr uint32_t kTypeCodeListBit = 0x80000000u;
constexpr uint32_t kTypeCodeObjectReferenceBit = 0x00800000u;
constexpr uint32_t kTypeCodeResourceReferenceBit = 0x00008000u;
constexpr uint32_t kTypeCodeStructureBit = 0x00000080u;
constexpr uint32_t kTypeCodeReferenceKindMask = kTypeCodeObjectReferenceBit | kTypeCodeResourceReferenceBit;

constexpr uint32_t kTypeCodeFloat = MakeTypeCode("FLOA");
constexpr uint32_t kTypeCodeInt = MakeTypeCode("INT ");
constexpr uint32_t kTypeCodeUInt = MakeTypeCode("UINT");
constexpr uint32_t kTypeCodeUInt16 = MakeTypeCode("UNT2");
constexpr uint32_t kTypeCodeUInt8 = MakeTypeCode("UNT1");
constexpr uint32_t kTypeCodeBool = MakeTypeCode("BOOL");
constexpr uint32_t kTypeCodeChar = MakeTypeCode("CHAR");
constexpr uint32_t kTypeCodeString = MakeTypeCode("STR ");
constexpr uint32_t kTypeCodePath = MakeTypeCode("PATH");
constexpr uint32_t kTypeCodeColour = MakeTypeCode("RGBA");
constexpr uint32_t kTypeCodeVector2 = MakeTypeCode("FVC2");
constexpr uint32_t kTypeCodeVector3 = MakeTypeCode("FVC3");
constexpr uint32_t kTypeCodeFloatRange = MakeTypeCode("FRNG");
constexpr uint32_t kTypeCodeBox = MakeTypeCode("BBOX");
constexpr uint32_t kTypeCodeMatrix = MakeTypeCode("MPRJ");
constexpr uint32_t kTypeCodePolygon = MakeTypeCode("SPLG");
constexpr uint32_t kTypeCodeCore = MakeTypeCode("CORE");
constexpr uint32_t kTypeCodeObjectReference = kTypeCodeCore | kTypeCodeObjectReferenceBit;         // 0x43CF5245
constexpr uint32_t kTypeCodeResourceReference = kTypeCodeCore | kTypeCodeResourceReferenceBit;     // 0x434FD245
constexpr uint32_t kTypeCodeObjectReferenceList = kTypeCodeObjectReference | kTypeCodeListBit;     // 0xC3CF5245
constexpr uint32_t kTypeCodeResourceReferenceList = kTypeCodeResourceReference | kTypeCodeListBit; // 0xC34FD245
constexpr uint32_t kTypeCodeStructure = kTypeCodeCore | kTypeCodeStructureBit;                     // 0x434F52C5
// Lists held by value carry their element type's code with the list bit.
constexpr uint32_t kTypeCodeRecordArray = kTypeCodeStructure | kTypeCodeListBit; // 0xC34F52C5
constexpr uint32_t kTypeCodeFloatList = kTypeCodeFloat | kTypeCodeListBit;       // 0xC64C4F41
constexpr uint32_t kTypeCodeIntList = kTypeCodeInt | kTypeCodeListBit;           // 0xC94E5420
constexpr uint32_t kTypeCodeVector2List = kTypeCodeVector2 | kTypeCodeListBit;   // 0xC6564332
constexpr uint32_t kTypeCodeMatrixList = kTypeCodeMatrix | kTypeCodeListBit;     // 0xCD50524A

// The object-file form of values (GetBinaryForm): the element size in the top four bits, the bytes of one value in
// the low bits; values stored as text have no binary form.
constexpr uint32_t kBinaryFormText = 0xffffffffu;
constexpr uint32_t MakeBinaryForm(uint32_t elementSize, uint32_t width)
{
    return elementSize << 28 | width;
}

// Calls visit(line) for every non-empty line of the text, in order; lines end at line feeds, and whatever else they
// hold (blanks, carriage returns) stays part of them.
template <typename Visit>
void ForEachNonEmptyLine(const String& text, Visit&& visit)
{
    int start = 0;
    int length = text.GetLength();
    while (start < length)
    {
        int end = text.Find('\n', start);
        if (end < 0)
        {
            end = length;
        }
        if (end > start)
        {
            visit(text.Mid(start, end - start));
        }
        start = end + 1;
    }
}

// A key per value type, so that typed access can tell whether a caller's value is of the record's value type.
template <typename V>
const void* AttributeValueKey()
{
    static const char key = 0;
    return &key;
}

// One designer-visible property of a class: its category and name, where its value lives in an object and how the
// value is converted. A record is shared by reference count between a class and its subclasses (the entries of their
// descriptors' attribute lists are its holders) and deletes itself when its last holder releases it.
//
// The value lives in a member of the object (location = the member's byte offset from the object's SerializableObject
// part, plus 1), is reached through a getter and a setter of the object's class, or, when the record has neither a
// member nor a setter, in the object's extra block (location = its offset in the block once the class's block layout
// is computed, -1 before). Reading uses the getter when there is one, else the storage; writing uses the setter when
// there is one (passing the reason), else the storage.
//
// The attribute types derive from this and implement its type operations. Operations on an object whose value has no
// storage (a block value of an object without a block) read the default and write nothing.
class AttributeRecord
{
public:
    static constexpr uint32_t kInBlock = 0x80000000u;
    static constexpr uint32_t kHolderCountMask = 0x7fffffffu;

    // The holder count starts at 0; the location of a block value starts at -1.
    AttributeRecord(const char* category, const char* name, int32_t location, bool inBlock);
    virtual ~AttributeRecord();

    AttributeRecord& operator=(const AttributeRecord&) = delete;

    // Type operations.

    // A new record of the same type with the same category, name, location, accessors and default; no holders.
    virtual AttributeRecord* Clone() const = 0;
    virtual bool ValuesEqual(SerializableObject* a, SerializableObject* b) = 0;
    // Whether the value equals the record's default; never for references.
    virtual bool IsDefaultValue(SerializableObject* object);
    // Parses the text into the object's value; a text that does not parse changes nothing and gives false.
    virtual bool FromText(SerializableObject* object, const String& text, int reason) = 0;
    // The object's value as text, or the default's when the object is null.
    virtual bool ToText(SerializableObject* object, String& text) = 0;
    // Bytes of one value in memory, as GetValue writes it and SetValue reads it.
    virtual int32_t GetValueSize() const = 0;
    virtual void SetValue(SerializableObject* object, const void* value, int reason) = 0;
    // The value is written over a constructed value of the type at the address (ConstructValue makes one).
    virtual void GetValue(SerializableObject* object, void* value) = 0;
    virtual void SetToDefault(SerializableObject* object, int reason) = 0;
    virtual void CopyValue(SerializableObject* source, SerializableObject* target, int reason) = 0;
    // The class that references of the record name; null for other types.
    virtual ClassDescriptor* GetReferencedClass() const;
    virtual uint32_t GetTypeCode() const = 0;
    virtual void SetDefaultValue(const void* value);
    virtual bool GetDefaultValue(void* value) const;
    // The value's form in object files; see MakeBinaryForm.
    virtual uint32_t GetBinaryForm() const = 0;
    // Lists resize the object's list; new entries are null, zero or default-constructed.
    virtual void ResizeList(SerializableObject* object, int count);
    // The elements of a list held by value, one by one: the address of the element at the index (null past the end,
    // and for the other types); the element at the index set from a value of the element type, or from its text, the
    // list growing (by the Array rule) to hold it. SetElement gives the element's address, null when it stored
    // nothing; SetElementFromText whether the text converted. Both write the list directly, never through a setter.
    // The object-file reader relies on plain elements lying one after the other in the form their size word gives
    // (records read themselves).
    virtual void* GetElementAddress(SerializableObject* object, int index);
    virtual void* SetElement(SerializableObject* object, int index, const void* element);
    virtual bool SetElementFromText(SerializableObject* object, int index, const String& text);
    // The object-file reader's fix-ups: a single reference is written (reason 0); a list is resized to `count` when
    // it is not negative, and the entry at `index` is set when that is not negative.
    virtual void StoreReference(SerializableObject* object, CoreObject* reference, int index, int count);
    // With a setter: the current value is written again through it with reason 1.
    virtual void Reapply(SerializableObject* object) = 0;
    virtual void ReplaceReference(SerializableObject* object, CoreObject* oldObject, CoreObject* newObject);
    virtual void CollectReferences(SerializableObject* object, Array<CoreObject*>& list);
    // Bytes the value takes in the extra block.
    virtual int32_t GetBlockSize() const = 0;
    // Constructs an empty value at the record's place in the object's block and returns its address (null when the
    // object has no block); DestroyInBlock destroys it.
    virtual void* ConstructInBlock(SerializableObject* object);
    virtual void DestroyInBlock(SerializableObject* object);

    // The alignment of the value's block form (the block layout places each value at a multiple of it); an empty value
    // of GetValueSize constructed and destroyed at an address (scratch values of readers); the value type's key for
    // typed access.
    virtual int32_t GetBlockAlignment() const = 0;
    virtual void ConstructValue(void* address) const = 0;
    virtual void DestroyValue(void* address) const = 0;
    virtual const void* GetValueKey() const = 0;
    // The record as a reference type (single or list), or null for the other types.
    virtual ReferenceAttribute* GetReferenceAttribute();

    // Holders.

    void AddRef() { mFlagsAndCount = (mFlagsAndCount & kInBlock) | ((mFlagsAndCount + 1) & kHolderCountMask); }
    // Drops one holder; the last one deletes the record.
    void Release();
    int32_t GetHolderCount() const { return static_cast<int32_t>(mFlagsAndCount & kHolderCountMask); }
    bool IsInBlock() const { return (mFlagsAndCount & kInBlock) != 0; }

    const char* GetCategory() const { return mCategory; }
    const char* GetName() const { return mName; }
    int32_t GetLocation() const { return mLocation; }
    // The block layout places block values.
    void SetLocation(int32_t location) { mLocation = location; }
    // "Category.Name", or the name alone without a category.
    String GetQualifiedName() const;
    // strcmp order of the qualified name against a text, without building the name.
    int CompareQualifiedName(const char* text) const;

    // Where the value is stored in the object: the member, or the value in the object's block once the block exists
    // and the record's place in it is known; null otherwise.
    void* GetMemberAddress(SerializableObject* object) const;

protected:
    // For Clone: everything but the holder count, which starts at 0.
    AttributeRecord(const AttributeRecord& other);

    // Reports a refused operation on the object through the system's report path.
    void ReportRefusal(SerializableObject* object, const char* reason) const;

    const char* mCategory;
    const char* mName;
    uint32_t mFlagsAndCount;
    int32_t mLocation;
};

// Reports of the attribute machinery (unknown names, wrong types, refused values), through the system object while
// it exists, else through the base library's report hook.
void ReportAttributeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
