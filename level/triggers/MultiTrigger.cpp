#include "level/triggers/MultiTrigger.h"

#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"

#include <cstring>

namespace
{

constexpr const char* kOperationNames[] = {"And", "Or", "AndNot"};

} // namespace

bool ParseMultiTriggerOperation(const String& text, int32_t& value)
{
    value = MultiTrigger::kAnd;
    if (std::strcmp(text.GetText(), "Or") == 0)
    {
        value = MultiTrigger::kOr;
    }
    else if (std::strcmp(text.GetText(), "AndNot") == 0)
    {
        value = MultiTrigger::kAndNot;
    }
    return true;
}

bool PrintMultiTriggerOperation(int32_t value, String& text)
{
    if (value < MultiTrigger::kAnd || value > MultiTrigger::kAndNot)
    {
        text.Clear();
        return false;
    }
    text = kOperationNames[value];
    return true;
}

DROVMARK_DEFINE_CLASS(MultiTrigger, Trigger)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Logic");
    DROVMARK_ENUM_ATTRIBUTE("Operation", DROVMARK_MEMBER(mOperation), "QJLO", kAnd, ParseMultiTriggerOperation,
                            PrintMultiTriggerOperation);
}

MultiTrigger::~MultiTrigger() = default;

void MultiTrigger::OnTriggered(Entity* instigator, Trigger* trigger, int)
{
    for (int i = mInputTriggers.GetCount() - 1; i >= 0; --i)
    {
        if (mInputTriggers[i] != trigger)
        {
            continue;
        }
        // An input added after the full reset has no state yet: it starts off.
        if (i >= mInputStates.GetCount())
        {
            const int old = mInputStates.GetCount();
            mInputStates.SetCount(i + 1);
            for (int k = old; k <= i; ++k)
            {
                mInputStates[k] = 0;
            }
        }
        mInputStates[i] = mInputStates[i] != 0 ? 0 : 1;
        mInstigator = instigator;
        mCheckNow = true;
        mCheckTimer = 0.0f;
        return;
    }
}

void MultiTrigger::Reset(bool full)
{
    Trigger::Reset(full);
    if (full)
    {
        mResult = false;
        mInputStates.SetCount(mInputTriggers.GetCount());
        for (uint8_t& state : mInputStates)
        {
            state = 0;
        }
    }
}

bool MultiTrigger::EvaluateInput()
{
    if (mInputStates.GetCount() == 0 || !mEnabled)
    {
        return false;
    }
    bool result = false;
    switch (mOperation)
    {
        case kOr:
            for (uint8_t state : mInputStates)
            {
                result = result || state != 0;
            }
            break;
        case kAnd:
            result = true;
            for (uint8_t state : mInputStates)
            {
                result = result && state != 0;
            }
            break;
        case kAndNot:
            result = mInputStates[0] != 0;
            for (int i = 1; i < mInputStates.GetCount(); ++i)
            {
                result = result && mInputStates[i] == 0;
            }
            break;
        default:
            return false;
    }
    mResult = result;
    return result;
}

void MultiTrigger::ScheduleNextCheck()
{
    mCheckTimer = mCheckNow ? 0.0f : kNeverDue;
}

void MultiTrigger::ScheduleForEntities(float& timer, const Array<Entity*>&)
{
    // Entities cannot change the inputs: only a pending notification brings the look forward. Raising the timer
    // instead would stall a pre-trigger delay or a reset delay whenever an entity joined the level during it.
    if (mCheckNow)
    {
        timer = 0.0f;
    }
}

void MultiTrigger::SaveState(CheckpointStream& stream)
{
    Trigger::SaveState(stream);
    const uint8_t result = mResult ? 1 : 0;
    stream.WriteBytes(&result, 1);
    const uint32_t count = uint32_t(mInputStates.GetCount());
    stream.WriteBytes(&count, 4);
    stream.WriteBytes(mInputStates.GetData(), mInputStates.GetCount());
}

void MultiTrigger::LoadState(CheckpointStream& stream)
{
    // The whole record is checked before any of it is applied: the trigger's part, the result and the count. An input
    // added after the full reset has no state until it first notifies, so a record may hold fewer states than there
    // are inputs (those start off), never more.
    const int position = stream.GetReadPosition();
    const int head = kStateRecordSize + 1 + 4;
    if (stream.GetSize() - position < head)
    {
        (void)stream.FailRead("Corrupt save game, the multi-trigger \"%s\" (byte %d) has no room for its record",
                              GetName().GetText(), position);
        return;
    }
    const uint8_t* bytes = stream.GetBytes() + position;
    uint32_t count = 0;
    std::memcpy(&count, bytes + kStateRecordSize + 1, 4);
    const int left = stream.GetSize() - position - head;
    bool valid =
        bytes[kStateRecordSize] <= 1 && count <= uint32_t(mInputTriggers.GetCount()) && count <= uint32_t(left);
    for (uint32_t i = 0; valid && i < count; ++i)
    {
        valid = bytes[head + i] <= 1;
    }
    if (!valid)
    {
        (void)stream.FailRead("Corrupt save game, the multi-trigger \"%s\" (byte %d) holds %u input states for %d "
                              "inputs",
                              GetName().GetText(), position, count, mInputTriggers.GetCount());
        return;
    }
    Trigger::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    uint8_t result = 0;
    (void)stream.ReadBytes(&result, 1);
    (void)stream.ReadBytes(&count, 4);
    mResult = result != 0;
    mInputStates.SetCount(int(count));
    (void)stream.ReadBytes(mInputStates.GetData(), int(count));
}
