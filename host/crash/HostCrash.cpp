#include "host/crash/HostCrash.h"

#include <atomic>
#include <csignal>
#include <execinfo.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Room for the handlers' report buffers and the unwinder, with the sanitizers' instrumentation on top.
constexpr size_t kAlternateStackSize = 256 * 1024;

// The frames of the signal handler and of the handlers it calls come before the interrupted frame.
constexpr int kMaxBacktraceFrames = 128;

std::atomic<HostDebugHandler> sHandlers[kHostExceptionCodeCount];
std::atomic<bool> sSignalsCaught{false};
// Set by the first fault; a fault on another thread meanwhile waits for the first to end the process.
std::atomic<bool> sCrashing{false};
volatile sig_atomic_t sCrashSignal = 0;
std::atomic<uintptr_t> sBacktraceEnd{0};

int CodeForSignal(int signal, const ucontext_t* context)
{
    switch (signal)
    {
        case SIGSEGV:
        {
#if defined(__x86_64__)
            constexpr greg_t kPageFault = 14;
            constexpr greg_t kWriteAccess = 0x2;
            const greg_t* registers = context->uc_mcontext.gregs;
            if (registers[REG_TRAPNO] == kPageFault && (registers[REG_ERR] & kWriteAccess))
            {
                return 5;
            }
#else
            (void)context;
#endif
            return 4;
        }
        case SIGBUS:
            return 7;
        case SIGILL:
            return 10;
        default:
            return 13;
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void* contextPointer)
{
    if (sCrashing.exchange(true))
    {
        for (;;)
        {
            pause();
        }
    }
    sCrashSignal = signal;
    const ucontext_t* context = static_cast<const ucontext_t*>(contextPointer);
    int code = CodeForSignal(signal, context);

    uint64_t registers[kHostRegisterCount] = {};
    uint64_t pc = 0;
    uint32_t status = 0;
#if defined(__x86_64__)
    const greg_t* g = context->uc_mcontext.gregs;
    static constexpr int kGeneralRegisters[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                                  REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                                  REG_R12, REG_R13, REG_R14, REG_R15};
    for (int i = 0; i < 16; ++i)
    {
        registers[i] = static_cast<uint64_t>(g[kGeneralRegisters[i]]);
    }
    pc = static_cast<uint64_t>(g[REG_RIP]);
    status = static_cast<uint32_t>(g[REG_EFL]);
#endif
    uint64_t bva = reinterpret_cast<uintptr_t>(info->si_addr);

    HostDebugHandler handler = sHandlers[code].load();
    if (handler)
    {
        handler(status, static_cast<uint32_t>(code) << 2, pc, bva, 0, registers);
        HostEndCrash();
    }

    // No handler for this code: the signal's default action, once the handler returns (a fault repeats when its
    // instruction runs again; a sent signal stays pending until then).
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void GiveThreadAlternateStack()
{
    // Mapped rather than static: a sanitizer runtime may unmap the alternate stack it finds when a thread ends.
    void* memory = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
    {
        return;
    }
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        munmap(memory, kAlternateStackSize);
    }
}

void CatchFatalSignals()
{
    if (sSignalsCaught.exchange(true))
    {
        return;
    }
    // The first unwind loads the unwinder's library, which must not happen in signal context.
    void* frame = nullptr;
    backtrace(&frame, 1);

    GiveThreadAlternateStack();

    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault inside the handler is not handled again: the kernel ends the process.
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
    {
        sigaddset(&action.sa_mask, signal);
    }
    for (int signal : kFatalSignals)
    {
        sigaction(signal, &action, nullptr);
    }
}
} // namespace

void HostSetDebugHandler(int code, HostDebugHandler handler)
{
    if (code < 0 || code >= kHostExceptionCodeCount)
    {
        return;
    }
    CatchFatalSignals();
    sHandlers[code].store(handler);
}

HostDebugHandler HostGetDebugHandler(int code)
{
    if (code < 0 || code >= kHostExceptionCodeCount)
    {
        return nullptr;
    }
    return sHandlers[code].load();
}

int HostCollectBacktrace(uintptr_t* out, int max, uintptr_t pc)
{
    void* frames[kMaxBacktraceFrames];
    int count = backtrace(frames, kMaxBacktraceFrames);
    int start = 0;
    while (start < count && reinterpret_cast<uintptr_t>(frames[start]) != pc)
    {
        ++start;
    }
    uintptr_t end = sBacktraceEnd.load();
    int stored = 0;
    for (int i = start + 1; i < count && stored < max; ++i)
    {
        out[stored++] = reinterpret_cast<uintptr_t>(frames[i]);
        if (end != 0 && out[stored - 1] == end)
        {
            break;
        }
    }
    return stored;
}

void HostSetBacktraceEnd(uintptr_t returnAddress)
{
    sBacktraceEnd.store(returnAddress);
}

void HostLimitCrashTime(unsigned seconds)
{
    alarm(seconds);
}

void HostEndCrash()
{
    _exit(sCrashSignal ? 128 + sCrashSignal : 1);
}
