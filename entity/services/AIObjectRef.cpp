/*
 * Answers the AI's questions about an object through the interface its reference carries, and
 * supplies the neutral answers for queries that a kind does not override. The liveness and enemy
 * tests go through Answers(), so an empty reference needs no null check: the default interface
 * replies for it. Objects are only passed along here, never dereferenced. The one base answer that
 * depends on outside state is the faction, which comes from the installed AI manager.
 */
#include "entity/services/AIObjectRef.h"

#include "entity/services/AIManagerService.h"

namespace
{

// Answers for references that designate nothing: no object is ever valid through it.
class DefaultAIObjectInterface final : public AIObjectInterface
{
public:
    // The only pure query, so the only one this class has to define; the rest keep the base
    // answers.
    bool IsValid(CoreObject* object) const override
    {
        (void)object;
        return false;
    }
};

const Vector3 kZero{0.0f, 0.0f, 0.0f};
const Vector3 kForward{0.0f, 1.0f, 0.0f};
const String kDefaultName("Default");

} // namespace

AIObjectInterface& AIObjectInterface::Default()
{
    // Built on the first call; it holds no state, so one instance serves every empty reference.
    static DefaultAIObjectInterface instance;
    return instance;
}

bool AIObjectRef::IsAlive() const
{
    // An empty reference gets health 0 and so counts as not alive, as does a kind that leaves
    // GetHealth alone.
    return Answers().GetHealth(mObject) > 0.0f;
}

bool AIObjectRef::IsEnemyOf(const AIObjectRef& other) const
{
    // Comes before the factions are asked, so that a faction hostile to itself cannot make an
    // object its own enemy.
    if (*this == other)
        return false;
    // An empty reference still gets the manager's default faction, if there is one, and can be
    // judged hostile through it.
    CoreObject* mine = Answers().GetFaction(mObject);
    CoreObject* theirs = other.Answers().GetFaction(other.mObject);
    AIManagerService* manager = AIManagerService::Get();
    if (mine == nullptr || theirs == nullptr || manager == nullptr)
        return false;
    // Asked in one direction only, so swapping the two references may change the answer.
    return manager->IsHostileTo(mine, theirs);
}

int AIObjectInterface::GetKind(CoreObject*) const
{
    return 0;
}
CoreObject* AIObjectInterface::GetFaction(CoreObject*) const
{
    // Null without a manager, which makes IsEnemyOf answer false.
    AIManagerService* manager = AIManagerService::Get();
    return manager != nullptr ? manager->GetDefaultFaction() : nullptr;
}
CoreObject* AIObjectInterface::GetSquad(CoreObject*) const
{
    return nullptr;
}
float AIObjectInterface::GetHealth(CoreObject*) const
{
    return 0.0f;
}
float AIObjectInterface::GetHealthFraction(CoreObject*) const
{
    return 0.0f;
}
bool AIObjectInterface::KnowsOf(CoreObject*, const AIObjectRef&) const
{
    return false;
}
bool AIObjectInterface::HasConfirmed(CoreObject*, const AIObjectRef&) const
{
    return false;
}
bool AIObjectInterface::IsPerceiving(CoreObject*, const AIObjectRef&) const
{
    return false;
}
bool AIObjectInterface::IsVisibleFromWaypoint(CoreObject*, uint16_t) const
{
    return false;
}
bool AIObjectInterface::IsSurprised(CoreObject*) const
{
    return false;
}
float AIObjectInterface::GetSurprise(CoreObject*) const
{
    return 0.0f;
}
bool AIObjectInterface::IsFiring(CoreObject*) const
{
    return false;
}
int AIObjectInterface::GetTargetPointCount(CoreObject*) const
{
    return 0;
}
Vector3 AIObjectInterface::GetTargetPoint(CoreObject*, int) const
{
    return kZero;
}
int AIObjectInterface::GetPointCount(CoreObject*, int) const
{
    return 0;
}
Vector3 AIObjectInterface::GetPoint(CoreObject*, int, int) const
{
    return kZero;
}
float AIObjectInterface::GetClearanceRadius(CoreObject*, int) const
{
    return 0.0f;
}
float AIObjectInterface::GetAttackRangeMin(CoreObject*) const
{
    return 0.0f;
}
float AIObjectInterface::GetWeaponRange(CoreObject*) const
{
    return 0.0f;
}
float AIObjectInterface::GetOffensiveCapability(CoreObject*) const
{
    return 0.0f;
}
float AIObjectInterface::GetDefensiveCapability(CoreObject*) const
{
    return 0.0f;
}
bool AIObjectInterface::IsPlayer(CoreObject*) const
{
    return false;
}
// The origin is also a possible real position, so this answer alone does not show that the
// position is unknown.
Vector3 AIObjectInterface::GetPosition(CoreObject*) const
{
    return kZero;
}
uint16_t AIObjectInterface::GetWaypoint(CoreObject*) const
{
    // The same value as the waypoint lookup's kNoWaypoint, so it can be handed on as a hint and
    // means no hint there.
    return kNoWaypoint;
}
float AIObjectInterface::GetHeading(CoreObject*) const
{
    return 0.0f;
}
float AIObjectInterface::GetPitch(CoreObject*) const
{
    return 0.0f;
}
Vector3 AIObjectInterface::GetVelocity(CoreObject*) const
{
    return kZero;
}
float AIObjectInterface::GetSpeed(CoreObject*) const
{
    return 0.0f;
}
float AIObjectInterface::GetHeight(CoreObject*) const
{
    return 0.0f;
}
float AIObjectInterface::GetRadius(CoreObject*) const
{
    return 0.0f;
}
Vector3 AIObjectInterface::GetViewPosition(CoreObject*) const
{
    return kZero;
}
Vector3 AIObjectInterface::GetViewDirection(CoreObject*) const
{
    // Of unit length, unlike the zero vector the other vector queries give, so it remains usable
    // as a direction.
    return kForward;
}
String AIObjectInterface::GetName(CoreObject*) const
{
    return kDefaultName;
}
Entity* AIObjectInterface::GetEntity(CoreObject*) const
{
    return nullptr;
}
String AIObjectInterface::GetDebugText(CoreObject*) const
{
    return String();
}
