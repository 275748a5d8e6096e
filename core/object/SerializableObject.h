#pragma once

#include "base/containers/String.h"
#include "core/object/AttributeRecord.h"
#include "core/object/RuntimeTypeInfoObject.h"

#include <cstdint>

class CoreStreamReader;

// The root of everything that has attributes and can be read from object files. CoreObject derives from it.
class SerializableObject : public RuntimeTypeInfoObject
{
public:
    using ClassDescriptorType = SerializableClassDescriptor;

    DROVMARK_DECLARE_CLASS(SerializableObject)

public:
    // The values object files store in reference fields besides file indexes: no object, and an object named by file
    // and name.
    static constexpr uint32_t kNullReference = 0;
    static constexpr uint32_t kExternalReference = 0x80000000u;

    SerializableObject() = default;
    ~SerializableObject() override;

    // Reads the data of the class that attributes do not hold; nothing here. Classes with binary data of their own
    // override it.
    virtual void ReadBinary(CoreStreamReader& reader);
    // The address of the object's extra attribute block pointer, or null when the class has no extra block.
    virtual void** GetExtraBlock();

    // Attribute access by qualified name ("Category.Name") through the object's class descriptor. An unknown name,
    // or a value of another type than the attribute's, gives false (or null) and a report; nothing changes then.

    // Every attribute to its default, in list order.
    void ApplyDefaults(int reason);
    // Every attribute copied from the source to the target, which must be of the source's class.
    static void CopyAttributes(SerializableObject* source, SerializableObject* target, int reason);
    // Every attribute with a setter written again through it (reason 1); false when the class has no attributes.
    bool ReapplyAttributes();

    AttributeRecord* FindAttribute(const char* qualifiedName);
    // Null also when the attribute's type code is another, not counting the two reference-kind bits.
    AttributeRecord* FindTypedAttribute(const char* qualifiedName, uint32_t typeCode);
    // The value's text into `text`, which is left as it was when the name is unknown.
    bool GetAttributeText(const char* qualifiedName, String& text);
    // Parses the text into the value (reason 2); false when the name is unknown or the text does not parse.
    [[nodiscard]] bool SetAttributeText(const char* qualifiedName, const String& text);
    // The value through its type's GetValue and SetValue (reason 2), at an address the caller vouches for: the
    // attribute's value type, GetValueSize bytes.
    bool GetAttributeValue(const char* qualifiedName, void* value, uint32_t typeCode);
    bool SetAttributeValue(const char* qualifiedName, const void* value, uint32_t typeCode);
    // The same for a value of type V, refused when V is not the attribute's value type (a bit flag's value is its
    // masked uint32_t word, a single reference's a CoreObject*, a list's the address of the object's Array).
    template <typename V>
    bool GetAttributeValue(const char* qualifiedName, V* value, uint32_t typeCode)
    {
        AttributeRecord* record = FindValueAttribute(qualifiedName, typeCode, AttributeValueKey<V>());
        if (record == nullptr)
        {
            return false;
        }
        record->GetValue(this, value);
        return true;
    }
    template <typename V>
    bool SetAttributeValue(const char* qualifiedName, const V* value, uint32_t typeCode)
    {
        AttributeRecord* record = FindValueAttribute(qualifiedName, typeCode, AttributeValueKey<V>());
        if (record == nullptr)
        {
            return false;
        }
        record->SetValue(this, value, kAttributeReasonChange);
        return true;
    }

private:
    // The attribute of that name and type code, or null after a report.
    AttributeRecord* FindAttributeOrReport(const char* qualifiedName, uint32_t typeCode, bool typed);
    // The same, and of the value type with that key.
    AttributeRecord* FindValueAttribute(const char* qualifiedName, uint32_t typeCode, const void* valueKey);
};

// A name for a reference to an unnamed object: the milliseconds since start-up in upper-case hexadecimal, then the
// object's address as eight upper-case hexadecimal digits.
String MakeUniqueObjectName(const void* object);

// The integer hash of a 32-bit key, for tables keyed by object.
uint32_t HashObjectAddress(const uint32_t* key);
