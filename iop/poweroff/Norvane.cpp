/*
 * The disc driver's callback does no more than signal a semaphore; a thread waiting on it does the
 * slow shutdown, where it may sleep and retry. Start creates the semaphore, then the thread that
 * is given its id, and installs the callback last. Stop removes the callback before Release ends
 * the thread and deletes the semaphore. A handle of 0 means "not there", so both paths cope with a
 * partial setup.
 */
#include "iop/poweroff/Norvane.h"

#include "host/poweroff/PowerOffApi.h"

#include <stdint.h>

namespace Norvane
{
namespace
{
constexpr int kThreadPriority = 7;
constexpr uint32_t kStackSize = 2048;
constexpr uint32_t kThreadAttributes = 0x2000000;
constexpr int kHddCheck = 0x4807;
constexpr int kHddUnusable = 3;
constexpr int kPfsClose = 0x5003;
constexpr int kDev9xOff = 0x4402;
// The previous callback's mark sits above the two bits of the entry's answer.
constexpr int kPreviousShift = 2;

const IopKernel* sKernel = nullptr;
int sSema = 0;
int sThread = 0;

const IopDiscPowerLibrary* Disc()
{
    return static_cast<const IopDiscPowerLibrary*>(sKernel->QueryLibraryEntries(IOP_DISC_POWER_LIBRARY));
}

int DevCtl(const char* device, int command)
{
    const IopDeviceControlLibrary* control =
        static_cast<const IopDeviceControlLibrary*>(sKernel->QueryLibraryEntries(IOP_DEVICE_CONTROL_LIBRARY));
    return control ? control->DevCtl(device, command, nullptr, 0, nullptr, 0) : IOP_ERROR_NOT_FOUND;
}

// The hard disk's file system when a usable disk is there, then the adaptor, which is retried until it is off.
void ShutDownDevices()
{
    // The disk is asked only when its module is loaded, and only the answer 3 skips the file
    // system's close.
    if (sKernel->SearchModuleByName("hdd") >= 0 && DevCtl("hdd0:", kHddCheck) != kHddUnusable)
    {
        DevCtl("pfs:", kPfsClose);
    }
    // No limit: an adaptor left on would leave the console half shut down.
    while (DevCtl("dev9x:", kDev9xOff) < 0)
    {
        sKernel->DelayThread(kRetryMicroseconds);
    }
}

// Runs in interrupt context, hence the i-call; the argument carries the semaphore's id by value.
void PowerOffSignal(void* argument)
{
    sKernel->iSignalSema(int(reinterpret_cast<intptr_t>(argument)));
}

void PowerOffThread(void* argument)
{
    // A failed wait is no power-off request, so the thread ends without touching a device.
    if (sKernel->WaitSema(int(reinterpret_cast<intptr_t>(argument))) < 0)
    {
        return;
    }
    const void* const* inetctl = static_cast<const void* const*>(sKernel->QueryLibraryEntries(IOP_INETCTL_LIBRARY));
    if (inetctl && inetctl[IOP_INETCTL_EXPORT_DOWN])
    {
        reinterpret_cast<IopInetctlDownFunction>(inetctl[IOP_INETCTL_EXPORT_DOWN])(0);
    }
    ShutDownDevices();
    const IopDiscPowerLibrary* disc = Disc();
    for (;;)
    {
        // Preset in each round, so a call that leaves the status unwritten does not count as
        // success.
        int status = -1;
        if (disc && disc->PowerOff(&status) && status == 0)
        {
            return;
        }
        sKernel->DelayThread(kRetryMicroseconds);
    }
}

void Release()
{
    if (sThread > 0)
    {
        // The thread goes first because it may still be waiting on the semaphore.
        sKernel->TerminateThread(sThread);
        sKernel->DeleteThread(sThread);
    }
    if (sSema > 0)
    {
        sKernel->DeleteSema(sSema);
    }
    sThread = 0;
    sSema = 0;
}

int Start()
{
    if (sSema <= 0)
    {
        // The count starts at 0, so the thread blocks until the callback signals.
        IopSemaParam sema = {0, 0, 1};
        int id = sKernel->CreateSema(&sema);
        sSema = id > 0 ? id : 0;
    }
    if (sThread <= 0 && sSema > 0)
    {
        IopThreadParam param = {kThreadAttributes, PowerOffThread, kThreadPriority, kStackSize, "Norvane power-off"};
        int id = sKernel->CreateThread(&param);
        if (id > 0 && sKernel->StartThread(id, reinterpret_cast<void*>(intptr_t(sSema))) < 0)
        {
            // A thread that cannot start is deleted, so a positive sThread means one that was
            // started.
            sKernel->DeleteThread(id);
            id = 0;
        }
        sThread = id > 0 ? id : 0;
    }
    const IopDiscPowerLibrary* disc = Disc();
    if (sSema > 0 && sThread > 0 && disc)
    {
        int previous = disc->SetPowerOffCallback(PowerOffSignal, reinterpret_cast<void*>(intptr_t(sSema)));
        // A previous mark of 1 adds 1 << 2 = 4 to the resident answer.
        return IOP_REMOVABLE_RESIDENT_END | (previous << kPreviousShift);
    }
    Release();
    return IOP_NO_RESIDENT_END;
}

int Stop()
{
    const IopDiscPowerLibrary* disc = Disc();
    int previous = disc ? disc->SetPowerOffCallback(nullptr, nullptr) : 0;
    Release();
    if (disc)
    {
        disc->TrayRequest(IOP_TRAY_CLOSE);
    }
    if (sKernel->SearchModuleByName("dev9") >= 0)
    {
        ShutDownDevices();
    }
    return IOP_NO_RESIDENT_END | (previous << kPreviousShift);
}
} // namespace

int NorvaneEntry(int argc, char**, const IopKernel* kernel)
{
    sKernel = kernel;
    return argc == -1 ? Stop() : Start();
}
} // namespace Norvane
