// Script globals read back from a checkpoint: whatever the bytes hold, the reader stays within them, refuses what it
// cannot read without touching the globals, and leaves the script's stack as it found it.
//
// Input: byte 0 is the number of strings in the checkpoint's string table (at most 15; string i is "gi"), byte 1
// whether its object table holds one object (a script object that exists); the rest are the globals' bytes.

#include "base/containers/String.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/CheckpointStream.h"
#include "core/script/CoreScript.h"
#include "core/script/ScriptGlobals.h"
#include "fuzz/FuzzHeapLeaks.h"

#include <cstdint>
#include <cstdlib>
#include <lua.hpp>

namespace
{
constexpr size_t kLargestInput = 0x10000;
constexpr uint8_t kStringCountMask = 0x0F;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

CoreScript* gScript = nullptr;

int RunInput(const uint8_t* data, size_t size)
{
    CoreScript* script = gScript;
    if (size < 2 || size > kLargestInput)
    {
        return 0;
    }
    // The table entries are written first, each leaving its index in the bytes; the globals start after them.
    CheckpointStream stream;
    int strings = data[0] & kStringCountMask;
    for (int i = 0; i < strings; ++i)
    {
        String name;
        name.Format("g%d", i);
        stream.WriteString(name);
    }
    if ((data[1] & 1) != 0)
    {
        stream.WriteObjectId(script);
    }
    int start = stream.GetSize();
    stream.WriteBytes(data + 2, static_cast<int>(size - 2));

    // A fresh state each time, so that one input's globals do not shape the next.
    lua_State* state = script->GetContext().CreateState();
    if (state == nullptr)
    {
        return 0;
    }
    int top = lua_gettop(state);
    int position = start;
    bool read = LoadScriptGlobals(state, stream, position);
    if (lua_gettop(state) != top || position < start || position > stream.GetSize() || (!read && position != start))
    {
        std::abort();
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gScript == nullptr)
    {
        CreateSystem();
        gSystem->mReportToMessageBox = 1;
        gSystem->mMessageFunction = Quiet;
        gScript = new CoreScript();
        gScript->AddRef();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
