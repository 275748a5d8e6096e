#include "ai/agents/AIDirectableAgent.h"

#include "ai/agents/AIGoal.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "entity/core/Entity.h"

DROVMARK_DEFINE_ABSTRACT_CLASS(AIDirectableAgent, AIAgent)
{
    DROVMARK_SCRIPT_METHOD(StartCommandSequence, "", "");
    DROVMARK_SCRIPT_METHOD(StartPrioritizedCommandSequence, "s", "");
    DROVMARK_SCRIPT_METHOD(EndCommandSequence, "", "");
    DROVMARK_SCRIPT_METHOD(CancelOrders, "", "");
    DROVMARK_SCRIPT_METHOD(OrderCustom, "ff", "");
    DROVMARK_SCRIPT_METHOD(OrderReportToScript, "s", "");
    DROVMARK_SCRIPT_METHOD(OrderDelay, "f", "");
    DROVMARK_NAMED_SCRIPT_METHOD("SetStealth", ScriptSetStealth, "", "");
    DROVMARK_SCRIPT_METHOD(SetEngageAtWill, "", "");
}

namespace
{

constexpr int32_t kQueueRoom = 6;

struct SequenceMode
{
    const char* mName;
    int32_t mBand;
};

constexpr SequenceMode kSequenceModes[] = {
    {"blind following", 0},
    {"follow orders", 4},
    {"non battle initiative", 8},
    {"idle", 9},
};

} // namespace

AIDirectableAgent::AIDirectableAgent()
{
    mQueue.Reserve(kQueueRoom);
}

AIDirectableAgent::~AIDirectableAgent() = default;

void AIDirectableAgent::Update(const AITimeSlice& slice)
{
    if (!IsSleeping())
    {
        mOrderBand = kScriptBand;
        mInSequence = false;
        while (mQueueChanged && !mQueue.IsEmpty())
        {
            // Started from a copy: the goals it is offered to may change the queue.
            AICommand command = mQueue[0];
            if (StartCommand(command, slice.mTime))
            {
                (void)CompleteCurrentCommand();
            }
            else
            {
                mQueueChanged = false;
            }
        }
        CheckCommandTimeout(slice);
        if (mStealth == kStealthy && IsInCombat())
        {
            SetStealth(0);
        }
    }
    AIAgent::Update(slice);
}

template <typename Test>
void AIDirectableAgent::RemoveCommandsWhere(Test test)
{
    for (int32_t i = 0; i < mQueue.GetCount();)
    {
        if (test(mQueue[i]))
        {
            mQueue.RemoveAt(i);
            if (i == 0)
            {
                mQueueChanged = true;
            }
        }
        else
        {
            ++i;
        }
    }
    if (mQueue.IsEmpty())
    {
        mQueue.Clear(false);
    }
}

void AIDirectableAgent::ForgetObject(const AIObjectRef& object)
{
    RemoveCommandsWhere([&object](const AICommand& command) { return command.RefersTo(object); });
}

void AIDirectableAgent::OnAgentRemoved(AIAgent* agent)
{
    (void)agent;
}

void AIDirectableAgent::ForgetEntity(Entity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    const CoreObject* object = entity;
    RemoveCommandsWhere([object](const AICommand& command) { return command.mSpecialObject == object; });
}

void AIDirectableAgent::QueueCommand(const AICommand& command)
{
    if (!mQueue.IsEmpty() && command.mIssuerLevel < mQueue[0].mIssuerLevel)
    {
        return;
    }
    if (!mInSequence)
    {
        ClearCommands();
    }
    mQueue.Add(command);
    mQueueChanged = true;
}

void AIDirectableAgent::SetStealth(int32_t mode)
{
    mStealth = mode;
}

void AIDirectableAgent::CancelCommands(int32_t level)
{
    if (!mQueue.IsEmpty() && mQueue[0].mIssuerLevel > level)
    {
        return;
    }
    ClearCommands();
}

void AIDirectableAgent::SetRallyWaypoint(uint16_t waypoint)
{
    if (waypoint < 65535)
    {
        mRallyWaypoint = waypoint;
    }
}

bool AIDirectableAgent::StartCommand(AICommand& command, float time)
{
    mCommandStartTime = time;
    if (command.mType == AICommand::kReportToScript)
    {
        if (AIManager* manager = AIManager::Get())
        {
            manager->SendScriptEvent(this, command.mText);
        }
        return true;
    }
    if (command.mType == AICommand::kDelay)
    {
        return false;
    }
    // The goals are held across the offers: a goal may change the agent's goals.
    const Array<Counted<AIGoal>> goals = mGoals;
    for (const Counted<AIGoal>& goal : goals)
    {
        (void)goal->OnCommand(command, *this);
    }
    return false;
}

void AIDirectableAgent::CheckCommandTimeout(const AITimeSlice& slice)
{
    if (!mQueue.IsEmpty() && mQueue[0].mType == AICommand::kDelay &&
        mCommandStartTime + mQueue[0].mValue2 < slice.mTime)
    {
        (void)CompleteCurrentCommand();
    }
}

bool AIDirectableAgent::CompleteCurrentCommand()
{
    if (!mQueue.IsEmpty())
    {
        mQueue.RemoveAt(0);
        if (!mQueue.IsEmpty())
        {
            mQueueChanged = true;
        }
    }
    return true;
}

void AIDirectableAgent::ClearCommands()
{
    mQueue.Clear(true);
    mQueueChanged = false;
}

void AIDirectableAgent::StartSequence(int32_t band)
{
    ClearCommands();
    mOrderBand = band;
    mInSequence = true;
}

AICommand AIDirectableAgent::MakeScriptOrder(int32_t type) const
{
    AICommand command;
    command.mType = type;
    command.mIssuerLevel = AICommand::kIssuerScript;
    command.mPriority = AIGoal::GetPriorityBand(mOrderBand, 0.0f);
    return command;
}

void AIDirectableAgent::StartCommandSequence()
{
    StartSequence(kScriptBand);
}

void AIDirectableAgent::StartPrioritizedCommandSequence(const String& mode)
{
    int32_t band = kScriptBand;
    for (const SequenceMode& known : kSequenceModes)
    {
        if (mode.EqualsNoCase(known.mName))
        {
            band = known.mBand;
            break;
        }
    }
    StartSequence(band);
}

void AIDirectableAgent::EndCommandSequence()
{
    mInSequence = false;
    mOrderBand = kScriptBand;
}

void AIDirectableAgent::CancelOrders()
{
    CancelCommands(AICommand::kIssuerScript);
}

void AIDirectableAgent::OrderCustom(float unused, float completeOnEnd)
{
    (void)unused;
    AICommand command = MakeScriptOrder(AICommand::kCustom);
    command.mCompleteOnEnd = completeOnEnd == 1.0f;
    QueueCommand(command);
}

void AIDirectableAgent::OrderReportToScript(const String& event)
{
    AICommand command = MakeScriptOrder(AICommand::kReportToScript);
    command.mText = event;
    QueueCommand(command);
}

void AIDirectableAgent::OrderDelay(float seconds)
{
    AICommand command = MakeScriptOrder(AICommand::kDelay);
    command.mValue2 = seconds;
    QueueCommand(command);
}

void AIDirectableAgent::ScriptSetStealth()
{
    SetStealth(kStealthy);
}

void AIDirectableAgent::SetEngageAtWill()
{
    SetStealth(0);
}
