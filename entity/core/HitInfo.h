#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"

#include <cstdint>

class Entity;

// A point where a hit touched its victim and the surface normal there.
struct HitContact
{
    Vector3 mPoint;
    Vector3 mNormal;
};

// One hit, a value type: what struck (ammunition and weapon types, kind), where (zone, contact points), how hard
// (amount, the armour amount used against armoured vehicles), whether it takes effect where the game is not
// authoritative (forced), and who hit whom. A copy takes its own references on the attacker and the victim;
// destruction releases the victim, then the attacker. Weapons queue and deliver hits and work out their damage; the
// victim's ReceiveHit takes them (Entity).
class HitInfo
{
public:
    // Hit kinds set by the damage sources.
    static constexpr int32_t kKindImpact = 1;
    static constexpr int32_t kKindBlast = 2;
    static constexpr int32_t kKindFlashBang = 6;
    static constexpr int32_t kKindHurtArea = 32;

    HitInfo();
    HitInfo(const HitInfo& other);
    HitInfo& operator=(const HitInfo& other);
    ~HitInfo();

    int32_t mAmmoType = 1;   // ammunition type code; 1 is a bullet
    int32_t mWeaponType = 0; // weapon type code of the weapon that fired; 0 none
    int32_t mZone = 3;       // the victim's hit zone; 3 when nothing better is known
    int32_t mKind = kKindImpact;
    float mAmount = 1.0f;
    bool mForced = false;
    float mArmourAmount = 0.0f;
    Vector3 mDirection;
    // Declared attacker first, so that the victim is released first.
    Counted<Entity> mAttacker;
    Counted<Entity> mVictim;
    HitContact mWorldContact;
    HitContact mLocalContact;
};
