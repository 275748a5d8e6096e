/*
 * Emulates a USB host driver: host code attaches made-up devices and feeds them reports, while a
 * class driver on the emulated kernel reaches them through the function table that Start
 * registers. Calls from either side change the shared state under one mutex and queue jobs. A
 * single driver thread takes those jobs in order and makes the class driver's callbacks with the
 * mutex released, so a callback may call the library again. HostUsbRegisterModule resets
 * everything and must come before devices are attached, since it drops the ones already there.
 */
#include "host/usb/HostUsb.h"

#include "host/iop/IopHost.h"
#include "host/system/HostReport.h"
#include "host/usb/UsbDriverApi.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace
{
// The console's own "USB_driver" stays the module that loaders find; this one offers its library.
constexpr const char* kModuleName = "HostUsbDriver";
constexpr uint16_t kModuleVersion = 0x0100;
constexpr int kThreadPriority = 20;
constexpr uint32_t kStackSize = 4096;
constexpr size_t kMaxReport = 64;
// Also the divisor that turns a pipe id back into its device, so OpenPipe, DeviceOfPipe and the
// modulo tests must agree on it.
constexpr int kPipesPerDevice = 2; // the default control pipe and one endpoint
constexpr int kNotConnected = 1;

// The one interrupt transfer a device can have outstanding. The buffer belongs to the caller and
// must stay valid until a report fills it or the pipe is closed.
struct PendingTransfer
{
    bool mActive = false;
    void* mBuffer = nullptr;
    uint32_t mLength = 0;
    UsbdDoneFunction mDone = nullptr;
    void* mArgument = nullptr;
};

struct Device
{
    HostUsbDeviceSpec mSpec;
    // Not changed after attach, because ScanStaticDescriptor hands out pointers into these bytes.
    // They hold until the device is erased.
    std::vector<uint8_t> mDescriptors;
    // Kept for the class driver, which owns what it points to; nothing here frees it.
    void* mPrivate = nullptr;
    bool mAttached = false;
    bool mConnected = false;
    int mConnectResult = kNotConnected;
    // After MatchReport has run, an active transfer and waiting reports never exist together: one
    // of the two is used up.
    PendingTransfer mInterrupt;
    std::deque<std::vector<uint8_t>> mReports;
};

enum class JobKind
{
    Attach,
    Detach,
    Complete,
};

// Carries copies of the callback and its argument, so a new transfer can take the device's slot
// before this completion has run.
struct Job
{
    JobKind mKind = JobKind::Complete;
    int mDevice = 0;
    UsbdDoneFunction mDone = nullptr;
    void* mArgument = nullptr;
    int mResult = 0;
    int mCount = 0;
};

struct State
{
    std::mutex mMutex;
    // A map keeps its elements in place when others are added or erased, so Device pointers and
    // descriptor addresses survive further attaches.
    std::map<int, Device> mDevices;
    std::deque<Job> mJobs;
    std::vector<HostUsbControlTransfer> mControls;
    UsbdClassDriver* mDriver = nullptr;
    // Ids start at 1, so pipe ids 0 and 1 belong to no device, and a failed open's -1 is refused
    // too, as -1 / 2 gives 0.
    int mNextDevice = 1;
    int mThread = 0;
    const IopKernel* mKernel = nullptr;
};

State sState;

void Put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// The first byte of each descriptor is its length and must equal the bytes pushed, because the
// scan steps by it. With all parts present and one endpoint, they start at offsets 0, 18, 27 and
// 36 and end at 43.
std::vector<uint8_t> BuildDescriptors(const HostUsbDeviceSpec& s)
{
    std::vector<uint8_t> d;
    if (s.mHasDeviceDescriptor)
    {
        d.insert(d.end(), {18, USB_DESCRIPTOR_DEVICE, 0x10, 0x01, s.mDeviceClass, 0, 0, 8});
        d.insert(d.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, s.mConfigurationCount});
    }
    if (s.mHasConfiguration)
    {
        d.insert(d.end(),
                 {9, USB_DESCRIPTOR_CONFIGURATION, 0, 0, s.mInterfaceCount, s.mConfigurationValue, 0, 0x80, 50});
    }
    if (s.mHasInterface)
    {
        d.insert(d.end(), {9, USB_DESCRIPTOR_INTERFACE, s.mInterfaceNumber, s.mAlternateSetting, s.mEndpointCount,
                           s.mInterfaceClass, s.mInterfaceSubclass, s.mInterfaceProtocol, 0});
        for (int i = 0; i < s.mEndpointCount; ++i)
        {
            d.insert(d.end(), {7, USB_DESCRIPTOR_ENDPOINT, s.mEndpointAddress, s.mEndpointAttributes});
            Put16(d, s.mMaxPacket);
            d.push_back(10);
        }
    }
    return d;
}

// Pipe ids: device * kPipesPerDevice, + 1 for the endpoint.
int DeviceOfPipe(int pipe)
{
    return pipe / kPipesPerDevice;
}

// Call with the mutex held, and keep the pointer no longer than the lock: the driver thread erases
// devices under it.
Device* FindDevice(int device)
{
    auto it = sState.mDevices.find(device);
    return it == sState.mDevices.end() || !it->second.mAttached ? nullptr : &it->second;
}

// Does nothing until Start has stored the thread and kernel. Jobs queued earlier are not run by
// this call.
void WakeDriver()
{
    if (sState.mThread > 0 && sState.mKernel)
    {
        sState.mKernel->iWakeupThread(sState.mThread);
    }
}

// Completes the pending interrupt transfer with the oldest report when there are both. Under the mutex.
void MatchReport(int id, Device& device)
{
    if (!device.mInterrupt.mActive || device.mReports.empty())
    {
        return;
    }
    std::vector<uint8_t> report = std::move(device.mReports.front());
    device.mReports.pop_front();
    // A report longer than the buffer is cut and its rest dropped: 8 bytes into a 4-byte transfer
    // copy 4 and report a count of 4.
    uint32_t count = std::min<uint32_t>(uint32_t(report.size()), device.mInterrupt.mLength);
    // An empty report has no bytes to point at (its data may be null).
    if (count > 0)
    {
        memcpy(device.mInterrupt.mBuffer, report.data(), count);
    }
    // The slot is freed before the callback runs, so the callback itself can ask for the next
    // report without getting a busy result.
    device.mInterrupt.mActive = false;
    sState.mJobs.push_back(
        {JobKind::Complete, id, device.mInterrupt.mDone, device.mInterrupt.mArgument, 0, int(count)});
}

int RegisterClassDriver(UsbdClassDriver* driver)
{
    if (!driver)
    {
        return USB_RESULT_BAD_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(sState.mMutex);
    sState.mDriver = driver;
    // Devices attached before a driver registered got no attach job then, so they get it here.
    for (auto& [id, device] : sState.mDevices)
    {
        if (device.mAttached && !device.mConnected)
        {
            sState.mJobs.push_back({JobKind::Attach, id});
        }
    }
    WakeDriver();
    return USB_RESULT_OK;
}

int UnregisterClassDriver(UsbdClassDriver* driver)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    if (sState.mDriver != driver)
    {
        return USB_RESULT_BAD_ARGUMENT;
    }
    sState.mDriver = nullptr;
    return USB_RESULT_OK;
}

// Returns the first descriptor of the type, or the next one beyond `after`, which must be a
// pointer from an earlier scan of the same device. Null means no further match.
void* ScanStaticDescriptor(int id, void* after, uint8_t type)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(id);
    if (!device)
    {
        return nullptr;
    }
    std::vector<uint8_t>& d = device->mDescriptors;
    size_t at = 0;
    if (after)
    {
        const uint8_t* p = static_cast<const uint8_t*>(after);
        if (p < d.data() || p >= d.data() + d.size())
        {
            return nullptr;
        }
        // Steps over the descriptor at `after`: from the one at offset 18 with length 9, the
        // search goes on at 27.
        at = size_t(p - d.data()) + p[0];
    }
    // Two bytes must remain for length and type, and a zero length ends the walk, which would
    // otherwise never advance.
    while (at + 2 <= d.size() && d[at] != 0)
    {
        if (d[at + 1] == type)
        {
            return d.data() + at;
        }
        at += d[at];
    }
    return nullptr;
}

int SetPrivateData(int id, void* data)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(id);
    if (!device)
    {
        return USB_RESULT_NO_DEVICE;
    }
    device->mPrivate = data;
    return USB_RESULT_OK;
}

void* GetPrivateData(int id)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(id);
    return device ? device->mPrivate : nullptr;
}

int OpenPipe(int id, const void* endpoint)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    // The endpoint's contents are not read; null or not null alone chooses between the control
    // pipe and the endpoint pipe.
    return FindDevice(id) ? id * kPipesPerDevice + (endpoint ? 1 : 0) : -1;
}

int ClosePipe(int pipe)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(DeviceOfPipe(pipe));
    if (!device)
    {
        return USB_RESULT_NO_PIPE;
    }
    if (pipe % kPipesPerDevice == 1)
    {
        // Drops the transfer without calling its callback. A completion already queued for it
        // still runs.
        device->mInterrupt.mActive = false;
    }
    return USB_RESULT_OK;
}

// No device answers here: the request is recorded for HostUsbTakeControlTransfers and its
// completion queued as successful with the full length. The caller's buffer is copied from, never
// written.
int ControlTransfer(int pipe, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                    void* data, UsbdDoneFunction done, void* argument)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    int id = DeviceOfPipe(pipe);
    if (!FindDevice(id) || pipe % kPipesPerDevice != 0)
    {
        return USB_RESULT_NO_PIPE;
    }
    HostUsbControlTransfer transfer = {id, requestType, request, value, index, {}};
    if (length > 0 && data)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        transfer.mData.assign(bytes, bytes + length);
    }
    sState.mControls.push_back(std::move(transfer));
    sState.mJobs.push_back({JobKind::Complete, id, done, argument, USB_RESULT_OK, int(length)});
    WakeDriver();
    return USB_RESULT_OK;
}

// Returns at once; the callback comes later from the driver thread, even when a report was already
// waiting and is copied during this call.
int InterruptTransfer(int pipe, void* buffer, uint32_t length, UsbdDoneFunction done, void* argument)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    int id = DeviceOfPipe(pipe);
    Device* device = FindDevice(id);
    if (!device || pipe % kPipesPerDevice != 1 || !buffer)
    {
        return USB_RESULT_NO_PIPE;
    }
    if (device->mInterrupt.mActive)
    {
        return USB_RESULT_BUSY;
    }
    device->mInterrupt = {true, buffer, length, done, argument};
    MatchReport(id, *device);
    WakeDriver();
    return USB_RESULT_OK;
}

int GetDeviceLocation(int id, uint8_t* location)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(id);
    if (!device || !location)
    {
        return USB_RESULT_NO_DEVICE;
    }
    // The caller's array must have room for USB_LOCATION_BYTES.
    memcpy(location, device->mSpec.mLocation, USB_LOCATION_BYTES);
    return USB_RESULT_OK;
}

const UsbdLibrary kLibrary = {
    RegisterClassDriver, UnregisterClassDriver, ScanStaticDescriptor, SetPrivateData,   GetPrivateData, OpenPipe,
    ClosePipe,           ControlTransfer,       InterruptTransfer,    GetDeviceLocation};

// Runs one job outside the mutex: the class driver calls back into the library.
void RunJob(const Job& job)
{
    UsbdClassDriver* driver = nullptr;
    {
        std::lock_guard<std::mutex> lock(sState.mMutex);
        // Copied out under the lock, since the callbacks below must run without it: the mutex is
        // not recursive and the library functions take it.
        driver = sState.mDriver;
    }
    switch (job.mKind)
    {
        case JobKind::Attach:
        {
            // A device the driver declines stays unconnected, so a later registration offers it
            // again.
            if (!driver || !driver->probe(job.mDevice))
            {
                return;
            }
            int result = driver->connect(job.mDevice);
            std::lock_guard<std::mutex> lock(sState.mMutex);
            // Looked up afresh, because the mutex was free while connect ran and no earlier
            // pointer could be relied on.
            if (Device* device = FindDevice(job.mDevice))
            {
                device->mConnected = true;
                device->mConnectResult = result;
            }
            return;
        }
        case JobKind::Detach:
            if (driver)
            {
                // Called before the erase, so the driver can still fetch its private data for the
                // device.
                driver->disconnect(job.mDevice);
            }
            {
                std::lock_guard<std::mutex> lock(sState.mMutex);
                sState.mDevices.erase(job.mDevice);
            }
            return;
        case JobKind::Complete:
        {
            // A device unplugged meanwhile took its class driver's record with it.
            bool present = false;
            {
                std::lock_guard<std::mutex> lock(sState.mMutex);
                present = FindDevice(job.mDevice) != nullptr;
            }
            if (present && job.mDone)
            {
                job.mDone(job.mResult, job.mCount, job.mArgument);
            }
            return;
        }
    }
}

void DriverThread(void*)
{
    const IopKernel* kernel = sState.mKernel;
    for (;;)
    {
        for (;;)
        {
            Job job;
            {
                std::lock_guard<std::mutex> lock(sState.mMutex);
                if (sState.mJobs.empty())
                {
                    // Leaves the inner loop, which also releases the lock before the thread
                    // sleeps.
                    break;
                }
                job = sState.mJobs.front();
                sState.mJobs.pop_front();
            }
            // The queue is drained before sleeping, so one wakeup can serve several jobs,
            // including those that callbacks add.
            RunJob(job);
        }
        kernel->SleepThread();
    }
}

int Start(int argc, char**, const IopKernel* kernel)
{
    if (argc < 0)
    {
        return IOP_NO_RESIDENT_END;
    }
    IopThreadParam param = {0, DriverThread, kThreadPriority, kStackSize, "usbd"};
    int thread = kernel->CreateThread(&param);
    if (thread <= 0)
    {
        kernel->Printf("usbd: cannot create its thread (%d)\n", thread);
        return IOP_NO_RESIDENT_END;
    }
    {
        std::lock_guard<std::mutex> lock(sState.mMutex);
        sState.mKernel = kernel;
        sState.mThread = thread;
        sState.mDriver = nullptr;
        sState.mJobs.clear();
        // Devices attached before the module started are kept with their waiting reports, but lose
        // their ties to any former driver. They are offered again when one registers.
        for (auto& [id, device] : sState.mDevices)
        {
            device.mConnected = false;
            device.mPrivate = nullptr;
            device.mInterrupt = {};
        }
    }
    kernel->RegisterLibraryEntries(IOP_USBD_LIBRARY, &kLibrary);
    // Comes after the state is stored, because the new thread reads mKernel without taking the
    // mutex.
    kernel->StartThread(thread, nullptr);
    return IOP_RESIDENT_END;
}
} // namespace

HostUsbDeviceSpec HostUsbDeviceSpec::BootKeyboard()
{
    return HostUsbDeviceSpec();
}

HostUsbDeviceSpec HostUsbDeviceSpec::BootMouse()
{
    HostUsbDeviceSpec spec;
    spec.mInterfaceProtocol = 2;
    spec.mMaxPacket = 4;
    return spec;
}

void HostUsbRegisterModule()
{
    {
        std::lock_guard<std::mutex> lock(sState.mMutex);
        sState.mDevices.clear();
        sState.mJobs.clear();
        sState.mControls.clear();
        sState.mDriver = nullptr;
        sState.mThread = 0;
        sState.mKernel = nullptr;
        sState.mNextDevice = 1;
    }
    IopRegisterBuiltinModule(kModuleName, "", kModuleVersion, Start);
}

int HostUsbAttach(const HostUsbDeviceSpec& spec)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    int id = sState.mNextDevice++;
    Device& device = sState.mDevices[id];
    device.mSpec = spec;
    device.mDescriptors = BuildDescriptors(spec);
    device.mAttached = true;
    // Without a driver no job is needed: RegisterClassDriver queues the attach later.
    if (sState.mDriver)
    {
        sState.mJobs.push_back({JobKind::Attach, id});
        WakeDriver();
    }
    return id;
}

void HostUsbDetach(int id)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    if (FindDevice(id))
    {
        // The device stays visible until the driver thread has run this job, so jobs queued before
        // it still find the device.
        sState.mJobs.push_back({JobKind::Detach, id});
        WakeDriver();
    }
}

// True means the report was accepted, not that the driver has seen it. A length of 64 passes and
// 65 is refused; an empty report is valid, even with null bytes.
bool HostUsbSendReport(int id, const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(id);
    if (!device || length > kMaxReport || (length > 0 && !bytes))
    {
        HostReport("usb: report of %zu bytes for device %d refused\n", length, id);
        return false;
    }
    device->mReports.emplace_back(bytes, bytes + length);
    MatchReport(id, *device);
    WakeDriver();
    return true;
}

// Counts reports no transfer has taken yet: three sent while one transfer waits leave two. An
// unknown device also gives 0.
size_t HostUsbPendingReports(int id)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(id);
    return device ? device->mReports.size() : 0;
}

// Gives what the driver's connect returned, once that job has run; until then, and for an unknown
// device, kNotConnected.
int HostUsbConnectResult(int id)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    Device* device = FindDevice(id);
    return device ? device->mConnectResult : kNotConnected;
}

std::vector<HostUsbControlTransfer> HostUsbTakeControlTransfers()
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    std::vector<HostUsbControlTransfer> taken;
    // The swap empties the shared list under the lock, so a transfer is handed out once, in the
    // order it was made.
    taken.swap(sState.mControls);
    return taken;
}
