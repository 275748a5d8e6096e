#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class AIDangerArea;
class AIEmplacedWeapon;
class AIIndividualConfig;
class AIIndividualResource;
class CoreObject;

// What the cover test asks of the individual that would man a gun: the object the gun's claim knows it by, whether
// it may stand on a waypoint under its claim group's claims (a waypoint claimed in its group only when its own claim
// holds it), the danger areas it knows of, where it believes a threat to be, and its health, configuration and
// resource. The individual answers it.
class AICoverUser
{
public:
    virtual ~AICoverUser() = default;

    virtual CoreObject* GetAgent() const = 0;
    virtual bool MayUseWaypoint(uint16_t waypoint) const = 0;
    // Replaces the list's contents with the danger areas it knows of.
    virtual void GetKnownDangerAreas(Array<AIDangerArea*>& areas) const = 0;
    // The estimated position of the target when it is one of the individual's threats; false otherwise.
    virtual bool GetThreatEstimate(const AIObjectRef& target, Vector3& position) const = 0;
    virtual float GetHealth() const = 0;
    // Null while it has none.
    virtual const AIIndividualConfig* GetConfiguration() const = 0;
    virtual const AIIndividualResource* GetResource() const = 0;
};

// One weapon of a gun's body as the cover test weighs it.
struct AICoverWeapon
{
    CoreObject* mWeapon = nullptr;
    String mId;
    bool mReloading = false;
    // An empty magazine that cannot be reloaded.
    bool mSpent = false;
    float mLastUseTime = 0.0f;
};

// What the cover test asks of the gun's body: where it stands, whether it can turn to a direction, and its weapons
// with their reach. The bodies answer it.
class AICoverBody
{
public:
    virtual ~AICoverBody() = default;

    virtual Vector3 GetPosition() const = 0;
    // Heading in [0, 2 pi) (from +y towards -x) and elevation asin(z) of a unit direction.
    virtual bool AcceptsDirection(float heading, float elevation) const = 0;
    virtual int32_t GetWeaponCount() const = 0;
    virtual AICoverWeapon GetWeapon(int32_t index) const = 0;
    virtual bool CanReach(int32_t index, float distance) const = 0;
};

// Whether the individual can cover the target from the gun, and with which weapon (null when none is chosen):
// not while someone else holds the gun, nor from a waypoint its group's claims keep it off, nor from inside (or on
// the edge of) a danger area it knows of; a target the AI cannot see as an object is covered without a weapon; else
// the target must lie within the configuration's fighting distance (when one is set) and in a direction the gun
// turns to, and the weapon preferred most (above -1, the first of equals) among those ready and in reach is chosen.
bool CanCover(AIEmplacedWeapon& gun, const AICoverBody& body, const AICoverUser& user, const AIObjectRef& target,
              float gameTime, CoreObject*& weapon);
