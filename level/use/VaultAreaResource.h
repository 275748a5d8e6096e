#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// What vault areas placed from it share: "One direction" makes every one of them vaultable from its first entry only,
// whatever the area's own "OneWay" says. Registered as "VaultAreaResource" (parent "Resource").
class VaultAreaResource : public Resource
{
    DROVMARK_DECLARE_CLASS(VaultAreaResource)

public:
    static constexpr uint32_t kClassFlags = 4;

    // A "VaultAreaInstance" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    bool mOneDirection = false;
};
