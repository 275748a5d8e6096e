/*
 * Puts VU1 code into micro memory and decides which cached programs are freed. Start-up uploads
 * the resident modules from address 0 up and starts the ring where they end. After that
 * MakeResident gives a program its address, appending an upload to a display list only when the
 * ring has overtaken the program's last copy. The running ring counter carries both facts: its low
 * bits are the micro address, and its distance from a program's stored position tells whether that
 * copy still stands.
 */
#include "base/system/DmaWait.h"
#include "base/system/Report.h"
#include "base/system/ScratchpadStack.h"
#include "core/world/RendererFrameCounter.h"
#include "host/system/GuestMemory.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/HwRenderer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RendererContext.h"
#include "render/core/VuModuleTable.h"

#include <algorithm>

namespace
{
constexpr uint32_t kInstructionBytes = 8;
// An MPG takes at most 256 instructions.
constexpr uint32_t kUploadChunkInstructions = 256;
// The packet of the resident upload: at most two chunks per module, and the END tag.
constexpr uint32_t kResidentPacketBytes = 2 * 16 * (2 * kVuModuleCount + 2);
// KickProgram's packet goes to TOPS + 0x0B5, unsigned and relative to the current buffer; DIRECT_KICK_TO_GS copies it
// into an output buffer of 181 quadwords, in fours.
constexpr uint32_t kKickUnpackImmediate = 0x0B5 | kVifUnpackUnsigned | kVifUnpackAddTops;
// The output buffer's 181 quadwords hold one header and this many of payload; 180 is also a
// multiple of four, so rounding the copy up to fours cannot pass the end.
constexpr uint32_t kKickMaxQwords = 180;
// Programs unused for this many frames may be evicted.
constexpr uint32_t kEvictionAgeFrames = 4;

// The REF tags and MPG codes that upload count instructions of code to the micro address.
void WriteUpload(DisplayListBuilder& builder, const uint32_t* code, uint32_t count, uint32_t address)
{
    // Only the first piece waits for the running microprogram to end. No program is started
    // between the pieces, so the later ones need no wait.
    bool first = true;
    while (count > 0)
    {
        uint32_t chunk = std::min(count, kUploadChunkInstructions);
        // Two instructions fill a quadword, so an odd count is rounded up: 7 instructions are sent
        // as 4 quadwords. Only the last chunk can be odd, because a full chunk is 256.
        builder.AppendReference(DmaAddr(code), (chunk + 1) / 2, first ? kVifFlushe : kVifNop, VifMpg(chunk, address));
        code += 2 * chunk;
        address += chunk;
        count -= chunk;
        first = false;
    }
}
} // namespace

void MicroprogramCache::UploadResidentModules()
{
    RegisterModules();
    MicroprogramCacheState& state = RendererMicroprograms();
    void* packet = ScratchpadStack::Allocate(kResidentPacketBytes);
    DisplayListBuilder builder;
    builder.Reset();
    builder.mTagKind = kListTagCnt;
    builder.mVu1Buffer = 0;
    builder.Begin(packet, kResidentPacketBytes);

    uint32_t ring = 0;
    for (uint32_t id = 0; id < kVuModuleCount; ++id)
    {
        VuModuleId module = VuModuleId(id);
        // Slot 0 marks a candidate; other entries keep the value they have.
        if (state.mResidentSlot[id] != 0)
        {
            continue;
        }
        uint32_t size = GetVuModuleInfo(module).mSize;
        // The second and third entry offsets of a composed program lie inside these two modules,
        // which are given no resident address.
        bool stops = module == VuModuleId::InitProjectors || module == VuModuleId::InitMulti3Plus;
        if (size >= 3 && !stops && ring + size < kVuResidentLimit)
        {
            WriteUpload(builder, state.mModuleCode[id], size + kVuModuleSpareInstructions, ring);
            state.mResidentSlot[id] = int32_t(ring);
            // The two spare instructions count as well, since a called module returns through
            // them: a module of 5 placed at 0 puts the next at 7.
            ring += size + kVuModuleSpareInstructions;
        }
        else
        {
            state.mResidentSlot[id] = -1;
        }
    }
    state.mRingBase = ring;
    state.mRingPosition = ring;
    state.mResidentUploaded = true;
    builder.OpenTag(kListTagEnd);
    builder.CloseTag();
    // The packet lies in the scratchpad, so a transfer that was started must end before the memory
    // is freed below.
    if (builder.Kick("resident module upload"))
    {
        WaitVif1DmaIdle();
    }
    ScratchpadStack::Free(packet, kResidentPacketBytes);

    if (!state.mDirectKick)
    {
        ModuleList list;
        list.Add(ModuleRef::Make(VuModuleId::DirectKickToGs));
        state.mDirectKick = FindOrBuild(list, 0, 6, 0);
        if (state.mDirectKick)
        {
            // Keeps EvictUnused from choosing it, as mDirectKick holds the pointer for later
            // kicks.
            state.mDirectKick->mPermanent = 1;
        }
    }
}

uint32_t MicroprogramCache::MakeResident(ComposedProgram& program)
{
    return MakeResident(program, HwRenderer::GetFrameBuilder());
}

uint32_t MicroprogramCache::MakeResident(ComposedProgram& program, DisplayListBuilder& builder)
{
    if (program.mRefused)
    {
        return kVuNotResident;
    }
    MicroprogramCacheState& state = RendererMicroprograms();
    // The difference is unsigned, so it holds across a wrap of the counter. A new program stands
    // exactly 2048 behind and therefore counts as absent.
    uint32_t ring = state.mRingPosition;
    // Present: uploaded less than a whole micro memory ago, in counter terms.
    if (ring - program.mResidentPosition < kVuMicroInstructionCount)
    {
        return program.mResidentPosition & kVuMicroAddressMask;
    }
    // A program that would reach the end of micro memory moves to the next lap. With the ring base
    // at 999, position 1900 and size 200 give 2100, which masks to 52, so the position becomes
    // 3047, address 999. Ending exactly at 2048 moves it too; otherwise the next program would
    // start at address 0, over the resident modules.
    if (((ring + program.mSize) & kVuMicroAddressMask) < (ring & kVuMicroAddressMask))
    {
        ring = (ring & ~kVuMicroAddressMask) + state.mRingBase + kVuMicroInstructionCount;
    }
    // The position advances when the upload is appended, not when it runs, so whatever starts the
    // program must come after it in the list.
    program.mResidentPosition = ring;
    state.mRingPosition = ring + program.mSize;

    // The upload writes REF tags of its own, so a tag the caller has open is closed first and one
    // of the same kind opened afterwards. Both values are read before CloseTag.
    uint8_t* open = builder.mOpenTag;
    uint32_t kind = builder.mTagKind;
    builder.CloseTag();
    WriteUpload(builder, program.mCode, program.mSize, ring & kVuMicroAddressMask);
    if (open)
    {
        builder.OpenTag(kind);
    }
    return ring & kVuMicroAddressMask;
}

void MicroprogramCache::KickProgram(const void* qwords, uint32_t count)
{
    KickProgram(HwRenderer::GetFrameBuilder(), qwords, count);
}

void MicroprogramCache::KickProgram(DisplayListBuilder& builder, const void* qwords, uint32_t count)
{
    ComposedProgram* program = RendererMicroprograms().mDirectKick;
    if (!program || count == 0 || count > kKickMaxQwords)
    {
        ReportUnder("Renderer", "A GS packet of %u quadwords cannot be kicked (%s); it is not sent", count,
                    program ? "1 to 180 quadwords fit" : "there is no direct-kick program");
        return;
    }
    // Comes before the packet's own tag, because it may append upload tags.
    uint32_t address = MakeResident(*program, builder);
    builder.EnsureCnt();
    builder.AppendWord(kVifStcycl44);
    builder.AppendDataCode(VifUnpackV4_32(count + 1, kKickUnpackImmediate));
    // The header gives the count rounded up to fours: 5 becomes 8, 180 stays 180. The unpack above
    // takes count + 1 to include it.
    ParameterQword header = {{(count + 3) & ~3u, 0, 0, 0}};
    builder.AppendQword(&header);
    builder.AppendQwords(qwords, count);
    builder.AppendWord(VifMscal(address));
    builder.mVu1Buffer ^= kVu1BufferFlip;
    builder.CloseTag();
    program->mLastUseFrame = gRendererFrameCounter;
}

void MicroprogramCache::EvictUnused(uint32_t budget)
{
    MicroprogramCacheState& state = RendererMicroprograms();
    if (state.mCacheBytes <= budget)
    {
        return;
    }
    Array<ComposedProgram*> programs;
    CollectPrograms(programs);
    uint32_t now = gRendererFrameCounter;
    // Unsigned subtraction keeps the age right when the frame counter wraps.
    auto age = [now](const ComposedProgram* program) { return now - program->mLastUseFrame; };
    std::stable_sort(programs.begin(), programs.end(),
                     [&age](const ComposedProgram* a, const ComposedProgram* b) { return age(a) > age(b); });
    uint32_t total = state.mCacheBytes;
    Array<ComposedProgram*> chosen;
    for (ComposedProgram* program : programs)
    {
        // With a budget of 0 this is never true, so the loop goes through the whole list, oldest
        // first.
        if (total < budget)
        {
            break;
        }
        // A program last used in frame 10 can be chosen from frame 15 on.
        if (!program->mPermanent && age(program) > kEvictionAgeFrames)
        {
            chosen.Add(program);
            total -= program->mSize * kInstructionBytes;
        }
    }
    RemovePrograms(chosen.GetData(), chosen.GetCount());
}
