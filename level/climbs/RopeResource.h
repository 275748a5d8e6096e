#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// The designer's settings of the ropes placed from it: the length in whole units. Registered as "RopeResource"
// (parent "Resource").
class RopeResource : public Resource
{
    DROVMARK_DECLARE_CLASS(RopeResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    // A "Rope" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    int32_t mLength = 2;
};
