#pragma once

#include "base/math/Box.h"

#include <cstdint>

class AIAgent;
class AISpecialObject;
class CoreObject;

// One view of a special object's reservation and mount state, whatever its kind: collectables and ordered objects
// are reserved, emplaced weapons claimed (and a claim is never taken twice, so the holder's reserve succeeds without
// one), and idle objects have no reservation at all, so they count as held by whoever holds them. Being mounted is
// an ordered object starting its use or a gun being mounted; mounted is one in use or manned.
namespace AISpecialObjectAccess
{

// The special object a world object carries as a base part, or null.
AISpecialObject* Of(CoreObject* object);
bool Reserve(AISpecialObject& object, AIAgent& individual);
void Release(AISpecialObject& object, AIAgent& individual);
bool IsReserved(AISpecialObject& object);
bool IsReservedBy(AISpecialObject& object, AIAgent& individual);
bool IsBeingMounted(AISpecialObject& object);
bool IsMounted(AISpecialObject& object);
bool IsVacant(AISpecialObject& object);
// The object's extent; an idle object has none (an empty box, which nothing lies inside).
Box GetBox(AISpecialObject& object);
// The waypoint nearest to the object; 65535 for none.
uint16_t GetNearestWaypoint(AISpecialObject& object);

} // namespace AISpecialObjectAccess
