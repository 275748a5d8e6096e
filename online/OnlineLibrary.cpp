#include "online/OnlineLibrary.h"

#include "ui/UILibrary.h"

void RegisterOnline()
{
    static bool sRegistered = false;
    if (sRegistered)
    {
        return;
    }
    sRegistered = true;
    RegisterUI();
}
