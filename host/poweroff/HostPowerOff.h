#pragma once

#include <string>
#include <vector>

// The host's power-off services: the disc driver's power control and the device control of the file layer
// (host/poweroff/PowerOffApi.h), with the answers a test scripts, and the network-control module "inetctl". A
// power-off request comes from a test or from SIGTERM; the console's switch-off ends the program cleanly with status
// 0 (or runs the handler a test installs), on the main thread at the next delivery point.

struct HostPowerOffScript
{
    bool mHddLoaded = false;   // whether a module "hdd" is resident
    int mHddStatus = 0;        // the answer of "hdd0:" to 0x4807 (3: no usable disk)
    int mDev9xFailures = 0;    // how often "dev9x:" refuses 0x4402 before it succeeds
    int mPowerOffFailures = 0; // how often the switch-off is refused before it succeeds
};

// Registers the built-in modules for the next IopStart (the services, the library of "inetctl", which is resident as
// one of the console's own modules like "dev9", and "hdd" when the script says) and forgets the log and any pending
// request.
void HostPowerOffRegisterModules(const HostPowerOffScript& script);
// Requests the power-off (main thread): the callback runs at the next delivery point.
void HostPowerOffTrigger();
// Makes SIGTERM request the power-off.
void HostPowerOffHandleSignals();
// What runs on the main thread once the console has switched off; null restores the default, which ends the process
// with status 0.
using HostPowerOffHandler = void (*)();
void HostPowerOffSetHandler(HostPowerOffHandler handler);
// What the services were asked, in order, since the last take: "inetctl(0)", "hdd0: 0x4807 -> 3",
// "dev9x: 0x4402 -> -1", "power-off -> 0", "tray 1".
std::vector<std::string> HostPowerOffTakeLog();
