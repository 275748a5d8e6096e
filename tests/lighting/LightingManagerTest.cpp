#include "lighting/LightingManager.h"

#include <gtest/gtest.h>

TEST(LightingManager, BoundsWithNoLightsGiveAFreshRecord)
{
    LightingManager manager;
    const LightingRecord record = manager.LightBounds(Box(Vector3(0, 0, 0), Vector3(1, 1, 1)), false, nullptr);
    for (int slot = 0; slot < LightingRecord::kSlotCount; ++slot)
    {
        EXPECT_EQ(record.mLightSlots[slot], LightingRecord::kEmptySlot);
    }
}
