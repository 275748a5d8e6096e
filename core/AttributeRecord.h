#pragma once

#include "base/String.h"

#include <cstdint>

// One designer-visible property of a class: its category and name, and where its value lives in an object. A record
// is shared by reference count between a class and its subclasses (the entries of their descriptors' attribute lists
// are its holders) and deletes itself when its last holder releases it.
//
// This is the part common to every attribute type. The types (values, bit flags, references, their defaults,
// accessors and text forms) derive from it and give it its virtual operations.
class AttributeRecord
{
public:
    static constexpr uint32_t kInBlock = 0x80000000u;
    static constexpr uint32_t kHolderCountMask = 0x7fffffffu;

    // Location: the member's byte offset plus 1, 0 for none; ignored (-1 until the block layout is computed) when the
    // value lives in the object's extra block. The holder count starts at 0.
    AttributeRecord(const char* category, const char* name, int32_t location, bool inBlock);
    virtual ~AttributeRecord();

    AttributeRecord(const AttributeRecord&) = delete;
    AttributeRecord& operator=(const AttributeRecord&) = delete;

    void AddRef() { mFlagsAndCount = (mFlagsAndCount & kInBlock) | ((mFlagsAndCount + 1) & kHolderCountMask); }
    // Drops one holder; the last one deletes the record.
    void Release();
    int32_t GetHolderCount() const { return static_cast<int32_t>(mFlagsAndCount & kHolderCountMask); }
    bool IsInBlock() const { return (mFlagsAndCount & kInBlock) != 0; }

    const char* GetCategory() const { return mCategory; }
    const char* GetName() const { return mName; }
    int32_t GetLocation() const { return mLocation; }
    // "Category.Name", or the name alone without a category.
    String GetQualifiedName() const;

protected:
    const char* mCategory;
    const char* mName;
    uint32_t mFlagsAndCount;
    int32_t mLocation;
};
