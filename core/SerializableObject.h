#pragma once

#include "base/String.h"
#include "core/RuntimeTypeInfoObject.h"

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
};

// A name for a reference to an unnamed object: the milliseconds since start-up in upper-case hexadecimal, then the
// object's address as eight upper-case hexadecimal digits.
String MakeUniqueObjectName(const void* object);

// The integer hash of a 32-bit key, for tables keyed by object.
uint32_t HashObjectAddress(const uint32_t* key);
