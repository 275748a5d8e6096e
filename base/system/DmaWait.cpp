/*
 * Waits with an upper bound for the VIF1 and GIF hardware to fall idle, and renders VIF codes and
 * DMA tags as text. The waits poll a status register, or the flag Vif1TransferDone, with a Pause
 * between reads; one that runs out goes to HaltOnHardwareTimeout, which reports the unit and the
 * GIF's tag and ends the process. The two text functions stand apart and only decode their
 * argument.
 */
#include "base/system/DmaWait.h"

#include "base/system/ConsoleSystem.h"
#include "base/system/Report.h"
#include "base/system/SystemServices.h"
#include "base/system/Timer.h"
#include "host/gs/registers/HostGsRegisters.h"
#include "host/system/HostSystem.h"

#include <cstdio>
#include <cstring>

volatile uint8_t Vif1TransferDone = 0;

namespace
{
constexpr uint64_t kWaitLimitTicks = 1000 * kTicksPerMs;
constexpr int kTransferDonePolls = 200000;

constexpr uint32_t kChannelStart = 0x100;     // CHCR.STR
constexpr uint32_t kVif1WaitingForGif = 0x8;  // VIF1_STAT.VGW
constexpr uint32_t kGifBusyBits = 0x1F000FC0; // GIF_STAT: P3Q, P2Q, P1Q, OPH, APATH, FQC
constexpr uint32_t kGifTemporaryStop = 0x8;   // GIF_CTRL.PSE

constexpr uint32_t kVif1TimeoutColour = 0x00FF00;
constexpr uint32_t kOtherTimeoutColour = 0x00FFFF;

// Gives the hardware a moment between two reads of its status. On the host the hardware's stand-ins only move at
// delivery points, so every pause is one.
void Pause()
{
    for (int i = 0; i < 100; ++i)
    {
        // The empty volatile asm statement keeps the loop in place; without it a compiler could
        // drop the loop as having no effect.
        asm volatile("");
    }
    HostPoll();
}

// Indexed by the low four bits of an UNPACK command, the upper two choosing the vector length and
// the lower two the element size: 0x6C gives 12, V4-32.
const char* const kUnpackFormats[16] = {"S-32",  "S-16",  "S-8",  "Illegal", "V2-32", "V2-16", "V2-8", "Illegal",
                                        "V3-32", "V3-16", "V3-8", "Illegal", "V4-32", "V4-16", "V4-8", "V4-5"};
const char* const kStmodModes[4] = {"Normal", "Offset", "Delta", "Illegal"};
const char* const kDmaTagIds[8] = {"refe", "cnt", "next", "ref", "refs", "call", "ret", "end"};
} // namespace

void WaitHardwareIdle(const char* unit, const volatile uint32_t* statusRegister, uint32_t mask)
{
    if ((*statusRegister & mask) == 0)
    {
        return;
    }
    uint64_t start = UpdateTicks();
    for (;;)
    {
        if ((*statusRegister & mask) == 0)
        {
            return;
        }
        Pause();
        if (UpdateTicks() - start > kWaitLimitTicks)
        {
            break;
        }
    }
    HaltOnHardwareTimeout(unit);
}

void WaitGifDmaIdle()
{
    WaitHardwareIdle("GIF", &gHostGsRegisters.mD2Chcr, kChannelStart);
}

void WaitVif1DmaIdle()
{
    WaitHardwareIdle("VIF1", &gHostGsRegisters.mD1Chcr, kChannelStart);
    // Setting the flag before the wait would let WaitVif1TransferDone return while the channel may
    // still be running.
    Vif1TransferDone = 1;
}

void WaitVif1TransferDone()
{
    for (int i = 0; i < kTransferDonePolls; ++i)
    {
        if (Vif1TransferDone)
        {
            return;
        }
        Pause();
    }
    HaltOnHardwareTimeout("VIF1");
}

void WaitVif1AndGifIdle()
{
    // VIF1 can pass data on to the GIF, so it is waited for first; in the other order a GIF found
    // idle could become busy again.
    WaitHardwareIdle("VIF1", &gHostGsRegisters.mVif1Stat, kVif1WaitingForGif);
    WaitHardwareIdle("GIF", &gHostGsRegisters.mGifStat, kGifBusyBits);
}

void HaltOnHardwareTimeout(const char* unit)
{
    // The tag the GIF stopped on, read while it is paused.
    volatile uint32_t* control = &gHostGsRegisters.mGifCtrl;
    *control = kGifTemporaryStop;
    // Copied before the pause is lifted, since the GIF may then move on to another tag.
    uint32_t tag[4];
    for (int i = 0; i < 4; ++i)
    {
        tag[i] = static_cast<const volatile uint32_t*>(gHostGsRegisters.mGifTag)[i];
    }
    *control = 0;

    // Compares the characters, not the pointer, so the unit must be spelled exactly VIF1 to get
    // its own colour; any other name gets the second one.
    SetBorderColour(std::strcmp(unit, "VIF1") == 0 ? kVif1TimeoutColour : kOtherTimeoutColour);

    char text[160];
    std::snprintf(text, sizeof(text), "%s did not become idle within a second (GIF tag %08X %08X %08X %08X)", unit,
                  tag[0], tag[1], tag[2], tag[3]);
    static const char kCaption[] = "HaltOnHardwareTimeout";
    // Without a system object, as before CreateSystem, the same "(caption) text" form goes
    // straight to the debug console.
    if (gSystem)
    {
        gSystem->Report(text, kCaption);
    }
    else
    {
        DebugConsolePrint("(");
        DebugConsolePrint(kCaption);
        DebugConsolePrint(") ");
        DebugConsolePrint(text);
        DebugConsolePrint("\n");
    }
    // The shut-down handlers are not run: they would wait on the same hardware.
    HostExitProcess(1);
}

String VifCodeToString(uint32_t code)
{
    // Immediate in bits 0 to 15, num in 16 to 23, command in 24 to 30, interrupt flag in 31. For
    // example, 0x6C048010 splits into 0x8010, 4 and 0x6C and prints "6C048010 - UNPACK, Signed,
    // Unmasked, ADDR=TOPS+010, SIZE=04, FORMAT=V4-32".
    uint32_t immediate = code & 0xFFFF;
    uint32_t num = (code >> 16) & 0xFF;
    uint32_t command = (code >> 24) & 0x7F;
    const char* interrupt = (code & 0x80000000u) ? "[I]" : "";

    String text;
    text.Format("%08X - ", code);
    // UNPACK covers 0x60 to 0x7F, with the low five bits holding the mask flag and the format, so
    // it is sorted out before the switch over exact commands.
    if ((command & 0x60) == 0x60)
    {
        text.AppendFormat("UNPACK%s, %s, %s, ADDR=%s%03X, SIZE=%02X, FORMAT=%s", interrupt,
                          (immediate & 0x4000) ? "Usigned" : "Signed", (command & 0x10) ? "Masked" : "Unmasked",
                          (immediate & 0x8000) ? "TOPS+" : "", immediate & 0x3FF, num, kUnpackFormats[command & 15]);
        return text;
    }
    switch (command)
    {
        case 0x00:
            text.AppendFormat("NOP%s", interrupt);
            break;
        case 0x01:
            // CL is the low byte and WL the high one: an immediate of 0x0104 prints CL=4 WL=1.
            text.AppendFormat("STCYCL%s,   CL=%u WL=%u", interrupt, immediate & 0xFF, immediate >> 8);
            break;
        case 0x02:
            text.AppendFormat("OFFSET%s,   OFFSET=%04X (%u)", interrupt, immediate & 0x3FF, immediate & 0x3FF);
            break;
        case 0x03:
            text.AppendFormat("BASE%s,     BASE=%04X (%u)", interrupt, immediate & 0x3FF, immediate & 0x3FF);
            break;
        case 0x04:
            text.AppendFormat("ITOP%s,     ITOPS=%04X (%u)", interrupt, immediate & 0x3FF, immediate & 0x3FF);
            break;
        case 0x05:
            text.AppendFormat("STMOD%s,    MODE=%s", interrupt, kStmodModes[immediate & 3]);
            break;
        case 0x06:
            // Only the top bit of the 16 is left, so MASK prints as 0 or 1.
            text.AppendFormat("MSKPATH3%s, MASK=%u", interrupt, immediate >> 15);
            break;
        case 0x07:
            text.AppendFormat("MARK%s,     MARK=%04X", interrupt, immediate);
            break;
        case 0x10:
            text.AppendFormat("FLUSHE%s", interrupt);
            break;
        case 0x11:
            text.AppendFormat("FLUSH%s", interrupt);
            break;
        case 0x13:
            text.AppendFormat("FLUSHA%s", interrupt);
            break;
        case 0x14:
            text.AppendFormat("MSCAL%s,    ADDR=%04X", interrupt, immediate);
            break;
        case 0x15:
            text.AppendFormat("MSCALF%s,   ADDR=%04X", interrupt, immediate);
            break;
        case 0x17:
            text.AppendFormat("MSCNT%s", interrupt);
            break;
        case 0x20:
            text.AppendFormat("STMASK%s", interrupt);
            break;
        case 0x30:
            text.AppendFormat("STROW%s", interrupt);
            break;
        case 0x31:
            text.AppendFormat("STCOL%s", interrupt);
            break;
        case 0x4A:
            text.AppendFormat("MPG%s,      ADDR=%04X, SIZE=%02X (%u)", interrupt, immediate, num, num);
            break;
        case 0x50:
            text.AppendFormat("DIRECT%s,   SIZE=%04X", interrupt, immediate);
            break;
        case 0x51:
            text.AppendFormat("DIRECTHL%s, SIZE=%04X", interrupt, immediate);
            break;
        default:
            text += "Illegal";
            break;
    }
    return text;
}

String DmaTagToString(uint64_t tag)
{
    // The low word holds the count, pce, id and interrupt bit, the high word the address with the
    // SPR flag on top. For example, 0x0012345030000008 has id 3, pce 0 and count 8 and prints
    // "DMAref, ADDR=00123450, QWC=0008".
    uint32_t qwc = static_cast<uint32_t>(tag & 0xFFFF);
    uint32_t pce = static_cast<uint32_t>((tag >> 26) & 3);
    uint32_t id = static_cast<uint32_t>((tag >> 28) & 7);
    uint32_t address = static_cast<uint32_t>((tag >> 32) & 0x7FFFFFFF);

    String text;
    text.Format("DMA%s", kDmaTagIds[id]);
    // refe, ref, refs and call carry an address of their own data; the others' is not printed.
    if (id == 0 || id == 3 || id == 4 || id == 5)
    {
        text.AppendFormat(", ADDR=%08X%s", address, (tag >> 63) ? " (SPR)" : "");
    }
    text.AppendFormat(", QWC=%04X", qwc);
    if (tag & 0x80000000u)
    {
        text += " (IRQ)";
    }
    static const char* const kPce[4] = {"", " PCE=ERROR", " PCE=Disabled", " PCE=Enabled"};
    text += kPce[pce];
    return text;
}
