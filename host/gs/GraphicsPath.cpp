#include "host/gs/GraphicsPath.h"

#include "host/gs/GsMemoryLayout.h"
#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/HostDisplayClock.h"
#include "host/system/HostInterrupts.h"
#include "host/system/HostReport.h"
#include "host/system/HostSystem.h"
#include "host/system/HostTimers.h"

#include <cstring>

namespace
{
HostVideoStandard StandardOf(const Gs& gs)
{
    return gs.IsNtsc() ? HostVideoStandard::Ntsc : HostVideoStandard::Pal;
}
} // namespace

GraphicsPath& GraphicsPath::Get()
{
    // Never destroyed: handlers and hooks may still reach it while the process ends.
    static GraphicsPath* sPath = new GraphicsPath();
    return *sPath;
}

GraphicsPath::GraphicsPath()
    : mVu1(mGs.GetGif()), mVif1(mVu1, mGs.GetGif(), gHostGsRegisters), mDmac(gHostGsRegisters, mVif1, mGs.GetGif()),
      mOutput(mGs)
{
    Attach();
}

void GraphicsPath::Attach()
{
    if (!mDmac.AttachToHostPoll() || !HostAddPollHook(OnPoll, this))
    {
        HostReport("Graphics: no room among the poll hooks; DMA transfers end and the video standard changes only "
                   "when a caller polls the path itself");
    }
    HostSetFieldStartCallback(OnFieldStart, this);
    HostStartDisplayClock(StandardOf(mGs));
}

void GraphicsPath::OnPoll(void* self)
{
    // The GS's reset chooses the standard; the clock follows from the next poll on.
    HostSetVideoStandard(StandardOf(static_cast<GraphicsPath*>(self)->mGs));
}

void GraphicsPath::OnFieldStart(void* self)
{
    // A display that shows nothing (no read circuit on, as after a reset) has no picture: nothing to present.
    static_cast<GraphicsPath*>(self)->mOutput.Present();
}

void GraphicsPath::Reset()
{
    mDmac.Reset();
    mVif1.Reset();
    mVu1.Reset();
    mGs.ResetGraph(false, true, false);
    mGs.WritePrivileged(kGsBgcolor, 0);
    mGs.SetObserver(nullptr);
    mGs.GetGif().SetObserver(nullptr);
    mVif1.SetObserver(nullptr);
    std::memset(mGs.GetMemoryForWriting(), 0, kGsMemoryBytes);
    mOutput.Reset();
    HostResetInterrupts();
    HostResetTimers();
    Attach();
}
