#pragma once

// The services a power-off module uses beside the kernel (host/iop/IopKernelApi.h), each a library found with
// QueryLibraryEntries: the disc driver's power control, the file layer's device control, and the network-control
// module's export table. Plain C, like the kernel's table.

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define IOP_DISC_POWER_LIBRARY "DiscPower"
#define IOP_DEVICE_CONTROL_LIBRARY "DeviceControl"
// The network-control module's table of functions, indexed by export number; export 6 takes the network down.
#define IOP_INETCTL_LIBRARY "inetctl"
#define IOP_INETCTL_EXPORT_DOWN 6
#define IOP_INETCTL_EXPORT_COUNT 8

#define IOP_TRAY_CLOSE 1

    // Runs in interrupt context when the console's power-off is requested.
    typedef void (*IopPowerOffCallback)(void* argument);
    typedef int (*IopInetctlDownFunction)(int mode);

    typedef struct IopDiscPowerLibrary
    {
        // Registers the power-off callback (null removes it); answers 1 when it replaced one, otherwise 0.
        int (*SetPowerOffCallback)(IopPowerOffCallback callback, void* argument);
        // Switches the console off: 1 when the request was taken, with *status 0 when the switch-off proceeds.
        int (*PowerOff)(int* status);
        // A tray request (IOP_TRAY_CLOSE); 1 when taken.
        int (*TrayRequest)(int request);
    } IopDiscPowerLibrary;

    typedef struct IopDeviceControlLibrary
    {
        // Device control of a device ("hdd0:", "pfs:", "dev9x:"): its answer, negative on failure.
        int (*DevCtl)(const char* device, int command, const void* argument, uint32_t argumentSize, void* buffer,
                      uint32_t bufferSize);
    } IopDeviceControlLibrary;

#ifdef __cplusplus
}
#endif
