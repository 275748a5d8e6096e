#pragma once

#include "render/core/VuModuleId.h"

#include <cstdint>

// The fixed description of the 93 VU1 code modules: name, size in instructions, whether the module is a candidate
// for permanent residency in micro memory, and for combined modules the sequence of modules they stand for. Where
// each module's code lies and where it became resident are the microprogram cache's (MicroprogramCache.h).

struct VuModuleInfo
{
    const char* mName;
    uint32_t mSize;
    bool mResidentCandidate;
    const VuModuleId* mReplaces;
    uint32_t mReplacesCount;
};

// True for a module id inside the table.
bool IsVuModule(uint32_t id);
// The module's entry; the id must be inside the table.
const VuModuleInfo& GetVuModuleInfo(VuModuleId id);
