#include "online/OnlineLibrary.h"

#include "game/GameLibrary.h"

void RegisterOnline()
{
    static bool sRegistered = false;
    if (sRegistered)
    {
        return;
    }
    sRegistered = true;
    RegisterGameClasses();
}
