// The module's two exported symbols; everything else of it is hidden.

#include "iop/sound/Chorlap.h"

extern "C" IOP_MODULE_EXPORT const IopModuleInfo IopModuleInformation = {"Chorlap", Chorlap::kModuleVersion};

extern "C" IOP_MODULE_EXPORT int IopModuleStart(int argc, char** argv, const IopKernel* kernel)
{
    return Chorlap::ChorlapStart(argc, argv, kernel);
}
