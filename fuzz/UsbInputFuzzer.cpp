// What the USB input module hears: devices described by any descriptor values plugged in and out, the reports they
// send (any length the bus allows), and calls from the main program with any function number and reply size. Each
// input starts the I/O processor afresh with the host's USB driver and the module beside it. Every call must be
// answered, and the state it answers must name keys and buttons the protocol allows.
//
// An input is a sequence of records, one byte choosing: 0 plug a device in (the next bytes its description), 1 pull
// one out, 2 a report from one (a length byte, then the bytes), 3 a call (two bytes of function, one of reply size),
// anything else a few delivery points.

#include "host/iop/IopHost.h"
#include "host/iop/IopRpc.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "host/usb/HostUsb.h"
#include "iop/input/Tessiv.h"
#include "sound/UsbInputProtocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace UsbInputProtocol;

namespace
{
constexpr int kBindPolls = 1000;
constexpr int kMostRecords = 64;
constexpr size_t kMostReport = 64;

void Quiet(const char*, size_t) {}

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool More() const { return mAt < mSize; }
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

void Settle()
{
    for (int i = 0; i < 4; ++i)
    {
        HostPoll();
    }
}

HostUsbDeviceSpec ReadSpec(Reader& in)
{
    uint8_t flags = in.Byte();
    HostUsbDeviceSpec spec = (flags & 1) ? HostUsbDeviceSpec::BootMouse() : HostUsbDeviceSpec::BootKeyboard();
    // Most devices differ from a boot device in a field or two; the rest of the bits choose which fields are read.
    if (flags & 2)
    {
        spec.mHasDeviceDescriptor = in.Byte() & 1;
        spec.mHasConfiguration = in.Byte() & 1;
        spec.mHasInterface = in.Byte() & 1;
    }
    if (flags & 4)
    {
        spec.mDeviceClass = in.Byte();
        spec.mConfigurationCount = in.Byte();
        spec.mConfigurationValue = in.Byte();
        spec.mInterfaceCount = in.Byte();
    }
    if (flags & 8)
    {
        spec.mInterfaceNumber = in.Byte();
        spec.mAlternateSetting = in.Byte();
        spec.mInterfaceClass = in.Byte();
        spec.mInterfaceSubclass = in.Byte();
        spec.mInterfaceProtocol = in.Byte();
    }
    if (flags & 16)
    {
        spec.mEndpointCount = in.Byte();
        spec.mEndpointAddress = in.Byte();
        spec.mEndpointAttributes = in.Byte();
        spec.mMaxPacket = uint16_t(in.Byte() | in.Byte() << 8);
    }
    if (flags & 32)
    {
        for (uint8_t& port : spec.mLocation)
        {
            port = in.Byte();
        }
    }
    return spec;
}

void CheckState(const uint8_t* reply)
{
    KeyboardState keyboard;
    MouseState mouse;
    std::memcpy(&keyboard, reply + kKeyboardOffset, sizeof(keyboard));
    std::memcpy(&mouse, reply + kMouseOffset, sizeof(mouse));
    // A report's key slots and buttons are bytes: nothing else may come back.
    if (keyboard.modifier != kNoInput)
    {
        Check(keyboard.modifier >= 0 && keyboard.modifier <= 0xff);
        Check((uint32_t(keyboard.lights) & ~0x1fu) == 0);
        for (int32_t key : keyboard.keys)
        {
            Check(key >= 0 && key <= 0xff);
        }
    }
    if (mouse.buttons != kNoInput)
    {
        Check(mouse.buttons >= 0 && mouse.buttons <= 0xff);
    }
}

void Run(Reader& in)
{
    IopRpcClient client;
    for (int i = 0; i < kBindPolls && !client.mBound; ++i)
    {
        Check(IopRpcBind(client, kServerId) == 0);
        HostPoll();
    }
    Check(client.mBound);
    std::vector<int> devices;
    for (int record = 0; record < kMostRecords && in.More(); ++record)
    {
        switch (in.Byte())
        {
            case 0:
                devices.push_back(HostUsbAttach(ReadSpec(in)));
                break;
            case 1:
                if (!devices.empty())
                {
                    size_t which = in.Byte() % devices.size();
                    HostUsbDetach(devices[which]);
                    devices.erase(devices.begin() + long(which));
                }
                break;
            case 2:
                if (!devices.empty())
                {
                    int device = devices[in.Byte() % devices.size()];
                    uint8_t report[kMostReport];
                    size_t length = std::min<size_t>(in.Byte(), kMostReport);
                    for (size_t i = 0; i < length; ++i)
                    {
                        report[i] = in.Byte();
                    }
                    (void)HostUsbSendReport(device, report, length);
                }
                break;
            case 3:
            {
                uint8_t choice = in.Byte();
                uint32_t function = choice < 128   ? uint32_t(kCallInputState)
                                    : choice < 192 ? uint32_t(kCallVersion)
                                                   : uint32_t(choice) << 4;
                uint32_t replySize = std::min<uint32_t>(in.Byte(), kStateBytes);
                uint8_t reply[kStateBytes] = {};
                Check(IopRpcCall(client, function, 0, nullptr, 0, reply, replySize) == 0);
                if (function == uint32_t(kCallInputState) && replySize == kStateBytes)
                {
                    CheckState(reply);
                }
                break;
            }
            default:
                Settle();
                break;
        }
    }
    Settle();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IopSetConsoleOutput(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    IopResetBuiltinModules();
    HostUsbRegisterModule();
    IopRegisterBuiltinModule("Tessiv", "", Tessiv::kModuleVersion, Tessiv::TessivStart);
    IopStart(HostPtr);
    Run(in);
    IopStop();
    return 0;
}
