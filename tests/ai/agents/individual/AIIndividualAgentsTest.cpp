/*
 * Runs the shared agent service contract suite against AIIndividualAgents, with a maker whose
 * constructor builds a level, a current manager and a resource able to produce agents.
 */
#include "ai/agents/individual/AIIndividualAgents.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/AIAgentServiceContract.h"

namespace
{

// The AI's own agents, made by an individual resource of a level with a current manager.
struct RealMaker
{
    RealMaker()
    {
        mManager.Reset(new RecordingAIManagerBase());
        AIManager::SetCurrent(mManager.Get());
        MsgInit init(nullptr, mLevel.Get());
        mManager->OnInit(init);
        mResource.Reset(mLevel.Make<AIIndividualResource>("Guard"));
        mResource->mIsWaypointBased = false;
        mConfiguration.Reset(mLevel.Make<AIIndividualConfig>("Config"));
        // The resource's list holds its configurations with references of its own.
        AddCounted(mResource->mConfigurations, mConfiguration.Get());
        // The condition yields 0, the index of the one configuration just added, so agents made
        // from this resource have a configuration to run with.
        mResource->mConfigurationCondition.Add(AIConditional::kResult, 0, 0.0f);
    }
    ~RealMaker()
    {
        // The agents leave while their manager is still alive and current; only then is the
        // current pointer cleared and this maker's reference given up.
        mManager->RemoveAllAgents();
        AIManager::SetCurrent(nullptr);
        mManager.Reset();
    }

    AIAgentService& Service() { return AIIndividualAgents::Instance(); }
    CoreObject* Resource() { return mResource.Get(); }

    AILevelDatabase mLevel;
    Counted<RecordingAIManagerBase> mManager;
    Counted<AIIndividualResource> mResource;
    Counted<AIIndividualConfig> mConfiguration;
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(AIIndividualAgents, AIAgentServiceContract, RealMaker);
