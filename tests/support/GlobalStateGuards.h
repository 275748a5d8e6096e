#pragma once

#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "host/cdvd/HostCdvd.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <cstdint>
#include <vector>

// Guards for the process-wide state that tests change: each one puts its part back as it found it (or, where noted,
// as the process starts), however the test ends, so that no test depends on another one running first. Declare them
// before anything of the test that uses the state: members and locals are destroyed in reverse.
//
// The process-wide state of the layers below the game, and how it returns to its starting state:
//   system object (gSystem) and what it installs            SystemObjectGuard
//   report handlers and levels                              ReportStateGuard; ResetReports
//   host report hook                                        HostSetReportHook, which answers the previous one
//   mount table                                             MountTableGuard; FileSystem::UnmountAll
//   time mode, cycle counter, tick counter, start-up timer  TimeGuard; HostSetTimeMode, HostSetCycles, RebaseTicks
//   host poll hooks                                         removed by their owners; HostGetPollHookCount
//   interrupt handlers, display clock, timer 0              InterruptStateGuard; HostResetInterrupts,
//                                                           HostStopDisplayClock, HostResetTimers
//   the graphics path (GraphicsPath::Get)                   GraphicsPath::Reset, at the start and end of a test
//   language setting, border colour, host options, disc     HostSettingsGuard; HostResetOptions
//   scratchpad stack                                        ScratchpadStack::Reset
//   I/O processor, its built-in modules                     IopStart / IopStop (IopTest); IopResetBuiltinModules
//   module console captures                                 IopStopModuleConsoleCaptures
//   sound processor (installed in the I/O processor)        HostSpuStop
//   file module's read knobs (hold, delay, failures)        on the running server; gone with IopStop
//   module table, file module client                        IopModule::Reset, FileModuleClient::Reset (after IopStop)
//   file module's mapped folders, version answer            QuilletUnmapFolders, QuilletSetVersionAnswer(0)
//   pad and memory-card libraries                           HostSetPads(nullptr), HostSetMemoryCards(nullptr)
//   open pads, their module's references                    closed and released by their users
//   heap failure handlers, tick re-entry hook, current dir  their setters, which answer the previous one
//   exit functions                                          ResetExitCallbacks
//   random generator                                        SetRandomSeed
//   application version, screen modes, display size         assigning a default-made record
//   current world, class registry, reference tracker (core) WorldStateGuard (tests/core/CoreTestSupport.h)
//   class registrations, handler caches, message orders     ClassDescriptor::ResetRegistration,
//                                                           MessageOrderTable::RemoveMessage
//   live-object bitmap, one-place delivery order (switches) their setters, which answer the previous one
//   script error callback, stream-location registration     assigning the saved one; SetRegisterStreamLocationFunction
//   resource locator roots, renderer frame counter          their setters; assigning the saved value
// Left as they are: the heap's arena (made once per process) and its list of live blocks (it is what exists; every test
// is checked for blocks it leaked, tests/support/HeapLeakListener.h), the live-object set (a test deletes what it made)
// and the graphics synthesizer's tables (constant).

// Makes the system object for the guard's lifetime and leaves no trace of it afterwards: the report handlers are as
// the guard found them, and the host report hook in place before comes back (DestroySystem alone would install the
// default one). Inside another guard's lifetime (a test's own capture inside its fixture's) it keeps the system object
// that is there: making a second one would lose the first.
class SystemObjectGuard
{
public:
    SystemObjectGuard();
    ~SystemObjectGuard();
    SystemObjectGuard(const SystemObjectGuard&) = delete;
    SystemObjectGuard& operator=(const SystemObjectGuard&) = delete;

private:
    std::vector<ReportHandlerRecord> mHandlers;
    HostReportHook mHook;
    bool mMadeSystem = false;
};

// The report handlers and the report levels as the guard found them.
class ReportStateGuard
{
public:
    ReportStateGuard();
    ~ReportStateGuard();
    ReportStateGuard(const ReportStateGuard&) = delete;
    ReportStateGuard& operator=(const ReportStateGuard&) = delete;

private:
    std::vector<ReportHandlerRecord> mHandlers;
    std::vector<ReportLevelRecord> mLevels; // empty when there was no table: it always holds {0, ...} first
};

// An empty mount table while the guard lives, and an empty one (the starting state) afterwards.
class MountTableGuard
{
public:
    MountTableGuard();
    ~MountTableGuard();
    MountTableGuard(const MountTableGuard&) = delete;
    MountTableGuard& operator=(const MountTableGuard&) = delete;
};

// Virtual time while the guard lives; afterwards the time mode, the 64-bit clock, the tick counter and the start-up
// timer read as they did when it was made, however far the test moved or set them.
class TimeGuard
{
public:
    TimeGuard();
    ~TimeGuard();
    TimeGuard(const TimeGuard&) = delete;
    TimeGuard& operator=(const TimeGuard&) = delete;

private:
    HostTimeMode mMode;
    uint64_t mCycles;
    TickCounter mTicks;
    Timer mStartupTimer;
};

// The interrupt controller, the display clock and timer 0 in their starting state while the guard lives (no
// handlers, causes disabled, the clock stopped) and again afterwards. The clock's field-start callback belongs to the
// graphics path, which its Reset installs again.
class InterruptStateGuard
{
public:
    InterruptStateGuard();
    ~InterruptStateGuard();
    InterruptStateGuard(const InterruptStateGuard&) = delete;
    InterruptStateGuard& operator=(const InterruptStateGuard&) = delete;
};

// The console's settings as the host keeps them: the language setting, the border colour and the disc's media mode
// come back as they were; the host options (--headless, --disc) go back to none, since the argument list they point
// into belongs to the test.
class HostSettingsGuard
{
public:
    HostSettingsGuard();
    ~HostSettingsGuard();
    HostSettingsGuard(const HostSettingsGuard&) = delete;
    HostSettingsGuard& operator=(const HostSettingsGuard&) = delete;

private:
    int mLanguage;
    uint32_t mBorderColour;
    HostCdvdMediaMode mMediaMode;
};
