/*
 * Answers the busy questions straight from the channel control registers, while DMA interrupts,
 * stall cancelling and GS writes go to the units reached through GraphicsPath. VIF1 completion
 * takes a detour: the caller's handler and context are kept in the renderer context, and the DMA
 * controller is given a fixed adapter that looks them up when a transfer ends. The vertical-blank,
 * interrupt and line-timer calls pass on to the host layer.
 */
#include "render/core/RenderHardware.h"

#include "host/gs/Dmac.h"
#include "host/gs/GraphicsPath.h"
#include "host/gs/Vif1.h"
#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/HostInterrupts.h"
#include "host/system/HostTimers.h"
#include "render/core/RendererContext.h"

namespace
{
// Timer 0 counting horizontal blanks, counting on.
constexpr uint32_t kTimerCountLines = 0x83;
constexpr uint32_t kDmaStatVif1 = 1u << uint32_t(DmaChannel::Vif1);
constexpr uint32_t kVif1FbrstStallCancel = 0x8;

// Looks the handler up when the completion is delivered, so the one stored last is the one that
// runs, and a null one is skipped.
void RunVif1Handler(DmaChannel, void*)
{
    if (GetRendererContext().mVif1Handler)
    {
        GetRendererContext().mVif1Handler(GetRendererContext().mVif1Context);
    }
}

Dmac& GetDmac()
{
    return GraphicsPath::Get().GetDmac();
}
} // namespace

bool IsVif1DmaBusy()
{
    return (gHostGsRegisters.mD1Chcr & kDmaChcrStart) != 0;
}

bool IsGifDmaBusy()
{
    return (gHostGsRegisters.mD2Chcr & kDmaChcrStart) != 0;
}

int EnableVif1DmaInterrupt()
{
    return GetDmac().EnableInterrupt(DmaChannel::Vif1);
}

int DisableVif1DmaInterrupt()
{
    return GetDmac().DisableInterrupt(DmaChannel::Vif1);
}

void SetVif1DmaHandler(void (*handler)(void* context), void* context)
{
    // Both fields are stored before the adapter is registered, because the adapter is registered
    // with a null context and relies on them.
    GetRendererContext().mVif1Handler = handler;
    GetRendererContext().mVif1Context = context;
    GetDmac().SetCompletionHandler(DmaChannel::Vif1, handler ? RunVif1Handler : nullptr, nullptr);
}

bool HasVif1DmaHandler()
{
    return GetRendererContext().mVif1Handler != nullptr;
}

void ClearVif1DmaStatus()
{
    // D_STAT's status bits clear when a one is written, so writing this single bit leaves the
    // other channels' status alone.
    GetDmac().WriteStat(kDmaStatVif1);
}

void CancelVif1Stall()
{
    GraphicsPath::Get().GetVif1().WriteFbrst(kVif1FbrstStallCancel);
}

int AddVblankStartHandler(RenderInterruptHandler handler, void* context)
{
    int id = HostAddIntcHandler(HostIntcCause::VblankStart, handler, context);
    HostEnableIntc(HostIntcCause::VblankStart);
    return id;
}

int AddVblankEndHandler(RenderInterruptHandler handler, void* context)
{
    int id = HostAddIntcHandler(HostIntcCause::VblankEnd, handler, context);
    HostEnableIntc(HostIntcCause::VblankEnd);
    return id;
}

void RemoveVblankStartHandler(int id)
{
    // The interrupt cause that AddVblankStartHandler enabled is not disabled here.
    HostRemoveIntcHandler(HostIntcCause::VblankStart, id);
}

void RemoveVblankEndHandler(int id)
{
    HostRemoveIntcHandler(HostIntcCause::VblankEnd, id);
}

bool DisableInterrupts()
{
    return HostDisableInterrupts();
}

void EnableInterrupts()
{
    HostEnableInterrupts();
}

void StartLineTimer()
{
    HostWriteTimer0Mode(kTimerCountLines);
    HostWriteTimer0Count(0);
}

void ResetLineTimer()
{
    HostWriteTimer0Count(0);
}

uint32_t ReadLineTimer()
{
    return HostReadTimer0Count();
}

void WriteGsPrivileged(uint32_t address, uint64_t value)
{
    GraphicsPath::Get().GetGs().WritePrivileged(address, value);
}

void ResetGsDisplay(bool ntsc)
{
    GraphicsPath::Get().GetGs().ResetGraph(true, ntsc, true);
}
