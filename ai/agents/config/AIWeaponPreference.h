#pragma once

#include "ai/squads/perception/AIConditional.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// How much an individual wants one weapon, from the level's files: the weapon it rates ("Weapon Id", compared exactly
// with the weapon's identifier), a condition whose value rates it in a situation (above -1 makes it acceptable), the
// seconds of aiming before it fires and what picking it up is worth. The burst sizes are kept with it; the bursts
// themselves come from the weapon. Main thread only.
class AIWeaponPreference : public Resource
{
    DROVMARK_DECLARE_CLASS(AIWeaponPreference)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }

    String mWeaponId;
    AIConditional mPreference;
    float mAimTime = 0.0f;
    float mCollect = 0.0f;
    float mBurstSizeMedian = 0.5f;
    float mBurstSizeDeviation = 0.5f;
};
