#include "host/system/HostSystem.h"

#include <cstdlib>

void HostPoll() {}

void HostExitProcess(int code)
{
    std::_Exit(code);
}
