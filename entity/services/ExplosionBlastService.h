#pragma once

#include "base/math/Vector.h"
#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;
class Entity;

// What a detonation hands to the blasts: where, how far, how hard, how fast the sphere grows, who caused it and the
// ammunition and weapon types every hit carries. Flags: 0x1 set by every creator and read by nobody, 0x2 flash-bang,
// 0x4 check obstacles between the centre and a target.
struct ExplosionBlastParams
{
    static constexpr uint32_t kFlagExplosion = 0x1;
    static constexpr uint32_t kFlagFlashBang = 0x2;
    static constexpr uint32_t kFlagObstacleCheck = 0x4;

    Vector3 centre;
    float range = 4.0f;
    float damage = 30.0f;
    float armourDamage = 0.0f;
    float expansionSpeed = 6.0f;
    // Not counted: the entity manager's removal replaces it through the blasts.
    Entity* attacker = nullptr;
    int32_t ammoType = 3;
    int32_t weaponType = 0;
    uint32_t flags = kFlagExplosion | kFlagObstacleCheck;
};

// The explosion blasts in progress as the entities call them. weapons/ implements it and the start-up table installs
// it; callers skip their step while none is. Main thread only.
class ExplosionBlastService : public InstalledService<ExplosionBlastService>
{
public:
    virtual ~ExplosionBlastService() = default;

    // Every blast names the new object wherever it named the old one (null clears it).
    virtual void ReplaceExplosionBlastReference(CoreObject* oldObject, CoreObject* newObject) = 0;
    // A new blast in the list; it does its first work in the next blast update.
    virtual void StartExplosion(const ExplosionBlastParams& params) { (void)params; }

protected:
    ExplosionBlastService() = default;
};
