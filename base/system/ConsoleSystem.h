#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/system/Report.h"

#include <cstddef>
#include <cstdint>

// The system object: the program's window on the platform (command line, current directory, reports, errors, waits,
// free memory and the orderly exit).

using SystemHandlerFunction = void (*)(uintptr_t context);

struct SystemHandlerRecord
{
    SystemHandlerFunction mFunction;
    uintptr_t mContext;
    uint8_t mDeferred;
};

class SystemInterface
{
public:
    SystemInterface();
    virtual ~SystemInterface();

    SystemInterface(const SystemInterface&) = delete;
    SystemInterface& operator=(const SystemInterface&) = delete;

    virtual MessageFunction GetDefaultMessageFunction() = 0;
    // To the debug console as "(caption) text", or to the message function when mReportToMessageBox is set.
    virtual void Report(const char* text, const char* caption);
    virtual int ExecuteOnHost(const char* program, const char* arguments) = 0;
    virtual void InstallExceptionPrinters() = 0;
    virtual int GetSystemLanguage() = 0;
    virtual String GetCurrentDirectory() = 0;
    virtual String GetCommandLine() = 0;
    virtual void SetCommandLine(const String& commandLine) = 0;
    virtual void SetArguments(int argc, char** argv) = 0;

    // Shut-down handlers run last first by RunAllHandlers; deferred ones also by RunDeferredHandlers.
    virtual void AddHandler(SystemHandlerFunction function, uintptr_t context, bool deferred);
    virtual void RemoveHandler(SystemHandlerFunction function, uintptr_t context);
    // Drops the last handler without running it; returns the new count.
    virtual int PopHandler();

    // Runs the handlers, destroys the system object and ends the process with the code. A second call, made while
    // the first runs, returns at once.
    virtual void Exit(int code);
    // Exits (with 0) when the answer is 1; returns the answer.
    virtual int ErrorMessage(const char* text, const char* caption);
    // Shows the text and runs the handlers; returns.
    virtual void FatalError(const char* text);
    // FatalError with the formatted text (cut to 4095 characters), then ends the process with a failure status.
    [[noreturn]] virtual void FatalErrorF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void RunAllHandlers();
    virtual void RunDeferredHandlers();

    virtual void OnRendererShutdown() = 0;
    // 1: keep running.
    virtual int Update() = 0;
    // False once the host wants the program to end (its window was closed, the driver's frame limit was reached):
    // every modal loop (the menus') then ends at its next frame.
    bool IsRunning() const { return mRunning != 0; }
    void StopRunning() { mRunning = 0; }
    // The number of frames (CountFrame calls) from now on at whose last the system stops running; 0 for no limit.
    void SetFrameLimit(int frames)
    {
        mFrameLimit = frames;
        mFrames = 0;
    }
    // A frame of a loop that runs inside the program's own (a modal menu's): counted against the frame limit.
    void CountFrame()
    {
        ++mFrames;
        if (mFrameLimit > 0 && mFrames >= mFrameLimit)
        {
            StopRunning();
        }
    }
    virtual void Wait(int milliseconds) = 0;
    virtual size_t GetFreeMemory() = 0;

    Array<SystemHandlerRecord> mHandlers;
    MessageFunction mMessageFunction;
    int32_t mReportToMessageBox = 1;
    String mCommandLine;
    uint8_t mActive = 1;
    uint8_t mRunning = 1;
    int mFrameLimit = 0;
    int mFrames = 0;
};

class ConsoleSystem : public SystemInterface
{
public:
    ConsoleSystem() = default;
    ~ConsoleSystem() override;

    MessageFunction GetDefaultMessageFunction() override;
    // Runs nothing on this host: it reports what it was asked to run and returns 0.
    int ExecuteOnHost(const char* program, const char* arguments) override;
    void InstallExceptionPrinters() override;
    // 1 Japanese, 2 English, 4 French, 5 Spanish, 6 German, 7 Italian, 8 Dutch, 9 Portuguese; 0 for any other
    // setting.
    int GetSystemLanguage() override;
    String GetCurrentDirectory() override;
    String GetCommandLine() override;
    void SetCommandLine(const String& commandLine) override;
    // The arguments after the program's name, separated by blanks; nothing changes without any.
    void SetArguments(int argc, char** argv) override;
    void Exit(int code) override;
    void OnRendererShutdown() override;
    // 0 once the system no longer runs.
    int Update() override;
    // Busy-waits on the start-up timer, delivering pending events meanwhile.
    void Wait(int milliseconds) override;
    size_t GetFreeMemory() override;
};

// The one system object; null before CreateSystem and after DestroySystem.
extern ConsoleSystem* gSystem;

void CreateSystem();
void DestroySystem();
