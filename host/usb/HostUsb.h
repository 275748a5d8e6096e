#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The host's USB driver module: a built-in module offering the library of "usbd" (host/usb/UsbDriverApi.h; the module
// "USB_driver" itself is resident as one of the console's own), and the virtual devices plugged into it. A device is
// described by a few descriptor fields; the variants that class drivers must refuse are the same description with
// other values. Its reports come from the SDL feed or from tests.
//
// Plugging, unplugging and reports are queued from the main thread and reach the class driver on the driver's thread
// at the next delivery point (HostPoll). A report waits at its device until the class driver has an interrupt
// transfer pending, as a device holds its report until it is polled.

struct HostUsbDeviceSpec
{
    bool mHasDeviceDescriptor = true;
    uint8_t mDeviceClass = 0;
    uint8_t mConfigurationCount = 1;
    bool mHasConfiguration = true;
    uint8_t mConfigurationValue = 1;
    uint8_t mInterfaceCount = 1;
    bool mHasInterface = true;
    uint8_t mInterfaceNumber = 0;
    uint8_t mAlternateSetting = 0;
    uint8_t mInterfaceClass = 3;
    uint8_t mInterfaceSubclass = 1;
    uint8_t mInterfaceProtocol = 1;
    uint8_t mEndpointCount = 1;
    uint8_t mEndpointAddress = 0x81;
    uint8_t mEndpointAttributes = 3;
    uint16_t mMaxPacket = 8;
    uint8_t mLocation[7] = {1, 0, 0, 0, 0, 0, 0};

    static HostUsbDeviceSpec BootKeyboard();
    static HostUsbDeviceSpec BootMouse();
};

// A control transfer a class driver sent, as the device saw it.
struct HostUsbControlTransfer
{
    int mDevice;
    uint8_t mRequestType;
    uint8_t mRequest;
    uint16_t mValue;
    uint16_t mIndex;
    std::vector<uint8_t> mData;
};

// Registers the built-in module for the next IopStart; forgets every device.
void HostUsbRegisterModule();
// Plugs a device in; its id (1 or more). The class driver sees it once registered, at the next delivery point.
int HostUsbAttach(const HostUsbDeviceSpec& spec);
void HostUsbDetach(int device);
// Queues a report from the device (at most 64 bytes); false for an unknown device or a longer report.
bool HostUsbSendReport(int device, const uint8_t* bytes, size_t length);
// Reports waiting at the device for an interrupt transfer.
size_t HostUsbPendingReports(int device);
// What the class driver's connect answered for the device; 1 while it has not been connected.
int HostUsbConnectResult(int device);
// The control transfers sent since the last take.
std::vector<HostUsbControlTransfer> HostUsbTakeControlTransfers();
