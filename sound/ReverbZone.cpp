/*
 * Binds the reverb settings of a zone to named attributes, so they can be loaded and edited as
 * data, and sets up the manager that keeps the zones.
 */
#include "sound/ReverbZone.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "sound/HwSoundDevice.h"

DROVMARK_DEFINE_CLASS(ReverbZone, ExtrusionPrism)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Reverb");
    DROVMARK_ENUM_ATTRIBUTE("Type", DROVMARK_MEMBER(mReverbType), "RVBT", 0, ReverbTypeFromName, ReverbTypeToName);
    DROVMARK_FLOAT_ATTRIBUTE("Volume", mReverbVolume, ReverbZone::kDefaultVolume);
    DROVMARK_INT_ATTRIBUTE("Delay", mReverbDelay, ReverbZone::kDefaultDelay);
    DROVMARK_INT_ATTRIBUTE("Feedback", mReverbFeedback, ReverbZone::kDefaultFeedback);
}

DROVMARK_DEFINE_CLASS(ReverbZoneManager, ObjectManager) {}

ReverbZone::~ReverbZone() = default;

// The descriptor passed to the base tells it which class this manager is for.
ReverbZoneManager::ReverbZoneManager() : ObjectManager(&ReverbZone::StaticClassDescriptor) {}

ReverbZoneManager::~ReverbZoneManager() = default;
