/*
 * Answers the AI's questions about game objects: health, faction, aim points, movement, and what
 * one object knows of another. The interfaces keep no object of their own; each call is given one,
 * casts it, and falls back to a neutral answer when it is null or of the wrong class. Questions of
 * knowledge split on DrivingAgent: an AI-driven actor is judged by its agent's threat records,
 * others by simpler rules. The humanoid, turret and vehicle interfaces replace just the answers
 * that differ for them and reuse the rest.
 */
#include "entity/actor/AIObjectInterfaceZor.h"

#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/services/AIManagerService.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AIThreatService.h"
#include "entity/services/WeaponFunctionService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/vehicles/VehicleBase.h"

namespace
{

// The point sets of GetPointCount and GetPoint: the first target point, all of them, the position, all of them again.
constexpr int kPointSetFirst = 0;
constexpr int kPointSetTargets = 1;
constexpr int kPointSetPosition = 2;
constexpr int kPointSetTargetsAgain = 3;

constexpr int kClearanceModeWide = 2;
// Both factors can apply to the same humanoid, and then they multiply.
constexpr float kWideClearanceFactor = 2.5f;
constexpr float kMovingClearanceFactor = 3.0f;
constexpr float kMovingSpeed = 0.1f;
constexpr float kSurprisedAbove = 0.25f;

// Fire mode 0 of the weapon in hand; null when there is no actor, no weapon or no such mode, so
// callers need a single test.
WeaponFunctionService* FirstFireMode(Actor* actor)
{
    WeaponInstanceService* weapon = actor != nullptr ? actor->GetCurrentWeapon() : nullptr;
    return weapon != nullptr ? weapon->FindFireMode(0) : nullptr;
}

} // namespace

// The common entry for the queries below: null and objects that are not actors both become null,
// which each caller turns into its own default.
Actor* AIObjectInterfaceZor::AsActor(CoreObject* object)
{
    return object != nullptr ? RttiCast<Actor>(object) : nullptr;
}

// The AI flag is tested before the agent is looked up, so a player or an unflagged actor gets null
// even if an agent could be found. Callers read null as "no agent decides this" and use their
// agentless rule.
CoreObject* AIObjectInterfaceZor::DrivingAgent(Actor* actor)
{
    if (actor == nullptr || (actor->GetFlags() & kEntityAI) == 0)
    {
        return nullptr;
    }
    return actor->FindAIAgent();
}

bool AIObjectInterfaceZor::FindThreat(CoreObject* object, const AIObjectRef& other, bool& confirmed, float& perception)
{
    CoreObject* agent = DrivingAgent(AsActor(object));
    AIThreatService* threats = AIThreatService::Get();
    // Both results are cleared before the lookup, because the && chain below may stop before
    // FindAgentThreat runs; a caller then still reads false and 0 rather than leftover values.
    confirmed = false;
    perception = 0.0f;
    return agent != nullptr && threats != nullptr && threats->FindAgentThreat(agent, other, confirmed, perception);
}

bool AIObjectInterfaceZor::IsValid(CoreObject* object) const
{
    return AsActor(object) != nullptr;
}

CoreObject* AIObjectInterfaceZor::GetFaction(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    CoreObject* faction = actor != nullptr ? actor->GetAIFaction() : nullptr;
    // An actor without a faction of its own gets the base interface's answer, as does an object
    // that is not an actor.
    return faction != nullptr ? faction : AIObjectInterface::GetFaction(object);
}

CoreObject* AIObjectInterfaceZor::GetSquad(CoreObject* object) const
{
    CoreObject* agent = DrivingAgent(AsActor(object));
    AIThreatService* threats = AIThreatService::Get();
    return agent != nullptr && threats != nullptr ? threats->GetSquad(agent) : nullptr;
}

float AIObjectInterfaceZor::GetHealth(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetHealth() : 0.0f;
}

// 30 health of a maximum of 120 gives 0.25. The result is not clamped, so health above the maximum
// gives more than 1.
float AIObjectInterfaceZor::GetHealthFraction(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    // An actor without a maximum (one the object file gave no health) counts as spent rather than dividing by zero.
    const float maximum = actor != nullptr ? actor->GetMaxHealth() : 0.0f;
    return maximum > 0.0f ? actor->GetHealth() / maximum : 0.0f;
}

// The dead know of nothing, and neither does an object that is not an actor, since its health
// reads as 0. A living actor without an agent knows of everything; with an agent, a threat record
// for the other object is needed, confirmed or not.
bool AIObjectInterfaceZor::KnowsOf(CoreObject* object, const AIObjectRef& other) const
{
    if (GetHealth(object) <= 0.0f)
    {
        return false;
    }
    if (DrivingAgent(AsActor(object)) == nullptr)
    {
        return true;
    }
    bool confirmed = false;
    float perception = 0.0f;
    return FindThreat(object, other, confirmed, perception);
}

bool AIObjectInterfaceZor::HasConfirmed(CoreObject* object, const AIObjectRef& other) const
{
    if (DrivingAgent(AsActor(object)) == nullptr)
    {
        // Without an agent, sight decides: the other object's own interface is asked whether it
        // can be seen from this object's waypoint. That lets a humanoid's stance count, for
        // example.
        return other.Answers().IsVisibleFromWaypoint(other.mObject, GetWaypoint(object));
    }
    bool confirmed = false;
    float perception = 0.0f;
    return FindThreat(object, other, confirmed, perception) && confirmed;
}

// Stricter than KnowsOf for an agent: a remembered threat whose perception has sunk to 0 is known
// but not perceived. Without an agent, this is the same question as HasConfirmed.
bool AIObjectInterfaceZor::IsPerceiving(CoreObject* object, const AIObjectRef& other) const
{
    if (DrivingAgent(AsActor(object)) == nullptr)
    {
        return HasConfirmed(object, other);
    }
    bool confirmed = false;
    float perception = 0.0f;
    return FindThreat(object, other, confirmed, perception) && perception > 0.0f;
}

// The limit itself is not enough: a surprise of 0.25 answers false, 0.3 answers true. Without an
// agent or the threat service the surprise is 0, so the answer is false.
bool AIObjectInterfaceZor::IsSurprised(CoreObject* object) const
{
    return GetSurprise(object) > kSurprisedAbove;
}

float AIObjectInterfaceZor::GetSurprise(CoreObject* object) const
{
    CoreObject* agent = DrivingAgent(AsActor(object));
    AIThreatService* threats = AIThreatService::Get();
    return agent != nullptr && threats != nullptr ? threats->GetSurprise(agent) : 0.0f;
}

bool AIObjectInterfaceZor::IsFiring(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    WeaponInstanceService* weapon = actor != nullptr ? actor->GetCurrentWeapon() : nullptr;
    // A weapon can only have come from an actor, so testing the weapon first also covers a null
    // actor before it is used.
    if (weapon == nullptr || !actor->IsFiringAllowed())
    {
        return false;
    }
    for (int i = 0; i < weapon->GetFireModeCount(); ++i)
    {
        WeaponFunctionService* mode = weapon->GetFireMode(i);
        // A mode still marked as firing with an empty clip does not count. One mode that fires
        // with rounds left is enough.
        if (mode != nullptr && mode->IsFiring() && mode->GetClipCount() > 0)
        {
            return true;
        }
    }
    return false;
}

int AIObjectInterfaceZor::GetTargetPointCount(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetTargetPointCount() : 0;
}

Vector3 AIObjectInterfaceZor::GetTargetPoint(CoreObject* object, int index) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetTargetPointPosition(index) : Vector3();
}

// The count must match what GetPoint can answer for the same set. The first set always counts 1,
// even for an object without target points, because GetPoint then gives the position instead. An
// unknown set has no points.
int AIObjectInterfaceZor::GetPointCount(CoreObject* object, int pointSet) const
{
    switch (pointSet)
    {
        case kPointSetFirst:
        case kPointSetPosition:
            return 1;
        case kPointSetTargets:
        case kPointSetTargetsAgain:
            return GetTargetPointCount(object);
        default:
            return 0;
    }
}

Vector3 AIObjectInterfaceZor::GetPoint(CoreObject* object, int pointSet, int index) const
{
    switch (pointSet)
    {
        case kPointSetFirst:
            return GetTargetPointCount(object) > 0 ? GetTargetPoint(object, 0) : GetPosition(object);
        case kPointSetTargets:
        case kPointSetTargetsAgain:
            // The index goes through unchecked, so keep it below GetPointCount for this set; the
            // first-point and position sets ignore it.
            return GetTargetPoint(object, index);
        case kPointSetPosition:
            return GetPosition(object);
        default:
            return Vector3();
    }
}

// Only mode 2 widens the radius: 0.4 becomes 1.0. Other modes give the plain radius.
float AIObjectInterfaceZor::GetClearanceRadius(CoreObject* object, int mode) const
{
    const float radius = GetRadius(object);
    return mode == kClearanceModeWide ? radius * kWideClearanceFactor : radius;
}

// Only fire mode 0 counts, so a longer-ranged secondary mode does not raise the answer; unarmed
// gives 0.
float AIObjectInterfaceZor::GetWeaponRange(CoreObject* object) const
{
    WeaponFunctionService* mode = FirstFireMode(AsActor(object));
    return mode != nullptr ? mode->GetRange() : 0.0f;
}

float AIObjectInterfaceZor::GetOffensiveCapability(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetOffensiveCapability() : 0.0f;
}

float AIObjectInterfaceZor::GetDefensiveCapability(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetDefensiveCapability() : 0.0f;
}

bool AIObjectInterfaceZor::IsPlayer(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr && actor->IsPlayer();
}

Vector3 AIObjectInterfaceZor::GetPosition(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetPosition() : Vector3();
}

uint16_t AIObjectInterfaceZor::GetWaypoint(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    // No actor means no waypoint, which callers must tell apart from a real waypoint id before
    // using it.
    return actor != nullptr ? actor->GetNavWaypointId() : kNoWaypoint;
}

float AIObjectInterfaceZor::GetHeading(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetYaw() : 0.0f;
}

Vector3 AIObjectInterfaceZor::GetVelocity(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? *actor->GetVelocity() : Vector3();
}

// The length of the full velocity, so falling or climbing counts as speed too.
float AIObjectInterfaceZor::GetSpeed(CoreObject* object) const
{
    return GetVelocity(object).Length();
}

float AIObjectInterfaceZor::GetHeight(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetHeight() : 0.0f;
}

float AIObjectInterfaceZor::GetRadius(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetRadius() : 0.0f;
}

Vector3 AIObjectInterfaceZor::GetViewPosition(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetEyeInfo().mPosition : Vector3();
}

Vector3 AIObjectInterfaceZor::GetViewDirection(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    return actor != nullptr ? actor->GetEyeInfo().mDirection : AIObjectInterface::GetViewDirection(object);
}

// Works for any object, not just actors, so a name can be shown even where IsValid answers false.
String AIObjectInterfaceZor::GetName(CoreObject* object) const
{
    return object != nullptr ? object->GetName() : AIObjectInterface::GetName(object);
}

Entity* AIObjectInterfaceZor::GetEntity(CoreObject* object) const
{
    return AsActor(object);
}

String AIObjectInterfaceZor::GetDebugText(CoreObject* object) const
{
    String text;
    // The cast drops the fraction: 99.7 shows as 99, and a living actor at 0.5 shows as 0. With a
    // clip of 12 out of 30 and 60 spare the text reads "Health 99 Ammo 12/30 Spare 60"; without a
    // fire mode only the health part is given.
    text.Format("Health %d", static_cast<int>(GetHealth(object)));
    if (WeaponFunctionService* mode = FirstFireMode(AsActor(object)))
    {
        String ammo;
        ammo.Format(" Ammo %d/%d Spare %d", mode->GetClipCount(), mode->GetClipSize(), mode->GetSpareAmmo());
        text += ammo;
    }
    return text;
}

// Humanoids.

AIHumanoidInterfaceZor& AIHumanoidInterfaceZor::Instance()
{
    // Built on the first call and shared by all callers from then on, as are the other interfaces'
    // instances below.
    static AIHumanoidInterfaceZor instance;
    return instance;
}

// Visibility depends on the two waypoints and on how low the humanoid is. When either waypoint is
// unknown the answer is true, so a lack of data never hides anyone.
bool AIHumanoidInterfaceZor::IsVisibleFromWaypoint(CoreObject* object, uint16_t waypoint) const
{
    const uint16_t own = GetWaypoint(object);
    if (own == kNoWaypoint || waypoint == kNoWaypoint)
    {
        return true;
    }
    // Without navigation data nothing stands between two waypoints.
    AINearestWaypointService* navigation = AINearestWaypointService::Get();
    const int visibility = navigation != nullptr ? navigation->GetVisibilityClass(own, waypoint, 0) : 0;
    auto* humanoid = object != nullptr ? RttiCast<HumanoidActor>(object) : nullptr;
    // An object that is not a humanoid is treated as standing, the stance that is easiest to see.
    const int32_t stance = humanoid != nullptr ? humanoid->GetStance() : HumanoidActor::kStanceStand;
    // A higher class means more cover. Class 0 hides nobody, 1 hides only the prone, 2 hides all
    // but the standing, and other values hide everyone. A stance between standing and prone is
    // thus seen at class 1 and hidden at class 2.
    switch (visibility)
    {
        case 0:
            return true;
        case 1:
            return stance != HumanoidActor::kStanceProne;
        case 2:
            return stance == HumanoidActor::kStanceStand;
        default:
            return false;
    }
}

// Adds room for movement on top of the base answer. A radius of 0.4 in wide mode is 1.0 at rest
// and 3.0 when moving faster than 0.1; in other modes it is 0.4 and 1.2.
float AIHumanoidInterfaceZor::GetClearanceRadius(CoreObject* object, int mode) const
{
    const float radius = AIObjectInterfaceZor::GetClearanceRadius(object, mode);
    return GetSpeed(object) > kMovingSpeed ? radius * kMovingClearanceFactor : radius;
}

float AIHumanoidInterfaceZor::GetHeading(CoreObject* object) const
{
    const float heading = AIObjectInterfaceZor::GetHeading(object);
    auto* thirdPerson = object != nullptr ? RttiCast<ThirdPersonHumanoidActor>(object) : nullptr;
    // For a third-person humanoid the body's yaw alone is not the answer: the pointer's offset is
    // added to it.
    return thirdPerson != nullptr ? heading + thirdPerson->GetPointerHeadingOffset() : heading;
}

// Turrets.

AITurretInterfaceZor& AITurretInterfaceZor::Instance()
{
    static AITurretInterfaceZor instance;
    return instance;
}

// A turret without a binding still offers one point to aim at, where the base would ask the actor.
// GetTargetPoint tests the same condition, and the two must change together or the count and the
// points disagree.
int AITurretInterfaceZor::GetTargetPointCount(CoreObject* object) const
{
    Actor* actor = AsActor(object);
    if (actor != nullptr && actor->GetBinding() == nullptr)
    {
        return 1;
    }
    return AIObjectInterfaceZor::GetTargetPointCount(object);
}

Vector3 AITurretInterfaceZor::GetTargetPoint(CoreObject* object, int index) const
{
    Actor* actor = AsActor(object);
    if (actor != nullptr && actor->GetBinding() == nullptr)
    {
        const Box* box = actor->GetWorldBounds();
        // The middle of the world box: corners (0, 0, 0) and (2, 4, 2) give (1, 2, 1). Without a
        // box the position serves, and the index is not used in either case.
        return box != nullptr ? (box->mMin + box->mMax) * 0.5f : actor->GetPosition();
    }
    return AIObjectInterfaceZor::GetTargetPoint(object, index);
}

// Sentry bots and vehicles.

AISentryBotInterfaceZor& AISentryBotInterfaceZor::Instance()
{
    static AISentryBotInterfaceZor instance;
    return instance;
}

AIVehicleInterfaceZor& AIVehicleInterfaceZor::Instance()
{
    static AIVehicleInterfaceZor instance;
    return instance;
}

// Narrower than the base rule, which accepts any actor: the object must be a vehicle and still
// alive, so a destroyed one stops being valid.
bool AIVehicleInterfaceZor::IsValid(CoreObject* object) const
{
    auto* vehicle = object != nullptr ? RttiCast<VehicleBase>(object) : nullptr;
    return vehicle != nullptr && vehicle->IsAlive();
}

AIFlyingVehicleInterfaceZor& AIFlyingVehicleInterfaceZor::Instance()
{
    static AIFlyingVehicleInterfaceZor instance;
    return instance;
}
