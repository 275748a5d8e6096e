/*
 * Keeps one language number for the whole process, returned exactly as stored.
 */
#include "host/system/HostConsoleSettings.h"

namespace
{
int sLanguageSetting = 1;
} // namespace

void HostSetLanguageSetting(int setting)
{
    sLanguageSetting = setting;
}

int HostGetLanguageSetting()
{
    return sLanguageSetting;
}
