/*
 * Runs attribute access by qualified name against the object's class descriptor: a lookup yields
 * an AttributeRecord, which then reads or writes the value inside the object. The text and value
 * accessors share one reporting lookup, so a failed lookup returns before the object is touched.
 * Whole-object operations go to the descriptor or walk its attribute list. Two free functions at
 * the end derive a name and a hash from an object's address.
 */
#include "core/object/SerializableObject.h"

#include "base/system/Heap.h"
#include "base/system/Timer.h"
#include "core/object/ClassDescriptor.h"
#include "host/system/GuestMemory.h"

#include <cinttypes>

// Abstract in its type record, yet creatable: its create function makes a bare object. Nothing is copied from its
// parent, which has no attributes.
DROVMARK_DEFINE_CLASS_WITH(SerializableObject, RuntimeTypeInfoObject, true,
                           ([]() -> RuntimeTypeInfoObject* { return new SerializableObject(); }))
{
}

SerializableObject::~SerializableObject() = default;

// Consumes nothing from the reader, so a class without binary data of its own leaves the read
// position unchanged.
void SerializableObject::ReadBinary(CoreStreamReader&) {}

void** SerializableObject::GetExtraBlock()
{
    return nullptr;
}

void SerializableObject::ApplyDefaults(int reason)
{
    GetClassDescriptor()->ApplyDefaults(this, reason);
}

void SerializableObject::CopyAttributes(SerializableObject* source, SerializableObject* target, int reason)
{
    // The test below compares descriptors by identity, so even a target of a class derived from
    // the source's is refused.
    SerializableClassDescriptor* descriptor = source->GetClassDescriptor();
    // The records place values by the source's class: a target of another class would be written at wrong places.
    if (target->GetClassDescriptor() != descriptor)
    {
        ReportAttributeError("CopyAttributes: %s cannot take the attributes of %s",
                             target->GetClassDescriptor()->GetName().GetText(), descriptor->GetName().GetText());
        return;
    }
    descriptor->CopyAttributes(source, target, reason);
}

bool SerializableObject::ReapplyAttributes()
{
    const Array<AttributeRecord*>& attributes = GetClassDescriptor()->GetAttributes();
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        attributes[i]->Reapply(this);
    }
    // Tells whether the class has attributes, not whether a setter ran.
    return !attributes.IsEmpty();
}

AttributeRecord* SerializableObject::FindAttribute(const char* qualifiedName)
{
    return GetClassDescriptor()->FindAttribute(qualifiedName);
}

AttributeRecord* SerializableObject::FindTypedAttribute(const char* qualifiedName, uint32_t typeCode)
{
    AttributeRecord* record = FindAttribute(qualifiedName);
    // Setting the reference-kind bits on both sides makes them equal there, so only a difference
    // in the other bits rejects the record. Unlike FindAttributeOrReport, a mismatch here is
    // silent.
    if (record == nullptr ||
        (record->GetTypeCode() | kTypeCodeReferenceKindMask) != (typeCode | kTypeCodeReferenceKindMask))
    {
        return nullptr;
    }
    return record;
}

AttributeRecord* SerializableObject::FindAttributeOrReport(const char* qualifiedName, uint32_t typeCode, bool typed)
{
    // A null name becomes the empty string, so the lookup and the %s of the report both get a
    // valid string.
    const char* name = qualifiedName != nullptr ? qualifiedName : "";
    AttributeRecord* record = FindAttribute(name);
    if (record == nullptr)
    {
        ReportAttributeError("%s has no attribute '%s'", GetClassDescriptor()->GetName().GetText(), name);
        return nullptr;
    }
    // With typed false the type code is ignored; the text accessors pass 0 for it.
    if (typed && (record->GetTypeCode() | kTypeCodeReferenceKindMask) != (typeCode | kTypeCodeReferenceKindMask))
    {
        ReportAttributeError("Attribute '%s' of %s has the type 0x%08X, not 0x%08X", name,
                             GetClassDescriptor()->GetName().GetText(), record->GetTypeCode(), typeCode);
        return nullptr;
    }
    return record;
}

AttributeRecord* SerializableObject::FindValueAttribute(const char* qualifiedName, uint32_t typeCode,
                                                        const void* valueKey)
{
    AttributeRecord* record = FindAttributeOrReport(qualifiedName, typeCode, true);
    // The type code ignores the reference kind and says nothing of the C++ type behind the
    // pointer, so the value key must match too before the templates hand the pointer to the
    // record.
    if (record != nullptr && record->GetValueKey() != valueKey)
    {
        ReportAttributeError("Attribute '%s' of %s: the value given is not of its value type", qualifiedName,
                             GetClassDescriptor()->GetName().GetText());
        return nullptr;
    }
    return record;
}

bool SerializableObject::GetAttributeText(const char* qualifiedName, String& text)
{
    AttributeRecord* record = FindAttributeOrReport(qualifiedName, 0, false);
    if (record == nullptr)
    {
        return false;
    }
    record->ToText(this, text);
    return true;
}

bool SerializableObject::SetAttributeText(const char* qualifiedName, const String& text)
{
    AttributeRecord* record = FindAttributeOrReport(qualifiedName, 0, false);
    // The null test comes first, so FromText runs only on a found record; its result tells whether
    // the text parsed.
    return record != nullptr && record->FromText(this, text, kAttributeReasonChange);
}

bool SerializableObject::GetAttributeValue(const char* qualifiedName, void* value, uint32_t typeCode)
{
    AttributeRecord* record = FindAttributeOrReport(qualifiedName, typeCode, true);
    if (record == nullptr)
    {
        return false;
    }
    record->GetValue(this, value);
    return true;
}

bool SerializableObject::SetAttributeValue(const char* qualifiedName, const void* value, uint32_t typeCode)
{
    AttributeRecord* record = FindAttributeOrReport(qualifiedName, typeCode, true);
    if (record == nullptr)
    {
        return false;
    }
    record->SetValue(this, value, kAttributeReasonChange);
    return true;
}

String MakeUniqueObjectName(const void* object)
{
    // Engine objects live in the heap and have a guest address; anything else is named by its host address's low
    // bits, which still tell live objects apart.
    uint32_t address =
        Heap::Contains(object) ? GuestAddr(object) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
    String name;
    // The address is padded to eight digits, so it is always the last eight characters: 5000 ms
    // and address 0x40001000 give "138840001000".
    name.Format("%" PRIX64 "%08X", GetTimeMs(), address);
    return name;
}

uint32_t HashObjectAddress(const uint32_t* key)
{
    // Each step can be undone in 32-bit wrapping arithmetic, so different keys never share a full
    // hash; collisions arise only when a table reduces it. Key 0 gives 0xAC85E9BD.
    uint32_t k = *key;
    k += ~(k << 16);
    k ^= k >> 5;
    k *= 9;
    k ^= k >> 13;
    k += ~(k << 9);
    k ^= k >> 17;
    return k;
}
