#pragma once

// The USB input module Tessiv: a class driver ("usbinput") for boot keyboards and boot mice on the USB driver module
// (host/usb/UsbDriverApi.h), and the server of the input protocol (sound/UsbInputProtocol.h). Each device keeps its
// newest reports in a ring of three, filled by the driver's completions; a state call folds the queued reports of the
// first keyboard and the first mouse into the reply and empties their rings. The module keeps the keyboard's lock
// lights: when the set of lock keys held changes, each key of the new set toggles its light and the lights are sent to
// the keyboard.
//
// A ring that is full when a report arrives drops the report: the poll answers the three queued before it.

#include "host/iop/IopKernelApi.h"

#include <stdint.h>

namespace Tessiv
{
constexpr uint16_t kModuleVersion = 0x0100;
constexpr int kRingEntries = 3;
constexpr int kMaxDevices = 8;
constexpr uint32_t kMaxKeyboardPacket = 16;

int TessivStart(int argc, char** argv, const IopKernel* kernel);

// The server's function: answers the reply buffer.
void* Dispatch(int function, void* buffer, int size);
} // namespace Tessiv
