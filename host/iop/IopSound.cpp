// The kernel's sound-processor calls: checks of what only the kernel can check (that a transfer's source is I/O
// processor memory, that a waiting call comes from a thread), then the installed processor.
//
// What must stay true: the processor is called without the kernel's lock held, since its calls may read the kernel's
// clock, and a wait for a transfer gives the processor up through DelayThread, so other threads run meanwhile.

#include "host/iop/IopInternal.h"

#include <atomic>

namespace
{
std::atomic<const IopSoundProcessor*> gProcessor{nullptr};

const IopSoundProcessor* Processor()
{
    return gProcessor.load(std::memory_order_acquire);
}
} // namespace

void IopInstallSoundProcessor(const IopSoundProcessor* processor)
{
    gProcessor.store(processor, std::memory_order_release);
}

int IopKSpuInit()
{
    const IopSoundProcessor* p = Processor();
    return p ? p->mInit() : IOP_ERROR_NOT_FOUND;
}

int IopKSpuSetVoice(int core, int voice, int reg, uint32_t value)
{
    const IopSoundProcessor* p = Processor();
    return p ? p->mSetVoice(core, voice, reg, value) : IOP_ERROR_NOT_FOUND;
}

int IopKSpuGetVoice(int core, int voice, int reg)
{
    const IopSoundProcessor* p = Processor();
    return p ? p->mGetVoice(core, voice, reg) : IOP_ERROR_NOT_FOUND;
}

int IopKSpuSetCore(int core, int reg, uint32_t value)
{
    const IopSoundProcessor* p = Processor();
    return p ? p->mSetCore(core, reg, value) : IOP_ERROR_NOT_FOUND;
}

int IopKSpuGetCore(int core, int reg)
{
    const IopSoundProcessor* p = Processor();
    return p ? p->mGetCore(core, reg) : IOP_ERROR_NOT_FOUND;
}

int IopKSpuSetEffect(int core, const IopSpuEffect* effect)
{
    const IopSoundProcessor* p = Processor();
    if (!p)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    return effect ? p->mSetEffect(core, effect) : IOP_ERROR_ILLEGAL_ARGUMENT;
}

int IopKSpuGetEffect(int core, IopSpuEffect* effect)
{
    const IopSoundProcessor* p = Processor();
    if (!p)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    return effect ? p->mGetEffect(core, effect) : IOP_ERROR_ILLEGAL_ARGUMENT;
}

int IopKSpuClearEffect(int core)
{
    const IopSoundProcessor* p = Processor();
    return p ? p->mClearEffect(core) : IOP_ERROR_NOT_FOUND;
}

int IopKSpuTransfer(int channel, const void* source, uint32_t address, uint32_t size)
{
    const IopSoundProcessor* p = Processor();
    if (!p)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    // The source must lie wholly in the processor's memory: a module's pointer is never followed elsewhere.
    uint32_t from = IopKIopAddress(source);
    if (!source || from == 0 || size == 0 || !IopMemoryPointer(from, size))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    return p->mTransfer(channel, from, address, size);
}

int IopKSpuTransferStatus(int channel, int wait)
{
    const IopSoundProcessor* p = Processor();
    if (!p)
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if (wait)
    {
        IopState& s = Iop();
        IopLock lock(s.mLock);
        if (int error = IopCanWait(s, IopCurrentThread()))
        {
            return error;
        }
    }
    for (;;)
    {
        int left = p->mTransferTimeLeft(channel);
        if (left <= 0)
        {
            return left;
        }
        if (!wait)
        {
            return 1;
        }
        IopKDelayThread(uint32_t(left));
    }
}
