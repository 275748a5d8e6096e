/*
 * Encodes controller input as the 32-byte report and picks the library that the pad device talks
 * to. An installed library wins over the default, which is not even created while one is
 * installed.
 */
#include "host/pad/HostPadLibrary.h"

#include "host/pad/HostSdlPad.h"

#include <cstring>

namespace
{

HostPadLibrary* gInstalled = nullptr;
// Made on first use and kept to the end of the process, like the controllers it holds.
HostSdlPad* gDefault = nullptr;

} // namespace

HostPadLibrary::~HostPadLibrary() = default;

void HostPadBuildReport(const HostPadInput& input, int modeId, bool pressureMode, uint8_t report[kHostPadReportSize])
{
    std::memset(report, 0, kHostPadReportSize);
    bool analog = modeId == kHostPadIdDualShock;
    int words = analog ? (pressureMode ? 9 : 3) : 1;
    // Words count the bytes from 2 on in pairs: digital gives 0x41, analog 0x73 (bytes 2-7), and
    // analog with pressure 0x79 (bytes 2-19).
    report[1] = uint8_t((modeId & 0xf) << 4 | words);
    uint16_t lowActive = uint16_t(~input.mButtons);
    report[2] = uint8_t(lowActive >> 8);
    report[3] = uint8_t(lowActive & 0xff);
    if (!analog)
    {
        return;
    }
    report[4] = input.mRightX;
    report[5] = input.mRightY;
    report[6] = input.mLeftX;
    report[7] = input.mLeftY;
    if (pressureMode)
    {
        std::memcpy(report + 8, input.mPressure, HostPadPressureCount);
    }
}

HostPadLibrary& HostGetPads()
{
    if (gInstalled)
    {
        return *gInstalled;
    }
    if (!gDefault)
    {
        gDefault = new HostSdlPad;
    }
    return *gDefault;
}

void HostSetPads(HostPadLibrary* library)
{
    gInstalled = library;
}
