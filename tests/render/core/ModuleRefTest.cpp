/*
 * Checks the operations on a single module reference: initialising, copying, merging components
 * and appending parameters. References are built by the helpers, changed by one of the static
 * functions and then read field by field. The counts decide which array entries are valid, and
 * several tests look at the edge of that range.
 */
#include "render/core/ModuleRef.h"

#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Four consecutive numbers, so word 0 identifies the quadword: Qword(10) is {10, 11, 12, 13}.
ParameterQword Qword(uint32_t value)
{
    return {{value, value + 1, value + 2, value + 3}};
}

// Does no bounds check, so pass at most eight values. An empty list gives a reference with a kind
// and no quadwords.
ModuleRef WithParameters(uint8_t kind, std::initializer_list<uint32_t> values)
{
    ModuleRef reference = ModuleRef::Make(VuModuleId::AlphaModulate, 3);
    reference.mParameterKind = kind;
    for (uint32_t value : values)
    {
        reference.mParameters[reference.mParameterCount++] = Qword(value);
    }
    return reference;
}

std::vector<uint8_t> Components(const ModuleRef& reference)
{
    return std::vector<uint8_t>(reference.mComponents, reference.mComponents + reference.mComponentCount);
}
} // namespace

TEST(ModuleRef, InitClearsEverythingButTheModuleAndArgument)
{
    ModuleRef reference;
    // Filled with a non-zero pattern first, so a field that Init leaves out shows up as 0xAB bytes
    // instead of passing by luck.
    std::memset(&reference, 0xAB, sizeof(reference));
    ModuleRef::Init(reference, VuModuleId::Draw, 5);
    EXPECT_EQ(reference.GetModule(), VuModuleId::Draw);
    EXPECT_EQ(reference.mArgument, 5);
    EXPECT_EQ(reference.mComponentCount, 0);
    EXPECT_EQ(reference.mParameterKind, 0);
    EXPECT_EQ(reference.mParameterCount, 0);
    EXPECT_EQ(reference.mParameters[7].mWords[3], 0u);
    EXPECT_EQ(reference.mLink, kModuleLinkPlain);
}

TEST(ModuleRef, CopyToTakesTheHeaderAndOnlyTheQuadwordsInUse)
{
    ModuleRef source = WithParameters(kParameterKindCopy, {10, 20});
    source.AddComponent(1);
    // Given more quadwords than the source, so that the leftover ones can be seen. Entries at or
    // beyond mParameterCount are stale and must not be read.
    ModuleRef destination = WithParameters(kParameterKindNone, {1, 2, 3, 4});
    ModuleRef::CopyTo(destination, source);
    EXPECT_EQ(destination.mParameterCount, 2);
    EXPECT_EQ(destination.mParameterKind, kParameterKindCopy);
    EXPECT_EQ(Components(destination), std::vector<uint8_t>{1});
    EXPECT_EQ(destination.mParameters[1].mWords[0], 20u);
    // The destination's third quadword is not the source's: it was not copied.
    EXPECT_EQ(destination.mParameters[2].mWords[0], 3u);
}

TEST(ModuleRef, MergeComponentsAppendsOnlyComponentsNotYetRead)
{
    ModuleRef destination = ModuleRef::Make(VuModuleId::Init);
    destination.AddComponent(1);
    destination.AddComponent(3);
    ModuleRef source = ModuleRef::Make(VuModuleId::Stq0);
    for (uint8_t component : {3, 0, 4, 1, 2})
    {
        source.AddComponent(component);
    }
    ModuleRef::MergeComponents(destination, source);
    // Going through 3, 0, 4, 1, 2: 3 and 1 are already present, 0 is not taken over, and 4 and 2
    // are appended in the source's order.
    EXPECT_EQ(Components(destination), (std::vector<uint8_t>{1, 3, 4, 2}));
}

TEST(ModuleRef, AppendParametersTakesASetKindAndAppendsTheQuadwords)
{
    ModuleRef destination = WithParameters(kParameterKindCopy, {1});
    // A source without a kind leaves the destination's kind alone but still adds its quadwords,
    // giving 1 + 2 = 3.
    ModuleRef::AppendParameters(destination, WithParameters(kParameterKindNone, {5, 9}));
    EXPECT_EQ(destination.mParameterKind, kParameterKindCopy);
    // The reverse case: the kind is replaced although there is nothing to append, and the three
    // quadwords stay.
    ModuleRef::AppendParameters(destination, WithParameters(kParameterKindFadeRange, {}));
    EXPECT_EQ(destination.mParameterKind, kParameterKindFadeRange);
    ASSERT_EQ(destination.mParameterCount, 3);
    EXPECT_EQ(destination.mParameters[0].mWords[0], 1u);
    EXPECT_EQ(destination.mParameters[2].mWords[0], 9u);
}

// Eight quadwords fill a reference: what does not fit is left out and reported, never written past it.
TEST(ModuleRef, AppendParametersStopsAtEightQuadwords)
{
    // Has to exist before the append, so that its report is captured.
    SystemReportCapture reports;
    ModuleRef destination = WithParameters(kParameterKindCopy, {1, 2, 3, 4, 5, 6});
    // 6 + 3 = 9 is one too many: 7 and 8 fill the last two places and 9 is dropped.
    ModuleRef::AppendParameters(destination, WithParameters(kParameterKindNone, {7, 8, 9}));
    EXPECT_EQ(destination.mParameterCount, kModuleRefMaxParameters);
    EXPECT_EQ(destination.mParameters[7].mWords[0], 8u);
    EXPECT_EQ(destination.mLink, kModuleLinkPlain);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
}
