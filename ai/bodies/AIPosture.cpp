/*
 * Keeps the posture records in one constant table and finds them by id, by name or by what a
 * special object requires. Lookups return references into that table, and an unrecognised id or
 * name ends at "Any", so callers need no test for a missing posture.
 */
#include "ai/bodies/AIPosture.h"

#include "entity/services/AISpecialObject.h"

namespace
{

// Get uses the id as the index, so the rows must stay in the order of the enum.
constexpr AIPosture kPostures[AIPosture::kCount] = {
    {AIPosture::kAny, "Any"},
    {AIPosture::kStanding, "Standing"},
    {AIPosture::kCrouched, "Crouched"},
    {AIPosture::kProne, "Prone"},
};

// The special objects name postures by these ids.
static_assert(AISpecialObject::kPostureAny == AIPosture::kAny &&
              AISpecialObject::kPostureStanding == AIPosture::kStanding &&
              AISpecialObject::kPostureCrouched == AIPosture::kCrouched &&
              AISpecialObject::kPostureProne == AIPosture::kProne);

} // namespace

const AIPosture& AIPosture::Get(int32_t id)
{
    return id >= 0 && id < kCount ? kPostures[id] : kPostures[kAny];
}

const AIPosture& AIPosture::FromName(const String& name)
{
    for (const AIPosture& posture : kPostures)
    {
        if (name.EqualsNoCase(posture.mName))
        {
            return posture;
        }
    }
    return kPostures[kAny];
}

const AIPosture& AIPosture::RequiredBy(AISpecialObject& object)
{
    return Get(object.GetRequiredPosture());
}
