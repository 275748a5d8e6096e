#include "render/core/Vu1ModuleRoutines.h"

#include "render/core/DirectKickModules.h"

void RegisterVu1ModuleRoutines()
{
    // Each module family's registration is called from here as it is added.
    RegisterDirectKickModuleRoutines();
}
