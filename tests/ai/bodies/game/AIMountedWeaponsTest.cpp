/*
 * Runs the shared mounted weapon service contract against the real AIMountedWeapons instance, then
 * checks its link to an agent's goal container directly. The contract suite gets the service,
 * agent, skills and body through RealMaker, whose constructor registers the AI library and both
 * skill classes first. The service is a single instance shared by the tests, while agents and
 * their containers are made anew.
 */
#include "ai/bodies/game/AIMountedWeapons.h"

#include "ai/AILibrary.h"
#include "ai/bodies/AIBodyGoalContainer.h"
#include "ai/bodies/game/AIBodyHumanoidZor.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "core/object/ClassRegistry.h"
#include "tests/ai/AITestAgents.h"
#include "tests/support/AIMountedWeaponServiceContract.h"

// Two skill classes of their own names, as the game's skills are found.
class ContractSkillA : public AISkillBase
{
    DROVMARK_DECLARE_CLASS(ContractSkillA)

public:
    void SetBody(AIBodyInterface*) override {}
    uint32_t GetBodyParts() const override { return 0; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal*) const override { return false; }
    bool CanStop(const AIBodyGoalContainer&) const override { return true; }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override {}
};

// Inherits all behaviour from ContractSkillA, so the two differ only in class identity, which is
// what a lookup by name needs.
class ContractSkillB : public ContractSkillA
{
    DROVMARK_DECLARE_CLASS(ContractSkillB)
};

DROVMARK_DEFINE_CLASS(ContractSkillA, AISkillBase) {}
DROVMARK_DEFINE_CLASS(ContractSkillB, ContractSkillA) {}

namespace
{

// An individual's stand-in: an agent with a goal container.
class ContainerAgent : public ScriptedAgent
{
public:
    // The container is a member of the agent, so the returned pointer is good only while the agent
    // lives.
    AIBodyGoalContainer* GetBodyGoalContainer() override { return &mContainer; }
    AIBodyGoalContainer mContainer;
};

struct RealMaker
{
    RealMaker()
    {
        RegisterAI();
        ClassRegistry::RegisterClass(&ContractSkillA::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&ContractSkillB::StaticClassDescriptor);
    }
    AIMountedWeaponService& Service() { return AIMountedWeapons::Instance(); }
    CoreObject* Agent() { return mAgent.Get(); }
    Counted<CoreObject> MakeSkill(int index)
    {
        // Index 0 gives A and any other index gives B; SkillName must keep the same mapping.
        return index == 0 ? Counted<CoreObject>(new ContractSkillA) : Counted<CoreObject>(new ContractSkillB);
    }
    const char* SkillName(int index) { return index == 0 ? "ContractSkillA" : "ContractSkillB"; }
    Counted<CoreObject> MakeBody() { return Counted<CoreObject>(new AIBodyHumanoidZor); }

    Counted<ContainerAgent> mAgent{new ContainerAgent};
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(AIMountedWeapons, AIMountedWeaponServiceContract, RealMaker);

namespace
{

TEST(AIMountedWeapons, RegisterAIInstallsTheServiceAndTheSkillSwapReachesTheContainer)
{
    RegisterAI();
    EXPECT_EQ(AIMountedWeaponService::Get(), &AIMountedWeapons::Instance());
    Counted<ContainerAgent> agent(new ContainerAgent);
    agent->mContainer.AddSkill(new ContractSkillA);
    // Skills of no skill class are left out of the container.
    Array<Counted<CoreObject>> mixed;
    mixed.Add(Counted<CoreObject>(new CoreObject));
    mixed.Add(Counted<CoreObject>(new ContractSkillB));
    // The container already holds one skill; of the two passed here only ContractSkillB is a
    // skill, so the count becomes 1 + 1 = 2.
    AIMountedWeapons::Instance().AddSkills(agent.Get(), mixed);
    EXPECT_EQ(agent->mContainer.GetSkills().GetCount(), 2);
    // A body that is no AI body leaves the agent without one.
    Counted<CoreObject> notABody(new CoreObject);
    AIMountedWeapons::Instance().SetBody(agent.Get(), notABody.Get());
    EXPECT_EQ(agent->mContainer.GetBody(), nullptr);
}

} // namespace
