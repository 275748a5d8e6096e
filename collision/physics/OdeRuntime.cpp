#include "collision/physics/OdeRuntime.h"

#include "base/system/Report.h"

#include <ode/ode.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
bool sOpen = false;

// The library's warnings go to the program's report; its errors end the process there, as they would have anyway.
void ReportOdeMessage(int number, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    ReportUnder("Physics", "The rigid-body library says (%d): %s", number, text);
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
    sOpen = true;
    std::atexit(CloseOde);
}

bool OdeRuntimeIsOpen()
{
    return sOpen;
}
