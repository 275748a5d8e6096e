/*
 * Runs a trigger as a state machine that Update advances: Idle watches the input for a change,
 * PreTrigger waits and fires, Triggered holds, and Resetting waits before the trigger re-arms or
 * is Exhausted. mLevel remembers the last input level, so only changes count, and mCheckTimer lets
 * Update return early until something is due. SetState restarts the state's clock, and Fire sets
 * off the outputs and posts a script message. Derived classes supply the input through
 * EvaluateInput. OnInit must come before the first Update, as it draws the delays.
 */
#include "weapons/triggers/Trigger.h"

#include "base/math/Random.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/script/ScriptMessage.h"
#include "entity/core/Entity.h"
#include "entity/services/GameSystemService.h"
#include "weapons/triggers/TriggerManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

const char* const kReportCategory = "Triggers";

struct FlankName
{
    int32_t value;
    const char* name;
};
constexpr FlankName kFlankNames[] = {
    {Trigger::kFlankUp, "Up"},
    {Trigger::kFlankDown, "Down"},
    {Trigger::kFlankUpAndDown, "UpAndDown"},
};

bool IsFlank(int32_t value)
{
    // A range test is enough because the flanks are 1, 2 and 3, the last being both bits together.
    return value >= Trigger::kFlankUp && value <= Trigger::kFlankUpAndDown;
}

// One delay of an activation: the base spread evenly by up to the spread each way, never below 0.
float DrawDelay(float base, float spread)
{
    const float u = RandomFloat();
    // Base 2, spread 0.5 and a draw of 0.25 give 1.75; base 0.5, spread 2 and a draw of 0 give
    // -1.5, raised to 0.
    return std::max(base - spread + 2.0f * u * spread, 0.0f);
}

template <typename T>
void Put(uint8_t*& out, const T& value)
{
    // The checkpoint record is packed, a byte followed by four-byte fields, so values may lie
    // unaligned and are copied as bytes.
    std::memcpy(out, &value, sizeof(T));
    out += sizeof(T);
}

template <typename T>
void Take(const uint8_t*& in, T& value)
{
    std::memcpy(&value, in, sizeof(T));
    in += sizeof(T);
}

} // namespace

// The match is exact, case included; an unknown name returns false and leaves value as it was.
bool ParseTriggerFlank(const String& text, int32_t& value)
{
    for (const FlankName& flank : kFlankNames)
    {
        if (std::strcmp(text.GetText(), flank.name) == 0)
        {
            value = flank.value;
            return true;
        }
    }
    return false;
}

bool PrintTriggerFlank(int32_t value, String& text)
{
    for (const FlankName& flank : kFlankNames)
    {
        if (flank.value == value)
        {
            text = flank.name;
            return true;
        }
    }
    text.Clear();
    return false;
}

DROVMARK_DEFINE_CLASS(Trigger, TriggeredFunction)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Trigger Options");
    DROVMARK_BOOL_ATTRIBUTE("Enabled", mEnabled, true);
    DROVMARK_INT_ATTRIBUTE("Allowed Activation Count", mAllowedActivationCount, 0);
    DROVMARK_ATTRIBUTE_CATEGORY("Advanced Trigger Options");
    DROVMARK_BOOL_ATTRIBUTE("ToggleMode", mToggleMode, true);
    DROVMARK_ENUM_ATTRIBUTE("TriggerFlank", DROVMARK_MEMBER_SETTER(mFlank, SetFlank), "QJFT", kFlankUp,
                            ParseTriggerFlank, PrintTriggerFlank);
    DROVMARK_ATTRIBUTE_CATEGORY("Timing");
    DROVMARK_ATTRIBUTE(FloatAttribute, "PreTriggerDelay",
                       DROVMARK_MEMBER_SETTER(mPreTriggerDelayBase, SetPreTriggerDelayBase), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "PreTriggerDelayRandom",
                       DROVMARK_MEMBER_SETTER(mPreTriggerDelayRandom, SetPreTriggerDelayRandom), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "TriggerDuration",
                       DROVMARK_MEMBER_SETTER(mTriggerDurationBase, SetTriggerDurationBase), 1.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "TriggerDurationRandom",
                       DROVMARK_MEMBER_SETTER(mTriggerDurationRandom, SetTriggerDurationRandom), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "ResetDelay", DROVMARK_MEMBER_SETTER(mResetDelayBase, SetResetDelayBase), 0.0f);
    DROVMARK_ATTRIBUTE(FloatAttribute, "ResetDelayRandom",
                       DROVMARK_MEMBER_SETTER(mResetDelayRandom, SetResetDelayRandom), 0.0f);
    DROVMARK_SCRIPT_METHOD(SetEnabled, "b", "");
    DROVMARK_SCRIPT_METHOD(IsEnabled, "", "b");
}

Trigger::~Trigger()
{
    // The outputs name this trigger among their inputs by plain pointer.
    for (TriggeredFunction* output : mOutputs)
    {
        output->ForgetInputTrigger(this);
    }
    mOutputs.Clear(false);
}

// A refused flank leaves the current one in place if that is valid: 5 given to a Down trigger
// keeps Down.
void Trigger::SetFlank(int32_t flank)
{
    if (IsFlank(flank))
    {
        mFlank = flank;
        return;
    }
    ReportUnder(kReportCategory, "The trigger \"%s\" refuses the flank %d (Up 1, Down 2, UpAndDown 3)",
                GetName().GetText(), flank);
    // A value read straight into the member is refused as well.
    if (!IsFlank(mFlank))
    {
        mFlank = kFlankUp;
    }
}

void Trigger::SetDelayAttribute(float* member, float value, const char* name)
{
    // NaN, infinity and negative values are reported and stored as 0; unlike in SetFlank, the
    // earlier value is not kept.
    if (std::isfinite(value) && value >= 0.0f)
    {
        *member = value;
        return;
    }
    ReportUnder(kReportCategory, "The trigger \"%s\" takes 0 for \"%s\" %g: seconds must be at least 0",
                GetName().GetText(), name, double(value));
    *member = 0.0f;
}

void Trigger::OnInit(MsgInit& message)
{
    TriggeredFunction::OnInit(message);
    Reset(true);
    SetState(kIdle);
}

// Re-arms the trigger. A partial reset, used between activations, keeps mLevel, so an input that
// stayed active is not taken for a new rise; it also keeps the activation count and instigator.
// Changed delay attributes take effect only at the next draw here.
void Trigger::Reset(bool full)
{
    SetState(kIdle);
    // Three draws of the global generator, in this order, at every re-arm.
    mPreTriggerDelay = DrawDelay(mPreTriggerDelayBase, mPreTriggerDelayRandom);
    mTriggerDuration = DrawDelay(mTriggerDurationBase, mTriggerDurationRandom);
    mResetDelay = DrawDelay(mResetDelayBase, mResetDelayRandom);
    mCheckNow = false;
    if (full)
    {
        mCheckTimer = 0.0f;
        mLevel = kLevelDown;
        mActivationCount = 0;
        mInstigator = nullptr;
    }
}

// Returns the instigator held before the call, whether or not it was the entity to forget.
Entity* Trigger::ForgetInstigator(Entity* entity)
{
    Entity* previous = mInstigator;
    if (mInstigator == entity)
    {
        mInstigator = nullptr;
    }
    return previous;
}

bool Trigger::EvaluateInput()
{
    return false;
}

void Trigger::ScheduleNextCheck()
{
    mCheckTimer = 0.0f;
}

void Trigger::ScheduleForEntities(float&, const Array<Entity*>&) {}

int32_t Trigger::GetEntityMask()
{
    return -1;
}

void Trigger::AddOutput(TriggeredFunction* function)
{
    // Duplicates are not checked for: a function added twice is set off twice, and RemoveOutput
    // takes out one entry per call.
    mOutputs.Add(function);
}

void Trigger::RemoveOutput(TriggeredFunction* function)
{
    const int index = mOutputs.Find(function);
    if (index >= 0)
    {
        mOutputs.RemoveAt(index);
    }
}

// Enters a state and restarts its clock. Idle, and Triggered in toggle mode, leave mCheckTimer
// alone: as Update has just zeroed it, the input is looked at on the very next Update.
void Trigger::SetState(int32_t state)
{
    mState = state;
    mStateTime = 0.0f;
    switch (state)
    {
        case kPreTrigger:
            mCheckTimer = mPreTriggerDelay;
            break;
        case kTriggered:
            if (!mToggleMode)
            {
                mCheckTimer = mTriggerDuration;
            }
            break;
        case kResetting:
            mCheckTimer = mResetDelay;
            break;
        case kExhausted:
            mCheckTimer = kNeverDue;
            break;
        default:
            break;
    }
}

// Update passes a level here, not mFlank bits; the outputs get it unchanged, and it picks the
// script message.
void Trigger::Fire(Entity* instigator, int32_t flank)
{
    // By index, re-reading the count: an output may leave the level (and this list) while it is set off.
    for (int i = 0; i < mOutputs.GetCount(); ++i)
    {
        if (TriggeredFunction* output = mOutputs[i])
        {
            output->OnTriggered(mInstigator, this, flank);
        }
    }
    if (flank != kLevelUp && flank != kLevelDown)
    {
        return;
    }
    GameSystemService* game = GameSystemService::Get();
    ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr;
    if (queue != nullptr)
    {
        queue->PostMessage(String(flank == kLevelUp ? "Trigger_Up" : "Trigger_Down"), this, instigator, String());
    }
}

void Trigger::Update(float dt)
{
    TriggerManager* manager = TriggerManager::GetCurrent();
    if (manager != nullptr && manager->HasNewEntities())
    {
        Array<Entity*> entities;
        manager->CollectNewEntities(entities, uint32_t(GetEntityMask()), true);
        // Comes before the timer is tested, so an override can bring the check forward for an
        // entity that has just appeared, whatever the state.
        ScheduleForEntities(mCheckTimer, entities);
    }
    mStateTime += dt;
    mCheckTimer -= dt;
    if (!mCheckNow && mCheckTimer > 0.0f)
    {
        return;
    }
    // Left at 0, the timer makes each following Update due until a new state or ScheduleNextCheck
    // sets it.
    mCheckTimer = 0.0f;
    mCheckNow = false;

    const bool up = (mFlank & kFlankUp) != 0;
    const bool down = (mFlank & kFlankDown) != 0;
    switch (mState)
    {
        case kIdle:
        {
            const bool active = EvaluateInput();
            // Only a change against mLevel acts. With Up alone chosen, a falling input is noted
            // but starts nothing, which lets the next rise count again.
            if (active && mLevel == kLevelDown)
            {
                mLevel = kLevelUp;
                if (up)
                {
                    SetState(kPreTrigger);
                }
            }
            else if (!active && mLevel == kLevelUp)
            {
                mLevel = kLevelDown;
                if (down)
                {
                    SetState(kPreTrigger);
                }
            }
            else
            {
                ScheduleNextCheck();
            }
            break;
        }
        case kPreTrigger:
            // The state's own clock decides, since mCheckNow or new entities may have cut the
            // timer short. The input is not read again, so a brief pulse still fires. Even with no
            // delay, firing comes one Update after the change.
            if (mPreTriggerDelay <= mStateTime)
            {
                Fire(mInstigator, mLevel);
                SetState(kTriggered);
            }
            break;
        case kTriggered:
            if (!mToggleMode)
            {
                if (mTriggerDuration <= mStateTime)
                {
                    // The duration is over whatever the input does: the other flank fires if it is chosen.
                    if (mLevel == kLevelUp && down)
                    {
                        // With UpAndDown and a duration of 2, Down follows Up after about 2
                        // seconds even if the input is still active; mLevel is then down, so after
                        // the reset that input counts as a new rise. With Up alone, mLevel stays
                        // up and the input must fall first.
                        mLevel = kLevelDown;
                        Fire(mInstigator, kLevelDown);
                    }
                    else if (mLevel == kLevelDown && up)
                    {
                        mLevel = kLevelUp;
                        Fire(mInstigator, kLevelUp);
                    }
                    SetState(kResetting);
                }
                break;
            }
            else
            {
                // In toggle mode the input ends the activation. A fall leads to the reset whether
                // or not Down is chosen; a rise does so only if Up is.
                const bool active = EvaluateInput();
                if (active && mLevel == kLevelDown)
                {
                    mLevel = kLevelUp;
                    if (up)
                    {
                        Fire(mInstigator, kLevelUp);
                        SetState(kResetting);
                    }
                }
                else if (!active && mLevel == kLevelUp)
                {
                    mLevel = kLevelDown;
                    if (down)
                    {
                        Fire(mInstigator, kLevelDown);
                    }
                    SetState(kResetting);
                }
                else
                {
                    ScheduleNextCheck();
                }
            }
            break;
        case kResetting:
            // Strictly less, so even a delay of 0 needs some time to pass.
            if (mResetDelay < mStateTime)
            {
                ++mActivationCount;
                // The count is raised before the comparison: a limit of 2 exhausts the trigger
                // after its second activation, while the default 0 is not met and the trigger
                // keeps re-arming. An Up and the Down that ends it count as one.
                if (mActivationCount == mAllowedActivationCount)
                {
                    SetState(kExhausted);
                }
                else
                {
                    Reset(false);
                }
            }
            break;
        default:
            break;
    }
}

void Trigger::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    TriggeredFunction::ReplaceReferences(oldObject, newObject);
    // A null old object would otherwise match empty output entries.
    if (oldObject == nullptr)
    {
        return;
    }
    if (mInstigator != nullptr && static_cast<CoreObject*>(mInstigator) == oldObject)
    {
        mInstigator = RttiCast<Entity>(newObject);
    }
    TriggeredFunction* replacement = RttiCast<TriggeredFunction>(newObject);
    // Backwards, so that removing an entry does not make the loop skip one.
    for (int i = mOutputs.GetCount() - 1; i >= 0; --i)
    {
        if (static_cast<CoreObject*>(mOutputs[i]) != oldObject)
        {
            continue;
        }
        if (replacement != nullptr)
        {
            mOutputs[i] = replacement;
        }
        else
        {
            mOutputs.RemoveAt(i);
        }
    }
}

// Order and widths must match the Take calls in LoadState, which read 1 + 8 * 4 + 1 = 34 bytes.
// Put takes its width from the member's type, so changing that type changes the record. The
// instigator is not stored.
void Trigger::SaveState(CheckpointStream& stream)
{
    uint8_t record[kStateRecordSize];
    uint8_t* out = record;
    Put(out, uint8_t(mEnabled ? 1 : 0));
    Put(out, mState);
    Put(out, mStateTime);
    Put(out, mActivationCount);
    Put(out, mPreTriggerDelay);
    Put(out, mTriggerDuration);
    Put(out, mResetDelay);
    Put(out, mLevel);
    Put(out, mCheckTimer);
    Put(out, uint8_t(mCheckNow ? 1 : 0));
    stream.WriteBytes(record, kStateRecordSize);
}

void Trigger::LoadState(CheckpointStream& stream)
{
    const int position = stream.GetReadPosition();
    uint8_t record[kStateRecordSize];
    if (!stream.ReadBytes(record, kStateRecordSize))
    {
        return;
    }
    const uint8_t* in = record;
    uint8_t enabled = 0;
    int32_t state = 0;
    float stateTime = 0.0f;
    int32_t count = 0;
    float preTriggerDelay = 0.0f;
    float triggerDuration = 0.0f;
    float resetDelay = 0.0f;
    int32_t level = 0;
    float checkTimer = 0.0f;
    uint8_t checkNow = 0;
    Take(in, enabled);
    Take(in, state);
    Take(in, stateTime);
    Take(in, count);
    Take(in, preTriggerDelay);
    Take(in, triggerDuration);
    Take(in, resetDelay);
    Take(in, level);
    Take(in, checkTimer);
    Take(in, checkNow);
    // The comparisons with 0 let NaN through; isfinite is what stops it.
    const bool delaysValid = std::isfinite(stateTime) && std::isfinite(checkTimer) && !(preTriggerDelay < 0.0f) &&
                             !(triggerDuration < 0.0f) && !(resetDelay < 0.0f) && std::isfinite(preTriggerDelay) &&
                             std::isfinite(triggerDuration) && std::isfinite(resetDelay);
    // Everything is checked before the first member is written, so a refused record leaves the
    // trigger as it was.
    if (enabled > 1 || checkNow > 1 || state < kIdle || state > kExhausted ||
        (level != kLevelUp && level != kLevelDown) || count < 0 || !delaysValid)
    {
        (void)stream.FailRead("Corrupt save game, the trigger \"%s\" (byte %d) has state %d, level %d, count %d",
                              GetName().GetText(), position, state, level, count);
        return;
    }
    // Clears the instigator, which the record does not hold. The delays drawn here are replaced
    // below, though the draws still advance the global generator.
    Reset(true);
    mEnabled = enabled != 0;
    // As stored, not through SetState: the timer is the saved one.
    mState = state;
    mStateTime = stateTime;
    mActivationCount = count;
    mPreTriggerDelay = preTriggerDelay;
    mTriggerDuration = triggerDuration;
    mResetDelay = resetDelay;
    mLevel = level;
    mCheckTimer = checkTimer;
    mCheckNow = checkNow != 0;
}
