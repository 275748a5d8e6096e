#include "base/system/ConsoleSystem.h"

#include "base/containers/PathString.h"
#include "base/system/CrashScreen.h"
#include "base/system/Heap.h"
#include "base/system/Timer.h"
#include "host/crash/HostCrash.h"
#include "host/system/HostConsoleSettings.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

ConsoleSystem* gSystem = nullptr;

namespace
{
bool sBaseExiting = false;
bool sConsoleExiting = false;

// The fatal path formats into a buffer of this size; longer texts are cut.
constexpr int kFatalMessageSize = 4096;
// Failures end the process with this status.
constexpr int kFailureExitCode = 1;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// The reports of the heap and the guest memory take the system object's report path while it exists.
void ReportThroughSystem(const char* text)
{
    if (gSystem)
    {
        gSystem->Report(text, "Base");
    }
}

// Paths without a device are taken relative to the system object's current directory while it exists.
String CurrentDirectoryOfSystem()
{
    return gSystem ? gSystem->GetCurrentDirectory() : String("appdir:");
}
} // namespace

SystemInterface::SystemInterface() : mMessageFunction(MessageBox) {}

SystemInterface::~SystemInterface() = default;

void SystemInterface::Report(const char* text, const char* caption)
{
    if (mReportToMessageBox)
    {
        mMessageFunction(text, caption, 0, 1, 1);
        return;
    }
    DebugConsolePrint("(");
    DebugConsolePrint(OrEmpty(caption));
    DebugConsolePrint(") ");
    DebugConsolePrint(OrEmpty(text));
    DebugConsolePrint("\n");
}

void SystemInterface::AddHandler(SystemHandlerFunction function, uintptr_t context, bool deferred)
{
    mHandlers.Add(SystemHandlerRecord{function, context, uint8_t(deferred ? 1 : 0)});
}

void SystemInterface::RemoveHandler(SystemHandlerFunction function, uintptr_t context)
{
    for (int i = 0; i < mHandlers.GetCount(); ++i)
    {
        if (mHandlers[i].mFunction == function && mHandlers[i].mContext == context)
        {
            mHandlers.RemoveAt(i);
            if (mHandlers.IsEmpty())
            {
                mHandlers.Clear(false);
            }
            return;
        }
    }
}

int SystemInterface::PopHandler()
{
    if (mHandlers.IsEmpty())
    {
        return 0;
    }
    return mHandlers.RemoveRange(mHandlers.GetCount() - 1, 1);
}

void SystemInterface::Exit(int code)
{
    if (sBaseExiting)
    {
        return;
    }
    sBaseExiting = true;
    RunAllHandlers();
    DestroySystem();
    std::exit(code);
}

int SystemInterface::ErrorMessage(const char* text, const char* caption)
{
    int answer = mMessageFunction(text, caption, 0, 3, 2);
    if (answer == 1)
    {
        Exit(0);
    }
    return answer;
}

void SystemInterface::FatalError(const char* text)
{
    mMessageFunction(text, "FatalError", 0, 3, 1);
    RunAllHandlers();
}

void SystemInterface::FatalErrorF(const char* format, ...)
{
    char message[kFatalMessageSize];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(message, sizeof(message), OrEmpty(format), arguments);
    va_end(arguments);
    if (length < 0)
    {
        message[0] = 0;
    }
    FatalError(message);
    Exit(kFailureExitCode);
    // Exit returns only when it is already running and this comes from one of its handlers: the fatal error still
    // ends the program, and with a failure. (The system object is gone before the C++ runtime's exit begins, so
    // this never runs inside it.)
    std::exit(kFailureExitCode);
}

void SystemInterface::RunAllHandlers()
{
    // A handler may add or remove others, so the record is taken off before its function runs.
    while (!mHandlers.IsEmpty())
    {
        SystemHandlerRecord record = mHandlers.GetLast();
        mHandlers.RemoveAt(mHandlers.GetCount() - 1);
        if (mHandlers.IsEmpty())
        {
            mHandlers.Clear(false);
        }
        record.mFunction(record.mContext);
    }
}

void SystemInterface::RunDeferredHandlers()
{
    for (int i = mHandlers.GetCount() - 1; i >= 0; --i)
    {
        // A handler that ran may have removed others: stay inside the list.
        if (i >= mHandlers.GetCount())
        {
            i = mHandlers.GetCount();
            continue;
        }
        SystemHandlerRecord record = mHandlers[i];
        if (record.mDeferred)
        {
            mHandlers.RemoveAt(i);
            record.mFunction(record.mContext);
        }
    }
}

ConsoleSystem::~ConsoleSystem()
{
    RemoveReportHandler(ConsoleReportHandler, 0);
}

MessageFunction ConsoleSystem::GetDefaultMessageFunction()
{
    return MessageBox;
}

int ConsoleSystem::ExecuteOnHost(const char* program, const char* arguments)
{
    // The console passed "host0:EXEC:" + program + " " + arguments to the development host, which ran it as a
    // command. A command built from arguments is never run here; the request is only reported.
    String command(OrEmpty(program));
    if (command.GetLength() >= 3 && command.GetText()[1] == ':')
    {
        command = String(command.GetText(), 2) + "/" + (command.GetText() + 2);
    }
    String text = String("not run: host0:EXEC:") + command + " " + OrEmpty(arguments);
    Report(text.GetText(), "ExecuteOnHost");
    return 0;
}

namespace
{
// The kernel hands its debug handlers no exception code, so each code has an entry of its own.
template <int Code>
void PrintExceptionEntry(uint32_t status, uint32_t cause, uint64_t pc, uint64_t bva, uint64_t bpa,
                         const uint64_t* registers)
{
    PrintException(Code, status, cause, pc, bva, bpa, registers);
}
} // namespace

void ConsoleSystem::InstallExceptionPrinters()
{
    HostSetDebugHandler(1, PrintExceptionEntry<1>);
    HostSetDebugHandler(2, PrintExceptionEntry<2>);
    HostSetDebugHandler(3, PrintExceptionEntry<3>);
    HostSetDebugHandler(4, PrintExceptionEntry<4>);
    HostSetDebugHandler(5, PrintExceptionEntry<5>);
    HostSetDebugHandler(6, PrintExceptionEntry<6>);
    HostSetDebugHandler(7, PrintExceptionEntry<7>);
}

int ConsoleSystem::GetSystemLanguage()
{
    static const int kLanguages[] = {1, 2, 4, 5, 6, 7, 8, 9};
    int setting = HostGetLanguageSetting();
    if (setting < 0 || setting >= int(sizeof(kLanguages) / sizeof(kLanguages[0])))
    {
        return 0;
    }
    return kLanguages[setting];
}

String ConsoleSystem::GetCurrentDirectory()
{
    return String("appdir:");
}

String ConsoleSystem::GetCommandLine()
{
    return mCommandLine;
}

void ConsoleSystem::SetCommandLine(const String& commandLine)
{
    mCommandLine = commandLine;
}

void ConsoleSystem::SetArguments(int argc, char** argv)
{
    if (argc < 2 || !argv)
    {
        return;
    }
    mCommandLine = OrEmpty(argv[1]);
    for (int i = 2; i < argc; ++i)
    {
        mCommandLine += " ";
        mCommandLine += OrEmpty(argv[i]);
    }
}

void ConsoleSystem::Exit(int code)
{
    if (sConsoleExiting)
    {
        return;
    }
    sConsoleExiting = true;
    RunAllHandlers();
    // This object is gone from here on.
    DestroySystem();
    // The C++ runtime runs the static destructors, the C library's clean-up and then the exit functions
    // (SystemServices.cpp), and ends the process with the code.
    std::exit(code);
}

void ConsoleSystem::OnRendererShutdown() {}

int ConsoleSystem::Update()
{
    return IsRunning() ? 1 : 0;
}

void ConsoleSystem::Wait(int milliseconds)
{
    if (milliseconds <= 0)
    {
        return;
    }
    uint64_t start = GetTimeMs();
    while (GetTimeMs() - start < uint64_t(milliseconds))
    {
        HostPoll();
    }
}

size_t ConsoleSystem::GetFreeMemory()
{
    return Heap::GetFreeMemory();
}

void CreateSystem()
{
    ConsoleSystem* system = new ConsoleSystem();
    AddReportHandler(ConsoleReportHandler, 0);
    gSystem = system;
    HostSetReportHook(ReportThroughSystem);
    PathString::SetCurrentDirectoryFunction(CurrentDirectoryOfSystem);
}

void DestroySystem()
{
    if (gSystem)
    {
        HostSetReportHook(nullptr);
        PathString::SetCurrentDirectoryFunction(nullptr);
        delete gSystem;
        gSystem = nullptr;
    }
}
