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

#define IOP_KERNEL_VERSION 2u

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

// --- The sound processor ---
// Two cores of 24 voices and 2 MiB of sound memory holding ADPCM data in blocks of 16 bytes: a shift and filter byte,
// a flag byte, then 28 four-bit samples, low nibble first. A voice is named by its core and its number in the core;
// a switch register holds one bit per voice of its core (bit n = voice n). The processor mixes 48000 stereo frames a
// second while the I/O processor's clock runs.
#define IOP_SPU_MEMORY_SIZE 0x200000u
#define IOP_SPU_CORE_COUNT 2
#define IOP_SPU_VOICES_PER_CORE 24
#define IOP_SPU_BLOCK_SIZE 16u
#define IOP_SPU_SAMPLES_PER_BLOCK 28u
#define IOP_SPU_SAMPLE_RATE 48000u
// After SpuInit every voice has ended and rests with its start, loop and current addresses here. Nothing is
// written there: the user puts a block that loops on itself at this address before it relies on it.
#define IOP_SPU_REST_ADDRESS 0x5000u

// The flag byte of a block. At the start of a block with LOOP_START, the voice's loop address becomes the block's,
// unless the loop address was written since the voice was keyed on. At the end of a block with LOOP_END the voice's
// end switch is set and it goes on at its loop address; without REPEAT it falls silent there.
#define IOP_SPU_BLOCK_LOOP_END 0x01u
#define IOP_SPU_BLOCK_REPEAT 0x02u
#define IOP_SPU_BLOCK_LOOP_START 0x04u

// Voice registers. Volumes are 15-bit two's complement (0x3fff is full scale, a negative value inverts the phase).
// The pitch is the step through the data per output frame in 1/4096 (0x1000 plays the data at 48 kHz; at most
// 0x3fff). The envelope attacks at once on key-on, sustains at full level and releases at once on key-off: the two
// envelope words are kept but shape nothing. Addresses are byte addresses in sound memory, aligned down to 16.
#define IOP_SPU_VOICE_VOLUME_LEFT 0
#define IOP_SPU_VOICE_VOLUME_RIGHT 1
#define IOP_SPU_VOICE_PITCH 2
#define IOP_SPU_VOICE_ENVELOPE_1 3
#define IOP_SPU_VOICE_ENVELOPE_2 4
#define IOP_SPU_VOICE_ENVELOPE_LEVEL 5 // read only: 0 or 0x7fff
#define IOP_SPU_VOICE_START 6
#define IOP_SPU_VOICE_LOOP 7
#define IOP_SPU_VOICE_CURRENT 8 // read only: the block the voice plays

// Core registers. KEY_ON starts the voices of its bits at once (current address = start, end switch cleared, full
// level), KEY_OFF silences them at once; both read back 0. END (read only) has the bits of the voices that passed a
// block with LOOP_END since they were keyed on. The voice switches route each voice to the core's dry mix and to its
// effect (reverb) input, left and right. Master volumes are 15-bit like voice volumes; the input volume (of the
// core's block input) and the effect return volume are 16-bit two's complement (0x7fff is full scale).
#define IOP_SPU_CORE_KEY_ON 0
#define IOP_SPU_CORE_KEY_OFF 1
#define IOP_SPU_CORE_END 2
#define IOP_SPU_CORE_DRY_LEFT 3
#define IOP_SPU_CORE_DRY_RIGHT 4
#define IOP_SPU_CORE_EFFECT_LEFT 5
#define IOP_SPU_CORE_EFFECT_RIGHT 6
#define IOP_SPU_CORE_NOISE 7 // kept; no noise is made
#define IOP_SPU_CORE_MASTER_VOLUME_LEFT 8
#define IOP_SPU_CORE_MASTER_VOLUME_RIGHT 9
#define IOP_SPU_CORE_INPUT_VOLUME_LEFT 10
#define IOP_SPU_CORE_INPUT_VOLUME_RIGHT 11
#define IOP_SPU_CORE_EFFECT_RETURN_LEFT 12
#define IOP_SPU_CORE_EFFECT_RETURN_RIGHT 13
#define IOP_SPU_CORE_MIXER 14         // the IOP_SPU_MIX_ bits
#define IOP_SPU_CORE_EFFECT_END 15    // kept: the reverb's state lives outside sound memory
#define IOP_SPU_CORE_EFFECT_ENABLE 16 // 1: the core's reverb runs
#define IOP_SPU_CORE_DIGITAL_OUTPUT 17

// The mixer switches of a core: what reaches its dry output and its effect input. The core's sources are its voices,
// its block input and the other core's output (core 1 takes core 0's output; core 0 has no such input).
#define IOP_SPU_MIX_INPUT_EFFECT_RIGHT 0x001u
#define IOP_SPU_MIX_INPUT_EFFECT_LEFT 0x002u
#define IOP_SPU_MIX_INPUT_DRY_RIGHT 0x004u
#define IOP_SPU_MIX_INPUT_DRY_LEFT 0x008u
#define IOP_SPU_MIX_CORE_EFFECT_RIGHT 0x010u
#define IOP_SPU_MIX_CORE_EFFECT_LEFT 0x020u
#define IOP_SPU_MIX_CORE_DRY_RIGHT 0x040u
#define IOP_SPU_MIX_CORE_DRY_LEFT 0x080u
#define IOP_SPU_MIX_VOICES_EFFECT_RIGHT 0x100u
#define IOP_SPU_MIX_VOICES_EFFECT_LEFT 0x200u
#define IOP_SPU_MIX_VOICES_DRY_RIGHT 0x400u
#define IOP_SPU_MIX_VOICES_DRY_LEFT 0x800u

// Digital output: PCM, or a bitstream carried by the block input (the block input is then not heard).
#define IOP_SPU_DIGITAL_OUTPUT_PCM 0x800u
#define IOP_SPU_DIGITAL_OUTPUT_BITSTREAM 0x801u

// Reverb types of a core's effect.
#define IOP_SPU_EFFECT_OFF 0
#define IOP_SPU_EFFECT_ROOM 1
#define IOP_SPU_EFFECT_STUDIO_A 2
#define IOP_SPU_EFFECT_STUDIO_B 3
#define IOP_SPU_EFFECT_STUDIO_C 4
#define IOP_SPU_EFFECT_HALL 5
#define IOP_SPU_EFFECT_SPACE 6
#define IOP_SPU_EFFECT_ECHO 7
#define IOP_SPU_EFFECT_DELAY 8
#define IOP_SPU_EFFECT_PIPE 9
#define IOP_SPU_EFFECT_MODES 10

// The DMA channels that write sound memory: one per core, each moving one transfer at a time.
#define IOP_SPU_DMA_CHANNELS 2

// --- The file module's library ---
// The host's file module offers a table of functions under this name (QueryLibraryEntries), indexed by export
// number; the other entries are null.
#define IOP_QUILLET_LIBRARY "Quillet"
#define IOP_QUILLET_EXPORT_READ 5
#define IOP_QUILLET_EXPORT_ALLOCATE 6
#define IOP_QUILLET_EXPORT_FREE 7
#define IOP_QUILLET_EXPORT_COUNT 8
// The high half of a read's control word: where the destination lies. The low half is the deadline in milliseconds.
#define IOP_QUILLET_READ_TO_IOP 0x1880u
#define IOP_QUILLET_READ_TO_MAIN 0x2880u
// What export 6 allocates.
#define IOP_QUILLET_ALLOCATE_RECORD 0
#define IOP_QUILLET_ALLOCATE_BUFFER 1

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

    // A core's reverb: its type (IOP_SPU_EFFECT_), its depth left and right (kept; the effect return volume sets
    // the level heard), and the delay and feedback (0 to 127) that the echo and delay types use.
    typedef struct IopSpuEffect
    {
        int32_t mode;
        int16_t depthLeft;
        int16_t depthRight;
        int32_t delay;
        int32_t feedback;
    } IopSpuEffect;

    // A read of the file module (export 5): the file named by the three words its client was given when it opened
    // the file (file, media, the byte offset within it), into I/O processor or main memory as the control word says.
    // completion is the I/O processor address of a 32-bit word that the module sets to 0 when the read has ended, or
    // to a negative value when it failed; it writes nothing else there.
    typedef struct IopQuilletRead
    {
        uint32_t control;
        uint32_t media;
        uint32_t file;
        uint32_t offset;
        uint32_t count;
        uint32_t destination;
        uint32_t completion;
    } IopQuilletRead;

    // Export 5: the request is copied; nonzero when it was accepted (the read follows later, in order of arrival).
    typedef int (*IopQuilletReadFunction)(const IopQuilletRead* request);
    // Export 6: I/O processor memory of the given size and kind (IOP_QUILLET_ALLOCATE_); null when there is none. The
    // last three arguments are 0.
    typedef void* (*IopQuilletAllocateFunction)(uint32_t size, int kind, int, int, int);
    // Export 7: gives a block of export 6 back; 0, or negative when it is not one. The last two arguments are 0.
    typedef int (*IopQuilletFreeFunction)(void* block, int, int);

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

        // The sound processor (any context, except a transfer status that waits). Without a sound processor on the
        // host every call answers IOP_ERROR_NOT_FOUND. SpuInit puts every register in its starting state: every voice
        // ended and resting at IOP_SPU_REST_ADDRESS with pitch, volumes and switches 0, no reverb, no transfer; sound
        // memory keeps what it holds. Getters answer the value (never negative) or an error.
        int (*SpuInit)(void);
        int (*SpuSetVoice)(int core, int voice, int reg, uint32_t value);
        int (*SpuGetVoice)(int core, int voice, int reg);
        int (*SpuSetCore)(int core, int reg, uint32_t value);
        int (*SpuGetCore)(int core, int reg);
        // A different type starts the reverb afresh; the same type changes only its parameters.
        int (*SpuSetEffect)(int core, const IopSpuEffect* effect);
        int (*SpuGetEffect)(int core, IopSpuEffect* effect);
        // Empties the reverb's delay lines (the work area).
        int (*SpuClearEffect)(int core);
        // Writes size bytes of I/O processor memory (a host pointer into it) to sound memory on a DMA channel. The
        // bytes are taken at once; the channel stays busy for the transfer's time on the I/O processor's clock (a
        // few microseconds per 100 bytes). IOP_ERROR_BUSY while the channel's last transfer runs.
        int (*SpuTransfer)(int channel, const void* source, uint32_t address, uint32_t size);
        // 1 while the channel's transfer runs, 0 when it has ended. With wait nonzero (a thread only) it waits for the
        // end and answers 0.
        int (*SpuTransferStatus)(int channel, int wait);
    };

#ifdef __cplusplus
}
#endif
