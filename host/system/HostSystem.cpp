#include "host/system/HostSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace
{
std::atomic<uint32_t> sBorderColour{0};
std::atomic<int> sLanguageSetting{1};
} // namespace

void HostPoll() {}

void HostExitProcess(int code)
{
    std::_Exit(code);
}

void HostDebugConsoleWrite(const char* bytes, size_t length)
{
    while (length > 0)
    {
        ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0)
        {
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

void HostSetBorderColour(uint32_t rgb)
{
    sBorderColour.store(rgb, std::memory_order_relaxed);
}

uint32_t HostGetBorderColour()
{
    return sBorderColour.load(std::memory_order_relaxed);
}

void HostSetLanguageSetting(int setting)
{
    sLanguageSetting.store(setting, std::memory_order_relaxed);
}

int HostGetLanguageSetting()
{
    return sLanguageSetting.load(std::memory_order_relaxed);
}
