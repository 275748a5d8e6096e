/*
 * Drives USB boot keyboards and mice on the I/O processor and answers polls for their state over
 * RPC. TessivStart registers Probe, Connect and Disconnect with the USB driver and starts the
 * request thread. Connect begins a chain of completions that configures the device and then asks
 * for reports, each report's completion leading to the next request. Reports are decoded into a
 * small ring per device, which Dispatch empties into sReply on the request thread. The rings and
 * device tables are shared by the two threads, so both sides suspend interrupts around them.
 */
#include "iop/input/Tessiv.h"

#include "host/usb/UsbDriverApi.h"
#include "sound/UsbInputProtocol.h"

#include <string.h>

using namespace UsbInputProtocol;

namespace Tessiv
{
namespace
{
constexpr int kRequestPriority = 50;
constexpr uint32_t kStackSize = 4096;
constexpr uint32_t kBufferBytes = 128;
constexpr uint8_t kHidClass = 3;
constexpr uint8_t kBootSubclass = 1;
constexpr uint8_t kKeyboardProtocol = 1;
constexpr uint8_t kMouseProtocol = 2;
constexpr uint8_t kEndpointIn = 0x80;
constexpr uint8_t kTransferTypeMask = 3;
constexpr uint8_t kInterruptTransfer = 3;
constexpr int kMouseWheelLength = 4;
// Byte 0 of a boot keyboard report is the modifiers and byte 1 is reserved, so the keys begin at
// 2.
constexpr int kKeyboardFirstKey = 2;

// Standard requests and the class requests of a HID device.
constexpr uint8_t kRequestSetConfiguration = 9;
constexpr uint8_t kRequestSetInterface = 11;
constexpr uint8_t kTypeInterface = 1;
constexpr uint8_t kTypeClassInterface = 0x21;
constexpr uint8_t kRequestSetIdle = 10;
// Shares its number with kRequestSetConfiguration; the request type, 0x21 here and 0 there, tells
// the two apart.
constexpr uint8_t kRequestSetReport = 9;
// The high byte is the report type, 2 for output, and the low byte the report id, 0.
constexpr uint16_t kOutputReport = 0x200;

// Descriptor fields.
constexpr int kDeviceClassAt = 4;
constexpr int kDeviceConfigurationsAt = 17;
constexpr int kConfigurationInterfacesAt = 4;
constexpr int kConfigurationValueAt = 5;
constexpr int kInterfaceNumberAt = 2;
constexpr int kInterfaceAlternateAt = 3;
constexpr int kInterfaceEndpointsAt = 4;
constexpr int kInterfaceClassAt = 5;
constexpr int kInterfaceSubclassAt = 6;
constexpr int kInterfaceProtocolAt = 7;
constexpr int kEndpointAddressAt = 2;
constexpr int kEndpointAttributesAt = 3;
constexpr int kEndpointMaxPacketAt = 4;

struct LockKey
{
    uint8_t usage;
    uint8_t light;
};
// Each light is a bit of its own, so the lights of several lock keys held together can be combined
// with OR.
constexpr LockKey kLockKeys[] = {{83, 0x01}, {57, 0x02}, {71, 0x04}, {227, 0x08}, {144, 0x10}};

enum class Kind : int32_t
{
    Mouse,
    Keyboard,
};

// Must stay the first member of both record types: completions and the device tables carry a
// RecordHead pointer that is cast to the full record.
struct RecordHead
{
    int32_t deviceId;
    int32_t index;
    int32_t controlPipe;
    int32_t reportPipe;
    int32_t maxPacket;
    int32_t interfaceNumber;
    int32_t alternateSetting;
    Kind kind;
    // Set when connect failed after the record became the device's private pointer: the record waits for the
    // disconnect, and completions that still arrive for it stop there.
    int32_t orphan;
    // Points just past the record inside the same allocation, so it is never freed by itself.
    uint8_t* receive;
};

// A report as the reader sums it, decoded when it arrives.
struct MouseEntry
{
    uint8_t buttons;
    int32_t dx;
    int32_t dy;
    int32_t wheel;
};

struct KeyboardEntry
{
    uint8_t lights;
    uint8_t length;
    uint8_t report[kMaxKeyboardPacket];
};

// readPos equals writePos both when the ring is empty and when it is full; queued tells the two
// apart. The report completion advances writePos and the poll advances readPos.
struct UsbMouseRecord
{
    RecordHead head;
    int32_t readPos;
    int32_t writePos;
    int32_t queued;
    MouseEntry ring[kRingEntries];
};

struct UsbKeyboardRecord
{
    RecordHead head;
    // The lights as this driver believes them to be, starting at 0 for a new device. It is also
    // the data buffer of the output transfer, so it has to live as long as the record.
    uint8_t lights;
    // Lock keys in the previous report, as light bits; comparing against it keeps a held key from
    // toggling again with each report.
    uint8_t lastLockKeys;
    int32_t readPos;
    int32_t writePos;
    int32_t queued;
    KeyboardEntry ring[kRingEntries];
};

struct DeviceTable
{
    // The index the next record will get. AllocateRecord moves it on at once, while count and
    // slots change when Connect has succeeded.
    int32_t nextIndex;
    int32_t count;
    RecordHead* slots[kMaxDevices];
};

const IopKernel* sKernel = nullptr;
// Null when the library is not resident. No callback is registered then, so the code that calls
// through it is not reached.
const UsbdLibrary* sUsb = nullptr;
alignas(16) uint8_t sReply[kBufferBytes];
alignas(16) uint8_t sReceive[kBufferBytes];
DeviceTable sMice;
DeviceTable sKeyboards;

// The state returned has to go back through ResumeInterrupts on each way out, early returns
// included.
int SuspendInterrupts()
{
    int state = 0;
    sKernel->CpuSuspendIntr(&state);
    return state;
}

void ResumeInterrupts(int state)
{
    sKernel->CpuResumeIntr(state);
}

DeviceTable& TableOf(Kind kind)
{
    return kind == Kind::Mouse ? sMice : sKeyboards;
}

const char* NameOf(Kind kind)
{
    return kind == Kind::Mouse ? "usbmouse" : "usbkeybd";
}

void PrintFailure(const RecordHead* head, const char* step, int code)
{
    sKernel->Printf("usbmouse%d: %s -> 0x%x\n", int(head->index), step, unsigned(code));
}

// Takes the next free index of the table; null when it counts kMaxDevices already or memory is short.
RecordHead* AllocateRecord(Kind kind, int maxPacket, int interfaceNumber, int alternateSetting)
{
    // The receive buffer is allocated together with the record: with a maxPacket of 8 the block is
    // base + 8 bytes and receive starts at byte base.
    uint32_t base = kind == Kind::Mouse ? sizeof(UsbMouseRecord) : sizeof(UsbKeyboardRecord);
    int state = SuspendInterrupts();
    DeviceTable& table = TableOf(kind);
    void* memory = nullptr;
    if (table.count < kMaxDevices)
    {
        memory = sKernel->AllocSysMemory(0, base + uint32_t(maxPacket), nullptr);
    }
    if (!memory)
    {
        ResumeInterrupts(state);
        return nullptr;
    }
    // Clears the ring positions, lights and orphan flag, which the rest of the code expects to
    // start at 0.
    memset(memory, 0, base + uint32_t(maxPacket));
    RecordHead* head = static_cast<RecordHead*>(memory);
    head->index = table.nextIndex;
    head->maxPacket = maxPacket;
    head->interfaceNumber = interfaceNumber;
    head->alternateSetting = alternateSetting;
    head->kind = kind;
    head->receive = static_cast<uint8_t*>(memory) + base;
    // The table holds at most kMaxDevices - 1 others here, so a free slot exists.
    for (int turn = 0; turn < kMaxDevices; ++turn)
    {
        table.nextIndex = (table.nextIndex + 1) % kMaxDevices;
        // The new record is not in slots until Connect ends, so its own index still looks free and
        // has to be ruled out by the second test.
        if (!table.slots[table.nextIndex] && table.nextIndex != head->index)
        {
            break;
        }
    }
    ResumeInterrupts(state);
    return head;
}

void ReleaseRecord(RecordHead* head)
{
    int state = SuspendInterrupts();
    sKernel->FreeSysMemory(head);
    ResumeInterrupts(state);
}

void StartReports(RecordHead* head);

// Declared ahead because StartReports passes these two as completions and they call StartReports
// in turn.
void MouseReportDone(int result, int count, void* argument);
void KeyboardReportDone(int result, int count, void* argument);

// Asks for one report into the record's receive buffer; the completion matching the kind decodes
// it and comes back here. The orphan test ends the chain for IdleSet and LightsDone too, which
// don't test it themselves.
void StartReports(RecordHead* head)
{
    if (head->orphan)
    {
        return;
    }
    UsbdDoneFunction done = head->kind == Kind::Mouse ? MouseReportDone : KeyboardReportDone;
    int code = sUsb->InterruptTransfer(head->reportPipe, head->receive, uint32_t(head->maxPacket), done, head);
    if (code != USB_RESULT_OK)
    {
        PrintFailure(head, "yltUsbdInterruptTransfer", code);
    }
}

// A device that refuses the idle request is logged and still asked for reports.
void IdleSet(int result, int, void* argument)
{
    RecordHead* head = static_cast<RecordHead*>(argument);
    if (result != USB_RESULT_OK)
    {
        PrintFailure(head, "set_idle_request_done", result);
    }
    StartReports(head);
}

// Runs as the completion of the set-interface request, or straight from Configured when none was
// needed. A mouse goes on to its reports; a keyboard gets the idle request first and starts its
// reports in IdleSet.
void InterfaceSet(int result, int, void* argument)
{
    RecordHead* head = static_cast<RecordHead*>(argument);
    if (result != USB_RESULT_OK)
    {
        PrintFailure(head, "yltUsbdSetInterface", result);
    }
    if (head->orphan)
    {
        return;
    }
    if (head->kind == Kind::Mouse)
    {
        StartReports(head);
        return;
    }
    // An idle duration of 0 asks the keyboard to report when its keys change, not at intervals.
    int code = sUsb->ControlTransfer(head->controlPipe, kTypeClassInterface, kRequestSetIdle, 0,
                                     uint16_t(head->interfaceNumber), 0, nullptr, IdleSet, head);
    if (code != USB_RESULT_OK)
    {
        PrintFailure(head, "set_idle_request", code);
    }
}

// First completion after Connect. A failed result is logged and the chain goes on, unless Connect
// has marked the record an orphan.
void Configured(int result, int count, void* argument)
{
    RecordHead* head = static_cast<RecordHead*>(argument);
    if (result != USB_RESULT_OK)
    {
        PrintFailure(head, "yltUsbdSetConfiguration", result);
    }
    if (head->orphan)
    {
        return;
    }
    // Configuring a device selects alternate setting 0 by itself, so the extra request is needed
    // for higher settings alone.
    if (head->alternateSetting > 0)
    {
        int code = sUsb->ControlTransfer(head->controlPipe, kTypeInterface, kRequestSetInterface,
                                         uint16_t(head->alternateSetting), uint16_t(head->interfaceNumber), 0, nullptr,
                                         InterfaceSet, head);
        if (code != USB_RESULT_OK)
        {
            PrintFailure(head, "yltUsbdSetInterface", code);
        }
        return;
    }
    InterfaceSet(USB_RESULT_OK, count, head);
}

// Queues a report's entry, with interrupts suspended; a full ring drops it, so the poll reads the three before it.
template <typename Record, typename Entry>
void Queue(Record* record, const Entry& entry)
{
    int state = SuspendInterrupts();
    if (record->queued < kRingEntries)
    {
        record->ring[record->writePos] = entry;
        record->writePos = (record->writePos + 1) % kRingEntries;
        ++record->queued;
    }
    ResumeInterrupts(state);
}

// Decodes a mouse report into a ring entry and asks for the next. A failed transfer queues nothing
// but still starts another, so one error does not end the reports. The entry is taken before
// StartReports, which hands the receive buffer back to the driver.
void MouseReportDone(int result, int count, void* argument)
{
    UsbMouseRecord* record = static_cast<UsbMouseRecord*>(argument);
    if (record->head.orphan)
    {
        return;
    }
    if (result != USB_RESULT_OK)
    {
        PrintFailure(&record->head, "yltUsbdInterruptTransfer", result);
    }
    else
    {
        // Bytes a short report lacks read as 0.
        int length = count < 0 ? 0 : (count > record->head.maxPacket ? record->head.maxPacket : count);
        const uint8_t* report = record->head.receive;
        MouseEntry entry = {};
        entry.buttons = length > 0 ? report[0] : 0;
        // Movements are signed bytes: 0xFE has to read as -2, not 254.
        entry.dx = length > 1 ? int8_t(report[1]) : 0;
        entry.dy = length > 2 ? int8_t(report[2]) : 0;
        // A mouse that sends three bytes has no wheel and reports 0 for it.
        entry.wheel = length >= kMouseWheelLength ? int8_t(report[3]) : 0;
        Queue(record, entry);
    }
    StartReports(&record->head);
}

// Resumes the reports that KeyboardReportDone held back while the lights were being sent, whether
// or not the device took them.
void LightsDone(int result, int, void* argument)
{
    RecordHead* head = static_cast<RecordHead*>(argument);
    if (result != USB_RESULT_OK)
    {
        PrintFailure(head, "led_transfer_done", result);
    }
    StartReports(head);
}

// Copies the report, works out the lock lights and queues both together. When the lock keys are
// unchanged the next report is requested here; when they changed, the lights go out first and
// LightsDone requests it.
void KeyboardReportDone(int result, int count, void* argument)
{
    UsbKeyboardRecord* record = static_cast<UsbKeyboardRecord*>(argument);
    if (record->head.orphan)
    {
        return;
    }
    if (result != USB_RESULT_OK)
    {
        PrintFailure(&record->head, "data_transfer_done:yltUsbdInterruptTransfer", result);
        StartReports(&record->head);
        return;
    }
    // Keeps the copy within entry.report: maxPacket is the limit here, and Connect refuses a
    // keyboard whose maxPacket exceeds that array.
    int length = count < 0 ? 0 : (count > record->head.maxPacket ? record->head.maxPacket : count);
    const uint8_t* report = record->head.receive;
    // Taken before the transfer is started again: the next report may land in the receive buffer at once.
    KeyboardEntry entry = {};
    entry.length = uint8_t(length);
    memcpy(entry.report, report, size_t(length));
    uint8_t lockKeys = 0;
    for (int i = kKeyboardFirstKey; i < length; ++i)
    {
        for (const LockKey& key : kLockKeys)
        {
            lockKeys |= report[i] == key.usage ? key.light : 0;
        }
    }
    // From lights 0, a report with usage 57 gives lockKeys 0x02 and lights 0x02. The release gives
    // lockKeys 0, which differs from 0x02, so the lights are sent again but the XOR leaves them at
    // 0x02. The next press turns them back to 0.
    if (lockKeys != record->lastLockKeys)
    {
        // Every lock key of the new set toggles its light, the ones still held from the report before included.
        record->lights ^= lockKeys;
        record->lastLockKeys = lockKeys;
        entry.lights = record->lights;
        int code = sUsb->ControlTransfer(record->head.controlPipe, kTypeClassInterface, kRequestSetReport,
                                         kOutputReport, uint16_t(record->head.interfaceNumber), 1, &record->lights,
                                         LightsDone, &record->head);
        if (code != USB_RESULT_OK)
        {
            PrintFailure(&record->head, "yltUsbdControlTransfer", code);
            // A transfer that was not accepted gets no completion, so LightsDone won't run and the
            // reports have to be restarted from here.
            StartReports(&record->head);
        }
    }
    else
    {
        entry.lights = record->lights;
        StartReports(&record->head);
    }
    // May come after the restart because entry is a local copy, and completions run one at a time,
    // so the next report cannot be queued ahead of it.
    Queue(record, entry);
}

// Accepts a device with one configuration whose first interface is a boot keyboard or mouse. It
// allocates nothing and leaves the endpoint checks to Connect.
int Probe(int device)
{
    sKernel->Printf("USB probe: ");
    const uint8_t* descriptor =
        static_cast<const uint8_t*>(sUsb->ScanStaticDescriptor(device, nullptr, USB_DESCRIPTOR_DEVICE));
    if (!descriptor)
    {
        sKernel->Printf("USB Device descriptor not available\n");
        return 0;
    }
    // A device class of 0 means that the interface states the class, which is what the tests below
    // rely on.
    if (descriptor[kDeviceClassAt] != 0 || descriptor[kDeviceConfigurationsAt] != 1)
    {
        sKernel->Printf("Not supported (Class:%d, NumConfigurations:%d)\n", descriptor[kDeviceClassAt],
                        descriptor[kDeviceConfigurationsAt]);
        return 0;
    }
    const uint8_t* interface =
        static_cast<const uint8_t*>(sUsb->ScanStaticDescriptor(device, nullptr, USB_DESCRIPTOR_INTERFACE));
    if (!interface)
    {
        sKernel->Printf("USB Device interface descriptor not available");
        return 0;
    }
    uint8_t cls = interface[kInterfaceClassAt];
    uint8_t sub = interface[kInterfaceSubclassAt];
    uint8_t protocol = interface[kInterfaceProtocolAt];
    if (cls == kHidClass && sub == kBootSubclass && protocol == kKeyboardProtocol)
    {
        sKernel->Printf("Keyboard found!\n");
        return 1;
    }
    if (cls == kHidClass && sub == kBootSubclass && protocol == kMouseProtocol)
    {
        sKernel->Printf("Mouse found!\n");
        return 1;
    }
    sKernel->Printf("Unsupported USB Device (Class:%d, SubClass:%d, Protocol:%d)\n", cls, sub, protocol);
    return 0;
}

// Checks the descriptors, allocates the record, opens both pipes and sends the set-configuration
// request; Configured carries on from there. Failures before SetPrivateData free the record at
// once. Later ones mark it an orphan and leave the freeing to Disconnect.
int Connect(int device)
{
    uint8_t* configuration =
        static_cast<uint8_t*>(sUsb->ScanStaticDescriptor(device, nullptr, USB_DESCRIPTOR_CONFIGURATION));
    if (!configuration)
    {
        sKernel->Printf("USB Device configuration type not available\n");
        return -1;
    }
    // More interfaces only earn a message; the first one after the configuration descriptor is
    // used.
    if (configuration[kConfigurationInterfacesAt] > 1)
    {
        sKernel->Printf("USB Device has more than one interface, trying anyway... (NumInterfaces:%d)\n",
                        configuration[kConfigurationInterfacesAt]);
    }
    uint8_t* interface =
        static_cast<uint8_t*>(sUsb->ScanStaticDescriptor(device, configuration, USB_DESCRIPTOR_INTERFACE));
    if (!interface)
    {
        sKernel->Printf("USB Device interface descriptor not available");
        return 0;
    }
    if (interface[kInterfaceClassAt] != kHidClass || interface[kInterfaceSubclassAt] != kBootSubclass ||
        interface[kInterfaceEndpointsAt] != 1)
    {
        return -1;
    }
    Kind kind;
    if (interface[kInterfaceProtocolAt] == kKeyboardProtocol)
    {
        kind = Kind::Keyboard;
    }
    else if (interface[kInterfaceProtocolAt] == kMouseProtocol)
    {
        kind = Kind::Mouse;
    }
    else
    {
        return -1;
    }
    // Scanning from the interface finds its own endpoint, stepping over descriptors of other types
    // in between.
    uint8_t* endpoint = static_cast<uint8_t*>(sUsb->ScanStaticDescriptor(device, interface, USB_DESCRIPTOR_ENDPOINT));
    // The endpoint must send towards the host and be of the interrupt type: address 0x81 has the
    // 0x80 bit, and attributes 3 masked with 3 give 3.
    if (!endpoint || !(endpoint[kEndpointAddressAt] & kEndpointIn) ||
        (endpoint[kEndpointAttributesAt] & kTransferTypeMask) != kInterruptTransfer)
    {
        return -1;
    }
    // A little-endian word: bytes 8 and 0 give 8, bytes 0 and 1 give 256. Zero would leave no
    // receive buffer, and a keyboard's limit is the fixed report array in its ring entries.
    int maxPacket = endpoint[kEndpointMaxPacketAt] | (endpoint[kEndpointMaxPacketAt + 1] << 8);
    if (maxPacket == 0 || (kind == Kind::Keyboard && maxPacket > int(kMaxKeyboardPacket)))
    {
        return -1;
    }
    RecordHead* head = AllocateRecord(kind, maxPacket, interface[kInterfaceNumberAt], interface[kInterfaceAlternateAt]);
    if (!head)
    {
        return -1;
    }
    head->deviceId = device;
    head->controlPipe = sUsb->OpenPipe(device, nullptr);
    head->reportPipe = sUsb->OpenPipe(device, endpoint);
    // Either pipe may have opened without the other, so each is closed by its own test before the
    // record goes.
    if (head->controlPipe < 0 || head->reportPipe < 0)
    {
        if (head->controlPipe >= 0)
        {
            sUsb->ClosePipe(head->controlPipe);
        }
        if (head->reportPipe >= 0)
        {
            sUsb->ClosePipe(head->reportPipe);
        }
        ReleaseRecord(head);
        return -1;
    }
    // From here Disconnect can find the record, which is why the failures below no longer release
    // it.
    sUsb->SetPrivateData(device, head);
    UsbdDoneFunction configured = Configured;
    // Success means the request was accepted, not that the device is configured. Configured runs
    // on this same thread, so it cannot start before Connect returns.
    int code = sUsb->ControlTransfer(head->controlPipe, 0, kRequestSetConfiguration,
                                     configuration[kConfigurationValueAt], 0, 0, nullptr, configured, head);
    if (code != USB_RESULT_OK)
    {
        PrintFailure(head, "yltUsbdSetConfiguration", code);
        head->orphan = 1;
        return -1;
    }
    uint8_t location[USB_LOCATION_BYTES] = {};
    code = sUsb->GetDeviceLocation(device, location);
    if (code != USB_RESULT_OK)
    {
        PrintFailure(head, "yltUsbdGetDeviceLocation", code);
        // The set-configuration request is already under way and its completion will arrive with
        // this record, so the memory has to stay; Configured sees the flag and stops.
        head->orphan = 1;
        return -1;
    }
    if (kind == Kind::Keyboard)
    {
        sKernel->Printf("dev_id:%d\n", device);
    }
    sKernel->Printf("%s%d: attached (port=", NameOf(kind), int(head->index));
    // The location ends at its first 0: {1, 3, 0, 0, 0, 0, 0} prints as 1,3.
    for (int i = 0; i < USB_LOCATION_BYTES && location[i] != 0; ++i)
    {
        sKernel->Printf("%s%d", i == 0 ? "" : ",", location[i]);
    }
    sKernel->Printf(")\n");
    // The record becomes visible to polls last, when nothing in Connect can fail any more.
    int state = SuspendInterrupts();
    DeviceTable& table = TableOf(kind);
    ++table.count;
    table.slots[head->index] = head;
    ResumeInterrupts(state);
    return 0;
}

// Finds the record through the device's private pointer. A listed record is taken out of its table
// and freed, and an orphan, which was never listed, is freed without a detach message. A record
// that is neither is reported as an error and kept.
int Disconnect(int device)
{
    RecordHead* head = static_cast<RecordHead*>(sUsb->GetPrivateData(device));
    if (!head)
    {
        return -1;
    }
    int state = SuspendInterrupts();
    DeviceTable& table = TableOf(head->kind);
    bool listed = table.slots[head->index] == head;
    if (listed)
    {
        --table.count;
        // Unlisted before it is freed, so a poll on the request thread can no longer reach it.
        table.slots[head->index] = nullptr;
    }
    ResumeInterrupts(state);
    if (listed)
    {
        sKernel->Printf(head->kind == Kind::Mouse ? "usbmouse%d: detached\n" : "usbkeyboard%d: detached\n",
                        int(head->index));
    }
    else if (!head->orphan)
    {
        sKernel->Printf("Error detaching USB device!\n");
        return -1;
    }
    sUsb->SetPrivateData(device, nullptr);
    ReleaseRecord(head);
    return 0;
}

UsbdClassDriver sDriver = {"usbinput", Probe, Connect, Disconnect};

// Copies bytes, so the target needs no alignment; the value keeps the processor's own byte order.
void Put32(uint8_t* at, int32_t value)
{
    memcpy(at, &value, sizeof(value));
}

// The first attached device of the table; under suspended interrupts, as the ring it leads to.
RecordHead* FirstDevice(const DeviceTable& table)
{
    // The lowest occupied slot wins. With two keyboards attached, the second one's ring fills up
    // and drops reports until the first is unplugged.
    for (RecordHead* head : table.slots)
    {
        if (head)
        {
            return head;
        }
    }
    return nullptr;
}

// Empties the ring of the first keyboard and writes the modifiers, the lights and kKeyCount keys
// as 32-bit words. Interrupts stay suspended throughout, so the record cannot be freed while it is
// read.
void ReadKeyboardState(uint8_t* state)
{
    int interrupts = SuspendInterrupts();
    UsbKeyboardRecord* record = reinterpret_cast<UsbKeyboardRecord*>(FirstDevice(sKeyboards));
    if (!record || record->queued == 0)
    {
        ResumeInterrupts(interrupts);
        // Marks the first word alone; the words after it keep what an earlier poll wrote.
        Put32(state, kNoInput);
        return;
    }
    // Each entry overwrites the one before, so the newest report is what remains.
    for (; record->queued > 0; --record->queued)
    {
        const KeyboardEntry& entry = record->ring[record->readPos];
        record->readPos = (record->readPos + 1) % kRingEntries;
        Put32(state, entry.report[0]);
        Put32(state + sizeof(int32_t), entry.lights);
        for (int i = 0; i < kKeyCount; ++i)
        {
            // Word 0 is the modifiers and word 1 the lights, so key 0 comes from report byte 2 and
            // lands in word 2. Keys that a short report lacks are 0, as the entry was cleared
            // before the copy.
            Put32(state + (2 + i) * sizeof(int32_t), entry.report[kKeyboardFirstKey + i]);
        }
    }
    ResumeInterrupts(interrupts);
}

// Differs from the keyboard in that the queued reports are summed, so no queued movement is lost
// between polls.
void ReadMouseState(uint8_t* state)
{
    int interrupts = SuspendInterrupts();
    UsbMouseRecord* record = reinterpret_cast<UsbMouseRecord*>(FirstDevice(sMice));
    if (!record || record->queued == 0)
    {
        ResumeInterrupts(interrupts);
        Put32(state, kNoInput);
        return;
    }
    MouseState sum = {};
    for (; record->queued > 0; --record->queued)
    {
        const MouseEntry& entry = record->ring[record->readPos];
        record->readPos = (record->readPos + 1) % kRingEntries;
        // OR keeps a click that was pressed and released between two polls. The axes add up:
        // queued dx values of 5, -2 and 4 give 7.
        sum.buttons |= entry.buttons;
        sum.dx += entry.dx;
        sum.dy += entry.dy;
        sum.wheel += entry.wheel;
    }
    ResumeInterrupts(interrupts);
    memcpy(state, &sum, sizeof(sum));
}

// Body of the request thread: it registers Dispatch as the server for kServerId and serves its
// queue, so calls are handled one after another and can share sReply.
void RequestThread(void*)
{
    sKernel->SifInitRpc();
    int queue = sKernel->RpcCreateQueue();
    sKernel->RpcRegisterServer(queue, kServerId, Dispatch, sReceive, kBufferBytes);
    sKernel->RpcLoop(queue);
}
} // namespace

// Builds the answer in sReply and returns it. Keyboard and mouse have separate areas of the reply,
// and either can hold kNoInput while the other has data. An unknown function is logged and gets
// the buffer as it stands.
void* Dispatch(int function, void*, int)
{
    switch (function)
    {
        case kCallVersion:
            Put32(sReply, int32_t(kDriverVersion));
            break;
        case kCallInputState:
            ReadKeyboardState(sReply + kKeyboardOffset);
            ReadMouseState(sReply + kMouseOffset);
            break;
        default:
            sKernel->Printf("Illegal function No.%d from EE\n", function);
            break;
    }
    return sReply;
}

// Prepares the shared state, registers the class driver and starts the request thread.
int TessivStart(int argc, char**, const IopKernel* kernel)
{
    if (argc < 0)
    {
        return IOP_NO_RESIDENT_END;
    }
    sKernel = kernel;
    // The tables are cleared before registration, since the callbacks may run on the driver's
    // thread as soon as it is done.
    memset(sReply, 0, sizeof(sReply));
    memset(&sMice, 0, sizeof(sMice));
    memset(&sKeyboards, 0, sizeof(sKeyboards));
    kernel->SifInitRpc();
    kernel->Printf("InputPS2 driver version 1.0\n");
    sUsb = static_cast<const UsbdLibrary*>(kernel->QueryLibraryEntries(IOP_USBD_LIBRARY));
    // Failing here is not fatal: the module still serves requests, and with no device in the
    // tables the polls answer kNoInput.
    int code = sUsb ? sUsb->RegisterClassDriver(&sDriver) : USB_RESULT_NO_DEVICE;
    if (code != USB_RESULT_OK)
    {
        kernel->Printf("usbinput: yltUsbdRegisterLdd -> 0x%x\n", unsigned(code));
    }
    IopThreadParam param = {0, RequestThread, kRequestPriority, kStackSize, "Tessiv requests"};
    int thread = kernel->CreateThread(&param);
    if (thread <= 0)
    {
        // The module will not stay resident, so the USB driver must not keep pointers to its
        // callbacks.
        if (sUsb)
        {
            sUsb->UnregisterClassDriver(&sDriver);
        }
        return IOP_NO_RESIDENT_END;
    }
    kernel->StartThread(thread, nullptr);
    return IOP_REMOVABLE_RESIDENT_END;
}
} // namespace Tessiv
