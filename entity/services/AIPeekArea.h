#pragma once

#include "base/math/Vector.h"

#include <cstdint>

// A piece of cover with peek positions, as the AI's peek body and skills ask it: where a user stands, the heading the
// area faces (towards the cover) and which of its five peek positions its resource allows. The peek areas carry it as
// a further base beside AIEmplacedWeapon. Main thread only.
class AIPeekArea
{
public:
    // The peek positions in the order of the resource's flags "Stand and peek left", "Stand and peek right", "Crouch
    // and peek left", "Crouch and peek right", "Crouch and peek over".
    enum PeekPosition : int32_t
    {
        kStandLeft,
        kStandRight,
        kCrouchLeft,
        kCrouchRight,
        kCrouchOver,
        kPeekPositionCount,
    };

    virtual ~AIPeekArea() = default;

    virtual Vector3 GetPeekStandPosition() = 0;
    // Radians, measured as the actors' headings are.
    virtual float GetPeekHeading() = 0;
    // False for a position outside 0 to 4, and for every position of an area without a resource.
    virtual bool AllowsPeekPosition(int32_t position) = 0;
};
