#pragma once

#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "entity/services/WeaponLookupService.h"

#include <string>
#include <utility>
#include <vector>

// The weapon tables for the entity tests: the weapon types and weapon-pickup resources a test lists, the names compared
// without regard to case for the types and exactly for the pickups; one line per question ("WeaponTypeFromName
// Pistol"). Installed while it lives, the previous one put back afterwards.
class RecordingWeaponLookup : public WeaponLookupService
{
public:
    RecordingWeaponLookup() : mPrevious(Install(this)) {}
    ~RecordingWeaponLookup() override { Install(mPrevious); }

    RecordingWeaponLookup(const RecordingWeaponLookup&) = delete;
    RecordingWeaponLookup& operator=(const RecordingWeaponLookup&) = delete;

    bool WeaponTypeFromName(const String& name, int32_t& code) override
    {
        mCalls.push_back(std::string("WeaponTypeFromName ") + name.GetText());
        code = 0;
        for (const auto& [typeName, typeCode] : mTypes)
        {
            if (name.EqualsNoCase(String(typeName.c_str())))
            {
                code = typeCode;
                break;
            }
        }
        return code > 0;
    }
    CoreObject* FindWeaponPickupResource(const String& weaponName) override
    {
        mCalls.push_back(std::string("FindWeaponPickupResource ") + weaponName.GetText());
        for (const auto& [name, pickup] : mPickups)
        {
            if (weaponName == String(name.c_str()))
            {
                return pickup;
            }
        }
        return nullptr;
    }

    std::vector<std::pair<std::string, int32_t>> mTypes;
    std::vector<std::pair<std::string, CoreObject*>> mPickups;
    std::vector<std::string> mCalls;

private:
    WeaponLookupService* mPrevious;
};
