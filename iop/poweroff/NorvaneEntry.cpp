// The module's two exported symbols; everything else of it is hidden.

#include "iop/poweroff/Norvane.h"

extern "C" IOP_MODULE_EXPORT const IopModuleInfo IopModuleInformation = {"Norvane", Norvane::kModuleVersion};

extern "C" IOP_MODULE_EXPORT int IopModuleStart(int argc, char** argv, const IopKernel* kernel)
{
    return Norvane::NorvaneEntry(argc, argv, kernel);
}
