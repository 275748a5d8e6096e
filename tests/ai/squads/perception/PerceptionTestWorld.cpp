/*
 * Builds the small world the perception tests run in: a recording manager installed as the current
 * one, two factions hostile to each other, and an owner whose knowledge senses through mBody.
 * Tests add things, post their stimuli to the manager, then call Think() and read the knowledge.
 */
#include "tests/ai/squads/perception/PerceptionTestWorld.h"

#include "ai/agents/config/AIIndividualConfig.h"
#include "ai/squads/perception/AIViewThreats.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"

namespace perception_test
{

PerceptionWorld::PerceptionWorld()
{
    mManager.Reset(new RecordingAIManagerBase());
    AIManager::SetCurrent(mManager.Get());
    MsgInit init(nullptr, mLevel.Get());
    mManager->OnInit(init);
    mPreviousService = AIManagerService::Install(mManager.Get());
    mBlue.Reset(mLevel.Make<AIFaction>("Blue"));
    mRed.Reset(mLevel.Make<AIFaction>("Red"));
    mBlue->mEnemies.Add(mRed.Get());
    mRed->mEnemies.Add(mBlue.Get());
    mPerception = MakeDefaultPerception();
    mConfiguration.Reset(mLevel.Make<AIIndividualConfig>("Config"));
    mOwner.mFaction = mBlue.Get();
    mOwner.mEye = mBody.mEye;
    mOwner.mName = "owner";
    mBody.mOwner = Things::Ref(mOwner);
    // Comes last because it takes the perception, the owner and the body set up above.
    mKnowledge.Init(mPerception.Get(), Things::Ref(mOwner), &mBody);
}

PerceptionWorld::~PerceptionWorld()
{
    // Both global registrations are undone before the manager is released, so neither is left
    // pointing at a destroyed object.
    AIManagerService::Install(mPreviousService);
    AIManager::SetCurrent(nullptr);
    mManager.Reset();
}

Thing& PerceptionWorld::Add(const Vector3& position, bool hostile)
{
    Thing& thing = mThings.emplace_back();
    thing.mFaction = hostile ? mRed.Get() : mBlue.Get();
    thing.mPosition = position;
    // Worked out once, here: a thing added at (2, 0, 0) gets its eye at (2, 0, 1.6), and a test
    // that moves the thing must move the eye too.
    thing.mEye = position + Vector3(0.0f, 0.0f, 1.6f);
    thing.mName = "thing" + std::to_string(mThings.size());
    return thing;
}

AIStimulus* PerceptionWorld::PostSight(Thing& thing, uint8_t flags)
{
    return mManager->GetStimuli().PostSight(thing.mPosition, thing.mVelocity, Things::Ref(thing), 0, 0, flags, -1.0f,
                                            1.0f, 1.0f, 0.0f);
}

AIStimulus* PerceptionWorld::PostSound(Thing* thing, const Vector3& at, float loudness, float inner, float outer,
                                       int32_t hostileLevel, uint8_t flags)
{
    // A null thing posts a sound with an empty source reference, as for a noise nobody is tied to.
    return mManager->GetStimuli().PostSound(at, thing != nullptr ? Things::Ref(*thing) : AIObjectRef(), 0, hostileLevel,
                                            flags, -1.0f, loudness, inner, outer, 0.0f);
}

void PerceptionWorld::Think(float dt)
{
    mKnowledge.Update(&mBody, mConfiguration.Get(), dt, 1.0f, 1.0f);
}

std::vector<std::string> PerceptionWorld::Messages() const
{
    std::vector<std::string> names;
    for (const String& name : mKnowledge.GetMessages())
    {
        names.emplace_back(name.GetText());
    }
    return names;
}

} // namespace perception_test
