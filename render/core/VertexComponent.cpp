/*
 * Maps component ids to names, sort keys and upload formats through one table, and builds
 * component lists ordered by those keys. Insertion places a component by its key, then joins
 * neighbouring texture sets into pairs, so the order in which sets arrive doesn't matter. The
 * caller owns the id array and its count, and both are edited in place.
 */
#include "render/core/VertexComponent.h"

#include "render/core/DisplayListBuilder.h"

namespace
{
// Above every key in the table (0 to 10), so an id without a key compares as last.
constexpr uint8_t kNoSortKey = 255;
constexpr uint32_t kUnpackV3_32 = 0x68;
constexpr uint32_t kUnpackV4_8 = 0x6E;
constexpr uint32_t kUnpackV2_16 = 0x65;
constexpr uint32_t kUnpackV4_16 = 0x6D;
// Unsigned widening suits the colour bytes, while the 16-bit texture coordinates need their sign
// kept. For 32-bit elements the flag changes nothing.
constexpr uint32_t kUnsignedTops = kVifUnpackUnsigned | kVifUnpackAddTops;
constexpr uint32_t kSignedTops = kVifUnpackAddTops;

struct ComponentInfo
{
    const char* mName;
    uint8_t mSortKey;
    VertexComponentUpload mUpload;
};

// Indexed by component id, so the rows must follow the enum's order. STQ0&1 shares key 3 with
// STQ0, and STQ2&3 has key 4, which keeps the two pairs next to each other.
constexpr ComponentInfo kComponents[kVertexComponentCount] = {
    {"-", kNoSortKey, {0, 0, 0}},
    {"XYZ_OBJ", 0, {kUnpackV3_32, kUnsignedTops, 12}},
    {"NORMAL", 1, {kUnpackV3_32, kUnsignedTops, 12}},
    {"DIFFUSE", 2, {kUnpackV4_8, kUnsignedTops, 4}},
    {"STQ0", 3, {kUnpackV2_16, kSignedTops, 4}},
    {"STQ1", 4, {0, 0, 0}},
    {"STQ2", 5, {kUnpackV2_16, kSignedTops, 4}},
    {"STQ3", 6, {0, 0, 0}},
    {"STQ0&1", 3, {kUnpackV4_16, kSignedTops, 8}},
    {"STQ2&3", 4, {kUnpackV4_16, kSignedTops, 8}},
    {"ALPHA0", 7, {0, 0, 0}},
    {"ALPHA1", 8, {0, 0, 0}},
    {"ALPHA2", 9, {0, 0, 0}},
    {"ALPHA3", 10, {0, 0, 0}},
};

// STQ0 directly followed by STQ1 (and STQ2 by STQ3) becomes the pair component.
uint8_t PairOf(uint8_t first, uint8_t second)
{
    if (first == ComponentId(VertexComponent::Stq0) && second == ComponentId(VertexComponent::Stq1))
    {
        return ComponentId(VertexComponent::Stq01);
    }
    if (first == ComponentId(VertexComponent::Stq2) && second == ComponentId(VertexComponent::Stq3))
    {
        return ComponentId(VertexComponent::Stq23);
    }
    return 0;
}

// The pair component that holds a single set's coordinates; 0 for other components.
uint8_t PairHolding(uint8_t component)
{
    switch (VertexComponent(component))
    {
        case VertexComponent::Stq0:
        case VertexComponent::Stq1:
            return ComponentId(VertexComponent::Stq01);
        case VertexComponent::Stq2:
        case VertexComponent::Stq3:
            return ComponentId(VertexComponent::Stq23);
        default:
            return 0;
    }
}
} // namespace

String GetVertexComponentName(uint8_t id)
{
    return String(id < kVertexComponentCount ? kComponents[id].mName : "");
}

uint8_t GetVertexComponentSortKey(uint8_t id)
{
    return id < kVertexComponentCount ? kComponents[id].mSortKey : kNoSortKey;
}

const VertexComponentUpload& GetVertexComponentUpload(uint8_t id)
{
    // Ids outside the table share entry 0, whose zero bytes per vertex mean no upload, so the
    // reference is valid for any id.
    return kComponents[id < kVertexComponentCount ? id : 0].mUpload;
}

bool VertexComponentList::Insert(uint8_t* ids, uint8_t& count, uint32_t capacity, uint8_t component)
{
    if (component == 0 || component >= kVertexComponentCount)
    {
        return true;
    }
    // A set that its pair already brings is there: a second copy would only be uploaded twice, and the modules find
    // the second pair right after the first only when there is one first pair.
    uint8_t pair = PairHolding(component);
    for (uint32_t i = 0; pair != 0 && i < count; ++i)
    {
        if (ids[i] == pair)
        {
            return true;
        }
    }
    uint8_t key = GetVertexComponentSortKey(component);
    uint32_t at = 0;
    // Stops at the first key that isn't lower, so a new component goes in front of one with an
    // equal key.
    while (at < count && GetVertexComponentSortKey(ids[at]) < key)
    {
        ++at;
    }
    if (at < count && ids[at] == component)
    {
        return true;
    }
    // Tested before merging: a full list refuses STQ0 even where it would have joined an STQ1
    // already there.
    if (count >= capacity)
    {
        return false;
    }
    for (uint32_t i = count; i > at; --i)
    {
        ids[i] = ids[i - 1];
    }
    ids[at] = component;
    ++count;
    // Ids {1, 5} plus 4 become {1, 4, 5}; 4 and 5 then merge into 8, leaving {1, 8} and a count of
    // 2.
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        if (uint8_t merged = PairOf(ids[i], ids[i + 1]))
        {
            ids[i] = merged;
            for (uint32_t j = i + 1; j + 1 < count; ++j)
            {
                ids[j] = ids[j + 1];
            }
            --count;
        }
    }
    return true;
}
