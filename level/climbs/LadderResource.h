#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// The designer's settings of the ladders placed from it: the height in whole units and whether the top is mounted and
// left from the back. Registered as "LadderResource" (parent "Resource").
class LadderResource : public Resource
{
    DROVMARK_DECLARE_CLASS(LadderResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    // A "Ladder" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    int32_t mHeight = 4;
    bool mReversedTopMount = false;
};
