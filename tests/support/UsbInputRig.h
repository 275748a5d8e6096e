#pragma once

#include "host/iop/IopHost.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "host/usb/HostUsb.h"
#include "iop/input/Tessiv.h"
#include "tests/support/GlobalStateGuards.h"

#include <cstdint>
#include <vector>

// The I/O processor in virtual time with the host's USB driver and the input module Tessiv built in, for the main
// program's input clients: what UsbInputModule binds to. Stops the processor and forgets the devices at the end.
class UsbInputRig
{
public:
    UsbInputRig()
    {
        IopResetBuiltinModules();
        HostUsbRegisterModule();
        IopRegisterBuiltinModule("Tessiv", "", Tessiv::kModuleVersion, Tessiv::TessivStart);
        IopStart(HostPtr);
    }

    ~UsbInputRig()
    {
        IopStop();
        IopResetBuiltinModules();
        HostUsbRegisterModule();
        IopResetBuiltinModules();
    }

    UsbInputRig(const UsbInputRig&) = delete;
    UsbInputRig& operator=(const UsbInputRig&) = delete;

    static void Settle(int polls = 4)
    {
        for (int i = 0; i < polls; ++i)
        {
            HostPoll();
        }
    }

    // Plugs a device in and lets the driver connect it.
    static int Attach(const HostUsbDeviceSpec& spec)
    {
        int device = HostUsbAttach(spec);
        Settle();
        return device;
    }

    static bool Send(int device, const std::vector<uint8_t>& report)
    {
        bool sent = HostUsbSendReport(device, report.data(), report.size());
        Settle();
        return sent;
    }

private:
    TimeGuard mTime;
};
