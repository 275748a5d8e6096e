/*
 * Supplies what attribute types share: finding a value inside an object, building and comparing
 * qualified names, and counting holders. Most other operations here are neutral defaults that do
 * nothing or answer null or false, for derived types to override. Construction and destruction in
 * the extra block both go through GetMemberAddress, so they do nothing when the value has no
 * address.
 */
#include "core/object/AttributeRecord.h"

#include "base/system/ConsoleSystem.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/SerializableObject.h"
#include "host/system/HostReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

AttributeRecord::AttributeRecord(const char* category, const char* name, int32_t location, bool inBlock)
    : mCategory(category), mName(name), mFlagsAndCount(inBlock ? kInBlock : 0u), mLocation(inBlock ? -1 : location)
{
}

// A copy keeps the in-block bit but starts with no holders, since the holders of the other record
// do not hold this one.
AttributeRecord::AttributeRecord(const AttributeRecord& other)
    : mCategory(other.mCategory), mName(other.mName), mFlagsAndCount(other.mFlagsAndCount & kInBlock),
      mLocation(other.mLocation)
{
}

AttributeRecord::~AttributeRecord() = default;

bool AttributeRecord::IsDefaultValue(SerializableObject*)
{
    return false;
}

ClassDescriptor* AttributeRecord::GetReferencedClass() const
{
    return nullptr;
}

void AttributeRecord::SetDefaultValue(const void*) {}

bool AttributeRecord::GetDefaultValue(void*) const
{
    return false;
}

void AttributeRecord::ResizeList(SerializableObject*, int) {}

void* AttributeRecord::GetElementAddress(SerializableObject*, int)
{
    return nullptr;
}

void* AttributeRecord::SetElement(SerializableObject*, int, const void*)
{
    return nullptr;
}

bool AttributeRecord::SetElementFromText(SerializableObject*, int, const String&)
{
    return false;
}

void AttributeRecord::StoreReference(SerializableObject*, CoreObject*, int, int) {}

void AttributeRecord::ReplaceReference(SerializableObject*, CoreObject*, CoreObject*) {}

void AttributeRecord::CollectReferences(SerializableObject*, Array<CoreObject*>&) {}

ReferenceAttribute* AttributeRecord::GetReferenceAttribute()
{
    return nullptr;
}

// Returns the address of the constructed value, or null when nothing was constructed.
void* AttributeRecord::ConstructInBlock(SerializableObject* object)
{
    void* address = GetMemberAddress(object);
    if (address != nullptr)
    {
        ConstructValue(address);
    }
    return address;
}

void AttributeRecord::DestroyInBlock(SerializableObject* object)
{
    void* address = GetMemberAddress(object);
    if (address != nullptr)
    {
        DestroyValue(address);
    }
}

void AttributeRecord::Release()
{
    // The subtraction is masked so that the in-block bit survives it.
    mFlagsAndCount = (mFlagsAndCount & kInBlock) | ((mFlagsAndCount - 1) & kHolderCountMask);
    if ((mFlagsAndCount & kHolderCountMask) == 0)
    {
        delete this;
    }
}

String AttributeRecord::GetQualifiedName() const
{
    if (mCategory == nullptr)
    {
        return String(mName);
    }
    return String(mCategory, static_cast<int>(std::strlen(mCategory)), ".", 1) + mName;
}

// Orders the qualified name against the text without building a string: negative when the name
// sorts first, 0 when equal. Category "General" and name "Size" against "General.Sizes" match to
// the end of the name, but text remains, so the result is -1.
int AttributeRecord::CompareQualifiedName(const char* text) const
{
    // Bytes are compared unsigned, so characters above 127 sort after ASCII. The position t is
    // shared by the parts, each continuing where the last one stopped.
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    auto comparePart = [&t](const char* part) -> int
    {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(part); *p != 0; ++p, ++t)
        {
            // Text that ends early differs here by its terminating zero, so the walk never runs
            // past it and the name sorts after.
            if (*p != *t)
            {
                return *p < *t ? -1 : 1;
            }
        }
        return 0;
    };
    int order = 0;
    if (mCategory != nullptr)
    {
        order = comparePart(mCategory);
        if (order == 0)
        {
            order = comparePart(".");
        }
    }
    if (order == 0)
    {
        order = comparePart(mName);
    }
    if (order == 0 && *t != 0)
    {
        order = -1;
    }
    return order;
}

void* AttributeRecord::GetMemberAddress(SerializableObject* object) const
{
    if (object == nullptr)
    {
        return nullptr;
    }
    if (!IsInBlock())
    {
        // Member locations are the offset plus 1: location 9 is byte 8, and 0 means no member.
        return mLocation > 0 ? reinterpret_cast<unsigned char*>(object) + (mLocation - 1) : nullptr;
    }
    void** block = object->GetExtraBlock();
    // A negative location means the block's layout is not computed yet.
    if (block == nullptr || *block == nullptr || mLocation < 0)
    {
        return nullptr;
    }
    // Block locations are plain offsets, without the 1 added for members.
    return static_cast<unsigned char*>(*block) + mLocation;
}

void AttributeRecord::ReportRefusal(SerializableObject* object, const char* reason) const
{
    String name = GetQualifiedName();
    const char* className = object != nullptr ? object->GetClassDescriptor()->GetName().GetText() : "";
    ReportAttributeError("Attribute '%s' of %s: %s", name.GetText(), className, reason);
}

void ReportAttributeError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ReportUnderV("Attributes", format, args);
    va_end(args);
}
