#include "ai/AILibrary.h"

#include "ai/bodies/game/AIGameplayClasses.h"
#include "weapons/WeaponsLibrary.h"

void RegisterAI()
{
    RegisterWeapons();
    RegisterGameplayClasses();
}
