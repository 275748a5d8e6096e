/*
 * Plays the console's power-off services for code on the emulated IOP: library entries log their
 * calls and answer from a HostPowerOffScript. A trigger raises an interrupt, whose handler runs
 * the registered callback. When a PowerOff call is accepted it only sets sSwitchedOff, and
 * PollHook later runs the host's handler or ends the process. HostPowerOffRegisterModules comes
 * first, since it resets the state, offers the modules and installs the hook.
 */
#include "host/poweroff/HostPowerOff.h"

#include "host/iop/IopHost.h"
#include "host/poweroff/PowerOffApi.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
constexpr uint16_t kServicesVersion = 0x0100;
// The line the disc driver's power-off request is raised on.
constexpr int kPowerOffLine = 50;
constexpr int kHddCheck = 0x4807;

struct State
{
    std::mutex mMutex;
    HostPowerOffScript mScript;
    std::vector<std::string> mLog;
    IopPowerOffCallback mCallback = nullptr;
    void* mArgument = nullptr;
    // Refusals still to be dealt out, copied from the script at registration and counted down by
    // DevCtl and PowerOff.
    int mDev9xFailures = 0;
    int mPowerOffFailures = 0;
    HostPowerOffHandler mHandler = nullptr;
};

State sState;
std::atomic<bool> sSwitchedOff{false};
// The type the language lets a signal handler write; PollHook turns it into a trigger.
volatile std::sig_atomic_t sSignalled = 0;

// Takes the mutex itself, and that mutex is not recursive, so callers must have released it first.
void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    sState.mLog.push_back(line);
}

// Callback and argument change under one lock, so the interrupt never sees a mixed pair. Returns 1
// when a callback was replaced, 0 when there was none.
int SetPowerOffCallback(IopPowerOffCallback callback, void* argument)
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    int replaced = sState.mCallback ? 1 : 0;
    sState.mCallback = callback;
    sState.mArgument = argument;
    return replaced;
}

// The return value is 1 either way; the outcome is in status. With two failures scripted, the
// first two calls give status 1 and the third gives 0 and switches off.
int PowerOff(int* status)
{
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(sState.mMutex);
        if (sState.mPowerOffFailures > 0)
        {
            --sState.mPowerOffFailures;
            refused = true;
        }
    }
    if (status)
    {
        *status = refused ? 1 : 0;
    }
    Log(refused ? "power-off -> 1" : "power-off -> 0");
    if (!refused)
    {
        // Only a request: the caller still gets its answer, and the end comes at a later poll.
        sSwitchedOff = true;
    }
    return 1;
}

int TrayRequest(int request)
{
    Log("tray " + std::to_string(request));
    return 1;
}

int DevCtl(const char* device, int command, const void*, uint32_t, void*, uint32_t)
{
    int answer = 0;
    {
        std::lock_guard<std::mutex> lock(sState.mMutex);
        // Only this one command on hdd0: gets the scripted status. With one dev9x: failure
        // scripted, the first command there answers -1 and the next 0; everything else answers 0.
        if (device && strcmp(device, "hdd0:") == 0 && command == kHddCheck)
        {
            answer = sState.mScript.mHddStatus;
        }
        else if (device && strcmp(device, "dev9x:") == 0 && sState.mDev9xFailures > 0)
        {
            --sState.mDev9xFailures;
            answer = -1;
        }
    }
    char line[96];
    snprintf(line, sizeof(line), "%s 0x%x -> %d", device ? device : "(null)", unsigned(command), answer);
    Log(line);
    return answer;
}

int NetworkDown(int mode)
{
    Log("inetctl(" + std::to_string(mode) + ")");
    return 0;
}

const IopDiscPowerLibrary kDiscPower = {SetPowerOffCallback, PowerOff, TrayRequest};
const IopDeviceControlLibrary kDeviceControl = {DevCtl};
// Entries are found by position: NetworkDown sits at index 6 and the others are null. The table is
// untyped, so a caller must use the matching signature, int(int).
const void* const kInetctl[IOP_INETCTL_EXPORT_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<const void*>(&NetworkDown), nullptr};

int PowerOffInterrupt(void*)
{
    IopPowerOffCallback callback = nullptr;
    void* argument = nullptr;
    {
        // Copied under the lock but called outside it, because the callback may call PowerOff or
        // DevCtl, which take the same mutex and would deadlock.
        std::lock_guard<std::mutex> lock(sState.mMutex);
        callback = sState.mCallback;
        argument = sState.mArgument;
    }
    if (callback)
    {
        callback(argument);
    }
    return 0;
}

int ServicesStart(int argc, char**, const IopKernel* kernel)
{
    // A negative argc registers nothing and does not stay resident.
    if (argc < 0)
    {
        return IOP_NO_RESIDENT_END;
    }
    kernel->RegisterLibraryEntries(IOP_DISC_POWER_LIBRARY, &kDiscPower);
    kernel->RegisterLibraryEntries(IOP_DEVICE_CONTROL_LIBRARY, &kDeviceControl);
    // The handler is in place before the line is enabled, so no interrupt arrives without one.
    kernel->RegisterIntrHandler(kPowerOffLine, 0, PowerOffInterrupt, nullptr);
    kernel->EnableIntr(kPowerOffLine);
    return IOP_RESIDENT_END;
}

int InetctlStart(int argc, char**, const IopKernel* kernel)
{
    if (argc >= 0)
    {
        kernel->RegisterLibraryEntries(IOP_INETCTL_LIBRARY, kInetctl);
    }
    return argc < 0 ? IOP_NO_RESIDENT_END : IOP_RESIDENT_END;
}

void SignalHandler(int)
{
    // Locking, logging or raising an interrupt is not allowed in a signal handler, so it only
    // leaves a mark.
    sSignalled = 1;
}

void PollHook(void*)
{
    if (sSignalled)
    {
        // Cleared before the trigger, so a signal arriving during it is kept for the next poll.
        // Several signals between two polls count as one.
        sSignalled = 0;
        HostPowerOffTrigger();
    }
    // The exchange takes the request and clears it in one step, so each is delivered once.
    if (sSwitchedOff.exchange(false))
    {
        HostPowerOffHandler handler = sState.mHandler;
        if (handler)
        {
            handler();
        }
        else
        {
            // Writes out what is still buffered in the output streams before the process ends.
            fflush(nullptr);
            HostExitProcess(0);
        }
    }
}
} // namespace

// Starts a fresh run: log, callback and failure counts are reset and a pending switch-off is
// dropped, but a handler set earlier stays.
void HostPowerOffRegisterModules(const HostPowerOffScript& script)
{
    {
        std::lock_guard<std::mutex> lock(sState.mMutex);
        sState.mScript = script;
        sState.mLog.clear();
        sState.mCallback = nullptr;
        sState.mArgument = nullptr;
        sState.mDev9xFailures = script.mDev9xFailures;
        sState.mPowerOffFailures = script.mPowerOffFailures;
    }
    sSwitchedOff = false;
    IopRegisterBuiltinModule("PowerServices", "", kServicesVersion, ServicesStart);
    IopRegisterBuiltinModule("HostNetworkControl", "", kServicesVersion, InetctlStart);
    if (script.mHddLoaded)
    {
        IopRegisterBuiltinModule("hdd", "", kServicesVersion, nullptr);
    }
    if (!HostAddPollHook(PollHook, nullptr))
    {
        HostReport("Power-off: no room among the poll hooks; a switch-off request is never delivered");
    }
}

// Has an effect only once PowerServices has started and a callback is set; without a callback the
// interrupt does nothing.
void HostPowerOffTrigger()
{
    IopRaiseInterrupt(kPowerOffLine);
}

void HostPowerOffHandleSignals()
{
    std::signal(SIGTERM, SignalHandler);
}

void HostPowerOffSetHandler(HostPowerOffHandler handler)
{
    // With a null handler, a switch-off flushes the streams and exits the process with code 0.
    sState.mHandler = handler;
}

std::vector<std::string> HostPowerOffTakeLog()
{
    std::lock_guard<std::mutex> lock(sState.mMutex);
    std::vector<std::string> taken;
    // The swap leaves the log empty under the same lock, so each line is handed out once.
    taken.swap(sState.mLog);
    return taken;
}
