/*
 * Saves process-wide state in constructors and puts it back in destructors, or resets it at both
 * ends where the starting state is what counts. Report handlers travel as a copied list that one
 * helper takes and another replays. Destructors first undo or reset what the test used, then write
 * the saved values over the result.
 */
#include "tests/support/GlobalStateGuards.h"

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "host/system/HostConsoleSettings.h"
#include "host/system/HostDisplay.h"
#include "host/system/HostDisplayClock.h"
#include "host/system/HostInterrupts.h"
#include "host/system/HostOptions.h"
#include "host/system/HostTimers.h"

namespace
{
std::vector<ReportHandlerRecord> CopyHandlers()
{
    const Array<ReportHandlerRecord>& handlers = GetReportHandlers();
    return std::vector<ReportHandlerRecord>(handlers.begin(), handlers.end());
}

// Empties the live table from the front, so handlers added since the copy go too, then adds the
// saved ones in their old order.
void RestoreHandlers(const std::vector<ReportHandlerRecord>& handlers)
{
    while (!GetReportHandlers().IsEmpty())
    {
        const ReportHandlerRecord& record = GetReportHandlers()[0];
        RemoveReportHandler(record.mFunction, record.mContext);
    }
    for (const ReportHandlerRecord& record : handlers)
    {
        AddReportHandler(record.mFunction, record.mContext);
    }
}
} // namespace

SystemObjectGuard::SystemObjectGuard() : mHandlers(CopyHandlers())
{
    // The hook is only read by swapping it.
    mHook = HostSetReportHook(nullptr);
    HostSetReportHook(mHook);
    mMadeSystem = gSystem == nullptr;
    if (mMadeSystem)
    {
        CreateSystem();
    }
}

SystemObjectGuard::~SystemObjectGuard()
{
    if (mMadeSystem)
    {
        DestroySystem();
    }
    // Comes after DestroySystem, which would otherwise overwrite the hook set here.
    HostSetReportHook(mHook);
    RestoreHandlers(mHandlers);
}

ReportStateGuard::ReportStateGuard() : mHandlers(CopyHandlers())
{
    // Without a table mLevels stays empty, and the destructor's loop then sets nothing after its
    // reset.
    if (GetReportLevels() != nullptr)
    {
        mLevels.assign(GetReportLevels()->begin(), GetReportLevels()->end());
    }
}

ReportStateGuard::~ReportStateGuard()
{
    // Must run first: it drops levels of categories the saved list does not name, and would wipe
    // anything restored before it.
    ResetReports();
    RestoreHandlers(mHandlers);
    for (const ReportLevelRecord& record : mLevels)
    {
        SetReportLevel(record.mCategory, record.mLevel);
    }
}

MountTableGuard::MountTableGuard()
{
    FileSystem::UnmountAll();
}

MountTableGuard::~MountTableGuard()
{
    FileSystem::UnmountAll();
}

TimeGuard::TimeGuard()
    : mMode(HostGetTimeMode()), mCycles(HostReadCycles()), mTicks(gTickCounter), mStartupTimer(gStartupTimer)
{
    // The initializers have already read the mode and clocks, so the saved values predate virtual
    // time.
    HostSetTimeMode(HostTimeMode::Virtual);
}

TimeGuard::~TimeGuard()
{
    HostSetTimeMode(mMode);
    HostSetCycles(mCycles);
    gTickCounter = mTicks;
    gStartupTimer = mStartupTimer;
}

namespace
{
void ResetInterruptState()
{
    HostStopDisplayClock();
    HostResetInterrupts();
    HostResetTimers();
}
} // namespace

InterruptStateGuard::InterruptStateGuard()
{
    ResetInterruptState();
}

InterruptStateGuard::~InterruptStateGuard()
{
    ResetInterruptState();
}

HostSettingsGuard::HostSettingsGuard()
    : mLanguage(HostGetLanguageSetting()), mBorderColour(HostGetBorderColour()), mMediaMode(HostCdvdGetMediaMode())
{
}

HostSettingsGuard::~HostSettingsGuard()
{
    HostSetLanguageSetting(mLanguage);
    HostSetBorderColour(mBorderColour);
    HostCdvdSetMediaMode(mMediaMode);
    HostResetOptions();
}
