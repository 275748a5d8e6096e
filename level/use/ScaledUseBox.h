#pragma once

#include <cstdint>

class Entity;
struct Box;
struct UsePlacement;

// The use record of the areas that are used from anywhere inside a box a tenth larger than their own (play-animation
// and dismount areas): the box placed by the area's world transform about its local centre, its half size 1.1 times
// the box's, any heading, and the kind and stance mask given.
void FillScaledUsePlacement(Entity& area, const Box& box, int32_t kind, int32_t stanceMask, UsePlacement& placement);
