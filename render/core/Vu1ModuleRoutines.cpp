#include "render/core/Vu1ModuleRoutines.h"

void RegisterVu1ModuleRoutines()
{
    // Each module family's registration is called from here as it is added.
}
