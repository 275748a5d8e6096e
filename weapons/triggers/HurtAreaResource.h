#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// What a hurt area does to those who stand in it: a hit of "Damage" on each of them at most every "UpdateTime"
// seconds of game time (fire, gas, an electrified floor). Registered as "HurtAreaResource" (parent "Resource").
class HurtAreaResource : public Resource
{
    DROVMARK_DECLARE_CLASS(HurtAreaResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    // A "HurtAreaInstance" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    float mUpdateTime = 1.0f;
    float mDamage = 10.0f;
};
