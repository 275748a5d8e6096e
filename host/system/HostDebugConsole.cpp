/*
 * Repeats write until every byte is out, since one call may accept only part.
 */
#include "host/system/HostDebugConsole.h"

#include <cerrno>
#include <unistd.h>

void HostDebugConsoleWrite(const char* bytes, size_t length)
{
    while (length > 0)
    {
        ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0)
        {
            // A signal interrupted the call before it wrote anything; the same bytes go again.
            if (errno == EINTR)
            {
                continue;
            }
            return;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}
