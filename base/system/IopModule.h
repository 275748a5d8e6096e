#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"

#include <cstdint>

// The modules loaded on the I/O processor, by the names the program gives them, with reference counts: loading a
// name that is loaded (here, or resident on the I/O processor from the start) only counts it once more, and the last
// unload stops and unloads the module.

struct IopModuleRecord
{
    int32_t mRefCount;
    int32_t mModuleId;
    String mName;
};

class IopModule
{
public:
    // The record with that name (compared exactly), or null.
    static IopModuleRecord* Find(const String& name);
    // The id of a recorded module (counted once more), or of a module resident on the I/O processor (recorded with
    // count 1); -1 otherwise.
    static int Adopt(const char* name);
    // Loads a module from a copy of its file in main memory, with argLength bytes of args as its argument block. The
    // module's id; negative on failure, leaving the table as it was.
    [[nodiscard]] static int LoadFromMemory(const char* name, const void* buffer, uint32_t size, uint32_t argLength,
                                            const char* args);
    // Reads the module file (fileName with ".irx" appended, on the binaries device unless fileName names a device)
    // and loads it. -1, with a report, when the file cannot be read.
    [[nodiscard]] static int Load(const char* name, const char* fileName, uint32_t argLength, const char* args);
    // The argument block is the text with its NUL.
    [[nodiscard]] static int LoadWithArg(const char* name, const char* fileName, const char* text);
    // The argument block is text1, NUL, text2, NUL; -1, with a report, when it does not fit its 576 bytes.
    [[nodiscard]] static int LoadWithArgs(const char* name, const char* fileName, const char* text1, const char* text2);
    // Counts the named record down; when it falls below 1 the record goes and its module id is returned, otherwise
    // -1.
    static int Release(const String& name);
    // False when the name is not recorded. Otherwise releases it, and stops and unloads the module on the I/O
    // processor when that was the last reference.
    static bool Unload(const char* name);

    // The device of module files named without one; "binaries:" until changed.
    static void SetBinariesDevice(const PathString& device);
    static const PathString& GetBinariesDevice();
    static int GetCount();

    // Forgets every record without touching the I/O processor, and makes "binaries:" the binaries device again: the
    // table's starting state, for tests, once the processor has been stopped (which unloads the modules themselves).
    static void Reset();

    // The check every client of a module makes on the version its server answers: a mismatch ends the program with
    // "Error loading '<moduleName>': Wrong version!!! (expected:<expected>, got <received>)" (hexadecimal numbers).
    static void CheckVersion(const char* moduleName, uint32_t expected, uint32_t received);
};
