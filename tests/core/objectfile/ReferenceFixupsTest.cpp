#include "core/objectfile/ReferenceFixups.h"

#include "core/object/CoreObject.h"
#include "tests/core/ObjectFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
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
                CoreObject* object = pool[random() % pool.size()];
                dense.MapIndex(index, object);
                general.MapIndex(index, object);
                model.emplace(index, object);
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
