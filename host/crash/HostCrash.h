#pragma once

#include <cstdint>

// The console kernel's debug handlers for processor exceptions, stood in for by the host's fatal signals.
//
// A fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE) is taken on an alternate stack, so that a stack overflow is reported too,
// turned into the processor's exception code and handed to the handler installed for that code:
//   SIGSEGV  4 (address error on a load or an instruction fetch) or 5 (on a store), told apart by the write bit of
//            the page-fault error code; faults that are not page faults (a non-canonical address) count as loads
//   SIGBUS   7 (bus error on a data load or store)
//   SIGILL  10 (reserved instruction)
//   SIGFPE  13 (trap: the processor's division checks trap where the host raises an arithmetic fault)
// A code without a handler ends the process by the signal's default action. SIGABRT is left alone: it is the
// deliberate end of failed assertions, of std::terminate and of the sanitizers, which say why themselves.
//
// Handlers run in signal context: they may only use async-signal-safe calls (no heap, no C library formatting, no
// locks) and must end the process with HostEndCrash. Only the thread that installed the first handler has the
// alternate stack.

constexpr int kHostExceptionCodeCount = 32;
constexpr int kHostRegisterCount = 32;

// Where the host's registers stand in the register array handed to a handler. The 16 general registers of x86-64
// take the slots of their encoding numbers; slots 16 to 31 stay 0, the host has no more general registers. The
// instruction pointer is the handler's PC and the flags register its status word.
enum HostRegister
{
    kHostRegisterRax = 0,
    kHostRegisterRcx = 1,
    kHostRegisterRdx = 2,
    kHostRegisterRbx = 3,
    kHostRegisterRsp = 4,
    kHostRegisterRbp = 5,
    kHostRegisterRsi = 6,
    kHostRegisterRdi = 7,
    kHostRegisterR8 = 8, // r9 to r15 follow in order
};

// status: the flags register. cause: the exception code in bits 2-6. pc: the faulting instruction. bva: the address
// the fault was about (0 where the host does not give one). bpa: 0, the host gives no physical address.
using HostDebugHandler = void (*)(uint32_t status, uint32_t cause, uint64_t pc, uint64_t bva, uint64_t bpa,
                                  const uint64_t* registers);

// Installs the handler for one exception code (0 to 31; others are ignored); null removes it. The first call catches
// the fatal signals and gives the calling thread its alternate stack.
void HostSetDebugHandler(int code, HostDebugHandler handler);
HostDebugHandler HostGetDebugHandler(int code);

// The return addresses of the callers of the frame that runs the code address `pc`, innermost first, found by the
// host's unwinder on the current stack (across a signal frame). Stores at most `max` and returns how many; none when
// no frame of the current stack runs at `pc`. Async-signal-safe once a debug handler is installed.
int HostCollectBacktrace(uintptr_t* out, int max, uintptr_t pc);

// Backtraces end with this return address when they reach it: the program's entry gives the one into the start-up
// code, so that traces stop at the call of main. 0 (the default) lets them run to the outermost frame.
void HostSetBacktraceEnd(uintptr_t returnAddress);

// Ends the process (by SIGALRM) once the seconds have passed, should the handler not have ended it by then: for the
// work a handler does after its report that is not async-signal-safe and may wait for ever.
void HostLimitCrashTime(unsigned seconds);

// Ends the process at once, without running anything further: with 128 + the signal's number while a fault is being
// handled (what a shell reports for a death by that signal), else with 1.
[[noreturn]] void HostEndCrash();
