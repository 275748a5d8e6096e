#pragma once

#include "ai/agents/AISignalType.h"
#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/agents/config/AIIndividualResource.h"
#include "ai/agents/individual/AIIndividual.h"
#include "ai/bodies/AIBodyInterface.h"
#include "ai/bodies/AIPosture.h"
#include "ai/bodies/skills/AISkillBase.h"
#include "ai/squads/perception/AIFaction.h"
#include "base/containers/Counted.h"
#include "entity/services/AIManagerService.h"
#include "tests/ai/AITestAgents.h"
#include "tests/ai/agents/AISoldierBody.h"
#include "tests/ai/bodies/AIBodyTestFakes.h"
#include "tests/ai/squads/perception/ScriptedPerceiver.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace individual_test
{

// A manager that counts the individuals it is told are disabled and enabled again.
class CountingManager : public RecordingAIManagerBase
{
public:
    void OnIndividualDisabled(AIAgent* agent) override
    {
        ++mDisabled;
        RecordingAIManagerBase::OnIndividualDisabled(agent);
    }
    void OnIndividualEnabled(AIAgent* agent) override
    {
        ++mEnabled;
        RecordingAIManagerBase::OnIndividualEnabled(agent);
    }

    int mDisabled = 0;
    int mEnabled = 0;
};

// An individual that writes the name of every typed line handed to Say into the trace.
class SayingIndividual : public AIIndividual
{
public:
    using AIIndividual::Say;
    void Say(const AISignal& line) override
    {
        if (line.mType != nullptr && mSaid != nullptr)
        {
            mSaid->push_back(line.mType->GetName().GetText());
        }
        AIIndividual::Say(line);
    }

    std::vector<std::string>* mSaid = nullptr;
};

// A skill that takes the idle goal and holds on to the body while mCanStop is off.
class HoldingSkill : public AISkillBase
{
public:
    void SetBody(AIBodyInterface*) override {}
    uint32_t GetBodyParts() const override { return 1; }
    bool CanRun(const AIBodyGoalContainer&) const override { return true; }
    bool CanExecute(const AIBodyGoal* goal) const override;
    bool CanStop(const AIBodyGoalContainer&) const override { return mCanStop; }
    void Update(const AIFrameTime&, AIBodyGoalContainer&) override {}

    bool mCanStop = true;
};

// Individuals of faction Blue (and their Red enemies) in a level with a current, installed AI manager whose signal
// manager knows a type for every line the tests look for.
class IndividualWorld : public testing::Test
{
protected:
    IndividualWorld();
    ~IndividualWorld() override;

    // A Blue (or Red) humanoid at the position, alive, with a named line type per call.
    Thing& AddThing(const Vector3& position, bool hostile = false);
    // A line type of that name for voice 0.
    AISignalType* AddLine(const char* name, float priority = 0.5f, float lifetime = 2.0f);
    // An individual of the resource (mResource unless given), attached to a new body at the thing's place and added
    // to the manager.
    SayingIndividual& AddIndividual(Thing& thing, AIIndividualResource* resource = nullptr);
    SoldierBody& BodyOf(const AIIndividual& individual);
    void SetTime(float time);
    // One think of the individual with the period 0.2 at the manager's game time.
    void Think(AIIndividual& individual);

    AILevelDatabase mLevel;
    Counted<CountingManager> mManager;
    AIManagerService* mPreviousService = nullptr;
    Counted<AIFaction> mBlue;
    Counted<AIFaction> mRed;
    Counted<AIIndividualResource> mResource;
    Counted<AIIndividualConfig> mConfiguration;
    std::deque<Thing> mThings;
    std::vector<Counted<SayingIndividual>> mIndividuals;
    std::vector<Counted<SoldierBody>> mBodies;
    std::vector<std::string> mSaid;
};

} // namespace individual_test
