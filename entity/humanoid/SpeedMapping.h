#pragma once

#include "base/containers/Array.h"
#include "core/world/InstalledService.h"

class CoreObject;

// The speed mapping a weapon gives the body that carries it: curves from the walk input to the speed the animation is
// handed, per posture, and the speed limits the AI plans its moves with. A curve's points are (value in percent,
// input key) in ascending key order; LookupSpeedMapping answers the first value below the first key, the last above
// the last key and the straight line between two keys in between, as a factor (percent / 100), 0 for an empty
// curve. ValidateSpeedCurve refuses (with a report under "Entity") a curve whose keys are not ascending or whose
// numbers are not finite, and empties it, so a bad curve maps to 0 rather than to whatever the walk finds.
//
// The weapons folder owns the weapon model-set resource that carries the mapping; it answers through
// SpeedMappingService, installed at start-up. While none is installed, or it answers null, the body has no mapping.
struct SpeedPoint
{
    float mValue = 0.0f; // percent
    float mKey = 0.0f;
};

struct SpeedMapping
{
    enum Curve
    {
        kCrouchedAlert,
        kCrouchedAimed,
        kStandingIdle,
        kStandingAlert,
        kStandingAimed,
        kBackward,
        kSidestep,
        kCurveCount
    };
    Array<SpeedPoint> mCurves[kCurveCount];
    // Metres per second.
    float mMaxSpeedSprinting = 0.0f;
    float mMinSpeedStanding = 0.0f;
    float mMaxSpeedStanding = 0.0f;
    float mMinSpeedCrouched = 0.0f;
    float mMaxSpeedCrouched = 0.0f;
    float mMinSpeedSidestep = 0.0f;
    float mMaxSpeedSidestep = 0.0f;
    float mMinSpeedBackward = 0.0f;
    float mMaxSpeedBackward = 0.0f;
    float mMinSpeedIdle = 0.0f;
    float mMaxSpeedIdle = 0.0f;
};

float LookupSpeedMapping(const Array<SpeedPoint>& curve, float x);
// True when the curve is usable as it stands; otherwise reports under the owner's name and empties it.
bool ValidateSpeedCurve(Array<SpeedPoint>& curve, const char* ownerName, const char* curveName);

class SpeedMappingService : public InstalledService<SpeedMappingService>
{
public:
    virtual ~SpeedMappingService() = default;

    // The mapping of the weapon resource's model-set resource; null when it has none.
    virtual const SpeedMapping* FindSpeedMapping(CoreObject* weaponResource) = 0;

protected:
    SpeedMappingService() = default;
};
