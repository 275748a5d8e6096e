#pragma once

#include "base/containers/String.h"
#include "host/gs/Dmac.h"
#include "host/gs/Gif.h"
#include "host/gs/Vif1.h"

#include <cstdint>

// A text transcript of what the graphics path receives while it runs: every DMA tag, every VIF code, every GIF tag
// and every GS register written (PATH1 from the microprograms' kicks, PATH2 from DIRECT, PATH3 from the GIF
// channel), one line each, and the faults. Runs of the same VIF code are folded into one line with a count. Tests
// compare display lists with it; the text reads like this:
//
//   DMA 00220180 DMAcnt, QWC=0003
//     VIF 00000000 - NOP  (x5)
//     VIF 50000002 - DIRECT,   SIZE=0002
//       GIF PATH2 tag NLOOP=1 EOP PRE=0 PRIM=000 PACKED NREG=1 REGS=E
//         FRAME_1 (4C) = 0100000000000140
//   DMA 002201C0 DMAcnt, QWC=0000
//     VIF 14000000 - MSCAL,    ADDR=0000
//       GIF PATH1 tag NLOOP=1 EOP PRE=0 PRIM=000 PACKED NREG=1 REGS=E
//         PRIM (00) = 0000000000000006
//   DMA 002201D0 DMAend, QWC=0000
//     VIF 13000000 - FLUSHA
class DmaTrace : public DmacObserver, public Vif1Observer, public GifObserver
{
public:
    DmaTrace() = default;
    ~DmaTrace() override;
    DmaTrace(const DmaTrace&) = delete;
    DmaTrace& operator=(const DmaTrace&) = delete;

    // Becomes the observer of the three stages until Detach (or its destruction), which leaves them without one.
    void Attach(Dmac& dmac, Vif1& vif1, Gif& gif);
    void Detach();

    // The transcript so far.
    const String& GetText();
    void Clear();

    // Starts a source chain at the tag address on the channel (VIF1 with tag transfer, as every display list, or
    // the GIF), lets it end (Dmac::Poll) and returns its transcript.
    static String TraceChain(Dmac& dmac, Vif1& vif1, Gif& gif, DmaChannel channel, uint32_t tagAddress);

    // Names of GS registers by address ("PRIM", "TEX0_1", ...), or null.
    static const char* GetGsRegisterName(uint32_t address);

    void OnDmaTag(DmaChannel channel, uint32_t address, uint64_t tag, uint32_t word2, uint32_t word3) override;
    void OnDmaFault(DmaChannel channel, const char* text) override;
    void OnVifCode(uint32_t code) override;
    void OnGifTag(GifPath path, const GifTagInfo& tag) override;
    void OnGifRegister(GifPath path, uint32_t address, uint64_t value) override;
    void OnGifImage(GifPath path, uint32_t qwords) override;
    void OnGifError(GifPath path, const char* text) override;

private:
    void FlushRun();

    String mText;
    uint32_t mRunCode = 0;
    uint32_t mRunCount = 0;
    Dmac* mDmac = nullptr;
    Vif1* mVif1 = nullptr;
    Gif* mGif = nullptr;
};
