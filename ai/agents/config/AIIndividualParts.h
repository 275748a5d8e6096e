#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/CoreObject.h"

class AIIndividualResource;

// What an individual resource sets up in an individual beside its goals (AIIndividualResource::ApplyTo): the
// individual's hold on its resource and its body controller's body goals and skills. The individual hands out where
// it keeps them; a part it leaves null is not set up.
struct AIIndividualParts
{
    Counted<AIIndividualResource>* mResource = nullptr;
    Array<Counted<CoreObject>>* mBodyGoals = nullptr;
    Array<Counted<CoreObject>>* mSkills = nullptr;
};
