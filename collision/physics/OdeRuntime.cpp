#include "collision/physics/OdeRuntime.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"

#include <ode/ode.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
bool sOpen = false;

// The library numbers its messages below this; others share the last slot.
constexpr int kMessageKinds = 8;
bool sMessageShown[kMessageKinds] = {};

// The library's warnings go to the program's report, the first of each kind only: its solver repeats the same warning
// about a nearly singular set of contacts every sub-step a pile stays that way.
void ReportOdeMessage(int number, const char* format, va_list arguments)
{
    const int kind = number >= 0 && number < kMessageKinds ? number : kMessageKinds - 1;
    if (sMessageShown[kind])
    {
        return;
    }
    sMessageShown[kind] = true;
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    ReportUnder("Physics", "The rigid-body library says (%d): %s; further messages of this kind are not shown", number,
                text);
}

// The library's errors (bad use of its calls) and its internal checks leave it in no state to go on: it would end the
// process itself once the handler returned, with its own text on the standard error. The engine's fatal path ends it
// instead, with the report and a failure status, after the system's handlers have run.
[[noreturn]] void EndOnOdeFailure(const char* kind, int number, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    if (gSystem)
    {
        gSystem->FatalErrorF("The rigid-body library stops the program, %s (%d): %s", kind, number, text);
    }
    ReportUnder("Physics", "The rigid-body library stops the program, %s (%d): %s", kind, number, text);
    std::exit(EXIT_FAILURE);
}

void ReportOdeError(int number, const char* format, va_list arguments)
{
    EndOnOdeFailure("error", number, format, arguments);
}

void ReportOdeDebug(int number, const char* format, va_list arguments)
{
    EndOnOdeFailure("internal error", number, format, arguments);
}

void CloseOde()
{
    dCloseODE();
    sOpen = false;
}
} // namespace

void OdeRuntimeOpen()
{
    if (sOpen)
    {
        return;
    }
    if (dInitODE2(0) == 0 || dAllocateODEDataForThread(dAllocateMaskAll) == 0)
    {
        ReportUnder("Physics", "The rigid-body library could not be initialised");
        std::abort();
    }
    constexpr bool kDoublePrecision = sizeof(dReal) == sizeof(double);
    if ((dCheckConfiguration("ODE_double_precision") != 0) != kDoublePrecision)
    {
        ReportUnder("Physics", "The rigid-body library was built with another precision than this program expects");
        std::abort();
    }
    dSetMessageHandler(ReportOdeMessage);
    dSetErrorHandler(ReportOdeError);
    dSetDebugHandler(ReportOdeDebug);
    sOpen = true;
    std::atexit(CloseOde);
}

bool OdeRuntimeIsOpen()
{
    return sOpen;
}
