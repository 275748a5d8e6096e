/*
 * Registers the VU1 module routines by calling five family functions in turn; a new family's
 * routines need a call added here.
 */
#include "render/core/Vu1ModuleRoutines.h"

#include "render/core/DirectKickModules.h"
#include "render/core/Vu1ClipModules.h"
#include "render/core/Vu1CombinedModules.h"
#include "render/core/Vu1ShadeModules.h"
#include "render/core/Vu1StartModules.h"

void RegisterVu1ModuleRoutines()
{
    RegisterDirectKickModuleRoutines();
    RegisterVu1StartModuleRoutines();
    RegisterVu1ShadeModuleRoutines();
    RegisterVu1CombinedModuleRoutines();
    RegisterVu1ClipModuleRoutines();
}
