#pragma once

// The I/O processor's kernel as its modules see it: one table of functions, handed to a module's entry. A module
// includes this header and nothing else of the program, and links against nothing of it; everything it needs of the
// I/O processor comes through the table. Plain C, so that a module may be written in C or in C++.
//
// The processor runs one thread at a time, the highest priority first (the lowest number: 1 is the highest), and
// switches only inside these calls: a thread that waits gives the processor up, and a call that makes a thread of
// higher priority ready hands the processor to it at once. Interrupt and timer handlers run between threads; they may
// only use the calls marked "any context" (never one that waits).
//
// Memory: the I/O processor has 2 MiB of its own, addressed by 32-bit offsets (I/O processor addresses). The
// allocation calls hand out host pointers into it; IopAddress and IopPointer convert. Main memory is addressed by the
// main program's 32-bit guest addresses; only the SIF calls reach it.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define IOP_KERNEL_VERSION 1u

// What a module's entry answers.
#define IOP_RESIDENT_END 0           // stays, cannot be stopped
#define IOP_NO_RESIDENT_END 1        // is unloaded at once (on start: it gave up; on stop: it may go)
#define IOP_REMOVABLE_RESIDENT_END 2 // stays, and may be stopped and unloaded later

// Results: 0 or a positive id for success, one of these for failure.
#define IOP_ERROR -1
#define IOP_ERROR_ILLEGAL_CONTEXT -100  // a call that waits, made outside a thread (a handler, the main program)
#define IOP_ERROR_INTERRUPTS_OFF -102   // a call that would switch threads, made with interrupts suspended
#define IOP_ERROR_NO_MEMORY -400        // kernel tables or I/O processor memory exhausted
#define IOP_ERROR_ILLEGAL_ARGUMENT -401 // a null or out-of-range argument
#define IOP_ERROR_ILLEGAL_PRIORITY -403 // priorities are 1 to 126
#define IOP_ERROR_NOT_FOUND -404        // no thread, semaphore, event flag, timer, server or module with that id
#define IOP_ERROR_NOT_DORMANT -414      // the thread has been started and has not ended
#define IOP_ERROR_DORMANT -413          // the thread has not been started or has ended
#define IOP_ERROR_SEMA_ZERO -419        // PollSema: the count is 0
#define IOP_ERROR_SEMA_OVERFLOW -420    // SignalSema: the count is at its maximum
#define IOP_ERROR_EVENT_CONDITION -421  // PollEventFlag: the condition does not hold
#define IOP_ERROR_EVENT_MULTI -422      // a second waiter on an event flag that allows one
#define IOP_ERROR_WAIT_DELETED -425     // the object waited on was deleted
#define IOP_ERROR_BUSY -426             // a timer already counting, a server id already taken, a call in flight
#define IOP_ERROR_NOT_REMOVABLE -427    // a module that cannot be stopped or unloaded
#define IOP_ERROR_ILLEGAL_OBJECT -428   // a module file that is not a module for this host

// Priorities.
#define IOP_HIGHEST_PRIORITY 1
#define IOP_LOWEST_PRIORITY 126

// Semaphore attribute: waiters are served by priority (otherwise first come, first served).
#define IOP_SEMA_PRIORITY_ORDER 0x1u

// Event flags: attribute allowing several waiters; wait modes.
#define IOP_EVENT_MULTIPLE_WAITERS 0x2u
#define IOP_EVENT_AND 0x00u           // every bit of the pattern
#define IOP_EVENT_OR 0x01u            // any bit of the pattern
#define IOP_EVENT_CLEAR_ALL 0x10u     // on success, clear every bit
#define IOP_EVENT_CLEAR_PATTERN 0x20u // on success, clear the bits of the pattern

// Hardware timers: the only source is the system clock, IOP_SYSTEM_CLOCK_HZ ticks per second.
#define IOP_SYSTEM_CLOCK_HZ 36864000u
#define IOP_TIMER_SOURCE_SYSTEM_CLOCK 1

// SIF commands to the main program: the packet begins with this header, which the kernel fills in.
#define IOP_SIF_COMMAND_HEADER_SIZE 16u
#define IOP_SIF_COMMAND_MAX_PACKET 112u

// RPC call modes.
#define IOP_RPC_WAIT 0
#define IOP_RPC_NO_WAIT 1

    typedef void (*IopThreadEntry)(void* argument);

    typedef struct IopThreadParam
    {
        uint32_t attributes;
        IopThreadEntry entry;
        int32_t priority;
        uint32_t stackSize;
        const char* name; // for reports; may be null
    } IopThreadParam;

    typedef struct IopSemaParam
    {
        uint32_t attributes;
        int32_t initial;
        int32_t maximum;
    } IopSemaParam;

    typedef struct IopEventFlagParam
    {
        uint32_t attributes;
        uint32_t initialPattern;
    } IopEventFlagParam;

    // An interrupt handler; its result is not used.
    typedef int (*IopInterruptHandler)(void* argument);
    // A timer handler: called when the counter reaches the compare value. The counter starts again from 0; the result
    // is the next compare value, 0 stops the timer.
    typedef uint32_t (*IopTimerHandler)(void* common);

    // An RPC server function: the function number, the receive buffer holding what the caller sent, and its size. It
    // returns the reply, of which the caller's receive size is copied back (it must be at least that long), or null for
    // no reply.
    typedef void* (*IopRpcFunction)(int function, void* buffer, int size);

    // One SIF DMA transfer from I/O processor memory (any memory of the module, as a host pointer) to a main-memory
    // guest address.
    typedef struct IopSifDmaTransfer
    {
        const void* source;
        uint32_t destination;
        uint32_t size;
        uint32_t attributes;
    } IopSifDmaTransfer;

    typedef struct IopKernel IopKernel;

    // A module's entry: called on a thread of its own when the module starts, with the module's name as argv[0] and
    // the argument block's NUL-separated texts after it; and, when it answered IOP_REMOVABLE_RESIDENT_END, again with
    // argc -1 when it is stopped. argv stays valid until the module is unloaded.
    typedef int (*IopModuleEntry)(int argc, char** argv, const IopKernel* kernel);

    // What a module tells about itself: its name (the resident query finds it by this name) and version.
    typedef struct IopModuleInfo
    {
        const char* name;
        uint16_t version;
    } IopModuleInfo;

// The two symbols every module exports (C linkage, default visibility):
//   IOP_MODULE_EXPORT const IopModuleInfo IopModuleInformation = {"Name", 0x0100};
//   IOP_MODULE_EXPORT int IopModuleStart(int argc, char** argv, const IopKernel* kernel) { ... }
#define IOP_MODULE_EXPORT __attribute__((visibility("default")))
#define IOP_MODULE_ENTRY_SYMBOL "IopModuleStart"
#define IOP_MODULE_INFO_SYMBOL "IopModuleInformation"

    struct IopKernel
    {
        uint32_t size;    // sizeof(IopKernel) of the kernel
        uint32_t version; // IOP_KERNEL_VERSION

        // Console output (any context). Lines go to the debug console.
        int (*Printf)(const char* format, ...) __attribute__((format(printf, 1, 2)));

        // Threads. CreateThread answers the new thread's id; the thread is dormant until StartThread, which hands it
        // the argument. A thread ends by returning from its entry or by ExitThread and is then dormant again; it can be
        // started anew. DeleteThread frees a dormant thread; TerminateThread ends another thread wherever it waits.
        int (*CreateThread)(const IopThreadParam* param);
        int (*DeleteThread)(int thread);
        int (*StartThread)(int thread, void* argument);
        void (*ExitThread)(void);
        int (*TerminateThread)(int thread);
        int (*GetThreadId)(void);                              // 0 outside a thread
        int (*ChangeThreadPriority)(int thread, int priority); // thread 0: the calling thread
        int (*RotateThreadReadyQueue)(int priority);           // priority 0: the calling thread's
        // SleepThread waits for a wakeup; a wakeup sent before the sleep is counted and ends the next sleep at once.
        int (*SleepThread)(void);
        int (*WakeupThread)(int thread);
        int (*iWakeupThread)(int thread); // any context
        int (*DelayThread)(uint32_t microseconds);

        // Time: system clock ticks since the I/O processor started, and conversions.
        uint64_t (*GetSystemTime)(void);
        uint32_t (*MicrosecondsToClocks)(uint32_t microseconds);
        uint32_t (*ClocksToMicroseconds)(uint32_t clocks);

        // Counting semaphores.
        int (*CreateSema)(const IopSemaParam* param);
        int (*DeleteSema)(int sema); // waiters wake with IOP_ERROR_WAIT_DELETED
        int (*SignalSema)(int sema);
        int (*iSignalSema)(int sema); // any context
        int (*WaitSema)(int sema);
        int (*PollSema)(int sema);
        int (*ReferSemaCount)(int sema); // the count, or an error

        // Event flags (32 bits).
        int (*CreateEventFlag)(const IopEventFlagParam* param);
        int (*DeleteEventFlag)(int flag);
        int (*SetEventFlag)(int flag, uint32_t bits);
        int (*iSetEventFlag)(int flag, uint32_t bits);  // any context
        int (*ClearEventFlag)(int flag, uint32_t keep); // the pattern becomes pattern AND keep
        int (*WaitEventFlag)(int flag, uint32_t bits, int mode, uint32_t* result);
        int (*PollEventFlag)(int flag, uint32_t bits, int mode, uint32_t* result);

        // Interrupts (any context). CpuSuspendIntr stores the previous state and answers IOP_ERROR_INTERRUPTS_OFF when
        // interrupts were already suspended; CpuResumeIntr restores a stored state. While they are suspended no handler
        // runs and no thread switch happens: a thread made ready meanwhile gets the processor when they are resumed.
        int (*CpuSuspendIntr)(int* state);
        int (*CpuResumeIntr)(int state);
        // Lines 0 to 63; a handler runs when its line is raised and enabled.
        int (*RegisterIntrHandler)(int line, int mode, IopInterruptHandler handler, void* argument);
        int (*ReleaseIntrHandler)(int line);
        int (*EnableIntr)(int line);
        int (*DisableIntr)(int line, int* wasEnabled);

        // Hardware timers on the system clock: allocate, set the handler and first compare value, set up, start.
        int (*AllocHardTimer)(int source, int size, int prescale); // size 16 or 32 bits; prescale 1, 8, 16 or 256
        int (*FreeHardTimer)(int timer);
        int (*SetTimerHandler)(int timer, uint32_t compare, IopTimerHandler handler, void* common);
        int (*SetupHardTimer)(int timer, int source, int mode, int prescale);
        int (*StartHardTimer)(int timer);
        int (*StopHardTimer)(int timer);
        uint32_t (*GetTimerCounter)(int timer);

        // I/O processor memory. Mode 0 takes the lowest free place, 1 the highest, 2 the given address. Blocks are
        // whole multiples of 256 bytes.
        void* (*AllocSysMemory)(int mode, uint32_t size, void* address);
        int (*FreeSysMemory)(void* block);
        uint32_t (*QueryMaxFreeMemSize)(void);
        uint32_t (*QueryTotalFreeMemSize)(void);
        // The I/O processor address of a pointer into its memory (0 for any other), and the pointer of an address range
        // (null unless the range lies wholly in the memory).
        uint32_t (*IopAddress)(const void* pointer);
        void* (*IopPointer)(uint32_t address, uint32_t size);

        // Modules and the libraries they offer one another: a library is a table of functions under a name.
        int (*SearchModuleByName)(const char* name); // the module's id, or IOP_ERROR_NOT_FOUND
        int (*RegisterLibraryEntries)(const char* name, const void* table);
        int (*ReleaseLibraryEntries)(const char* name);
        const void* (*QueryLibraryEntries)(const char* name); // null when nothing offers it

        // SIF: transfers to and from main memory, and commands to the main program.
        int (*SifInitRpc)(void);
        // Copies at once; the id (never 0) for SifDmaStat, 0 when a transfer leaves either memory.
        uint32_t (*SifSetDma)(const IopSifDmaTransfer* transfers, int count);
        int (*SifDmaStat)(uint32_t id); // negative once done
        int (*SifGetOtherData)(void* destination, uint32_t source, uint32_t size);
        // Sends a command packet (header included) to the main program's handler of the command, after copying size
        // bytes from source to the main-memory address destination (size 0: nothing). The handler runs in the main
        // program at its next delivery point, in order of sending. Nonzero when sent.
        uint32_t (*SifSendCmd)(uint32_t command, void* packet, uint32_t packetSize, const void* source,
                               uint32_t destination, uint32_t size);

        // RPC servers. A queue belongs to the thread that creates it; servers are registered on it with their receive
        // buffers; RpcLoop serves the queue's calls for ever on that thread (it answers only on failure).
        int (*RpcCreateQueue)(void);
        int (*RpcRegisterServer)(int queue, uint32_t serverId, IopRpcFunction function, void* buffer,
                                 uint32_t bufferSize);
        int (*RpcRemoveServer)(uint32_t serverId);
        int (*RpcLoop)(int queue);

        // RPC clients on the I/O processor, for modules that call other modules: RpcBind answers a binding (the server
        // must be registered); RpcCall with IOP_RPC_WAIT waits for the reply, with IOP_RPC_NO_WAIT returns at once and
        // RpcIsBusy tells when the call has completed.
        int (*RpcBind)(uint32_t serverId);
        int (*RpcCall)(int binding, int function, int mode, const void* send, uint32_t sendSize, void* receive,
                       uint32_t receiveSize);
        int (*RpcIsBusy)(int binding);
        int (*RpcUnbind)(int binding);
    };

#ifdef __cplusplus
}
#endif
