#include "render/core/Vu1ModuleRoutines.h"

#include "render/core/Vu1CombinedModules.h"
#include "render/core/Vu1ShadeModules.h"
#include "render/core/Vu1StartModules.h"

void RegisterVu1ModuleRoutines()
{
    // Each module family's registration is called from here as it is added.
    RegisterVu1StartModuleRoutines();
    RegisterVu1ShadeModuleRoutines();
    RegisterVu1CombinedModuleRoutines();
}
