#pragma once

// A place to run one I/O processor thread: a stack of its own and the registers to resume it. The processor runs one
// thread at a time, so its threads take turns on the host thread that drives it (the main thread, at delivery
// points): a switch saves the callee-saved registers on one stack and loads the other's, in user space, with no call
// into the host's kernel and no second host thread to wake.
//
// Used by the scheduler alone (IopScheduler.cpp), with the kernel's lock held across every switch: the lock passes
// with the processor. A default-constructed context has no stack of its own: it stands for the host thread's stack,
// which its first switch away saves. A context is resumed only on the host thread that left it, never while another
// host thread runs it.
//
// On x86-64 the switch is a few instructions of our own; elsewhere it is the C library's swapcontext (which also
// saves the signal mask, a call into the kernel per switch). In the sanitizer build every switch tells
// AddressSanitizer which stack it is on, and the stacks are roots of its leak checker.

#include <cstddef>

#if defined(__x86_64__) && !defined(DROVMARK_IOP_PORTABLE_CONTEXTS)
#define DROVMARK_IOP_OWN_SWITCH 1
#else
#define DROVMARK_IOP_OWN_SWITCH 0
#include <ucontext.h>
#endif

class IopContext
{
public:
    using Entry = void (*)(void* argument);

    IopContext() = default;
    // Frees the stack; the context must not be running or suspended in the middle of its entry.
    ~IopContext();
    IopContext(const IopContext&) = delete;
    IopContext& operator=(const IopContext&) = delete;

    // Sets the context to begin in entry(argument) at the next switch to it, on a stack of at least stackSize bytes
    // (with a guard page below it); a stack already big enough is used again. The entry never returns: it ends with
    // Leave (a return aborts). False when there is no memory for the stack.
    [[nodiscard]] bool Prepare(size_t stackSize, Entry entry, void* argument);

    // Suspends the caller in from and resumes to; returns when a switch resumes from.
    static void Switch(IopContext& from, IopContext& to);
    // Resumes to and never comes back to from, whose stack may then be freed or prepared again.
    [[noreturn]] static void Leave(IopContext& from, IopContext& to);
    // Before the running context's frames are unwound without returning: the sanitizer forgets what it marked in them.
    static void BeforeUnwind();

private:
    // Where a prepared context begins.
    [[noreturn]] static void Run(IopContext* self);
#if !DROVMARK_IOP_OWN_SWITCH
    // What makecontext calls: Run of the context being switched to.
    static void StartFromSwap();
#endif
    // After every switch, on the stack switched to: tells the sanitizer the switch is over.
    static void Arrived(IopContext* self);
    void ReleaseStack();

    Entry mEntry = nullptr;
    void* mArgument = nullptr;

    // The mapping: a guard page, then the stack.
    void* mMapping = nullptr;
    size_t mMappingSize = 0;
    // The usable stack, for the sanitizer: its lowest address and size.
    const void* mStackBottom = nullptr;
    size_t mStackSize = 0;
    void* mFakeStack = nullptr;
#if DROVMARK_IOP_OWN_SWITCH
    void* mStackPointer = nullptr;
#else
    ucontext_t mRegisters{};
#endif
};
