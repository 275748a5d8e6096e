#pragma once

#include "base/containers/Counted.h"
#include "core/object/CoreObject.h"
#include "entity/services/LaserDesignatorService.h"

#include <map>
#include <string>
#include <vector>

// The recording fake of the laser designators the characters reach through LaserDesignatorService: a designator is a
// plain object the fake makes and keeps, designating for mDesignationTime seconds after each missile, counted down by
// Update. Calls that change something are kept as lines ("Create <resource>", "Fire <owner> <missile>", "Stop").
class RecordingLaserDesignator : public LaserDesignatorService
{
public:
    CoreObject* CreateDesignator(Resource* resource, ObjectDatabase* database) override;
    void Fire(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
              const Vector3& direction, float speed) override;
    bool CallMissile(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
                     const Vector3& direction, float speed, int32_t& charges) override;
    void Update(CoreObject* designator, Entity* owner, const Vector3& eye, const Vector3& beamStart,
                const Vector3& direction, float dt) override;
    void Stop(CoreObject* designator) override;
    float GetRemainingTime(CoreObject* designator) override;

    // The time each designation starts with.
    float mDesignationTime = 10.0f;
    std::vector<std::string> mCalls;
    // Updates seen, designating or not.
    int mUpdates = 0;

private:
    std::vector<Counted<CoreObject>> mDesignators;
    std::map<CoreObject*, float> mRemaining;
};
