#pragma once

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"

#include <cstdint>

// Where a user stands to use a usable entity, as the entity's InteractionHook3 fills it: the action prompt the HUD
// would show (7 for none; the lower number wins there), two words the use areas keep for themselves, the use code
// (4 by default; a humanoid used for close combat sets 6) and the user's position and orientation.
struct UsePlacement
{
    static constexpr int32_t kNoPrompt = 7;
    static constexpr int32_t kDefaultUseCode = 4;
    static constexpr int32_t kHumanoidUseCode = 6;

    int32_t mPrompt = kNoPrompt;
    int32_t mWords[2] = {};
    int32_t mUseCode = kDefaultUseCode;
    Vector3 mPosition;
    Quaternion mRotation = Quaternion::Identity;
};
