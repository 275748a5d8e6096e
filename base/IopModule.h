#pragma once

#include "base/String.h"

#include <cstdint>

// STAND-IN: the module table of the I/O processor host (branch `iop`) replaces this file when it is merged; until
// then every module counts as resident on the I/O processor, as the console's built-ins do there.
struct IopModuleRecord
{
    int32_t mRefCount;
    int32_t mModuleId;
    String mName;
};

class IopModule
{
public:
    static IopModuleRecord* Find(const String& name);
    static int Load(const char* name, const char* fileName, int argLength, const char* args);
    static bool Unload(const char* name);
};
