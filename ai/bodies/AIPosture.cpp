#include "ai/bodies/AIPosture.h"

namespace
{

constexpr AIPosture kPostures[AIPosture::kCount] = {
    {AIPosture::kAny, "Any"},
    {AIPosture::kStanding, "Standing"},
    {AIPosture::kCrouched, "Crouched"},
    {AIPosture::kProne, "Prone"},
};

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
