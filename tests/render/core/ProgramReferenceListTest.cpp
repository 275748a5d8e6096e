#include "render/core/ProgramReferenceList.h"

#include "render/core/MicroprogramCache.h"
#include "tests/render/core/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Programs are only compared by address here.
ComposedProgram* Fake(int i)
{
    static ComposedProgram programs[8];
    return &programs[i];
}

std::vector<uint64_t> Keys(const ProgramReferenceList& list)
{
    std::vector<uint64_t> keys;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        keys.push_back(list[i].mKey);
    }
    return keys;
}
} // namespace

TEST(ProgramReferenceList, PurgeRemovesTheProgramsFromEveryListLastEntryFillingTheGap)
{
    ProgramReferenceList a;
    ProgramReferenceList b;
    for (uint64_t key = 0; key < 5; ++key)
    {
        a.Add(key, Fake(int(key)));
    }
    b.Add(10, Fake(1));
    b.Add(11, Fake(6));
    // Entry 4 moves into the place of 1 and is purged in its turn; 3 then takes the place.
    ComposedProgram* evicted[] = {Fake(1), Fake(4)};
    ProgramReferenceList::PurgePrograms(evicted, 2);
    EXPECT_EQ(Keys(a), (std::vector<uint64_t>{0, 3, 2}));
    EXPECT_EQ(Keys(b), std::vector<uint64_t>{11});
    EXPECT_EQ(a.Find(2), Fake(2));
    EXPECT_EQ(a.Find(4), nullptr);
}

TEST(ProgramReferenceList, AListLeftEmptyGivesItsBlockBack)
{
    ProgramReferenceList list;
    list.Add(1, Fake(0));
    ComposedProgram* evicted[] = {Fake(0)};
    ProgramReferenceList::PurgePrograms(evicted, 1);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ProgramReferenceList, ListsRegisterWhileTheyLive)
{
    int before = ProgramReferenceList::GetRegisteredCount();
    auto first = std::make_unique<ProgramReferenceList>();
    auto second = std::make_unique<ProgramReferenceList>();
    EXPECT_EQ(ProgramReferenceList::GetRegisteredCount(), before + 2);
    // The first one goes: the second takes its slot and is still purged.
    first.reset();
    second->Add(3, Fake(3));
    ComposedProgram* evicted[] = {Fake(3)};
    ProgramReferenceList::PurgePrograms(evicted, 1);
    EXPECT_EQ(second->GetCount(), 0);
    second.reset();
    EXPECT_EQ(ProgramReferenceList::GetRegisteredCount(), before);
}

// The cache's eviction frees programs: no reference list may keep one.
TEST_F(RendererTest, EvictionTakesItsProgramsOutOfTheReferenceLists)
{
    HwRenderer* renderer = HwRenderer::Get();
    ASSERT_EQ(renderer->Init(SmallDisplay()), 1);
    ModuleList list;
    list.Add(ModuleRef::Make(VuModuleId::Init));
    list.Add(ModuleRef::Make(VuModuleId::AlphaFog));
    ComposedProgram* program = MicroprogramCache::FindOrBuild(list, 0, 4, 0x1234);
    ASSERT_NE(program, nullptr);
    program->mLastUseFrame = gRendererFrameCounter;
    ProgramReferenceList references;
    references.Add(0x1234, program);
    references.Add(0x99, MicroprogramCache::GetDirectKickProgram());
    gRendererFrameCounter += 5;
    MicroprogramCache::EvictUnused(0);
    EXPECT_EQ(references.Find(0x1234), nullptr);
    // The permanent direct-kick program stays, and so does its entry.
    EXPECT_EQ(references.Find(0x99), MicroprogramCache::GetDirectKickProgram());
}
