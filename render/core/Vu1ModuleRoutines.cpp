#include "render/core/Vu1ModuleRoutines.h"

#include "render/core/Vu1ClipModules.h"

void RegisterVu1ModuleRoutines()
{
    // Each module family's registration is called from here as it is added.
    RegisterVu1ClipModuleRoutines();
}
