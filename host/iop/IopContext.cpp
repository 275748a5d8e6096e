// Contexts of the I/O processor's threads: their stacks, and the switch between them.
//
// What must stay true: a switch keeps every register the calling convention asks a callee to keep (rbx, rbp,
// r12-r15, the stack pointer, and the SSE and x87 control words), and a prepared stack begins where the outermost
// frame's return address is undefined, so that unwinding a thread's stack (its end) stops there.

#include "host/iop/IopContext.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define DROVMARK_IOP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DROVMARK_IOP_ASAN 1
#endif
#endif
#ifndef DROVMARK_IOP_ASAN
#define DROVMARK_IOP_ASAN 0
#endif

#if DROVMARK_IOP_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

#if DROVMARK_IOP_OWN_SWITCH
extern "C"
{
    // Pushes the callee-saved registers and the control words, stores the stack pointer in *save, loads load and
    // pops the same from there.
    void IopSwitchStacks(void** save, void* load);
    // The return address of a prepared stack: calls r12(r13). Its return address is undefined: unwinding ends here.
    void IopContextStart();
}

asm(R"(
    .text
    .p2align 4
    .globl IopSwitchStacks
    .hidden IopSwitchStacks
    .type IopSwitchStacks, @function
IopSwitchStacks:
    .cfi_startproc
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbp, 0
    pushq %rbx
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbx, 0
    pushq %r12
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r12, 0
    pushq %r13
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r13, 0
    pushq %r14
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r14, 0
    pushq %r15
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r15, 0
    subq $8, %rsp
    .cfi_adjust_cfa_offset 8
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    .cfi_adjust_cfa_offset -8
    popq %r15
    .cfi_adjust_cfa_offset -8
    popq %r14
    .cfi_adjust_cfa_offset -8
    popq %r13
    .cfi_adjust_cfa_offset -8
    popq %r12
    .cfi_adjust_cfa_offset -8
    popq %rbx
    .cfi_adjust_cfa_offset -8
    popq %rbp
    .cfi_adjust_cfa_offset -8
    ret
    .cfi_endproc
    .size IopSwitchStacks, .-IopSwitchStacks

    .p2align 4
    .globl IopContextStart
    .hidden IopContextStart
    .type IopContextStart, @function
IopContextStart:
    .cfi_startproc
    .cfi_undefined %rip
    movq %r13, %rdi
    callq *%r12
    ud2
    .cfi_endproc
    .size IopContextStart, .-IopContextStart
)");
#endif

namespace
{
// The context that switched last on this host thread: the one the next Arrived comes from.
thread_local IopContext* tLeaving = nullptr;
#if !DROVMARK_IOP_OWN_SWITCH
// The context that swapcontext is about to begin.
thread_local IopContext* tStarting = nullptr;
#endif

size_t PageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}
} // namespace

IopContext::~IopContext()
{
    ReleaseStack();
}

void IopContext::ReleaseStack()
{
    if (!mMapping)
    {
        return;
    }
#if DROVMARK_IOP_ASAN
    __lsan_unregister_root_region(mStackBottom, mStackSize);
    // Frames that ended by a switch or an unwind leave their red zones marked; the next mapping here must not see them.
    ASAN_UNPOISON_MEMORY_REGION(mStackBottom, mStackSize);
#endif
    munmap(mMapping, mMappingSize);
    mMapping = nullptr;
    mMappingSize = 0;
    mStackBottom = nullptr;
    mStackSize = 0;
}

bool IopContext::Prepare(size_t stackSize, Entry entry, void* argument)
{
    size_t page = PageSize();
    size_t size = (stackSize + page - 1) / page * page;
    if (!mMapping || mStackSize < size)
    {
        ReleaseStack();
        void* mapping = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED)
        {
            return false;
        }
        // An overflow faults on the guard page instead of writing over whatever lies below.
        if (mprotect(mapping, page, PROT_NONE) != 0)
        {
            munmap(mapping, size + page);
            return false;
        }
        mMapping = mapping;
        mMappingSize = size + page;
        mStackBottom = static_cast<char*>(mapping) + page;
        mStackSize = size;
#if DROVMARK_IOP_ASAN
        // A block a suspended thread holds only in a local is not leaked.
        __lsan_register_root_region(mStackBottom, mStackSize);
#endif
    }
#if DROVMARK_IOP_ASAN
    ASAN_UNPOISON_MEMORY_REGION(mStackBottom, mStackSize);
#endif
    mEntry = entry;
    mArgument = argument;
    mFakeStack = nullptr;
#if DROVMARK_IOP_OWN_SWITCH
    // The frame IopSwitchStacks pops: the control words, r15, r14, r13, r12, rbx, rbp, the return address; above it
    // two empty words, so that IopContextStart calls with the stack aligned to 16 bytes.
    auto top = reinterpret_cast<uintptr_t>(mStackBottom) + mStackSize;
    auto* frame = reinterpret_cast<uint64_t*>(top - 80);
    uint32_t mxcsr = 0;
    uint16_t fpcw = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpcw));
    frame[0] = uint64_t(mxcsr) | (uint64_t(fpcw) << 32);
    frame[1] = 0;                                // r15
    frame[2] = 0;                                // r14
    frame[3] = reinterpret_cast<uint64_t>(this); // r13
    frame[4] = reinterpret_cast<uint64_t>(&Run); // r12
    frame[5] = 0;                                // rbx
    frame[6] = 0;                                // rbp: the end of the frame-pointer chain
    frame[7] = reinterpret_cast<uint64_t>(&IopContextStart);
    frame[8] = 0;
    frame[9] = 0;
    mStackPointer = frame;
#else
    if (getcontext(&mRegisters) != 0)
    {
        return false;
    }
    mRegisters.uc_stack.ss_sp = const_cast<void*>(mStackBottom);
    mRegisters.uc_stack.ss_size = mStackSize;
    mRegisters.uc_link = nullptr;
    makecontext(&mRegisters, reinterpret_cast<void (*)()>(&StartFromSwap), 0);
#endif
    return true;
}

void IopContext::Run(IopContext* self)
{
    Arrived(self);
    self->mEntry(self->mArgument);
    std::fprintf(stderr, "IOP: a thread's context returned from its entry\n");
    std::abort();
}

#if !DROVMARK_IOP_OWN_SWITCH
void IopContext::StartFromSwap()
{
    Run(tStarting);
}
#endif

void IopContext::Arrived(IopContext* self)
{
#if DROVMARK_IOP_ASAN
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(self->mFakeStack, &bottom, &size);
    // A host thread's own stack is known by what the sanitizer tells at the first switch away from it.
    if (tLeaving && !tLeaving->mMapping)
    {
        tLeaving->mStackBottom = bottom;
        tLeaving->mStackSize = size;
    }
#else
    (void)self;
#endif
}

void IopContext::Switch(IopContext& from, IopContext& to)
{
    tLeaving = &from;
#if DROVMARK_IOP_ASAN
    __sanitizer_start_switch_fiber(&from.mFakeStack, to.mStackBottom, to.mStackSize);
#endif
#if DROVMARK_IOP_OWN_SWITCH
    IopSwitchStacks(&from.mStackPointer, to.mStackPointer);
#else
    tStarting = &to;
    swapcontext(&from.mRegisters, &to.mRegisters);
#endif
    Arrived(&from);
}

void IopContext::Leave(IopContext& from, IopContext& to)
{
    tLeaving = &from;
#if DROVMARK_IOP_ASAN
    // Null: the sanitizer frees what it kept for the stack left for good.
    __sanitizer_start_switch_fiber(nullptr, to.mStackBottom, to.mStackSize);
#endif
#if DROVMARK_IOP_OWN_SWITCH
    IopSwitchStacks(&from.mStackPointer, to.mStackPointer);
#else
    tStarting = &to;
    swapcontext(&from.mRegisters, &to.mRegisters);
#endif
    std::fprintf(stderr, "IOP: a context that was left for good was resumed\n");
    std::abort();
}

void IopContext::BeforeUnwind()
{
#if DROVMARK_IOP_ASAN
    __asan_handle_no_return();
#endif
}
