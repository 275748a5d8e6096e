#pragma once

// The power-off module Norvane: makes the console's power-off safe while the network adaptor and a hard disk may be
// in use. Its thread (priority 7) waits for the disc driver's power-off request, then takes the network down, closes
// the hard disk's file system when a usable disk is present, switches the adaptor off (retried until it is off) and
// only then powers the console off, retried until it succeeds. Stopping the module
// releases everything, closes the tray and shuts the disk and adaptor down when the adaptor's module is loaded. It
// offers no calls of its own.

#include "host/iop/IopKernelApi.h"

#include <stdint.h>

namespace Norvane
{
constexpr uint16_t kModuleVersion = 0x0201;
// Between two attempts of a retried step, the thread gives the processor up for this long.
constexpr uint32_t kRetryMicroseconds = 1000;

// The module's entry: argc -1 stops it, any other count starts it.
int NorvaneEntry(int argc, char** argv, const IopKernel* kernel);
} // namespace Norvane
