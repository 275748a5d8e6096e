#pragma once

#include "base/containers/Array.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/VuModuleId.h"

#include <cstdint>

// The microprogram cache's global state, shared by its composition and its residency halves. Internal to
// render/core.

// The instructions that follow every module in the code block: JR vi15 and its delay slot.
constexpr uint32_t kVuModuleSpareInstructions = 2;

struct MicroprogramCacheState
{
    // The module code block in guest memory, and where each module's code starts in it.
    uint32_t* mCodeBlock = nullptr;
    uint32_t mCodeInstructions = 0;
    const uint32_t* mModuleCode[kVuModuleCount] = {};
    // 0 for a candidate before the resident upload, then its VU1 address; -1 not resident.
    int32_t mResidentSlot[kVuModuleCount] = {};
    bool mResidentUploaded = false;
    // The running instruction counter of the ring, and where each lap starts.
    uint32_t mRingPosition = 0;
    uint32_t mRingBase = kVuRingBase;
    // Bytes of code of all cached programs.
    uint32_t mCacheBytes = 0;
    ComposedProgram* mDirectKick = nullptr;
};

// Removes the programs from the cache's table and destroys them.
void RemovePrograms(ComposedProgram* const* programs, int count);
// Every cached program.
void CollectPrograms(Array<ComposedProgram*>& programs);
