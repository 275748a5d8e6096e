/*
 * Counts a record's holders in the low 31 bits of a word whose top bit says where the value lives.
 */
#include "core/AttributeRecord.h"

#include <cstring>

AttributeRecord::AttributeRecord(const char* category, const char* name, int32_t location, bool inBlock)
    : mCategory(category), mName(name), mFlagsAndCount(inBlock ? kInBlock : 0u), mLocation(inBlock ? -1 : location)
{
}

AttributeRecord::~AttributeRecord() = default;

void AttributeRecord::Release()
{
    // Subtracting under the mask keeps kInBlock: 0x80000001 becomes 0x80000000, a count of 0, and
    // the record is deleted.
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
