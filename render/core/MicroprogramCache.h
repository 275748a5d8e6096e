#pragma once

#include "base/containers/Array.h"
#include "render/core/ModuleRef.h"
#include "render/core/VuModuleId.h"

#include <cstdint>

class HwLayer;
struct DisplayListBuilder;
struct DrawPair;

// The VU1 microprograms of the renderer: each is composed from a list of module references, built once per distinct
// list (and options word) and cached; composed programs are uploaded into a ring of VU1 micro memory on demand,
// behind the modules that stay resident from start-up. Main thread only; the cache, the module table and the ring
// are global state without locks.
//
// Every module's code is part of one block of VU1 code built at start-up: pair 0 of a module is the host call of its
// routine, the rest NOP pairs, so sizes and addresses stay those of the module table. Two spare instructions
// (JR vi15 and its delay slot) follow every module, so that a resident module called with JALR returns to its caller,
// and a NOP pair pads odd-sized modules: every module starts on a quadword, and the quadword an odd-sized upload
// rounds up to ends in VIF NOPs.
//
// A program larger than the ring (kVuRingInstructions) can never be uploaded without overwriting the resident
// modules: it is reported once when it is built and refused (MakeResident gives kVuNotResident and writes nothing;
// its callers draw nothing with it).

// The most a module list may hold: the serialised key's buffers and the VU1 parameter area.
constexpr int kModuleListMaxReferences = 128;
constexpr int kModuleListMaxParameterQwords = 42;
constexpr uint32_t kProgramMaxComponents = 15;

// Micro memory: the resident modules below the ring base, the ring of composed programs above it.
constexpr uint32_t kVuMicroInstructionCount = 2048;
constexpr uint32_t kVuResidentLimit = 1024;
constexpr uint32_t kVuRingBase = 999;
constexpr uint32_t kVuRingInstructions = kVuMicroInstructionCount - kVuRingBase;
constexpr uint32_t kVuNotResident = 0xFFFFFFFF;
// Where the block's screen-effect program lies, before the first module.
constexpr uint32_t kVuScreenEffectInstructions = 28;

// A composed program.
struct ComposedProgram
{
    // Code in guest memory (16-byte aligned), instructions (even).
    uint32_t* mCode;
    uint32_t mSize;
    uint8_t mBuildFlags;
    uint8_t mPermanent;
    // Larger than the ring: never uploaded.
    uint8_t mRefused;
    uint32_t mLastUseFrame;
    // The ring counter at its last upload (counter - 2048 when built: absent).
    uint32_t mResidentPosition;
    // Instruction offsets of the second entry (INIT_PROJECTORS + 24) and the third (INIT_MULTI3PLUS + 4); 0 none.
    uint32_t mSecondEntry;
    uint32_t mThirdEntry;
    // The vertex components the references read, in ascending sort key.
    uint8_t mComponents[kProgramMaxComponents];
    uint8_t mComponentCount;
    // The parameter description: templates, then kind words, in one block.
    ParameterQword* mParameterBlock;
    uint16_t mTemplateCount;
    uint16_t mParameterQwords;
    uint16_t mSecondPartTemplate;
    uint16_t mSecondPartKind;

    // The block's kind words (after the templates).
    const uint32_t* GetKindWords() const;

    // The draw's parameter quadwords into output (render/vertex/ProgramParameters.cpp), count receiving their number:
    // the kinds of the first part from the layer records (layer base + record index x stride), the renderer's state
    // and the texture list's entries. False, reported, when they would take more than capacity quadwords.
    [[nodiscard]] static bool WriteParameters(const ComposedProgram& program, ParameterQword* output, uint32_t capacity,
                                              const HwLayer* layerBase, uint32_t layerStride, const DrawPair* textures,
                                              uint32_t textureCount, uint32_t& count, float fadeFactor);
    // The same for the second part (the projector passes that run from the second entry), whose kinds name the
    // projector records after the layers' (layer count + slot). Nothing for a program without one.
    [[nodiscard]] static bool WriteProjectorParameters(const ComposedProgram& program, ParameterQword* output,
                                                       uint32_t capacity, const HwLayer* layerBase,
                                                       uint32_t layerStride, const DrawPair* textures,
                                                       uint32_t textureCount, uint32_t& count, float fadeFactor);
    // The static-mesh form: the second part of the description, with the caller's projector records and one
    // quadword of the caller's per projector.
    [[nodiscard]] static bool WriteStaticMeshParameters(const ComposedProgram& program, ParameterQword* output,
                                                        uint32_t capacity, const HwLayer* const* projectors,
                                                        const ParameterQword* projectorQwords, uint32_t projectorCount,
                                                        const DrawPair* textures, uint32_t textureCount,
                                                        uint32_t& count);
};

class MicroprogramCache
{
public:
    // Builds the module code block and fills the code addresses of the module table. Idempotent.
    static void RegisterModules();
    // The cached program of the list and options, or a new one (the list is changed in place: combination, DRAW
    // tags). Null, reported, when the list is larger than a key can hold or names a module outside the table.
    static ComposedProgram* FindOrBuild(ModuleList& list, uint8_t buildFlags, uint32_t drawMode, uint64_t options);
    // Replaces module sequences by the combined modules that stand for them.
    static void CombineModules(ModuleList& list);
    // The DRAW references' parameter quadwords, from the renderer's fogged-pass mask or the one given.
    static void SetupDrawTags(ModuleList& list, uint32_t drawMode);
    static void SetupDrawTags(ModuleList& list, uint32_t drawMode, uint32_t foggedPassMask);
    static void BuildParameterDescription(const ModuleList& list, ComposedProgram& program);
    // Composes the code; false (reported) when a reference names a module outside the table.
    [[nodiscard]] static bool BuildProgram(ModuleList& list, ComposedProgram& program);

    // Start-up: the resident modules through a packet in the scratchpad, then the direct-kick program.
    static void UploadResidentModules();
    // The program's VU1 address, uploading it first (into the frame's list, or the builder given) when absent;
    // kVuNotResident, with nothing written, for a refused program.
    static uint32_t MakeResident(ComposedProgram& program);
    static uint32_t MakeResident(ComposedProgram& program, DisplayListBuilder& builder);
    // Runs the direct-kick program on count quadwords (a GS packet).
    static void KickProgram(const void* qwords, uint32_t count);
    static void KickProgram(DisplayListBuilder& builder, const void* qwords, uint32_t count);
    // Frees old programs while the cache holds more code bytes than the budget; 0 frees every one not permanent and
    // unused for four frames.
    static void EvictUnused(uint32_t budget);

    static ComposedProgram* GetDirectKickProgram();
    // The module's resident VU1 address, or -1 (after UploadResidentModules; before, 0 for candidates).
    static int32_t GetResidentSlot(VuModuleId module);
    // The module's code in the block; null for an id outside the table.
    static const uint32_t* GetModuleCode(uint32_t module);
    static const uint32_t* GetScreenEffectCode();
    static uint32_t GetRingPosition();
    static uint32_t GetCacheBytes();
    static int GetProgramCount();
    // How many times programs were freed (never put back): a program kept since the count was read still exists
    // while the count is unchanged.
    static uint32_t GetRemovalCount();

    // Frees every program, the table and the block, and puts the ring back: the state before start-up.
    static void Reset();
};
