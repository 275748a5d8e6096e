#include "host/gs/GraphicsPath.h"

#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/HostInterrupts.h"

#include <cstring>

namespace
{
int PresentAtVblank(int, void* context)
{
    static_cast<GraphicsPath*>(context)->GetOutput().Present();
    return 0;
}
} // namespace

GraphicsPath& GraphicsPath::Get()
{
    static GraphicsPath* path = new GraphicsPath();
    return *path;
}

GraphicsPath::GraphicsPath()
    : mVu1(mGs.GetGif()), mVif1(mVu1, mGs.GetGif(), gHostGsRegisters), mDmac(gHostGsRegisters, mVif1, mGs.GetGif()),
      mOutput(mGs)
{
    Reset();
}

void GraphicsPath::Reset()
{
    HostStopDisplayClock();
    mDmac.DetachFromHostPoll();
    for (DmaChannel channel : {DmaChannel::Vif1, DmaChannel::Gif, DmaChannel::ToScratchpad})
    {
        mDmac.SetCompletionHandler(channel, nullptr, nullptr);
        mDmac.SetInterruptEnabled(channel, false);
    }
    mDmac.SetObserver(nullptr);
    mDmac.Poll();
    std::memset(&gHostGsRegisters, 0, sizeof(gHostGsRegisters));
    mVif1.Reset();
    mVif1.SetObserver(nullptr);
    mVu1.Reset();
    mGs.Reset();
    mGs.GetGif().SetObserver(nullptr);
    mGs.SetObserver(nullptr);
    mOutput.SetPresenter(nullptr);
    mOutput.SetDumpFolder("");
    mDmac.AttachToHostPoll();
    HostAddIntcHandler(HostIntcCause::VblankStart, PresentAtVblank, this);
    HostEnableIntc(HostIntcCause::VblankStart);
    HostStartDisplayClock(true);
}
