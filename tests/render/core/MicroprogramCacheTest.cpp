/*
 * Checks how lists of VU microcode modules become composed programs and how those programs reach
 * micro memory. The tests build a ModuleList, hand it to the MicroprogramCache, and compare
 * instruction words, kind words and entry points with values worked out by hand. Upload tests
 * write into a LocalList and read its words back, or look into Vu1 after a transfer. The cache is
 * shared static state, so the exact program counts need it to be empty when a test starts, and
 * ring addresses depend on the order of the MakeResident calls.
 */
#include "tests/render/core/RendererTestSupport.h"

#include "host/gs/Vu1.h"
#include "render/core/DisplayListBuilder.h"
#include "render/core/VuModuleTable.h"

#include <cstring>
#include <vector>

namespace
{
// Makes bare references, with neither components nor parameters. Tests that look up equal lists
// build a fresh one for each call, because SetupDrawTags and CombineModules change the list they
// are given in place.
ModuleList MakeList(std::initializer_list<VuModuleId> modules)
{
    ModuleList list;
    for (VuModuleId module : modules)
    {
        list.Add(ModuleRef::Make(module));
    }
    return list;
}

// The four repeated-digit words are a placeholder: a test can tell whether the tag setup replaced
// them or left the reference alone.
ModuleRef Draw(uint8_t kind)
{
    ModuleRef reference = ModuleRef::Make(VuModuleId::Draw);
    reference.mParameterKind = kind;
    reference.mParameterCount = 1;
    reference.mParameters[0] = {{0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xDDDDDDDD}};
    return reference;
}

std::vector<uint32_t> Words(const ParameterQword& q)
{
    return {q.mWords[0], q.mWords[1], q.mWords[2], q.mWords[3]};
}

// An instruction is 64 bits, stored as two words with the lower half first: instruction 4 has its
// lower word at mCode[8] and its upper word at mCode[9]. There is no bounds check, so the index
// must be below the program's size.
uint32_t Lower(const ComposedProgram& program, uint32_t instruction)
{
    return program.mCode[2 * instruction];
}
uint32_t Upper(const ComposedProgram& program, uint32_t instruction)
{
    return program.mCode[2 * instruction + 1];
}

// A builder over a buffer of the test's.
struct LocalList
{
    // The 16 extra bytes leave room to move the start up to a quadword boundary and still have the
    // full 8192 bytes behind it. The builder points into mBytes, so the vector must not be resized
    // afterwards.
    LocalList() : mBytes(8192 + 16)
    {
        std::memset(&mBuilder, 0, sizeof(mBuilder));
        // Rounds up to a multiple of 16: an address ending in 0x8 becomes 0x17 after the addition
        // and 0x10 after the mask, while an aligned address stays as it is.
        uintptr_t start = (reinterpret_cast<uintptr_t>(mBytes.data()) + 15) & ~uintptr_t(15);
        mBuilder.Begin(reinterpret_cast<void*>(start), 8192);
    }
    // The index counts 32-bit words from the start of the buffer, not bytes or quadwords, so
    // callers divide GetBytesWritten() by 4 first.
    uint32_t Word(uint32_t index) const
    {
        uint32_t word;
        std::memcpy(&word, mBuilder.mStart + 4 * index, 4);
        return word;
    }
    std::vector<uint8_t> mBytes;
    DisplayListBuilder mBuilder;
};

using MicroprogramCacheTest = RendererTest;
} // namespace

TEST(VuModuleTable, SizesAndResidentCandidatesFillTheBottomOfMicroMemory)
{
    uint32_t ring = 0;
    int candidates = 0;
    for (uint32_t id = 0; id < kVuModuleCount; ++id)
    {
        const VuModuleInfo& info = GetVuModuleInfo(VuModuleId(id));
        if (info.mResidentCandidate)
        {
            // The 2 is the JR and NOP that follow a resident module so that it can return to its
            // caller.
            ring += info.mSize + 2;
            ++candidates;
        }
    }
    EXPECT_EQ(candidates, 22);
    // The ring begins directly above the resident modules. Changing a candidate's size, or which
    // modules are candidates, therefore means changing kVuRingBase as well.
    EXPECT_EQ(ring, kVuRingBase);
    EXPECT_EQ(GetVuModuleInfo(VuModuleId::ClipTristrip).mSize, 394u);
    EXPECT_STREQ(GetVuModuleInfo(VuModuleId::CombineLightCubicAlphaDiv2).mName, "COMBINE_LIGHT_CUBIC_ALPHA_DIV_2");
    // Valid indices run from 0 to kVuModuleCount - 1, so the count itself is the first one to be
    // rejected.
    EXPECT_FALSE(IsVuModule(kVuModuleCount));
}

// The GIF tags of DRAW references: the three quadwords of the edge cases, and the second DRAW reading bit 1 of the
// fogged-pass mask.
TEST_F(MicroprogramCacheTest, DrawReferencesGetTheirGifTags)
{
    // The mode lands in bits 15 to 17 of word 1: 0x302E4000 holds 4 there and 0x3024C000 holds 1.
    // Fogging sets bit 20 in words 1 and 3, turning 0x302E4000 into 0x303E4000 and 0x402EC000 into
    // 0x403EC000.
    struct Case
    {
        const char* name;
        uint8_t kind;
        uint32_t mode;
        uint32_t fogMask;
        std::vector<uint32_t> words;
    } cases[] = {
        {"textured strip", kParameterKindDrawTextured, 4, 0, {0x00008000, 0x302E4000, 0x0000F412, 0x402EC000}},
        {"textured strip fogged", kParameterKindDrawTextured, 4, 1, {0x00008000, 0x303E4000, 0x0000F412, 0x403EC000}},
        {"untextured line", kParameterKindDrawUntextured, 1, 0, {0x00008000, 0x3024C000, 0x0000F41F, 0x3024C000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleList list = MakeList({VuModuleId::Init});
        list.Add(Draw(c.kind));
        // Works in place. The draw kind selects the tag and is then replaced by the copy kind, so
        // the finished quadword is treated from here on like an ordinary parameter.
        MicroprogramCache::SetupDrawTags(list, c.mode, c.fogMask);
        EXPECT_EQ(Words(list[1].mParameters[0]), c.words);
        EXPECT_EQ(list[1].mParameterKind, kParameterKindCopy);
        EXPECT_EQ(list[1].mParameterCount, 1);
    }

    ModuleList two = MakeList({VuModuleId::Init});
    two.Add(Draw(kParameterKindDrawTextured));
    two.Add(Draw(kParameterKindDrawTextured));
    // Mask 0x2 has bit 0 clear and bit 1 set, so the first DRAW stays unfogged and the second is
    // fogged. The bit follows the order of the DRAWs, not their list index, which is 1 and 2 here.
    MicroprogramCache::SetupDrawTags(two, 4, 0x2);
    EXPECT_EQ(two[1].mParameters[0].mWords[1], 0x302E4000u);
    EXPECT_EQ(two[2].mParameters[0].mWords[1], 0x303E4000u);
}

TEST_F(MicroprogramCacheTest, ListStartingWithInitMulti3PlusKeepsItsDrawsAndGetsTwoEndKinds)
{
    ModuleList list = MakeList({VuModuleId::InitMulti3Plus});
    list.Add(Draw(kParameterKindDrawTextured));
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, 4, 0);
    ASSERT_NE(program, nullptr);
    // The placeholder is still there. Had the tag setup run on this list, word 0 would be
    // 0x00008000.
    EXPECT_EQ(list[1].mParameters[0].mWords[0], 0xAAAAAAAAu);
    // The DRAW still has a parameter count of 1, yet adds nothing to the template.
    EXPECT_EQ(program->mTemplateCount, 0);
    const uint32_t* kinds = program->GetKindWords();
    EXPECT_EQ(kinds[0], kParameterKindEnd);
    EXPECT_EQ(kinds[1], kParameterKindEnd);
}

TEST_F(MicroprogramCacheTest, AdjacentCopyKindsMergeIntoOneKindWord)
{
    ModuleList list = MakeList({VuModuleId::Init});
    ModuleRef first = ModuleRef::Make(VuModuleId::AlphaFixed, 3);
    first.mParameterKind = kParameterKindCopy;
    first.mParameterCount = 1;
    ModuleRef second = ModuleRef::Make(VuModuleId::StqEnvy, 4);
    second.mParameterKind = kParameterKindCopy;
    second.mParameterCount = 2;
    list.Add(first);
    // LightUnlit has no parameters, so it does not separate the two copy references: what counts
    // is being neighbours among the references that carry parameters.
    list.Add(ModuleRef::Make(VuModuleId::LightUnlit));
    list.Add(second);
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, 6, 0);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->mTemplateCount, 3);
    const uint32_t* kinds = program->GetKindWords();
    // Both 3s are the summed quadword count, 1 + 2, and not the argument 3 given to AlphaFixed.
    // The shifts bind tighter than the ORs, so no parentheses are needed.
    EXPECT_EQ(kinds[0], kParameterKindCopy | 3u << 16 | 3u << 24);
    EXPECT_EQ(kinds[1], kParameterKindEnd);
}

TEST_F(MicroprogramCacheTest, SequencesBecomeTheirCombinedModules)
{
    struct Case
    {
        const char* name;
        std::vector<VuModuleId> in;
        std::vector<VuModuleId> out;
    } cases[] = {
        {"rgb then alpha", {VuModuleId::CopyRgb, VuModuleId::CopyAlpha}, {VuModuleId::CopyRgba}},
        {"the longest run wins",
         {VuModuleId::Init, VuModuleId::AlphaNone, VuModuleId::AlphaMul2, VuModuleId::AlphaFadeRange,
          VuModuleId::RgbXAlpha, VuModuleId::Draw},
         {VuModuleId::Init, VuModuleId::CombineAlphaNoneAlphaMul2AlphaFadeRangeRgbXAlpha, VuModuleId::Draw}},
        {"repeatedly",
         {VuModuleId::CopyRgb, VuModuleId::CopyAlpha, VuModuleId::LightUnlit, VuModuleId::AlphaDiv2},
         {VuModuleId::CopyRgba, VuModuleId::CombineLightUnlitAlphaDiv2}},
        {"out of order stays",
         {VuModuleId::CopyAlpha, VuModuleId::CopyRgb},
         {VuModuleId::CopyAlpha, VuModuleId::CopyRgb}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleList list;
        for (VuModuleId module : c.in)
        {
            // The same argument on each input means the check below holds whichever member of a
            // run supplies it. The next test uses different arguments to settle that.
            list.Add(ModuleRef::Make(module, 7));
        }
        MicroprogramCache::CombineModules(list);
        // Must be an ASSERT: the loop indexes c.out by the list's count, so a longer list would
        // read past the expected vector.
        ASSERT_EQ(list.GetCount(), int(c.out.size()));
        for (int i = 0; i < list.GetCount(); ++i)
        {
            EXPECT_EQ(list[i].GetModule(), c.out[size_t(i)]) << i;
            EXPECT_EQ(list[i].mArgument, 7);
        }
    }
}

TEST_F(MicroprogramCacheTest, CombinedReferenceCarriesTheRunsComponentsAndParameters)
{
    // The two references differ in argument, components and parameters, so each check below shows
    // where the combined value came from: the argument 2 is the first one's, the kind 9 and its
    // quadword are the second's.
    ModuleList list;
    ModuleRef none = ModuleRef::Make(VuModuleId::AlphaNone, 2);
    none.mComponents[0] = 3;
    none.mComponentCount = 1;
    ModuleRef div = ModuleRef::Make(VuModuleId::AlphaDiv2, 5);
    div.mComponents[0] = 3;
    div.mComponents[1] = 1;
    div.mComponentCount = 2;
    div.mParameterKind = 9;
    div.mParameterCount = 1;
    div.mParameters[0] = {{1, 2, 3, 4}};
    list.Add(none);
    list.Add(div);
    MicroprogramCache::CombineModules(list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list[0].GetModule(), VuModuleId::CombineAlphaNoneAlphaDiv2);
    EXPECT_EQ(list[0].mArgument, 2);
    // Component 3 is in both references and is kept once: {3} joined with {3, 1} gives two
    // entries, not three.
    EXPECT_EQ(list[0].mComponentCount, 2);
    EXPECT_EQ(list[0].mParameterKind, 9);
    EXPECT_EQ(list[0].mParameterCount, 1);
    EXPECT_EQ(list[0].mParameters[0].mWords[3], 4u);
}

TEST_F(MicroprogramCacheTest, EqualListsFindTheFirstProgramUnlessTheOptionsDiffer)
{
    ModuleList a = MakeList({VuModuleId::Init, VuModuleId::LightUnlit});
    ModuleList b = MakeList({VuModuleId::Init, VuModuleId::LightUnlit});
    ModuleList c = MakeList({VuModuleId::Init, VuModuleId::LightUnlit});
    ComposedProgram* first = MicroprogramCache::FindOrBuild(a, 0, 4, 0x1234);
    ComposedProgram* again = MicroprogramCache::FindOrBuild(b, 0, 4, 0x1234);
    // The module list and the other arguments are the same as before. The last argument alone,
    // 0x1235 against 0x1234, is enough to make a separate program.
    ComposedProgram* other = MicroprogramCache::FindOrBuild(c, 0, 4, 0x1235);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_NE(other, first);
    EXPECT_EQ(MicroprogramCache::GetProgramCount(), 2);
}

// A module of five or more instructions used twice is shared: the first use is entered by BAL and IADDIU and ends
// with JR vi15, the second is a BAL to it. Shorter ones are copied twice. Every program ends with the E bit and has
// an even size.
TEST_F(MicroprogramCacheTest, RepeatedModulesAreSharedOrCopied)
{
    ModuleList shared = MakeList({VuModuleId::InitDirect, VuModuleId::LightUnlit, VuModuleId::LightUnlit});
    ComposedProgram* program = MicroprogramCache::FindOrBuild(shared, 0, 6, 0);
    ASSERT_NE(program, nullptr);
    const uint32_t unlit = 11;
    // INIT_DIRECT (2), BAL + IADDIU, the body, JR + NOP, BAL + NOP, E + NOP: 2 + 2 + 11 + 2 + 2 + 2 = 21 -> 22.
    EXPECT_EQ(program->mSize, 22u);
    EXPECT_EQ(Lower(*program, 2), 0x420F0001u);
    // The IADDIU sits in the delay slot of the BAL at 2, which has just put the return address 4
    // into vi15. Adding 11 + 2 = 13 makes it 17, so the JR at the end of the body skips itself and
    // its NOP and continues with the second use. Without the addition the body would return to its
    // own start.
    EXPECT_EQ(Lower(*program, 3), 0x100F7800u + unlit + 2);
    EXPECT_EQ(Lower(*program, 4), VuHostCallWord(VuModuleHostCall(VuModuleId::LightUnlit)));
    EXPECT_EQ(Lower(*program, 4 + unlit), 0x48007800u);
    // The BAL at 17 lands on the body at 4: offset 4 - 18.
    EXPECT_EQ(Lower(*program, 17), 0x420F0000u | (uint32_t(4 - 18) & 0x7FF));
    // The second BAL leaves 19 in vi15, so the shared body returns to the instruction with the E
    // bit. One more instruction runs after an E bit, which is the NOP at 20.
    EXPECT_EQ(Upper(*program, 19), 0x400002FFu);
    // Padding: 21 instructions are rounded up to 22 so that the program fills whole quadwords of
    // two instructions.
    EXPECT_EQ(Lower(*program, 21), kVuLowerNop);

    ModuleList copied = MakeList({VuModuleId::InitDirect, VuModuleId::InitDirect});
    ComposedProgram* twice = MicroprogramCache::FindOrBuild(copied, 0, 6, 0);
    ASSERT_NE(twice, nullptr);
    // Two copies of 2 instructions plus the ending pair make 6, which is already even and gets no
    // padding.
    EXPECT_EQ(twice->mSize, 6u);
    EXPECT_EQ(Lower(*twice, 0), VuHostCallWord(VuModuleHostCall(VuModuleId::InitDirect)));
    EXPECT_EQ(Lower(*twice, 2), VuHostCallWord(VuModuleHostCall(VuModuleId::InitDirect)));
    EXPECT_EQ(Upper(*twice, 4), 0x400002FFu);
}

TEST_F(MicroprogramCacheTest, EntryPointsOfTheStoppingModulesAreRecorded)
{
    ModuleList list = MakeList({VuModuleId::Init, VuModuleId::InitProjectors, VuModuleId::InitMulti3Plus});
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, 4, 0);
    ASSERT_NE(program, nullptr);
    // Init takes 13 instructions, so InitProjectors starts at 13 and its second entry is at 37.
    // InitMulti3Plus follows 28 instructions later, at 41, and its third entry is at 45. Entries
    // are positions in the whole program, not offsets within a module.
    EXPECT_EQ(program->mSecondEntry, 13u + 24);
    EXPECT_EQ(program->mThirdEntry, 13u + 28 + 4);
    EXPECT_EQ(Lower(*program, program->mSecondEntry), VuHostCallWord(kVuHostCallInitProjectorsSecondEntry));
    EXPECT_EQ(Lower(*program, program->mThirdEntry), VuHostCallWord(VuModuleHostCall(VuModuleId::Init)));
    // These E bits lie inside the program, at 14 and 41. Execution stops there and has to be
    // started again at the recorded entry.
    EXPECT_EQ(Upper(*program, 13 + 1), 0x400002FFu);
    EXPECT_EQ(Upper(*program, 13 + 28), 0x400002FFu);
}

TEST_F(MicroprogramCacheTest, ModuleOutsideTheTableIsReportedAndNotBuilt)
{
    ModuleList list = MakeList({VuModuleId::Init});
    ModuleRef bad = ModuleRef::Make(VuModuleId::Init);
    // Written straight into the field, since no VuModuleId names this index.
    bad.mModule = 93;
    list.Add(bad);
    EXPECT_EQ(MicroprogramCache::FindOrBuild(list, 0, 4, 0), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("Module index 93"));
    // The failed build leaves no entry behind that a later lookup could find.
    EXPECT_EQ(MicroprogramCache::GetProgramCount(), 0);
}

// Larger than the ring of micro memory, a program would overwrite the resident modules: it is reported once and
// never uploaded.
TEST_F(MicroprogramCacheTest, ProgramLargerThanTheRingIsRefused)
{
    ModuleList list = MakeList({VuModuleId::ClipTristrip, VuModuleId::ClipLine, VuModuleId::LightFastOmniPrelit,
                                VuModuleId::InitSkinned, VuModuleId::CullMarkProjector, VuModuleId::LightCubicDiffuse,
                                VuModuleId::StqProjectionBacktestAlpha, VuModuleId::InitLegacyQuadList,
                                VuModuleId::LightCubicDiffuseDs});
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, 4, 0);
    // Composing still succeeds: the size limit shows up as a report here and as a refusal in
    // MakeResident, so a non-null program is not necessarily one that can be uploaded.
    ASSERT_NE(program, nullptr);
    EXPECT_GT(program->mSize, kVuRingInstructions);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    LocalList local;
    local.mBuilder.OpenTag(kListTagCnt);
    // Taken after OpenTag, so the tag's own bytes are not mistaken for an upload.
    uint32_t before = local.mBuilder.GetBytesWritten();
    EXPECT_EQ(MicroprogramCache::MakeResident(*program, local.mBuilder), kVuNotResident);
    EXPECT_EQ(local.mBuilder.GetBytesWritten(), before);
    ModuleList again = MakeList({VuModuleId::ClipTristrip, VuModuleId::ClipLine, VuModuleId::LightFastOmniPrelit,
                                 VuModuleId::InitSkinned, VuModuleId::CullMarkProjector, VuModuleId::LightCubicDiffuse,
                                 VuModuleId::StqProjectionBacktestAlpha, VuModuleId::InitLegacyQuadList,
                                 VuModuleId::LightCubicDiffuseDs});
    // An equal list finds the oversized program in the cache instead of composing it again, which
    // is why the report count below is still 1.
    EXPECT_EQ(MicroprogramCache::FindOrBuild(again, 0, 4, 0), program);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
}

// The resident upload through the graphics path: each module with its return pair at its address, odd-sized
// modules without a stray instruction, nothing from the ring base up.
TEST_F(MicroprogramCacheTest, ResidentUploadPlacesModulesAndTheirReturns)
{
    MicroprogramCache::UploadResidentModules();
    Vu1& vu = GraphicsPath::Get().GetVu1();
    EXPECT_EQ(GraphicsPath::Get().GetVif1().GetErrorCount(), 0u);
    EXPECT_EQ(GraphicsPath::Get().GetDmac().GetErrorCount(), 0u);
    EXPECT_EQ(MicroprogramCache::GetRingPosition(), kVuRingBase);
    uint32_t expectedTop = 0;
    for (uint32_t id = 0; id < kVuModuleCount; ++id)
    {
        VuModuleId module = VuModuleId(id);
        const VuModuleInfo& info = GetVuModuleInfo(module);
        int32_t slot = MicroprogramCache::GetResidentSlot(module);
        if (!info.mResidentCandidate)
        {
            EXPECT_EQ(slot, -1) << info.mName;
            continue;
        }
        SCOPED_TRACE(info.mName);
        // Candidates are packed in id order without gaps, each one starting where the previous
        // return pair ended. This is an ASSERT because the slot is used as an address right below,
        // and -1 would turn into a huge one.
        ASSERT_EQ(slot, int32_t(expectedTop));
        EXPECT_EQ(vu.GetLower(uint32_t(slot)), VuHostCallWord(VuModuleHostCall(module)));
        EXPECT_EQ(vu.GetLower(uint32_t(slot) + info.mSize), 0x48007800u);
        EXPECT_EQ(vu.GetLower(uint32_t(slot) + info.mSize + 1), kVuLowerNop);
        expectedTop += info.mSize + 2;
    }
    // The resident area is 999 instructions, an odd number, while transfers move quadwords of two.
    // A padding instruction carried along at the end would land exactly here.
    EXPECT_EQ(vu.GetLower(kVuRingBase), 0u);
    EXPECT_EQ(vu.GetUpper(kVuRingBase), 0u);
    // The direct-kick program calls its resident module.
    ComposedProgram* kick = MicroprogramCache::GetDirectKickProgram();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->mPermanent, 1);
    // Loads the module's address, 713, into vi1. The next instruction is a JALR through vi1 that
    // links in vi15, the register the resident module's JR returns through.
    EXPECT_EQ(Lower(*kick, 0), 0x10010000u + 713);
    EXPECT_EQ(Lower(*kick, 1), 0x4A0F0800u);
}

// Programs go into the ring from its base; one that would run past the end of micro memory starts at the ring base
// of the next lap; a present one costs nothing.
TEST_F(MicroprogramCacheTest, UploadsWrapToTheRingBaseOfTheNextLap)
{
    MicroprogramCache::UploadResidentModules();
    ModuleList big = MakeList({VuModuleId::ClipLine, VuModuleId::LightFastOmniPrelit, VuModuleId::InitSkinned,
                               VuModuleId::CullMarkProjector, VuModuleId::LightCubicDiffuse});
    ModuleList other = MakeList({VuModuleId::ClipLine, VuModuleId::LightFastOmniPrelit, VuModuleId::InitSkinned,
                                 VuModuleId::CullMarkProjector, VuModuleId::LightCubicDiffuseDs});
    ComposedProgram* a = MicroprogramCache::FindOrBuild(big, 0, 4, 0);
    ComposedProgram* b = MicroprogramCache::FindOrBuild(other, 0, 4, 0);
    ASSERT_TRUE(a && b);
    // The test needs a pair that does not fit into one lap. If modules shrink, this stops the test
    // rather than letting it pass without wrapping.
    ASSERT_GT(a->mSize + b->mSize + kVuRingBase, kVuMicroInstructionCount);
    LocalList local;
    EXPECT_EQ(MicroprogramCache::MakeResident(*a, local.mBuilder), kVuRingBase);
    // Marks where a's upload ends. It is compared after the repeated call, and it is also the
    // offset at which b's tag begins.
    uint32_t written = local.mBuilder.GetBytesWritten();
    EXPECT_EQ(MicroprogramCache::MakeResident(*a, local.mBuilder), kVuRingBase);
    EXPECT_EQ(local.mBuilder.GetBytesWritten(), written);
    EXPECT_EQ(MicroprogramCache::MakeResident(*b, local.mBuilder), kVuRingBase);
    // mResidentPosition keeps counting across laps, while MakeResident returns the address within
    // micro memory. That is how b, at the same address as a, can be told to be one lap newer.
    EXPECT_EQ(b->mResidentPosition, kVuRingBase + kVuMicroInstructionCount);
    // b's upload: a REF with FLUSHE and an MPG to 999.
    EXPECT_EQ(local.Word(written / 4 + 2), kVifFlushe);
    // The mask drops bits 16 to 23, the MPG's instruction count, which depends on b's size. The
    // low 16 bits are the load address, 0x3E7 = 999.
    EXPECT_EQ(local.Word(written / 4 + 3) & 0xFF00FFFF, 0x4A0003E7u);
    // a was overwritten by the new lap: it is uploaded again (into the lap after).
    written = local.mBuilder.GetBytesWritten();
    MicroprogramCache::MakeResident(*a, local.mBuilder);
    EXPECT_GT(local.mBuilder.GetBytesWritten(), written);
    EXPECT_EQ(a->mResidentPosition, kVuRingBase + 2 * kVuMicroInstructionCount);
}

// The direct-kick call of a one-quadword packet: STCYCL, UNPACK of two quadwords to 0xB5 relative to the buffer, the
// count 4, the packet, MSCAL; the buffer word flips.
TEST_F(MicroprogramCacheTest, KickProgramOfOneQuadwordSendsCountFour)
{
    MicroprogramCache::UploadResidentModules();
    LocalList local;
    // The program has to be in micro memory before it can be called. Doing this before start is
    // measured also keeps the upload out of the words checked below.
    MicroprogramCache::MakeResident(*MicroprogramCache::GetDirectKickProgram(), local.mBuilder);
    uint32_t start = local.mBuilder.GetBytesWritten() / 4;
    const ParameterQword packet = {{0x8000, 0, 0, 0}};
    local.mBuilder.mVu1Buffer = 0;
    MicroprogramCache::KickProgram(local.mBuilder, &packet, 1);
    // The tag announces 3 quadwords: the count at words 4 to 7, the packet at 8 to 11 and the one
    // starting with the MSCAL at 12. The two VIF codes at words 2 and 3 travel in the tag itself.
    EXPECT_EQ(local.Word(start), 0x10000003u);
    EXPECT_EQ(local.Word(start + 2), kVifStcycl44);
    EXPECT_EQ(local.Word(start + 3), 0x6C02C0B5u);
    EXPECT_EQ(local.Word(start + 4), 4u);
    EXPECT_EQ(local.Word(start + 8), 0x8000u);
    // The kick program was the first upload after the resident modules, so it lies at the ring
    // base, and that is the address MSCAL starts.
    EXPECT_EQ(local.Word(start + 12), 0x14000000u | kVuRingBase);
    EXPECT_EQ(local.mBuilder.mVu1Buffer, kVu1BufferFlip);
    // A second kick returns the buffer word to 0, so the two halves alternate.
    MicroprogramCache::KickProgram(local.mBuilder, &packet, 1);
    EXPECT_EQ(local.mBuilder.mVu1Buffer, 0u);
}

TEST_F(MicroprogramCacheTest, EvictionSparesPermanentAndRecentPrograms)
{
    MicroprogramCache::UploadResidentModules();
    gRendererFrameCounter = 100;
    ModuleList oldList = MakeList({VuModuleId::InitDirect, VuModuleId::LightCubic});
    ModuleList recentList = MakeList({VuModuleId::InitDirect, VuModuleId::LightShadow});
    ComposedProgram* old = MicroprogramCache::FindOrBuild(oldList, 0, 4, 0);
    ComposedProgram* recent = MicroprogramCache::FindOrBuild(recentList, 0, 4, 0);
    ASSERT_TRUE(old && recent);
    // The ages are set by hand: at frame 100 the two programs were last used 10 and 3 frames ago.
    old->mLastUseFrame = 90;
    recent->mLastUseFrame = 97;
    MicroprogramCache::EvictUnused(1);
    // Three programs were cached, counting the direct-kick program that UploadResidentModules had
    // added. The one unused for 10 frames is gone.
    EXPECT_EQ(MicroprogramCache::GetProgramCount(), 2);
    EXPECT_NE(MicroprogramCache::GetDirectKickProgram(), nullptr);
    // Sizes count instructions of 8 bytes each, and the evicted program's bytes must have been
    // subtracted.
    EXPECT_EQ(MicroprogramCache::GetCacheBytes(),
              (MicroprogramCache::GetDirectKickProgram()->mSize + recent->mSize) * 8);
    MicroprogramCache::EvictUnused(0);
    // Even with 0 the recent program stays, because an age of 3 frames still protects it.
    EXPECT_EQ(MicroprogramCache::GetProgramCount(), 2);
    gRendererFrameCounter = 102;
    // At frame 102 the age is 5 and the protection has ended. What remains is the permanent kick
    // program.
    MicroprogramCache::EvictUnused(0);
    EXPECT_EQ(MicroprogramCache::GetProgramCount(), 1);
}
