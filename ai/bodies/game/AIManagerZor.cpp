#include "ai/bodies/game/AIManagerZor.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AISignalManager.h"
#include "core/script/ScriptMessage.h"
#include "entity/actor/Actor.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/services/AIThreatService.h"
#include "entity/services/GameSystemService.h"
#include "entity/view/FirstPerson.h"
#include "weapons/damage/BulletTrails.h"

DROVMARK_DEFINE_CLASS(AIManagerZor, AIManager)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Player Feedback");
    DROVMARK_FLOAT_ATTRIBUTE("Buddy Range", mBuddyRange, 20.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Time Out", mBurstTimeOut, 5.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Great Score", mBurstGreatScore, 0.6f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Good Score", mBurstGoodScore, 0.6f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Okay Score", mBurstOkayScore, 0.2f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Poor Score", mBurstPoorScore, 0.05f);
    DROVMARK_FLOAT_ATTRIBUTE("Spree Time Out", mSpreeTimeOut, 3.0f);
    DROVMARK_INT_ATTRIBUTE("Small Spree Size", mSmallSpreeSize, 3);
    DROVMARK_INT_ATTRIBUTE("Big Spree Size", mBigSpreeSize, 5);
    DROVMARK_ATTRIBUTE_CATEGORY("Hint Feedback");
    DROVMARK_FLOAT_ATTRIBUTE("Behind Threat", mBehindThreat, 0.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Behind Difference", mBehindDifference, 0.2f);
    DROVMARK_FLOAT_ATTRIBUTE("Idle Time Out", mIdleTimeOut, 20.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Buddy Feedback");
    DROVMARK_FLOAT_ATTRIBUTE("Buddy FOV Factor", mBuddyFovFactor, 0.3f);
    DROVMARK_FLOAT_ATTRIBUTE("Low Health", mLowHealth, 0.4f);
    DROVMARK_FLOAT_ATTRIBUTE("Med Health", mMedHealth, 0.8f);
    DROVMARK_NAMED_SCRIPT_METHOD("FindBuddyForFeedback", ScriptFindBuddyForFeedback, "s", "o");
}

AIManagerZor::AIManagerZor() = default;

AIManagerZor::~AIManagerZor() = default;

void AIManagerZor::UpdateWorld(float time)
{
    // The trails' step is the time since the last world update: the bullets have flown that far since.
    BeginNearMissPass();
    BulletTrails::PostFlightStimuli(time - GetGameTime());
    EndNearMissPass();
    AIManager::UpdateWorld(time);
}

void AIManagerZor::ForgetObject(const AIObjectRef& object)
{
    AIManager::ForgetObject(object);
    AIThreatService* threats = AIThreatService::Get();
    GameSystemService* game = GameSystemService::Get();
    if (!object.IsValid() || threats == nullptr || game == nullptr)
    {
        return;
    }
    // The knowledge keeps its threats by entity: an object of none is in no player's.
    Entity* entity = object.Answers().GetEntity(object.mObject);
    if (entity == nullptr)
    {
        return;
    }
    for (int i = 0; i < game->GetPlayerCount(); ++i)
    {
        if (CoreObject* view = game->GetPlayerEntry(i).mView)
        {
            threats->RemoveThreat(view, entity);
        }
    }
}

AIObjectRef AIManagerZor::GetObjectRefByName(const String& name)
{
    GameSystemService* game = GameSystemService::Get();
    EntityManager* entities = game != nullptr ? game->GetEntityManager() : nullptr;
    if (entities == nullptr)
    {
        return AIObjectRef();
    }
    return GetObjectRefOf(entities->FindObject(name, String()));
}

AIObjectRef AIManagerZor::GetObjectRefOf(CoreObject* object)
{
    auto* entity = RttiCast<Entity>(object);
    return entity != nullptr ? entity->GetAIObjectRef() : AIObjectRef();
}

void AIManagerZor::SendScriptEvent(AIAgent* agent, const String& event)
{
    GameSystemService* game = GameSystemService::Get();
    if (ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr)
    {
        queue->PostMessage(event, this, agent, String());
    }
}

bool AIManagerZor::GetFeedbackPlayer(Vector3& position, Array<FeedbackBuddy>& buddies)
{
    buddies.Clear(true);
    GameSystemService* game = GameSystemService::Get();
    if (game == nullptr || game->GetPlayerCount() < 1)
    {
        return false;
    }
    const GamePlayerEntry player = game->GetPlayerEntry(0);
    auto* view = RttiCast<FirstPerson>(player.mView);
    if (player.mActor == nullptr || view == nullptr)
    {
        return false;
    }
    const AIObjectRef self = player.mActor->GetAIObjectRef();
    position = self.Answers().GetPosition(self.mObject);
    for (Actor* actor : view->GetBuddies())
    {
        if (actor == nullptr)
        {
            continue;
        }
        const AIObjectRef reference = actor->GetAIObjectRef();
        FeedbackBuddy buddy;
        buddy.mPosition = reference.Answers().GetPosition(reference.mObject);
        buddy.mAlive = reference.IsAlive();
        buddy.mAgent = RttiCast<AIAgent>(actor->FindAIAgent());
        buddies.Add(buddy);
    }
    return true;
}

AIAgent* AIManagerZor::FindBuddyForFeedback(const String& line)
{
    Vector3 player;
    Array<FeedbackBuddy> buddies;
    AISignalManager* signals = GetSignalManager();
    if (!GetFeedbackPlayer(player, buddies) || signals == nullptr)
    {
        return nullptr;
    }
    // The waypoint visibility between a buddy and the player joins this test with the AI's terrain; until then every
    // buddy in range counts as seeing the player.
    const float rangeSquared = mBuddyRange * mBuddyRange;
    AIAgent* chosen = nullptr;
    for (const FeedbackBuddy& buddy : buddies)
    {
        if (!buddy.mAlive || !((buddy.mPosition - player).LengthSquared() < rangeSquared) || buddy.mAgent == nullptr ||
            signals->FindType(line, buddy.mAgent->GetVoiceId()) == nullptr)
        {
            continue;
        }
        if (chosen == nullptr || GetRandom().TopBit("FindBuddyForFeedback") == 0)
        {
            chosen = buddy.mAgent;
        }
    }
    return chosen;
}

CoreObject* AIManagerZor::ScriptFindBuddyForFeedback(const String& line)
{
    return FindBuddyForFeedback(line);
}
