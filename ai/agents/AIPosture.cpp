/*
 * Looks up posture records by id or by name; an id out of range or an unknown name yields the kAny
 * record, so the caller gets a valid reference either way.
 */
#include "ai/agents/AIPosture.h"

namespace
{

const AIPosture* Table()
{
    // Entries must stand in id order, since Get uses the id as the index.
    static const AIPosture table[AIPosture::kCount] = {
        {AIPosture::kAny, String("Any")},
        {AIPosture::kStanding, String("Standing")},
        {AIPosture::kCrouched, String("Crouched")},
        {AIPosture::kProne, String("Prone")},
    };
    return table;
}

} // namespace

const AIPosture& AIPosture::Get(int32_t id)
{
    return Table()[id >= 0 && id < kCount ? id : kAny];
}

const AIPosture& AIPosture::FindByName(const String& name)
{
    for (int32_t id = 0; id < kCount; ++id)
    {
        if (Table()[id].mName.EqualsNoCase(name))
        {
            return Table()[id];
        }
    }
    return Any();
}
