#include "ai/agents/AIManager.h"

#include "ai/AILibrary.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/AIManagerServiceContract.h"

namespace
{

// The real manager at the start of a level whose database holds the factions made so far.
struct RealMaker
{
    static constexpr int kStimulusPool = AIStimulusManager::kPoolSize;
    RealMaker() { mLevel.StartLevel(*mManager); }
    AIManagerService& Service() { return *mManager; }
    void Step()
    {
        mTime += AIManager::kStimulusPeriod;
        mManager->UpdateWorld(mTime);
    }
    int DangerAreaCount() const { return mManager->GetDangerAreas().GetCount(); }
    CoreObject* AddFaction(const char* name)
    {
        AIFaction* faction = mLevel.Make<AIFaction>(name);
        mLevel.StartLevel(*mManager);
        return faction;
    }

    AILevelDatabase mLevel;
    Counted<RecordingAIManagerBase> mManager{new RecordingAIManagerBase()};
    float mTime = 0.0f;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(AIManager, AIManagerServiceContract, RealMaker);

// The entities' unnamed danger areas (charges, projectiles) are placed where they say and expire after their time.
TEST(AIManagerService, AnUnnamedDangerAreaIsPlacedAndExpires)
{
    RealMaker maker;
    maker.mManager->ResetClocks(3.0f);
    maker.Service().CreateDangerArea(Vector3(1.0f, 2.0f, 3.0f), 4.0f, 2.0f);
    ASSERT_EQ(maker.mManager->GetDangerAreas().GetCount(), 1);
    const AIDangerArea& area = *maker.mManager->GetDangerAreas()[0];
    EXPECT_EQ(area.mPosition.y, 2.0f);
    EXPECT_EQ(area.mRadius, 4.0f);
    EXPECT_EQ(area.mCreationTime, 3.0f);
    maker.mManager->UpdateWorld(5.5f);
    EXPECT_EQ(maker.mManager->GetDangerAreas().GetCount(), 0);
}
