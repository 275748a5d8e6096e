#include "ai/AILibrary.h"

#include "weapons/WeaponsLibrary.h"

void RegisterAI()
{
    RegisterWeapons();
}
