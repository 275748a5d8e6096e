#include "render/core/MicroprogramCache.h"

#include "base/containers/HashBytes.h"
#include "base/containers/HashMap.h"
#include "base/system/Assert.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "base/system/SystemServices.h"
#include "host/gs/Vu1.h"
#include "render/core/GsRegisters.h"
#include "render/core/HwRenderer.h"
#include "render/core/ProgramReferenceList.h"
#include "render/core/RendererContext.h"
#include "render/core/VertexComponent.h"
#include "render/core/Vu1Memory.h"
#include "render/core/VuModuleTable.h"

#include <cstring>
#include <iterator>
#include <new>

namespace
{
constexpr uint32_t kQwordBytes = 16;
constexpr uint32_t kInstructionBytes = 8;
constexpr uint32_t kKeyPairBytes = kModuleListMaxReferences * 2;
constexpr uint32_t kKeyQwordBytes = kModuleListMaxParameterQwords * kQwordBytes;
// A module shorter than this is copied each time it is used rather than shared through a branch.
constexpr uint32_t kMinSharedModuleSize = 5;
// Where the entry points that are not a module's start lie inside their modules.
constexpr uint32_t kInitProjectorsSecondEntry = 24;
constexpr uint32_t kInitMulti3PlusThirdEntry = 4;
// The VU1 integer register a resident call jumps through.
constexpr uint32_t kVuRegCall = 1;

// DRAW's GIF tag (its parameter quadword): the tag, its registers, and the upper word of the clipping modules' tag.
constexpr uint32_t kDrawRegsTextured = 0xF412;   // ST, RGBAQ, XYZF2, NOP
constexpr uint32_t kDrawRegsUntextured = 0xF41F; // NOP, RGBAQ, XYZF2, NOP
constexpr uint32_t kDrawNreg = 3;
constexpr uint32_t kClipNregLine = 3;
constexpr uint32_t kClipNregFan = 4;

// A serialised module list with its options word: the program cache's key. The table keeps its own copy of the
// bytes; a lookup's key points at a buffer of the caller's.
struct ProgramKey
{
    const uint8_t* mList;
    uint16_t mQwords;
    uint16_t mHash;
    uint64_t mOptions;

    uint32_t GetHash() const { return mHash; }
    bool operator==(const ProgramKey& other) const
    {
        return mQwords == other.mQwords && mHash == other.mHash && mOptions == other.mOptions &&
               std::memcmp(mList, other.mList, size_t(mQwords) * kQwordBytes) == 0;
    }
};

} // namespace

class ProgramTable : public HashMap<ProgramKey, ComposedProgram*, HashKeyCached>
{
};

namespace
{

ProgramTable& GetPrograms()
{
    if (!GetRendererContext().mPrograms)
    {
        GetRendererContext().mPrograms = new ProgramTable();
    }
    return *GetRendererContext().mPrograms;
}

// The bytes of a list as its key: the parameter quadwords of all references, then (module, kind) per reference,
// zero-padded to a quadword. False when the list is larger than the key's buffers.
bool SerialiseList(const ModuleList& list, uint8_t* buffer, uint32_t& qwords)
{
    if (list.GetCount() > kModuleListMaxReferences)
    {
        ReportUnder("Renderer", "A module list of %d references is refused: a program holds at most %d",
                    list.GetCount(), kModuleListMaxReferences);
        return false;
    }
    uint32_t parameterBytes = 0;
    for (const ModuleRef& reference : list)
    {
        uint32_t count = reference.mParameterCount;
        if (count > kModuleRefMaxParameters || parameterBytes + count * kQwordBytes > kKeyQwordBytes)
        {
            ReportUnder("Renderer", "A module list with more than %d parameter quadwords is refused",
                        kModuleListMaxParameterQwords);
            return false;
        }
        std::memcpy(buffer + parameterBytes, reference.mParameters, count * kQwordBytes);
        parameterBytes += count * kQwordBytes;
    }
    uint8_t* pairs = buffer + parameterBytes;
    for (const ModuleRef& reference : list)
    {
        *pairs++ = reference.mModule;
        *pairs++ = reference.mParameterKind;
    }
    uint32_t bytes = uint32_t(pairs - buffer);
    uint32_t padded = (bytes + kQwordBytes - 1) & ~(kQwordBytes - 1);
    std::memset(pairs, 0, padded - bytes);
    qwords = padded / kQwordBytes;
    return true;
}

uint16_t HashKey(const uint8_t* list, uint32_t qwords, uint64_t options)
{
    uint8_t optionBytes[sizeof(options)];
    for (uint32_t i = 0; i < sizeof(options); ++i)
    {
        optionBytes[i] = uint8_t(options >> (8 * i));
    }
    uint32_t seed = HashBytes(optionBytes, int(sizeof(optionBytes)), 0);
    return uint16_t(HashBytes(list, int(qwords * kQwordBytes), seed));
}

void DestroyProgram(ComposedProgram* program)
{
    Heap::Free(program->mCode);
    Heap::Free(program->mParameterBlock);
    delete program;
}

bool ListNamesOnlyModules(const ModuleList& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
    {
        if (!IsVuModule(list[i].mModule))
        {
            ReportUnder("Renderer",
                        "Module index %u of reference %d is outside the %u modules; the program is not built",
                        list[i].mModule, i, kVuModuleCount);
            return false;
        }
    }
    return true;
}

// Appends instruction pairs to a program's code.
class CodeWriter
{
public:
    explicit CodeWriter(uint32_t* code) : mCode(code) {}
    void Pair(uint32_t lower, uint32_t upper = kVuUpperNop)
    {
        mCode[2 * mPosition] = lower;
        mCode[2 * mPosition + 1] = upper;
        ++mPosition;
    }
    void Nop() { Pair(kVuLowerNop); }
    void Copy(const uint32_t* pairs, uint32_t count)
    {
        std::memcpy(mCode + 2 * mPosition, pairs, count * kInstructionBytes);
        mPosition += count;
    }
    uint32_t GetPosition() const { return mPosition; }

private:
    uint32_t* mCode;
    uint32_t mPosition = 0;
};
} // namespace

namespace
{
// Outside the state, which Reset puts back: the count must never repeat.
} // namespace

uint32_t MicroprogramCache::GetRemovalCount()
{
    return GetRendererContext().mProgramRemovals;
}

const uint32_t* ComposedProgram::GetKindWords() const
{
    return mParameterBlock ? reinterpret_cast<const uint32_t*>(mParameterBlock + mTemplateCount) : nullptr;
}

void MicroprogramCache::RegisterModules()
{
    MicroprogramCacheState& state = RendererMicroprograms();
    if (state.mCodeBlock)
    {
        return;
    }
    // The block: the screen-effect program, then every module at its size, its two spare instructions and, for an
    // odd size, a NOP pair that keeps the next module on a quadword.
    uint32_t instructions = kVuScreenEffectInstructions;
    for (uint32_t id = 0; id < kVuModuleCount; ++id)
    {
        uint32_t size = GetVuModuleInfo(VuModuleId(id)).mSize;
        instructions += size + kVuModuleSpareInstructions + (size & 1);
    }
    state.mCodeInstructions = instructions;
    state.mCodeBlock = static_cast<uint32_t*>(Heap::AllocateAligned(instructions * kInstructionBytes, kQwordBytes));
    CodeWriter block(state.mCodeBlock);
    for (uint32_t i = 0; i < instructions; ++i)
    {
        block.Nop();
    }
    uint32_t* code = state.mCodeBlock;
    auto setPair = [](uint32_t* pairs, uint32_t index, uint32_t lower, uint32_t upper)
    {
        pairs[2 * index] = lower;
        pairs[2 * index + 1] = upper;
    };
    // The screen-effect program is a standalone program: it ends with an E-bit pair and its delay slot.
    setPair(code, 0, VuHostCallWord(kVuHostCallScreenEffect), kVuUpperNop);
    setPair(code, kVuScreenEffectInstructions - 2, kVuLowerNop, kVuUpperNop | kVuUpperEBit);
    code += 2 * kVuScreenEffectInstructions;
    for (uint32_t id = 0; id < kVuModuleCount; ++id)
    {
        VuModuleId module = VuModuleId(id);
        uint32_t size = GetVuModuleInfo(module).mSize;
        state.mModuleCode[id] = code;
        switch (module)
        {
            case VuModuleId::InitProjectors:
                // Stops after copying the batch; the projector pass continues at the second entry.
                setPair(code, 0, VuHostCallWord(VuModuleHostCall(module)), kVuUpperNop);
                setPair(code, 1, kVuLowerNop, kVuUpperNop | kVuUpperEBit);
                setPair(code, kInitProjectorsSecondEntry, VuHostCallWord(kVuHostCallInitProjectorsSecondEntry),
                        kVuUpperNop);
                break;
            case VuModuleId::InitMulti3Plus:
                // Stops at once; the third entry performs INIT.
                setPair(code, 0, kVuLowerNop, kVuUpperNop | kVuUpperEBit);
                setPair(code, kInitMulti3PlusThirdEntry, VuHostCallWord(VuModuleHostCall(VuModuleId::Init)),
                        kVuUpperNop);
                break;
            default:
                setPair(code, 0, VuHostCallWord(VuModuleHostCall(module)), kVuUpperNop);
                break;
        }
        setPair(code, size, VuJrWord(kVuRegLink), kVuUpperNop);
        code += 2 * (size + kVuModuleSpareInstructions + (size & 1));
    }
    for (uint32_t id = 0; id < kVuModuleCount; ++id)
    {
        state.mResidentSlot[id] = GetVuModuleInfo(VuModuleId(id)).mResidentCandidate ? 0 : -1;
    }
    SyncDataCacheSize(state.mCodeBlock, instructions * kInstructionBytes);
}

void MicroprogramCache::CombineModules(ModuleList& list)
{
    for (;;)
    {
        uint32_t bestModule = kVuModuleCount;
        uint32_t bestLength = 0;
        int bestStart = -1;
        for (uint32_t id = 0; id < kVuModuleCount; ++id)
        {
            const VuModuleInfo& info = GetVuModuleInfo(VuModuleId(id));
            if (info.mReplacesCount <= bestLength)
            {
                continue;
            }
            for (int start = 0; start + int(info.mReplacesCount) <= list.GetCount(); ++start)
            {
                uint32_t matched = 0;
                while (matched < info.mReplacesCount &&
                       list[start + int(matched)].mModule == uint8_t(info.mReplaces[matched]))
                {
                    ++matched;
                }
                if (matched == info.mReplacesCount)
                {
                    bestModule = id;
                    bestLength = matched;
                    bestStart = start;
                    break;
                }
            }
        }
        if (bestStart < 0)
        {
            return;
        }
        ModuleRef combined = ModuleRef::Make(VuModuleId(bestModule), list[bestStart].mArgument);
        for (uint32_t i = 0; i < bestLength; ++i)
        {
            const ModuleRef& part = list[bestStart + int(i)];
            ModuleRef::MergeComponents(combined, part);
            for (uint32_t q = 0; q < part.mParameterCount && combined.mParameterCount < kModuleRefMaxParameters; ++q)
            {
                combined.mParameters[combined.mParameterCount++] = part.mParameters[q];
            }
            if (combined.mParameterKind == kParameterKindNone)
            {
                combined.mParameterKind = part.mParameterKind;
            }
        }
        list[bestStart] = combined;
        list.RemoveRange(bestStart + 1, int(bestLength) - 1);
    }
}

void MicroprogramCache::SetupDrawTags(ModuleList& list, uint32_t drawMode)
{
    SetupDrawTags(list, drawMode, HwRenderer::GetFoggedPassMask());
}

void MicroprogramCache::SetupDrawTags(ModuleList& list, uint32_t drawMode, uint32_t foggedPassMask)
{
    bool lines = drawMode == kGsPrimitiveLine || drawMode == kGsPrimitiveLineStrip;
    uint32_t clipBase = uint32_t(lines ? kGsPrimitiveLine : kGsPrimitiveTriangleFan);
    uint32_t clipNreg = lines ? kClipNregLine : kClipNregFan;
    uint32_t draw = 0;
    for (ModuleRef& reference : list)
    {
        if (reference.GetModule() == VuModuleId::InitMulti3Plus)
        {
            return;
        }
        if (reference.GetModule() != VuModuleId::Draw)
        {
            continue;
        }
        bool textured = reference.mParameterKind == kParameterKindDrawTextured;
        bool fogged = draw < 32 && (foggedPassMask >> draw & 1) != 0;
        uint32_t flags = uint32_t(kGsPrimIip | (textured ? kGsPrimTme : 0) | kGsPrimAbe | (fogged ? kGsPrimFge : 0));
        uint64_t drawTag = GifTagWithPrim(0, kDrawNreg, true, drawMode + flags);
        uint64_t clipTag = GifTagWithPrim(0, clipNreg, false, clipBase + flags);
        ParameterQword& tag = reference.mParameters[0];
        tag.mWords[0] = uint32_t(drawTag);
        tag.mWords[1] = uint32_t(drawTag >> 32);
        tag.mWords[2] = textured ? kDrawRegsTextured : kDrawRegsUntextured;
        tag.mWords[3] = uint32_t(clipTag >> 32);
        reference.mParameterKind = kParameterKindCopy;
        reference.mParameterCount = 1;
        ++draw;
    }
}

void MicroprogramCache::BuildParameterDescription(const ModuleList& list, ComposedProgram& program)
{
    Array<uint32_t> kinds;
    Array<ParameterQword> templates;
    program.mSecondPartTemplate = 0;
    program.mSecondPartKind = 0;
    for (const ModuleRef& reference : list)
    {
        if (reference.GetModule() == VuModuleId::InitMulti3Plus)
        {
            kinds.Add(kParameterKindEnd);
            break;
        }
        if (reference.GetModule() == VuModuleId::InitProjectors)
        {
            kinds.Add(kParameterKindEnd);
            program.mSecondPartTemplate = uint16_t(templates.GetCount());
            program.mSecondPartKind = uint16_t(kinds.GetCount());
            continue;
        }
        if (reference.mParameterKind == kParameterKindNone)
        {
            continue;
        }
        uint32_t count = reference.mParameterCount;
        if (reference.mParameterKind == kParameterKindCopy && !kinds.IsEmpty() &&
            (kinds.GetLast() & 0xFFFF) == kParameterKindCopy)
        {
            kinds.GetLast() += count << 24;
        }
        else
        {
            kinds.Add(reference.mParameterKind | uint32_t(reference.mArgument) << 16 | count << 24);
        }
        for (uint32_t q = 0; q < count && q < kModuleRefMaxParameters; ++q)
        {
            templates.Add(reference.mParameters[q]);
        }
    }
    kinds.Add(kParameterKindEnd);

    uint32_t bytes = uint32_t(templates.GetCount()) * kQwordBytes + uint32_t(kinds.GetCount()) * 4;
    bytes = (bytes + kQwordBytes - 1) & ~(kQwordBytes - 1);
    Heap::Free(program.mParameterBlock);
    program.mParameterBlock = static_cast<ParameterQword*>(Heap::AllocateAligned(bytes, kQwordBytes));
    std::memset(program.mParameterBlock, 0, bytes);
    if (!templates.IsEmpty())
    {
        std::memcpy(program.mParameterBlock, templates.GetData(), size_t(templates.GetCount()) * kQwordBytes);
    }
    std::memcpy(program.mParameterBlock + templates.GetCount(), kinds.GetData(), size_t(kinds.GetCount()) * 4);
    program.mTemplateCount = uint16_t(templates.GetCount());
    program.mParameterQwords = uint16_t(bytes / kQwordBytes);
    SyncDataCacheSize(program.mParameterBlock, bytes);
}

bool MicroprogramCache::BuildProgram(ModuleList& list, ComposedProgram& program)
{
    RegisterModules();
    if (!ListNamesOnlyModules(list))
    {
        return false;
    }
    MicroprogramCacheState& state = RendererMicroprograms();
    auto resident = [&state](uint32_t module) { return state.mResidentUploaded && state.mResidentSlot[module] >= 0; };

    // Size pass: the end pair and its delay slot, then every reference's share.
    uint32_t total = 2;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        ModuleRef& reference = list[i];
        uint32_t size = GetVuModuleInfo(reference.GetModule()).mSize;
        reference.mLink = kModuleLinkPlain;
        total += size;
        if (resident(reference.mModule))
        {
            total = total + 3 - size;
            continue;
        }
        if (size < kMinSharedModuleSize)
        {
            continue;
        }
        for (int j = 0; j < i; ++j)
        {
            if (list[j].mModule == reference.mModule)
            {
                reference.mLink = int16_t(j);
                total = total + 2 - size;
                if (list[j].mLink == kModuleLinkPlain)
                {
                    list[j].mLink = kModuleLinkShared;
                    total += 4;
                }
                break;
            }
        }
    }
    uint32_t instructions = (total + 1) & ~1u;
    state.mCacheBytes += instructions * kInstructionBytes;
    Heap::Free(program.mCode);
    program.mCode = static_cast<uint32_t*>(Heap::AllocateAligned(instructions * kInstructionBytes, kQwordBytes));
    program.mSize = instructions;
    program.mResidentPosition = state.mRingPosition - kVuMicroInstructionCount;
    program.mRefused = instructions > kVuRingInstructions;
    if (program.mRefused)
    {
        ReportUnder("Renderer",
                    "A microprogram of %u instructions is being cached which is longer than the %u instructions of "
                    "VU1 memory that programs are loaded into. It is not drawn. Optimize the microprograms or "
                    "decrease complexity of the material",
                    instructions, kVuRingInstructions);
    }

    // Emit pass.
    CodeWriter code(program.mCode);
    Array<uint32_t> entries(list.GetCount(), 0);
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const ModuleRef& reference = list[i];
        uint32_t module = reference.mModule;
        uint32_t size = GetVuModuleInfo(reference.GetModule()).mSize;
        if (reference.mLink >= 0)
        {
            int32_t offset = int32_t(entries[reference.mLink]) - int32_t(code.GetPosition() + 1);
            code.Pair(VuBalWord(kVuRegLink, offset));
            code.Nop();
            continue;
        }
        if (reference.mLink == kModuleLinkShared)
        {
            code.Pair(VuBalWord(kVuRegLink, 1));
            code.Pair(VuIaddiuWord(kVuRegLink, kVuRegLink, size + 2));
            entries[i] = code.GetPosition();
        }
        if (reference.GetModule() == VuModuleId::InitProjectors && program.mSecondEntry == 0)
        {
            program.mSecondEntry = code.GetPosition() + kInitProjectorsSecondEntry;
        }
        if (reference.GetModule() == VuModuleId::InitMulti3Plus && program.mThirdEntry == 0)
        {
            program.mThirdEntry = code.GetPosition() + kInitMulti3PlusThirdEntry;
        }
        if (resident(module))
        {
            code.Pair(VuIaddiuWord(kVuRegCall, 0, uint32_t(state.mResidentSlot[module])));
            code.Pair(VuJalrWord(kVuRegLink, kVuRegCall));
            code.Nop();
            continue;
        }
        code.Copy(state.mModuleCode[module], size);
        if (reference.mLink == kModuleLinkShared)
        {
            code.Pair(VuJrWord(kVuRegLink));
            code.Nop();
        }
    }
    code.Pair(kVuLowerNop, kVuUpperNop | kVuUpperEBit);
    code.Nop();
    while (code.GetPosition() < instructions)
    {
        code.Nop();
    }
    DROVMARK_ASSERT(code.GetPosition() == instructions);
    SyncDataCacheSize(program.mCode, instructions * kInstructionBytes);
    return true;
}

ComposedProgram* MicroprogramCache::FindOrBuild(ModuleList& list, uint8_t buildFlags, uint32_t drawMode,
                                                uint64_t options)
{
    alignas(16) uint8_t buffer[kKeyQwordBytes + kKeyPairBytes];
    uint32_t qwords = 0;
    if (!SerialiseList(list, buffer, qwords) || !ListNamesOnlyModules(list))
    {
        return nullptr;
    }
    ProgramKey key = {buffer, uint16_t(qwords), HashKey(buffer, qwords, options), options};
    ProgramTable& programs = GetPrograms();
    if (ComposedProgram** found = programs.Find(key))
    {
        return *found;
    }

    ComposedProgram* program = new ComposedProgram();
    std::memset(program, 0, sizeof(*program));
    program->mLastUseFrame = 0xFFFFFFFF;
    CombineModules(list);
    if (!BuildProgram(list, *program))
    {
        DestroyProgram(program);
        return nullptr;
    }
    for (const ModuleRef& reference : list)
    {
        for (uint32_t c = 0; c < reference.mComponentCount && c < kModuleRefMaxComponents; ++c)
        {
            if (!VertexComponentList::Insert(program->mComponents, program->mComponentCount, kProgramMaxComponents,
                                             reference.mComponents[c]))
            {
                ReportUnder("Renderer", "A program reads more than %u vertex components; component %u is left out",
                            kProgramMaxComponents, reference.mComponents[c]);
            }
        }
    }
    SetupDrawTags(list, drawMode);
    BuildParameterDescription(list, *program);
    program->mBuildFlags = buildFlags;

    uint8_t* copy = static_cast<uint8_t*>(Heap::Allocate(size_t(qwords) * kQwordBytes));
    std::memcpy(copy, buffer, size_t(qwords) * kQwordBytes);
    key.mList = copy;
    programs.Insert(key, program);
    return program;
}

ComposedProgram* MicroprogramCache::GetDirectKickProgram()
{
    return RendererMicroprograms().mDirectKick;
}

int32_t MicroprogramCache::GetResidentSlot(VuModuleId module)
{
    return IsVuModule(uint32_t(module)) ? RendererMicroprograms().mResidentSlot[uint32_t(module)] : -1;
}

const uint32_t* MicroprogramCache::GetModuleCode(uint32_t module)
{
    RegisterModules();
    return IsVuModule(module) ? RendererMicroprograms().mModuleCode[module] : nullptr;
}

const uint32_t* MicroprogramCache::GetScreenEffectCode()
{
    RegisterModules();
    return RendererMicroprograms().mCodeBlock;
}

uint32_t MicroprogramCache::GetRingPosition()
{
    return RendererMicroprograms().mRingPosition;
}

uint32_t MicroprogramCache::GetCacheBytes()
{
    return RendererMicroprograms().mCacheBytes;
}

int MicroprogramCache::GetProgramCount()
{
    return GetRendererContext().mPrograms ? GetRendererContext().mPrograms->GetCount() : 0;
}

void RemovePrograms(ComposedProgram* const* victims, int count)
{
    if (!GetRendererContext().mPrograms || count == 0)
    {
        return;
    }
    ++GetRendererContext().mProgramRemovals;
    ProgramReferenceList::PurgePrograms(victims, count);
    // Keys own their bytes: collect the entries first, since removal moves the table's entries.
    Array<ProgramKey> keys;
    for (auto& entry : *GetRendererContext().mPrograms)
    {
        for (int i = 0; i < count; ++i)
        {
            if (entry.GetValue() == victims[i])
            {
                keys.Add(entry.GetKey());
            }
        }
    }
    for (const ProgramKey& key : keys)
    {
        ComposedProgram** program = GetRendererContext().mPrograms->Find(key);
        DROVMARK_ASSERT(program != nullptr);
        ComposedProgram* victim = *program;
        GetRendererContext().mPrograms->Remove(key);
        Heap::Free(const_cast<uint8_t*>(key.mList));
        RendererMicroprograms().mCacheBytes -= victim->mSize * kInstructionBytes;
        if (victim == RendererMicroprograms().mDirectKick)
        {
            RendererMicroprograms().mDirectKick = nullptr;
        }
        DestroyProgram(victim);
    }
}

void CollectPrograms(Array<ComposedProgram*>& programs)
{
    if (!GetRendererContext().mPrograms)
    {
        return;
    }
    for (auto& entry : *GetRendererContext().mPrograms)
    {
        programs.Add(entry.GetValue());
    }
}

void MicroprogramCache::Reset()
{
    Array<ComposedProgram*> programs;
    CollectPrograms(programs);
    RemovePrograms(programs.GetData(), programs.GetCount());
    delete GetRendererContext().mPrograms;
    GetRendererContext().mPrograms = nullptr;
    MicroprogramCacheState& state = RendererMicroprograms();
    Heap::Free(state.mCodeBlock);
    state = MicroprogramCacheState();
}
