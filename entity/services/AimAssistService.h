#pragma once

#include "core/world/InstalledService.h"

#include <cstdint>

class Actor;
class CoreObject;
class WeaponFunctionService;

// The weapons' aim assist as a player's view asks it each frame: what lies under the view of the player's camera for
// the fire mode in hand. The weapons implement it (with the fire mode's own settings: how wide it searches, and
// whether it assists at all) and the start-up table installs it; while none is, nothing is ever under the view.
// Main thread only.
class AimAssistService : public InstalledService<AimAssistService>
{
public:
    // What FindTarget finds.
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kEnemy = 1;
    static constexpr int32_t kFriend = 2;

    virtual ~AimAssistService() = default;

    // Looks for a target of the owner under the camera's view for the fire mode. For an enemy of the owner the
    // heading and pitch corrections (radians) towards it are written; for anything else they are left as they are.
    virtual int32_t FindTarget(Actor* owner, CoreObject* camera, WeaponFunctionService* fireMode, float& yaw,
                               float& pitch) = 0;

protected:
    AimAssistService() = default;
};
