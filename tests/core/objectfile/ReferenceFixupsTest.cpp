#include "core/objectfile/ReferenceFixups.h"

#include "core/object/CoreObject.h"
#include "tests/core/ObjectFileTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <utility>
#include <vector>

TEST(ReferenceFixups, DenseIndexesAnswerAsTheHashMapOnRandomMappings)
{
    std::vector<CoreObject*> pool;
    for (int i = 0; i < 16; ++i)
    {
        pool.push_back(new OfFirst());
        pool.back()->AddRef();
    }
    using Next = std::function<uint32_t(std::mt19937&, uint32_t step, uint32_t count)>;
    auto below = [](std::mt19937& random, uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
    struct Pattern
    {
        const char* name;
        Next next;
    };
    const Pattern patterns[] = {
        {"numbered from 1", [](std::mt19937&, uint32_t step, uint32_t) { return step + 1; }},
        {"shuffled", [&](std::mt19937& random, uint32_t, uint32_t count) { return below(random, count + 1); }},
        {"repeated", [&](std::mt19937& random, uint32_t, uint32_t count) { return below(random, count / 4 + 1); }},
        {"sparse", [](std::mt19937& random, uint32_t, uint32_t) { return static_cast<uint32_t>(random()); }},
        // Indexes beyond the dense bound at first, inside it once enough objects are mapped.
        {"far, then near", [&](std::mt19937& random, uint32_t step, uint32_t count)
         { return step < count / 2 ? 4 * count + below(random, 4 * count) : below(random, 8 * count); }},
    };
    std::mt19937 random(7);
    for (const Pattern& pattern : patterns)
    {
        for (uint32_t count : {10u, 5000u})
        {
            SCOPED_TRACE(std::string(pattern.name) + ", " + std::to_string(count));
            ReferenceFixups dense;
            ReferenceFixups general(false);
            // The first object mapped to an index keeps it.
            std::map<uint32_t, CoreObject*> model;
            auto check = [&](uint32_t index)
            {
                auto found = model.find(index);
                CoreObject* expected = found != model.end() ? found->second : nullptr;
                ASSERT_EQ(general.FindIndex(index), expected) << index;
                ASSERT_EQ(dense.FindIndex(index), expected) << index;
            };
            for (uint32_t step = 0; step < count; ++step)
            {
                uint32_t index = pattern.next(random, step, count);
                // Now and then no object, which maps nothing.
                CoreObject* object = random() % 20 == 0 ? nullptr : pool[random() % pool.size()];
                dense.MapIndex(index, object);
                general.MapIndex(index, object);
                if (object != nullptr)
                {
                    model.emplace(index, object);
                }
                check(index);
                check(below(random, 16 * count));
            }
            for (const auto& [index, object] : model)
            {
                check(index);
            }
        }
    }
    for (CoreObject* object : pool)
    {
        object->Release();
    }
}

TEST(ReferenceFixups, LocalFixupsOfManyObjectsResolveInTheirOrder)
{
    // Objects queue fix-ups of their own: those queued since an object began stay the tail of the list the fix-ups
    // go to, whatever came before. Many fix-ups write to few destinations, so the last one queued for each is the
    // one that stays; some name an index no object has, which fails the resolution without stopping it.
    SystemReportCapture reports;
    std::vector<CoreObject*> objects;
    ReferenceFixups fixups;
    for (uint32_t index = 1; index <= 7; ++index)
    {
        objects.push_back(new OfFirst());
        objects.back()->AddRef();
        fixups.MapIndex(index, objects.back());
    }
    constexpr int kDestinations = 100;
    void* destinations[kDestinations] = {};
    std::mt19937 random(9);
    int queued = 0;
    int missing = 0;
    std::vector<std::pair<int, uint32_t>> last(kDestinations, {-1, 0});
    for (int object = 0; object < 300; ++object)
    {
        fixups.BeginObject();
        int first = fixups.GetLocalFixups().GetCount();
        // Now and then an object with more than a usual object's room.
        int count = static_cast<int>(random() % 10 == 0 ? 300 + random() % 400 : random() % 200);
        for (int i = 0; i < count; ++i, ++queued)
        {
            LocalReferenceFixup fixup;
            int destination = static_cast<int>(random() % kDestinations);
            fixup.mDestination = &destinations[destination];
            fixup.mFileIndex = random() % 50 == 0 ? 99 : static_cast<uint32_t>(random() % 7 + 1);
            fixups.AddLocal(fixup);
            if (fixup.mFileIndex == 99)
            {
                ++missing;
            }
            else
            {
                last[static_cast<size_t>(destination)] = {queued, fixup.mFileIndex};
            }
            const Array<LocalReferenceFixup>& list = fixups.GetLocalFixups();
            ASSERT_EQ(list.GetCount() - first, i + 1);
            ASSERT_EQ(list.GetLast().mFileIndex, fixup.mFileIndex);
        }
    }
    EXPECT_EQ(fixups.GetLocalCount(), queued);
    EXPECT_EQ(fixups.ResolveLocal(), missing == 0);
    EXPECT_EQ(fixups.GetLocalCount(), 0);
    EXPECT_TRUE(fixups.GetLocalFixups().IsEmpty());
    EXPECT_EQ(SystemReportCapture::Reports().size(), static_cast<size_t>(missing));
    for (int d = 0; d < kDestinations; ++d)
    {
        void* expected =
            last[static_cast<size_t>(d)].first < 0 ? nullptr : objects[last[static_cast<size_t>(d)].second - 1];
        EXPECT_EQ(destinations[d], expected) << d;
    }
    for (CoreObject* object : objects)
    {
        object->Release();
    }
}
