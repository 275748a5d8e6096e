#pragma once

#include <span>

class ClassDescriptor;

// The individual goal classes in their registration order, with their bases. A class whose rules are not built yet
// has no descriptor: a behaviour that names it makes no goal.
struct AIGoalClassEntry
{
    const char* mName;
    const char* mParent;
    // Null while the class is not built.
    ClassDescriptor* mDescriptor;
};

std::span<const AIGoalClassEntry> GetIndividualGoalClasses();
// Hands every built class of the list to the class registry, in list order.
void RegisterIndividualGoalClasses();
