#pragma once

#include "base/math/Vector.h"
#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;
class Entity;

// One explosion as its detonator describes it: where, how far and how hard it reaches, how fast it grows, who caused
// it and with what. Flags: 0x1 always set, 0x2 flash-bang, 0x4 check obstacles between the centre and a target.
struct ExplosionBlastParams
{
    static constexpr uint32_t kFlagAlways = 0x1;
    static constexpr uint32_t kFlagFlashBang = 0x2;
    static constexpr uint32_t kFlagCheckObstacles = 0x4;

    Vector3 mCentre;
    float mRange = 4.0f;
    float mDamage = 30.0f;
    float mArmourDamage = 0.0f;
    float mExpansionSpeed = 100.0f;
    // Not counted: the blast list mends it when the entity manager removes the entity.
    Entity* mAttacker = nullptr;
    int32_t mAmmoType = 3;
    int32_t mWeaponType = 0;
    uint32_t mFlags = kFlagAlways | kFlagCheckObstacles;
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
