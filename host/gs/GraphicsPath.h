#pragma once

#include "host/gs/Dmac.h"
#include "host/gs/Gs.h"
#include "host/gs/GsOutput.h"
#include "host/gs/Vif1.h"
#include "host/gs/Vu1.h"

// The one graphics path of the program, shared by the game, the tools and the tests: the DMA controller on the
// register block the main program reads (gHostGsRegisters), VIF1, VU1, the GIF and the GS, and the display output.
// Made on first use; from then on every HostPoll ends the DMA transfers that ran, and the display clock runs at the
// field rate of the GS's video standard (Gs::ResetGraph: NTSC or PAL), raising the vertical-blank interrupts; after
// the handlers of a field's start have run, the output presents the frame the display registers show (to the
// window presenter when one is set, as PNG files when a dump folder is set; with neither, nothing is composed). Main
// thread only.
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

    // Every unit to its reset state (GS memory cleared, display off, NTSC), handlers, observers, the presenter and the
    // dump folder removed, the interrupt controller and timer 0 as at start, and the display clock restarted: for
    // tests, at their start and end.
    void Reset();

    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;

private:
    GraphicsPath();
    ~GraphicsPath() = default;

    // Hooks the DMA controller and the path to HostPoll and starts the display clock.
    void Attach();
    static void OnPoll(void* self);
    static void OnFieldStart(void* self);

    Gs mGs;
    Vu1 mVu1;
    Vif1 mVif1;
    Dmac mDmac;
    GsOutput mOutput;
};
