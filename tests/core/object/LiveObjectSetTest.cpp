#include "core/object/LiveObjectSet.h"

#include "base/system/Heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace
{

// Puts the bitmap switch back as the test found it.
struct BitmapSwitchGuard
{
    BitmapSwitchGuard() : mSaved(LiveObjectSet::SetArenaBitmap(true)) { LiveObjectSet::SetArenaBitmap(mSaved); }
    ~BitmapSwitchGuard() { LiveObjectSet::SetArenaBitmap(mSaved); }
    bool mSaved;
};

} // namespace

TEST(LiveObjectSet, TheBitmapAnswersAsTheTableOnRandomOperations)
{
    BitmapSwitchGuard guard;
    // The set keeps addresses and never reads what lies there, so addresses stand for objects: aligned ones in the
    // arena (which the bitmap marks), misaligned ones in the arena, and aligned ones outside it.
    constexpr int kSlots = 256;
    uint8_t* arena = static_cast<uint8_t*>(Heap::Allocate(kSlots * 8 + 8));
    ASSERT_TRUE(Heap::Contains(arena));
    alignas(8) static uint8_t outside[kSlots * 8];
    ASSERT_FALSE(Heap::Contains(outside));
    std::vector<const CoreObject*> addresses;
    for (int i = 0; i < kSlots; ++i)
    {
        addresses.push_back(reinterpret_cast<const CoreObject*>(arena + 8 * i));
        addresses.push_back(reinterpret_cast<const CoreObject*>(arena + 8 * i + 4));
        addresses.push_back(reinterpret_cast<const CoreObject*>(outside + 8 * i));
    }

    const int before = LiveObjectSet::GetCount();
    std::set<const CoreObject*> model;
    std::mt19937 random(11);
    for (int step = 0; step < 20000; ++step)
    {
        SCOPED_TRACE(step);
        // The switch flips now and then: what went in before stays findable and removable.
        if (random() % 500 == 0)
        {
            LiveObjectSet::SetArenaBitmap(random() % 2 == 0);
        }
        const CoreObject* address = addresses[random() % addresses.size()];
        if (random() % 2 == 0)
        {
            LiveObjectSet::Add(address);
            model.insert(address);
        }
        else
        {
            LiveObjectSet::Remove(address);
            model.erase(address);
        }
        ASSERT_EQ(LiveObjectSet::Contains(address), model.count(address) == 1);
        const CoreObject* other = addresses[random() % addresses.size()];
        ASSERT_EQ(LiveObjectSet::Contains(other), model.count(other) == 1);
        ASSERT_EQ(LiveObjectSet::GetCount(), before + static_cast<int>(model.size()));
    }
    for (const CoreObject* address : model)
    {
        LiveObjectSet::Remove(address);
    }
    EXPECT_EQ(LiveObjectSet::GetCount(), before);
    for (const CoreObject* address : addresses)
    {
        EXPECT_FALSE(LiveObjectSet::Contains(address));
    }
    EXPECT_FALSE(LiveObjectSet::Contains(nullptr));
    Heap::Free(arena);
}
