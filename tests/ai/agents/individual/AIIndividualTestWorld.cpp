/*
 * Builds the small AI world the individual tests run in: a counting manager made current and
 * installed as the service, two factions that are enemies of each other, and a default resource
 * with one configuration. Tests add things first and then individuals on them; a body points at
 * its thing, and the individuals write the lines they say into the shared mSaid. Think runs one
 * individual at the manager's clock, which SetTime sets.
 */
#include "tests/ai/agents/individual/AIIndividualTestWorld.h"

#include "ai/agents/AIManager.h"
#include "ai/agents/AISignalManager.h"
#include "ai/agents/AITimeSlice.h"
#include "ai/bodies/goals/AIBodyGoal.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "tests/ai/AITestConditionals.h"

namespace individual_test
{

// Compares the hash of the goal's own class name, so a class derived from the idle goal with its
// own descriptor is not taken. Null is refused.
bool HoldingSkill::CanExecute(const AIBodyGoal* goal) const
{
    return goal != nullptr &&
           goal->GetClassDescriptor()->GetNameHash() == AIBodyGoalIdle::StaticClassDescriptor.GetNameHash();
}

IndividualWorld::IndividualWorld()
{
    mManager.Reset(new CountingManager());
    AIManager::SetCurrent(mManager.Get());
    MsgInit init(nullptr, mLevel.Get());
    mManager->OnInit(init);
    mManager->ResetClocks(0.0f);
    mPreviousService = AIManagerService::Install(mManager.Get());
    mBlue.Reset(mLevel.Make<AIFaction>("Blue"));
    mRed.Reset(mLevel.Make<AIFaction>("Red"));
    mBlue->mEnemies.Add(mRed.Get());
    mRed->mEnemies.Add(mBlue.Get());
    mConfiguration.Reset(mLevel.Make<AIIndividualConfig>("Config"));
    mResource.Reset(mLevel.Make<AIIndividualResource>("Soldier"));
    mResource->mIsWaypointBased = false;
    AddCounted(mResource->mConfigurations, mConfiguration.Get());
    mResource->mConfigurationCondition = AssembleConditional("result 0");
}

IndividualWorld::~IndividualWorld()
{
    // The agents leave while the manager is still current and installed; the manager itself is
    // released last.
    for (Counted<SayingIndividual>& individual : mIndividuals)
    {
        mManager->DropAgent(individual.Get());
    }
    mManager->RemoveAllAgents();
    mIndividuals.clear();
    AIManagerService::Install(mPreviousService);
    AIManager::SetCurrent(nullptr);
    mManager.Reset();
}

Thing& IndividualWorld::AddThing(const Vector3& position, bool hostile)
{
    // A deque keeps references to its elements valid when it grows at the end, and the bodies'
    // mThing pointers rely on that.
    Thing& thing = mThings.emplace_back();
    thing.mFaction = hostile ? mRed.Get() : mBlue.Get();
    thing.mPosition = position;
    thing.mEye = position + Vector3(0.0f, 0.0f, 1.6f);
    thing.mName = "thing" + std::to_string(mThings.size());
    return thing;
}

AISignalType* IndividualWorld::AddLine(const char* name, float priority, float lifetime)
{
    auto* type = new AISignalType();
    (void)type->SetName(String(name));
    type->mPriority = priority;
    type->mLifetime = lifetime;
    type->mDelay = 0.0f;
    mManager->GetSignalManager()->AddObject(type);
    return type;
}

SayingIndividual& IndividualWorld::AddIndividual(Thing& thing, AIIndividualResource* resource)
{
    Counted<SayingIndividual> individual(new SayingIndividual());
    individual->mSaid = &mSaid;
    Counted<SoldierBody> body(new SoldierBody());
    body->mThing = &thing;
    // With no resource given and mResource emptied by a test, the individual stays unconfigured.
    AIIndividualResource* used = resource != nullptr ? resource : mResource.Get();
    if (used != nullptr)
    {
        used->ApplyTo(*individual);
    }
    individual->Attach(body.Get(), Ref(thing), true);
    mManager->AddAgent(individual.Get());
    mBodies.push_back(body);
    mIndividuals.push_back(individual);
    return *individual;
}

SoldierBody& IndividualWorld::BodyOf(const AIIndividual& individual)
{
    return *static_cast<SoldierBody*>(individual.GetBodyInterface());
}

void IndividualWorld::SetTime(float time)
{
    mManager->ResetClocks(time);
}

void IndividualWorld::Think(AIIndividual& individual)
{
    AITimeSlice slice;
    slice.mTime = mManager->GetGameTime();
    slice.mPeriod = 0.2f;
    individual.Update(slice);
}

} // namespace individual_test
