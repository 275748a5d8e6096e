#pragma once

#include "host/system/HostSystem.h"

// Fills the host's table of poll hooks with hooks that do nothing, so that the next one a layer adds is refused;
// removes its own at its end. Main thread only, like the table.
class FullPollTable
{
public:
    FullPollTable()
    {
        while (mCount < kHostPollHookCount && HostGetPollHookCount() < kHostPollHookCount &&
               HostAddPollHook(Nothing, &mContexts[mCount]))
        {
            ++mCount;
        }
    }
    ~FullPollTable()
    {
        for (int i = 0; i < mCount; ++i)
        {
            HostRemovePollHook(Nothing, &mContexts[i]);
        }
    }
    FullPollTable(const FullPollTable&) = delete;
    FullPollTable& operator=(const FullPollTable&) = delete;

private:
    static void Nothing(void*) {}

    char mContexts[kHostPollHookCount] = {};
    int mCount = 0;
};
