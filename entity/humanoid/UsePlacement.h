#pragma once

#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "collision/spatial/OrientedBox.h"

#include <cstdint>

// Where and how a user may use a usable entity, as the entity's InteractionHook3 fills it; the caller owns it and
// presets it (the defaults below), and an entity that answers true overwrites what it means. The one record of the
// use protocol: the use areas, ladders, ropes, flags, pickups, emplaced guns and humanoids all fill it, and the
// humanoid's use pass, the HUD's prompt and the scripted use read it.
//
// The level objects' names for its fields (their UseInfo):
//   mPrompt           the use kind (UseInfo::mKind): the action prompt the HUD shows, 7 for none, the lower wins
//   mRequiredHeading  the heading the user must face (UseInfo::mRequiredHeading); the first of the two words that
//   mHeadingTolerance  precede the use code, the largest allowed difference from it (2 pi accepts any heading)
//   mUseCode          the stance bits of which the user's stance code must have one (UseInfo::mStanceMask): 4
//                     standing by default, 6 crouched or standing for a humanoid used for close combat
//   mUseBox           where the user must stand (UseInfo::mUseBox): its axes and centre are the orientation and
//                     position a scripted use moves the user to
struct UsePlacement
{
    static constexpr int32_t kNoPrompt = 7;
    static constexpr int32_t kDefaultUseCode = 4;
    static constexpr int32_t kHumanoidUseCode = 6;
    // The float the areas give as "any heading".
    static constexpr float kAnyHeading = 6.283186f;

    int32_t mPrompt = kNoPrompt;
    float mRequiredHeading = 0.0f;
    float mHeadingTolerance = 0.0f;
    int32_t mUseCode = kDefaultUseCode;
    OrientedBox mUseBox;

    // The user's place: the box's centre and the rotation of its axes.
    Vector3 GetPosition() const { return mUseBox.mCentre; }
    Quaternion GetRotation() const;
    // A box of that centre, turned by the rotation, with those half extents.
    void SetPlace(const Vector3& position, const Quaternion& rotation, const Vector3& halfExtents = Vector3::Zero);
};
