#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// The resource crawl areas are placed from; it has no settings of its own. Registered as "CrawlAreaResource" (parent
// "Resource").
class CrawlAreaResource : public Resource
{
    DROVMARK_DECLARE_CLASS(CrawlAreaResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    // A "CrawlAreaInstance" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }
};
