#include "core/CoreLibrary.h"

#include "core/streaming/CoreRegistration.h"

void RegisterCore()
{
    RegisterCoreClasses();
}
