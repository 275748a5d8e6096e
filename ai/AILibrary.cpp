/*
 * Registers the weapons library, then the AI's gameplay classes, then its navigation classes.
 */
#include "ai/AILibrary.h"

#include "ai/bodies/game/AIGameplayClasses.h"
#include "ai/squads/navigation/AINavigationClasses.h"
#include "weapons/WeaponsLibrary.h"

void RegisterAI()
{
    RegisterWeapons();
    RegisterGameplayClasses();
    RegisterNavigationClasses();
}
