/*
 * Keeps a queue of orders for an agent and offers the front one to its goals. The script methods
 * build a command and pass it to QueueCommand, where it is refused, replaces the queue or joins
 * its end. mQueueChanged says that the front command has yet to be started, which Update does
 * before the goals are evaluated. A command that does not finish on starting stays at the front
 * until it is completed, removed or cleared. The queue and a few settings go to checkpoints in one
 * fixed field order.
 */
#include "ai/agents/AIDirectableAgent.h"

#include "ai/agents/AICheckpointForms.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AIManager.h"
#include "ai/agents/AITimeSlice.h"
#include "core/object/CheckpointStream.h"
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
// More commands than any order sequence of a level queues: a larger count is a spoilt checkpoint.
constexpr int32_t kMostSavedCommands = 256;
// Bounds the markers a checkpoint may list; SaveCommands itself writes a count of 0.
constexpr int32_t kMostWanderMarkers = 16;

// An object of a command read back: none, or an entity.
bool ReadEntityId(CheckpointStream& stream, CoreObject*& object, const char* what)
{
    CoreObject* found = stream.ReadObjectId();
    // Null passes this test because it may simply mean no object; the check at the end catches a
    // failed read.
    if (found != nullptr && RttiCast<Entity>(found) == nullptr)
    {
        return stream.FailRead("Corrupt save game, a command's %s is the %s \"%s\"", what,
                               found->GetClassDescriptor()->GetName().GetText(), found->GetName().GetText());
    }
    object = found;
    return !stream.HasReadFailed();
}

// Writes the fields in the order LoadCommand reads them, so a field added to one needs the same
// place in the other. The region and the posture carry nothing of the command but keep their
// places in the form.
void SaveCommand(CheckpointStream& stream, const AICommand& command)
{
    WriteInt(stream, command.mType);
    WriteInt(stream, command.mIssuerLevel);
    WriteFloat(stream, command.mPriority);
    const uint8_t completeOnEnd = command.mCompleteOnEnd ? 1 : 0;
    stream.WriteBytes(&completeOnEnd, 1);
    WriteNoRegion(stream);
    WriteAIObjectRef(stream, command.mTarget);
    WriteFloat(stream, command.mValue1);
    WriteFloat(stream, command.mValue2);
    command.mSignal.Save(stream);
    stream.WriteObjectId(command.mSpecialObject);
    // No posture.
    stream.WriteString(String());
    WriteInt(stream, command.mObjectCount);
    for (int32_t i = 0; i < command.mObjectCount; ++i)
    {
        stream.WriteObjectId(command.mObjects[i]);
    }
    stream.WriteString(command.mContextName);
    stream.WriteString(command.mText);
    WriteFloat(stream, command.mHeading);
    WriteFloat(stream, command.mValue3);
    WriteFloat(stream, command.mSpeed);
}

// Fills the command as it reads, so after a failure it is partly set and must be thrown away, as
// LoadCommands does with its local one.
bool LoadCommand(CheckpointStream& stream, AICommand& command)
{
    uint8_t completeOnEnd = 1;
    String posture;
    if (!ReadInt(stream, command.mType) || !ReadInt(stream, command.mIssuerLevel) ||
        !ReadFloat(stream, command.mPriority) || !stream.ReadBytes(&completeOnEnd, 1) || !SkipRegion(stream) ||
        !ReadAIObjectRef(stream, command.mTarget) || !ReadFloat(stream, command.mValue1) ||
        !ReadFloat(stream, command.mValue2) || !command.mSignal.Load(stream) ||
        !ReadEntityId(stream, command.mSpecialObject, "special object") || !stream.ReadString(posture) ||
        !ReadInt(stream, command.mObjectCount))
    {
        return false;
    }
    command.mCompleteOnEnd = completeOnEnd != 0;
    // kNone, 29, is still accepted; 30 fails the stream.
    if (command.mType < 0 || command.mType > AICommand::kNone)
    {
        return stream.FailRead("Corrupt save game, a command of type %d", int(command.mType));
    }
    // Checked before the loop because the count indexes mObjects; the limit of 15 is also where
    // AddObject stops.
    if (command.mObjectCount < 0 || command.mObjectCount > AICommand::kMaxObjects)
    {
        return stream.FailRead("Corrupt save game, a command with %d objects", int(command.mObjectCount));
    }
    for (int32_t i = 0; i < command.mObjectCount; ++i)
    {
        if (!ReadEntityId(stream, command.mObjects[i], "object"))
        {
            return false;
        }
    }
    return stream.ReadString(command.mContextName) && stream.ReadString(command.mText) &&
           ReadFloat(stream, command.mHeading) && ReadFloat(stream, command.mValue3) &&
           ReadFloat(stream, command.mSpeed);
}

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

// Waiting commands start first and the base think comes last, so goals are evaluated after they
// have been offered a new command.
void AIDirectableAgent::Update(const AITimeSlice& slice)
{
    if (!IsSleeping())
    {
        // While the agent is awake, a command sequence lasts at most until its next update, even
        // if the script does not end it. Later orders then replace the queue again.
        mOrderBand = kScriptBand;
        mInSequence = false;
        // Goes on while commands finish by being started. With a report and then a delay queued,
        // one update sends the report, removes it and starts the delay, which clears the flag. The
        // test for an empty queue is needed because completing the last command can leave the flag
        // set.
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
        // Combat ends stealth, and the mode stays off afterwards until it is set again.
        if (mStealth == kStealthy && IsInCombat())
        {
            SetStealth(0);
        }
    }
    if (IsReadyToThink())
    {
        AIAgent::Update(slice);
    }
}

// Removes the commands that pass the test and keeps the others in order. Losing the front command
// marks the queue as changed, as its successor has not been started; a removal further back does
// not disturb the running command.
template <typename Test>
void AIDirectableAgent::RemoveCommandsWhere(Test test)
{
    for (int32_t i = 0; i < mQueue.GetCount();)
    {
        if (test(mQueue[i]))
        {
            // The index stays put after a removal, because the next command slides into this
            // place.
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
    // Commands hold their special object as a CoreObject, so the entity is converted once and
    // compared as that type.
    const CoreObject* object = entity;
    RemoveCommandsWhere([object](const AICommand& command) { return command.mSpecialObject == object; });
}

void AIDirectableAgent::QueueCommand(const AICommand& command)
{
    // The front command's issuer stands for the whole queue: a squad's order (level 0) is dropped
    // silently while a script's (level 2) is in front, but a script's order gets past a squad's.
    if (!mQueue.IsEmpty() && command.mIssuerLevel < mQueue[0].mIssuerLevel)
    {
        return;
    }
    // Outside a sequence, a new order replaces everything queued, the running command included.
    // Inside one, orders line up behind each other.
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
    // Orders at or below the given level give way: level 0 leaves a script's orders alone, while
    // level 2, as CancelOrders passes, clears a squad's and a script's alike.
    if (!mQueue.IsEmpty() && mQueue[0].mIssuerLevel > level)
    {
        return;
    }
    ClearCommands();
}

void AIDirectableAgent::SetRallyWaypoint(uint16_t waypoint)
{
    // 65535 stands for no waypoint; passing it keeps the earlier rally point instead of clearing
    // it.
    if (waypoint < 65535)
    {
        mRallyWaypoint = waypoint;
    }
}

// True means the command is finished by having been started, as a script report is. A delay waits
// for CheckCommandTimeout, and the other types stay at the front after the goals have been offered
// them.
bool AIDirectableAgent::StartCommand(AICommand& command, float time)
{
    mCommandStartTime = time;
    if (command.mType == AICommand::kReportToScript)
    {
        // Without a manager no event is sent, but the command still counts as done and so cannot
        // block the queue.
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
    // The comparison is strict: a delay of 2 started at time 10 ends at the first check after 12.
    // The command behind it starts in the next update, since the starting loop has already run.
    if (!mQueue.IsEmpty() && mQueue[0].mType == AICommand::kDelay &&
        mCommandStartTime + mQueue[0].mValue2 < slice.mTime)
    {
        (void)CompleteCurrentCommand();
    }
}

// Drops the front command and marks its successor as waiting to be started. An empty queue is
// accepted and also gives true.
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

// Empties the queue whatever the issuer level, unlike CancelCommands, so opening a sequence
// discards a running command too.
void AIDirectableAgent::StartSequence(int32_t band)
{
    ClearCommands();
    mOrderBand = band;
    mInSequence = true;
}

// The command start time, the open sequence and mQueueChanged are not written; LoadCommands sets
// the flag itself.
void AIDirectableAgent::SaveCommands(CheckpointStream& stream) const
{
    WriteInt(stream, mQueue.GetCount());
    for (const AICommand& command : mQueue)
    {
        SaveCommand(stream, command);
    }
    WriteNoRegion(stream);
    WriteInt(stream, mStealth);
    WriteInt(stream, mWatchIndex);
    // No wander markers, no current one.
    WriteInt(stream, 0);
    WriteInt(stream, -1);
    stream.WriteBytes(&mRallyWaypoint, sizeof(mRallyWaypoint));
}

// Reads everything into locals and sets the members after the last check, so a spoilt checkpoint
// leaves the agent's queue and settings as they were.
bool AIDirectableAgent::LoadCommands(CheckpointStream& stream)
{
    int32_t count = 0;
    if (!ReadInt(stream, count))
    {
        return false;
    }
    // Tested before the count reserves memory, as a spoilt number could ask for a huge amount.
    if (count < 0 || count > kMostSavedCommands)
    {
        return stream.FailRead("Corrupt save game, a command queue of %d commands", int(count));
    }
    Array<AICommand> queue;
    queue.Reserve(count > kQueueRoom ? count : kQueueRoom);
    for (int32_t i = 0; i < count; ++i)
    {
        AICommand command;
        if (!LoadCommand(stream, command))
        {
            return false;
        }
        queue.Add(command);
    }
    int32_t stealth = 0;
    int32_t watchIndex = -1;
    int32_t wanderCount = 0;
    if (!SkipRegion(stream) || !ReadInt(stream, stealth) || !ReadInt(stream, watchIndex) ||
        !ReadInt(stream, wanderCount))
    {
        return false;
    }
    if (wanderCount < 0 || wanderCount > kMostWanderMarkers)
    {
        return stream.FailRead("Corrupt save game, %d wander markers", int(wanderCount));
    }
    for (int32_t i = 0; i < wanderCount; ++i)
    {
        // Each marker is read to get past it and to check that it names an entity, then dropped;
        // the current marker's index below is dropped as well.
        CoreObject* marker = nullptr;
        if (!ReadEntityId(stream, marker, "wander marker"))
        {
            return false;
        }
    }
    int32_t wanderIndex = -1;
    uint16_t rally = 65535;
    if (!ReadInt(stream, wanderIndex) || !stream.ReadBytes(&rally, sizeof(rally)) || stream.HasReadFailed())
    {
        return false;
    }
    mQueue = std::move(queue);
    // The front command is started again after loading. A delay of 5 seconds saved after 3
    // therefore runs its full 5 again.
    mQueueChanged = !mQueue.IsEmpty();
    mStealth = stealth;
    mWatchIndex = watchIndex;
    mRallyWaypoint = rally;
    return true;
}

AICommand AIDirectableAgent::MakeScriptOrder(int32_t type) const
{
    AICommand command;
    command.mType = type;
    command.mIssuerLevel = AICommand::kIssuerScript;
    // The band open at this moment decides the priority: in an "idle" sequence the order gets band
    // 9, outside any sequence kScriptBand.
    command.mPriority = AIGoal::GetPriorityBand(mOrderBand, 0.0f);
    return command;
}

void AIDirectableAgent::StartCommandSequence()
{
    StartSequence(kScriptBand);
}

void AIDirectableAgent::StartPrioritizedCommandSequence(const String& mode)
{
    // Kept when the mode matches no known name. Case is ignored, so "Idle" still gives 9.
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
    // The orders already queued stay, but the next one given outside a sequence replaces them.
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
    // The script passes the flag as a number, and nothing but exactly 1 sets it: 2 clears it just
    // as 0 does.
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
    // The length belongs in mValue2, which CheckCommandTimeout adds to the start time.
    command.mValue2 = seconds;
    QueueCommand(command);
}

void AIDirectableAgent::ScriptSetStealth()
{
    // Combat is not tested here; if the agent is fighting, its next update while awake turns
    // stealth off again.
    SetStealth(kStealthy);
}

void AIDirectableAgent::SetEngageAtWill()
{
    // Engaging at will is the mode without stealth, the same 0 that Update sets in combat.
    SetStealth(0);
}
