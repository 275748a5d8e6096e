#pragma once

#include "base/math/Vector.h"

#include <cstdint>

class AIIndividual;
struct AIObjectRef;

// Where the close-combat move goes: the spot of the waypoint network nearest to the target, inside the corridor of
// the target's nearest waypoint or one of its links and never past the target. False when the target is no object,
// is off the network, or its waypoint lies outside the individual's area of operation. The waypoint is the target's
// nearest one.
bool FindCloseCombatPosition(AIIndividual& individual, const AIObjectRef& target, Vector3& position,
                             uint16_t& waypoint);
// Whether the weapon in hand reaches the current target from eye to eye.
bool IsCloseCombatTargetInReach(AIIndividual& individual);
