#pragma once

#include "base/math/Vector.h"

#include <cfloat>
#include <cstdint>
#include <span>

class ClassDescriptor;

// The individual action classes in their fixed order, with their parents. Every class of the list is named here; a
// class whose steps are not built yet has no descriptor, so a plan that names it is made without that step.
struct AIActionClassEntry
{
    const char* mName;
    const char* mParent;
    // Null while the class is not built.
    ClassDescriptor* mDescriptor;
};

std::span<const AIActionClassEntry> GetIndividualActionClasses();
// Hands every built class of the list to the class registry, in list order.
void RegisterIndividualActionClasses();

// The squared distance below which a point is too close to suppress (3.5 m).
inline constexpr float kMinSuppressionDistanceSquared = 12.25f;
// A direction that says no direction is set.
inline constexpr Vector3 kNoDirection{FLT_MAX, FLT_MAX, FLT_MAX};
