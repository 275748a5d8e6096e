#pragma once

// The USB driver module "usbd" as I/O processor modules see it: a library of functions under IOP_USBD_LIBRARY
// (QueryLibraryEntries). Plain C, like the kernel's table (host/iop/IopKernelApi.h).
//
// A class driver registers its probe, connect and disconnect callbacks; they and every transfer's completion run on
// the driver's own thread, one at a time, so a class driver guards what its request thread shares with them by
// suspending interrupts. Descriptors are the devices' own bytes in the standard layouts (little-endian words).

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define IOP_USBD_LIBRARY "usbd"

// Descriptor types.
#define USB_DESCRIPTOR_DEVICE 1
#define USB_DESCRIPTOR_CONFIGURATION 2
#define USB_DESCRIPTOR_INTERFACE 4
#define USB_DESCRIPTOR_ENDPOINT 5

// Results of the calls and completions: 0 success, otherwise one of these.
#define USB_RESULT_OK 0
#define USB_RESULT_NO_DEVICE 0x101
#define USB_RESULT_NO_PIPE 0x102
#define USB_RESULT_BAD_ARGUMENT 0x103
#define USB_RESULT_BUSY 0x104

// The most bytes a device location holds (the ports from the root hub down, ending at the first 0).
#define USB_LOCATION_BYTES 7

    typedef struct UsbdClassDriver
    {
        const char* name;
        int (*probe)(int device);      // 1 accepts the device, 0 refuses it
        int (*connect)(int device);    // 0, or -1 when it cannot drive the device
        int (*disconnect)(int device); // 0, or -1
    } UsbdClassDriver;

    // A transfer's completion: its result, the bytes moved and the argument given with the transfer.
    typedef void (*UsbdDoneFunction)(int result, int count, void* argument);

    typedef struct UsbdLibrary
    {
        // 0, or a result code. The driver record must outlive the registration.
        int (*RegisterClassDriver)(UsbdClassDriver* driver);
        int (*UnregisterClassDriver)(UsbdClassDriver* driver);
        // The first descriptor of the type after the one given (null: from the start), or null.
        void* (*ScanStaticDescriptor)(int device, void* after, uint8_t type);
        int (*SetPrivateData)(int device, void* data);
        void* (*GetPrivateData)(int device);
        // A pipe id (0 or more), or -1. A null endpoint descriptor opens the default control pipe.
        int (*OpenPipe)(int device, const void* endpoint);
        int (*ClosePipe)(int pipe);
        // A control transfer: the setup record's five fields, then length bytes of data (out, or in when the request
        // type's bit 7 is set). 0 when accepted; the completion follows.
        int (*ControlTransfer)(int pipe, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                               uint16_t length, void* data, UsbdDoneFunction done, void* argument);
        // An interrupt transfer of up to length bytes into buffer; it completes when the device sends a report.
        int (*InterruptTransfer)(int pipe, void* buffer, uint32_t length, UsbdDoneFunction done, void* argument);
        // Writes USB_LOCATION_BYTES bytes; 0 or a result code.
        int (*GetDeviceLocation)(int device, uint8_t* location);
    } UsbdLibrary;

#ifdef __cplusplus
}
#endif
