#pragma once

#include "base/system/ConsoleSystem.h"

// The system object with its reports silenced: a hostile input reports a lot, and printing it would be most of a
// fuzzer's time.
inline int QuietSystemMessage(const char*, const char*, int, int, int)
{
    return 0;
}

inline void CreateQuietSystem()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = QuietSystemMessage;
}
