/*
 * Drives the input module with USB devices and raw reports, and checks the state its server
 * answers, its console lines and the control transfers it sends to devices. The fixture starts the
 * module as a built-in and binds a client; Attach and Send poll the host so that the module has
 * handled each step before a test goes on. A read combines the reports waiting in a device's ring
 * and empties it. The last test repeats the basic path with the module loaded from its file.
 */
#include "iop/input/Tessiv.h"

#include "host/iop/IopHost.h"
#include "host/iop/IopRpc.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "host/usb/HostUsb.h"
#include "sound/UsbInputProtocol.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace UsbInputProtocol;

namespace
{
constexpr int kBindPolls = 1000;
// These are USB HID key usages, the values found in bytes 2 to 7 of a boot keyboard report.
constexpr uint8_t kCapsLock = 57;
constexpr uint8_t kNumLock = 83;
constexpr uint8_t kKeyA = 4;

// The console hook is a plain function with no context argument, so the text it gathers has to
// live outside the fixture. It outlasts each test, which is why SetUp clears it.
std::string& Console()
{
    static std::string console;
    return console;
}

void Capture(const char* text, size_t length)
{
    Console().append(text, length);
}

struct InputState
{
    KeyboardState keyboard;
    MouseState mouse;
    uint8_t rest[16];
};
// Read has the server write kStateBytes bytes over the struct, so a smaller one would be overrun.
static_assert(sizeof(InputState) == kStateBytes);

// The module as a built-in, beside the host's USB driver, with a client of its server on the main thread.
class TessivTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Console().clear();
        // Set before IopStart, or the version line the module prints while starting would be lost.
        IopSetConsoleOutput(Capture);
        IopResetBuiltinModules();
        HostUsbRegisterModule();
        IopRegisterBuiltinModule("Tessiv", "", Tessiv::kModuleVersion, Tessiv::TessivStart);
        IopStart(HostPtr);
        // Each try polls the host so that the module can get as far as registering its server. If
        // it never does, the assertion after the loop fails.
        for (int i = 0; i < kBindPolls && !mClient.mBound; ++i)
        {
            ASSERT_EQ(IopRpcBind(mClient, kServerId), 0);
            HostPoll();
        }
        ASSERT_TRUE(mClient.mBound);
    }

    void TearDown() override
    {
        IopStop();
        IopResetBuiltinModules();
        // The hook is removed last, so lines printed while the modules stop are still caught.
        IopSetConsoleOutput(nullptr);
    }

    // Answers the host's number for the device. Probe and connect have run by then, so the console
    // and the connect result can be checked at once.
    int Attach(const HostUsbDeviceSpec& spec)
    {
        int device = HostUsbAttach(spec);
        Settle();
        return device;
    }

    static void Settle()
    {
        for (int i = 0; i < 4; ++i)
        {
            HostPoll();
        }
    }

    // A failed assertion in here leaves only this method; the test that called it goes on.
    void Send(int device, std::vector<uint8_t> report)
    {
        ASSERT_TRUE(HostUsbSendReport(device, report.data(), report.size()));
        Settle();
    }

    // The 0x5a fill makes a field that the reply did not write stand out, where zeros could pass
    // for a correct answer. Each call also empties the rings it reads, so the tests keep the
    // result when they need more than one field.
    InputState Read()
    {
        InputState state;
        memset(&state, 0x5a, sizeof(state));
        EXPECT_EQ(IopRpcCall(mClient, kCallInputState, 0, nullptr, 0, &state, kStateBytes), 0);
        return state;
    }

    IopRpcClient mClient;
    TimeGuard mTime;
};

TEST_F(TessivTest, BootKeyboardAndMouseAreProbedAndAttachedWithTheirPorts)
{
    EXPECT_NE(Console().find("InputPS2 driver version 1.0\n"), std::string::npos);
    HostUsbDeviceSpec mouse = HostUsbDeviceSpec::BootMouse();
    // The location is the path of ports to the device, printed as port=2,3.
    mouse.mLocation[0] = 2;
    mouse.mLocation[1] = 3;
    int keyboardId = Attach(HostUsbDeviceSpec::BootKeyboard());
    int mouseId = Attach(mouse);
    EXPECT_NE(Console().find("USB probe: Keyboard found!\ndev_id:1\nusbkeybd0: attached (port=1)\n"), std::string::npos)
        << Console();
    EXPECT_NE(Console().find("USB probe: Mouse found!\nusbmouse0: attached (port=2,3)\n"), std::string::npos)
        << Console();
    EXPECT_EQ(HostUsbConnectResult(keyboardId), 0);
    EXPECT_EQ(HostUsbConnectResult(mouseId), 0);

    // Configuration, then the keyboard's idle request; the mouse only configures.
    std::vector<HostUsbControlTransfer> sent = HostUsbTakeControlTransfers();
    // Request 9 with value 1 selects the configuration, and request 10 of type 0x21 is the HID
    // idle request. The third transfer belongs to the mouse, so the keyboard sent just two.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].mRequest, 9);
    EXPECT_EQ(sent[0].mValue, 1);
    EXPECT_EQ(sent[1].mRequestType, 0x21);
    EXPECT_EQ(sent[1].mRequest, 10);
    EXPECT_EQ(sent[2].mDevice, mouseId);
}

TEST_F(TessivTest, DevicesOutsideTheBootClassesAreRefused)
{
    // A result of 0 means the device was attached, and -1 that the probe took it but connecting
    // failed. Those refused with -1 therefore still print their "found!" line.
    struct Case
    {
        const char* name;
        HostUsbDeviceSpec spec;
        int connectResult; // 1: never connected (the probe refused it)
        const char* line;
    };
    // Each device below is a valid boot keyboard or mouse with one property changed, so that
    // property alone decides the result.
    HostUsbDeviceSpec otherClass = HostUsbDeviceSpec::BootKeyboard();
    otherClass.mDeviceClass = 9;
    HostUsbDeviceSpec wideKeyboard = HostUsbDeviceSpec::BootKeyboard();
    wideKeyboard.mMaxPacket = 64;
    HostUsbDeviceSpec outEndpoint = HostUsbDeviceSpec::BootMouse();
    outEndpoint.mEndpointAddress = 0x01;
    HostUsbDeviceSpec bulkEndpoint = HostUsbDeviceSpec::BootKeyboard();
    bulkEndpoint.mEndpointAttributes = 2;
    HostUsbDeviceSpec otherProtocol = HostUsbDeviceSpec::BootKeyboard();
    otherProtocol.mInterfaceProtocol = 0;
    HostUsbDeviceSpec twoInterfaces = HostUsbDeviceSpec::BootKeyboard();
    twoInterfaces.mInterfaceCount = 2;
    HostUsbDeviceSpec noDescriptor = HostUsbDeviceSpec::BootKeyboard();
    noDescriptor.mHasDeviceDescriptor = false;
    HostUsbDeviceSpec noInterface = HostUsbDeviceSpec::BootKeyboard();
    noInterface.mHasInterface = false;
    HostUsbDeviceSpec twoEndpoints = HostUsbDeviceSpec::BootMouse();
    twoEndpoints.mEndpointCount = 2;
    const Case cases[] = {
        {"no device descriptor", noDescriptor, 1, "USB probe: USB Device descriptor not available\n"},
        {"no interface descriptor", noInterface, 1, "USB probe: USB Device interface descriptor not available"},
        {"device class 9", otherClass, 1, "Not supported (Class:9, NumConfigurations:1)\n"},
        {"64-byte keyboard endpoint", wideKeyboard, -1, "Keyboard found!\n"},
        {"OUT endpoint", outEndpoint, -1, "Mouse found!\n"},
        {"bulk endpoint", bulkEndpoint, -1, "Keyboard found!\n"},
        {"protocol 0", otherProtocol, 1, "Unsupported USB Device (Class:3, SubClass:1, Protocol:0)\n"},
        {"two endpoints", twoEndpoints, -1, "Mouse found!\n"},
        {"two interfaces", twoInterfaces, 0, "trying anyway... (NumInterfaces:2)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, a line printed for an earlier case could satisfy the search.
        Console().clear();
        int device = Attach(c.spec);
        EXPECT_EQ(HostUsbConnectResult(device), c.connectResult);
        EXPECT_NE(Console().find(c.line), std::string::npos) << Console();
        // The device is removed so that the next case does not run beside it.
        HostUsbDetach(device);
        Settle();
    }
}

TEST_F(TessivTest, CapsLockTogglesItsLightWithOneSetReportPerChange)
{
    int keyboard = Attach(HostUsbDeviceSpec::BootKeyboard());
    // Drops the configuration and idle transfers made while attaching, so that only the light
    // reports are counted below.
    HostUsbTakeControlTransfers();
    // Byte 0 of a report holds the modifiers, byte 1 is reserved, and the six bytes after it are
    // the held keys.
    Send(keyboard, {0, 0, kCapsLock, 0, 0, 0, 0, 0});
    std::vector<HostUsbControlTransfer> sent = HostUsbTakeControlTransfers();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mRequestType, 0x21);
    EXPECT_EQ(sent[0].mRequest, 9);
    // The high byte 2 marks an output report and the low byte is report number 0. The one data
    // byte is the new set of lights, with 2 for caps lock.
    EXPECT_EQ(sent[0].mValue, 0x200);
    EXPECT_EQ(sent[0].mData, std::vector<uint8_t>{2});
    EXPECT_EQ(Read().keyboard.lights, 2);

    // The release is a change of the lock keys too: sent again, the light unchanged.
    Send(keyboard, {0, 0, 0, 0, 0, 0, 0, 0});
    sent = HostUsbTakeControlTransfers();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mData, std::vector<uint8_t>{2});

    // A report without lock keys sends nothing.
    Send(keyboard, {2, 0, kKeyA, 0, 0, 0, 0, 0});
    EXPECT_TRUE(HostUsbTakeControlTransfers().empty());
    InputState state = Read();
    EXPECT_EQ(state.keyboard.modifier, 2);
    EXPECT_EQ(state.keyboard.lights, 2);
    EXPECT_EQ(state.keyboard.keys[0], kKeyA);
}

// When the lock keys held differ from those of the report before, the light of every lock key in
// the new set is toggled, not just that of the key that changed. Num lock and then both keys
// gives: num on, then num off and caps on, leaving caps. Letting go of caps afterwards leaves num
// in the set, which toggles it on again.
TEST_F(TessivTest, EachChangeOfTheLockKeysTogglesTheLightsOfTheWholeNewSet)
{
    struct Case
    {
        const char* mName;
        std::vector<std::vector<uint8_t>> mKeys; // the keys of each report, in order
        int32_t mLights;
    };
    const Case cases[] = {
        {"num lock, then caps lock beside it", {{kNumLock}, {kNumLock, kCapsLock}}, int32_t(kLightCapsLock)},
        {"both at once", {{kNumLock, kCapsLock}}, int32_t(kLightNumLock | kLightCapsLock)},
        {"caps lock let go of, num lock still held",
         {{kNumLock}, {kNumLock, kCapsLock}, {kNumLock}},
         int32_t(kLightNumLock | kLightCapsLock)},
        {"pressed and let go of", {{kCapsLock}, {}}, int32_t(kLightCapsLock)},
        {"pressed twice", {{kCapsLock}, {}, {kCapsLock}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A newly attached keyboard starts with its lights off and no lock keys held, so nothing
        // carries over between cases.
        int keyboard = Attach(HostUsbDeviceSpec::BootKeyboard());
        HostUsbTakeControlTransfers();
        for (const std::vector<uint8_t>& keys : c.mKeys)
        {
            std::vector<uint8_t> report(8, 0);
            // The keys start at byte 2, after the modifiers and the reserved byte.
            std::copy(keys.begin(), keys.end(), report.begin() + 2);
            Send(keyboard, report);
        }
        std::vector<HostUsbControlTransfer> sent = HostUsbTakeControlTransfers();
        // A release counts as a change too, so {caps}, {} sends two reports even though the second
        // leaves the light as it was.
        ASSERT_EQ(sent.size(), c.mKeys.size()) << "one set report per change";
        EXPECT_EQ(sent.back().mData, std::vector<uint8_t>{uint8_t(c.mLights)});
        EXPECT_EQ(Read().keyboard.lights, c.mLights);
        HostUsbDetach(keyboard);
        Settle();
    }
}

// The ring holds three reports. The fourth, with modifier 2, finds it full and is lost, so the
// read answers the newest report that was kept and not the newest that was sent.
TEST_F(TessivTest, AFullRingDropsTheFourthKeyboardReport)
{
    int keyboard = Attach(HostUsbDeviceSpec::BootKeyboard());
    Send(keyboard, {0, 0, kKeyA, 0, 0, 0, 0, 0});
    Send(keyboard, {0, 0, kKeyA, 5, 0, 0, 0, 0});
    Send(keyboard, {0, 0, kKeyA, 5, 6, 0, 0, 0});
    Send(keyboard, {2, 0, 0, 0, 0, 0, 0, 0});
    InputState state = Read();
    EXPECT_EQ(state.keyboard.modifier, 0) << "the poll answers the third report";
    EXPECT_EQ(state.keyboard.keys[0], kKeyA);
    EXPECT_EQ(state.keyboard.keys[1], 5);
    EXPECT_EQ(state.keyboard.keys[2], 6);
    // The read before emptied the ring, and the dropped report does not turn up later.
    EXPECT_EQ(Read().keyboard.modifier, kNoInput);
}

TEST_F(TessivTest, MouseReportsAreSummedAndTheWheelCountsOnlyFromLongReports)
{
    HostUsbDeviceSpec spec = HostUsbDeviceSpec::BootMouse();
    // Large enough for the eight-byte report below to arrive as one.
    spec.mMaxPacket = 8;
    int mouse = Attach(spec);
    Send(mouse, {1, 10, 0xfe, 1});
    Send(mouse, {2, 0xfb, 3});             // three bytes: no wheel
    Send(mouse, {0, 1, 1, 2, 9, 9, 9, 9}); // longer than an entry keeps: the tail is not read
    InputState state = Read();
    // Buttons are ORed and moves added as signed bytes: 1 | 2 | 0 = 3, dx is 10 - 5 + 1 = 6, dy is
    // -2 + 3 + 1 = 2, and the wheel is 1 + 2 = 3 because the middle report has none.
    EXPECT_EQ(state.mouse.buttons, 3);
    EXPECT_EQ(state.mouse.dx, 6);
    EXPECT_EQ(state.mouse.dy, 2);
    EXPECT_EQ(state.mouse.wheel, 3);

    // Reports into a full ring are dropped.
    Send(mouse, {0, 100, 0, 0});
    Send(mouse, {0, 100, 0, 0});
    Send(mouse, {0x10});
    Send(mouse, {4, 100, 0, 0});
    Send(mouse, {0, 100, 0, 0, 7});
    state = Read();
    // The first three reports were kept, so dx is 100 + 100 = 200 and the lone byte gives the
    // buttons. The button 4 and the further moves of 100 were dropped.
    EXPECT_EQ(state.mouse.buttons, 0x10);
    EXPECT_EQ(state.mouse.dx, 200);
    EXPECT_EQ(state.mouse.wheel, 0);
    // A lone byte moves nothing.
    Send(mouse, {0x10});
    state = Read();
    EXPECT_EQ(state.mouse.buttons, 0x10);
    EXPECT_EQ(state.mouse.dx, 0);
    EXPECT_EQ(state.mouse.dy, 0);
}

TEST_F(TessivTest, OnlyTheFirstDeviceOfAKindIsReadAndAnEmptyPollAnswersNoInput)
{
    InputState state = Read();
    EXPECT_EQ(state.keyboard.modifier, kNoInput);
    EXPECT_EQ(state.mouse.buttons, kNoInput);
    int first = Attach(HostUsbDeviceSpec::BootMouse());
    int second = Attach(HostUsbDeviceSpec::BootMouse());
    EXPECT_NE(Console().find("usbmouse1: attached"), std::string::npos);
    Send(second, {1, 1, 1, 0});
    // The second mouse has sent a report, but while the first is attached only that one is read,
    // and it has nothing waiting.
    EXPECT_EQ(Read().mouse.buttons, kNoInput);
    Send(first, {2, 1, 1, 0});
    EXPECT_EQ(Read().mouse.buttons, 2);
    EXPECT_EQ(Read().mouse.buttons, kNoInput);

    HostUsbDetach(first);
    Settle();
    EXPECT_NE(Console().find("usbmouse0: detached\n"), std::string::npos);
    // With the first mouse gone the second takes its place, and its earlier report was kept all
    // that time.
    EXPECT_EQ(Read().mouse.buttons, 1); // the second mouse's report, waiting in its ring
}

TEST_F(TessivTest, TheVersionCallAnswersTheDriverVersionAndOtherCallsAreLogged)
{
    uint32_t reply[4] = {};
    ASSERT_EQ(IopRpcCall(mClient, kCallVersion, 0, nullptr, 0, reply, kVersionReplyBytes), 0);
    EXPECT_EQ(reply[0], kDriverVersion);
    // 0x300 is the 768 in the logged line. The call itself still completes with 0, so the log is
    // the only sign of it.
    ASSERT_EQ(IopRpcCall(mClient, 0x300, 0, nullptr, 0, reply, kVersionReplyBytes), 0);
    EXPECT_NE(Console().find("Illegal function No.768 from EE\n"), std::string::npos);
}

TEST_F(TessivTest, AKeyboardDetachedWithReportsQueuedLeavesNoInput)
{
    int keyboard = Attach(HostUsbDeviceSpec::BootKeyboard());
    Send(keyboard, {0, 0, kKeyA, 0, 0, 0, 0, 0});
    HostUsbDetach(keyboard);
    Settle();
    // The module prints usbkeybd when a keyboard is attached but usbkeyboard when it is detached,
    // so each search needs its own spelling.
    EXPECT_NE(Console().find("usbkeyboard0: detached\n"), std::string::npos);
    // The queued report goes with its keyboard and is not answered afterwards.
    EXPECT_EQ(Read().keyboard.modifier, kNoInput);
    // The slot is free again.
    Attach(HostUsbDeviceSpec::BootKeyboard());
    // The number in the name keeps counting up, even though the first keyboard is gone.
    EXPECT_NE(Console().find("usbkeybd1: attached"), std::string::npos);
}

TEST_F(TessivTest, ShortKeyboardReportsReadAsZeroKeys)
{
    int keyboard = Attach(HostUsbDeviceSpec::BootKeyboard());
    Send(keyboard, {0, 0, kKeyA, kKeyA, kKeyA, kKeyA, kKeyA, kKeyA});
    // Empties the ring, so that the next read answers the short report alone.
    Read();
    Send(keyboard, {1, 0, kKeyA});
    InputState state = Read();
    EXPECT_EQ(state.keyboard.modifier, 1);
    EXPECT_EQ(state.keyboard.keys[0], kKeyA);
    // The report before had the key in all six slots. Zeros here show that the bytes missing from
    // the short one are not filled from it.
    EXPECT_EQ(state.keyboard.keys[1], 0);
    EXPECT_EQ(state.keyboard.keys[5], 0);
}

// The module must go on reading after a report of no bytes, or the second report of each device
// would never arrive.
TEST_F(TessivTest, AnEmptyReportMovesNothingAndTheNextIsRead)
{
    int keyboard = Attach(HostUsbDeviceSpec::BootKeyboard());
    int mouse = Attach(HostUsbDeviceSpec::BootMouse());
    Send(keyboard, {});
    Send(mouse, {});
    Send(keyboard, {0, 0, kKeyA, 0, 0, 0, 0, 0});
    Send(mouse, {1, 2, 3});
    InputState state = Read();
    EXPECT_EQ(state.keyboard.keys[0], kKeyA);
    EXPECT_EQ(state.mouse.buttons, 1);
    EXPECT_EQ(state.mouse.dx, 2);
    EXPECT_EQ(state.mouse.dy, 3);
}

TEST_F(TessivTest, TheModuleFileLoadsAndServes)
{
    // SetUp started the built-in module. It is stopped and only the USB driver registered again,
    // so the server bound below can come from nowhere but the file.
    IopStop();
    IopResetBuiltinModules();
    HostUsbRegisterModule();
    IopStart(HostPtr);
    std::ifstream file(DROVMARK_TESSIV_MODULE, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    IopAddr address = IopAllocMemory(uint32_t(bytes.size()));
    ASSERT_NE(address, 0u);
    // The image is copied into the I/O processor's memory first, because the loader takes an
    // address there and not a host pointer.
    ASSERT_TRUE(IopSifDmaToIop(address, bytes.data(), uint32_t(bytes.size())));
    int result = 0;
    EXPECT_GT(IopLoadModuleFromMemory(address, uint32_t(bytes.size()), 0, nullptr, &result), 0);
    // The number of the module and the result of its start are separate answers; this one says
    // that it stays resident and may be removed.
    EXPECT_EQ(result, IOP_REMOVABLE_RESIDENT_END);
    // The image is needed only while loading: the module goes on serving after its memory is
    // freed.
    IopFreeMemory(address);
    // mClient was bound to the server that was stopped above, so a new client is needed, and Read,
    // which uses mClient, cannot be called in this test.
    IopRpcClient client;
    for (int i = 0; i < kBindPolls && !client.mBound; ++i)
    {
        ASSERT_EQ(IopRpcBind(client, kServerId), 0);
        HostPoll();
    }
    ASSERT_TRUE(client.mBound);
    int keyboard = Attach(HostUsbDeviceSpec::BootKeyboard());
    Send(keyboard, {0, 0, kKeyA, 0, 0, 0, 0, 0});
    InputState state = {};
    ASSERT_EQ(IopRpcCall(client, kCallInputState, 0, nullptr, 0, &state, kStateBytes), 0);
    EXPECT_EQ(state.keyboard.keys[0], kKeyA);
}
} // namespace
