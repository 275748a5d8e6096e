#include "sound/ReverbZone.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"

#include <cstring>
#include <iterator>

namespace
{
// Indexed by the sound processor's reverb type.
const char* const kReverbTypeNames[] = {"None",  "Room", "StudioA", "StudioB", "StudioC", "Hall",
                                        "Space", "Echo", "Delay",   "Pipe",    "Flange"};
constexpr int32_t kReverbTypeCount = int32_t(std::size(kReverbTypeNames));

bool ReverbTypeFromText(const String& text, int32_t& value)
{
    value = 0;
    for (int32_t i = 0; i < kReverbTypeCount; ++i)
    {
        if (std::strcmp(text.GetText(), kReverbTypeNames[i]) == 0)
        {
            value = i;
        }
    }
    return true;
}

bool ReverbTypeToText(int32_t value, String& text)
{
    if (value < 0 || value >= kReverbTypeCount)
    {
        return false;
    }
    text = kReverbTypeNames[value];
    return true;
}
} // namespace

DROVMARK_DEFINE_CLASS(ReverbZone, ExtrusionPrism)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Reverb");
    DROVMARK_ENUM_ATTRIBUTE("Type", DROVMARK_MEMBER(mReverbType), "RVBT", 0, ReverbTypeFromText, ReverbTypeToText);
    DROVMARK_FLOAT_ATTRIBUTE("Volume", mReverbVolume, ReverbZone::kDefaultVolume);
    DROVMARK_INT_ATTRIBUTE("Delay", mReverbDelay, ReverbZone::kDefaultDelay);
    DROVMARK_INT_ATTRIBUTE("Feedback", mReverbFeedback, ReverbZone::kDefaultFeedback);
}

DROVMARK_DEFINE_CLASS(ReverbZoneManager, ObjectManager) {}

ReverbZone::~ReverbZone() = default;

ReverbZoneManager::ReverbZoneManager() : ObjectManager(&ReverbZone::StaticClassDescriptor) {}

ReverbZoneManager::~ReverbZoneManager() = default;
