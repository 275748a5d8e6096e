#pragma once

#include "base/containers/Counted.h"

class AIIndividualResource;

// What an individual resource sets up in an individual beside its goals and its body controller
// (AIIndividualResource::ApplyTo): the individual's hold on its resource. The individual hands out where it keeps
// it; left null, it is not set up.
struct AIIndividualParts
{
    Counted<AIIndividualResource>* mResource = nullptr;
};
