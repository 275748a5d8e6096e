#pragma once

#include "host/gs/Dmac.h"
#include "host/gs/Gif.h"
#include "host/gs/Gs.h"
#include "host/gs/GsOutput.h"
#include "host/gs/Vif1.h"
#include "host/gs/Vu1.h"

// STAND-IN until the program-wide graphics path lands on main: one path for the whole program, its DMA controller on
// the shared register block and attached to HostPoll; the display clock presents the shown frame at every vertical
// blank.
class GraphicsPath
{
public:
    static GraphicsPath& Get();
    Gs& GetGs() { return mGs; }
    Gif& GetGif() { return mGs.GetGif(); }
    Vu1& GetVu1() { return mVu1; }
    Vif1& GetVif1() { return mVif1; }
    Dmac& GetDmac() { return mDmac; }
    GsOutput& GetOutput() { return mOutput; }
    void Reset();

private:
    GraphicsPath();
    Gs mGs;
    Vu1 mVu1;
    Vif1 mVif1;
    Dmac mDmac;
    GsOutput mOutput;
};
