#pragma once

#include "host/iop/IopKernelApi.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The I/O processor as the main program sees it: starting it, its memory, transfers into it, and its modules.
//
// The I/O processor runs in this process. Its threads run on the main thread, each on a stack of its own, only while
// the main thread is at a delivery point (HostPoll), one at a time, highest priority first, switching only inside
// kernel calls (a switch of stacks, never a wait for another host thread); HostPoll returns when every one of them
// waits, or after a bounded number of switches. Its timers and interrupts fire from the cycle counter at delivery
// points. So in virtual time every run is the same run.
//
// Everything here is called on the main thread.

using IopAddr = uint32_t;

constexpr uint32_t kIopMemorySize = 0x200000;
// The kernel's own low memory: never handed out, so that address 0 stays null.
constexpr uint32_t kIopReservedMemory = 0x1000;

// How the I/O processor reaches main memory: the host pointer of a guest address range, null when the range leaves
// main memory (the main program passes HostPtr).
using IopMainMemoryFunction = void* (*)(uint32_t address, size_t size);

// Starts the I/O processor: fresh memory, the console's own modules resident, the built-in modules started. A second
// start while it runs does nothing. The poll handler is registered with HostPoll.
void IopStart(IopMainMemoryFunction mainMemory);
// Ends every thread, unloads every module and forgets all state; the next IopStart begins afresh.
void IopStop();
bool IopIsStarted();

// The kernel table that modules receive; host stand-ins and tests may call it too (from the main thread, only the
// calls that do not wait).
const IopKernel* IopGetKernel();

// Marks an interrupt line pending (from any host thread). Its handler runs at the next delivery point.
void IopRaiseInterrupt(int line);

// Where the I/O processor's console output goes; null restores the debug console. The text of one Printf, without
// any added line break.
using IopConsoleFunction = void (*)(const char* text, size_t length);
void IopSetConsoleOutput(IopConsoleFunction function);

// Keeps what the named module prints (from its threads and from the handlers it registered), beside passing it to the
// console, until the capture is stopped: tests check a module's exact lines. The module need not be loaded yet.
void IopCaptureModuleConsole(const char* moduleName);
// What the module printed since its capture began or since the last take; empty when it is not captured.
std::string IopTakeModuleConsole(const char* moduleName);
// Stops every capture and drops what was not taken.
void IopStopModuleConsoleCaptures();

// A thread that keeps the processor this long without a kernel call, a module start that does not return and a
// blocking call from the main program without an answer within this much time (real time for the first; the cycle
// counter's time for the others) are reported as hangs and end the process with a failure.
void IopSetHangLimit(uint32_t milliseconds);

// The console's own modules and the host's stand-ins for them: resident from the start, found by either name. An
// entry, when given, runs on an I/O processor thread at start (or at once when the processor already runs), like a
// module loaded from a file. Built-in modules cannot be stopped or unloaded.
void IopRegisterBuiltinModule(const char* name, const char* alias, uint16_t version, IopModuleEntry entry);
// Takes a built-in module off the list for the next start; a running processor keeps it.
void IopRemoveBuiltinModule(const char* name);
// Takes every registered built-in module off the list, leaving the console's own: the starting state, for tests (a
// running processor keeps what it started).
void IopResetBuiltinModules();

// --- Memory (the I/O processor heap client) ---

// Waits until the I/O processor answers its heap client; false when it is not started.
[[nodiscard]] bool IopHeapInit();
// 0 when there is no room.
[[nodiscard]] IopAddr IopAllocMemory(uint32_t size);
bool IopFreeMemory(IopAddr address);
uint32_t IopQueryTotalFreeMemory();
uint32_t IopQueryMaxFreeMemory();
// The host pointer of an address range, null unless it lies wholly in the memory.
void* IopMemoryPointer(IopAddr address, uint32_t size);

// --- SIF DMA from the main program ---

// Copies between main memory (host pointers of the caller's buffers) and I/O processor memory; false, with a report,
// when the range leaves the I/O processor's memory or touches its reserved low part.
[[nodiscard]] bool IopSifDmaToIop(IopAddr destination, const void* source, uint32_t size);
[[nodiscard]] bool IopSifDmaFromIop(void* destination, IopAddr source, uint32_t size);

// --- Modules ---

// Resets the main program's clients of the module loader and of the file services: the command handlers installed
// by earlier clients are dropped.
void IopResetClients();
// The id of a resident module of that name (its own name or, for a built-in, its alias); negative when none.
int IopSearchModuleByName(const char* name);
// Loads a module from a copy of its file in I/O processor memory and starts it with the argument block (argLength
// bytes of NUL-terminated texts). The module's id, with the entry's answer in *startResult; negative, with a report on
// the I/O processor's console, when the bytes are not a module of this host. A module that answers
// IOP_NO_RESIDENT_END is unloaded again at once; its id is still returned, as the console's loader does.
[[nodiscard]] int IopLoadModuleFromMemory(IopAddr address, uint32_t size, uint32_t argLength, const char* args,
                                          int* startResult);
// Stops a module that stayed removable (its entry runs with argc -1) and answers the entry's result; negative when it
// cannot be stopped.
int IopStopModule(int moduleId);
// Unloads a stopped (or never resident) module: its threads end, its servers, handlers, timers and libraries go.
int IopUnloadModule(int moduleId);

// --- The sound processor ---

// The kernel's sound-processor calls (IopKernelApi.h) go to the processor installed here; host/spu2 installs its own.
// Each call comes without the kernel's lock held, on whatever thread made it. Addresses of I/O processor memory are
// checked by the kernel before they get here.
struct IopSoundProcessor
{
    int (*mInit)();
    int (*mSetVoice)(int core, int voice, int reg, uint32_t value);
    int (*mGetVoice)(int core, int voice, int reg);
    int (*mSetCore)(int core, int reg, uint32_t value);
    int (*mGetCore)(int core, int reg);
    int (*mSetEffect)(int core, const IopSpuEffect* effect);
    int (*mGetEffect)(int core, IopSpuEffect* effect);
    int (*mClearEffect)(int core);
    // The source is a range of I/O processor memory, checked.
    int (*mTransfer)(int channel, IopAddr source, uint32_t address, uint32_t size);
    // 0 when the channel's transfer has ended, otherwise the microseconds it still runs (or an error, negative).
    int (*mTransferTimeLeft)(int channel);
};

// Null takes it out: the calls then answer IOP_ERROR_NOT_FOUND. The processor survives IopStop and IopStart.
void IopInstallSoundProcessor(const IopSoundProcessor* processor);
