#pragma once

#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"
#include "core/world/ExtrusionPrism.h"

#include <cstdint>

// A prism of a level that carries one set of reverb settings: the sound processor's reverb type and its volume, delay
// and feedback, the four values the sound device's SetReverb takes. Plain data; the zones of a level are kept by a
// ReverbZoneManager. The type's text must be one of the reverb type names exactly (case included); any other text
// reads as "None".
class ReverbZone : public ExtrusionPrism
{
    DROVMARK_DECLARE_CLASS(ReverbZone)

public:
    static constexpr float kDefaultVolume = 0.5f;
    static constexpr int32_t kDefaultDelay = 1;
    static constexpr int32_t kDefaultFeedback = 1;

    ReverbZone() = default;
    ~ReverbZone() override;

    int32_t mReverbType = 0;
    float mReverbVolume = kDefaultVolume;
    int32_t mReverbDelay = kDefaultDelay;
    int32_t mReverbFeedback = kDefaultFeedback;
};

class ReverbZoneManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(ReverbZoneManager)

public:
    ReverbZoneManager();
    ~ReverbZoneManager() override;
};
