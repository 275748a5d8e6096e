// The module's two exported symbols; everything else of it is hidden.

#include "iop/input/Tessiv.h"

extern "C" IOP_MODULE_EXPORT const IopModuleInfo IopModuleInformation = {"Tessiv", Tessiv::kModuleVersion};

extern "C" IOP_MODULE_EXPORT int IopModuleStart(int argc, char** argv, const IopKernel* kernel)
{
    return Tessiv::TessivStart(argc, argv, kernel);
}
