/*
 * Holds one bit that each input notification inverts and zeroes the timer, so the state machine
 * reads the bit through EvaluateInput at its next look. The bit is saved in one byte behind the
 * base trigger's record.
 */
#include "level/triggers/DebugPassthroughTrigger.h"

#include "core/object/CheckpointStream.h"

DROVMARK_DEFINE_CLASS(DebugPassthroughTrigger, Trigger) {}

DebugPassthroughTrigger::~DebugPassthroughTrigger() = default;

void DebugPassthroughTrigger::OnTriggered(Entity*, Trigger*, int)
{
    mPassState = !mPassState;
    mCheckNow = true;
    mCheckTimer = 0.0f;
}

void DebugPassthroughTrigger::ScheduleForEntities(float&, const Array<Entity*>&)
{
    // Entities cannot change the input; the timer is left alone, so that an entity joining the level during a delay
    // does not stall it.
}

void DebugPassthroughTrigger::SaveState(CheckpointStream& stream)
{
    Trigger::SaveState(stream);
    const uint8_t state = mPassState ? 1 : 0;
    stream.WriteBytes(&state, 1);
}

void DebugPassthroughTrigger::LoadState(CheckpointStream& stream)
{
    const int position = stream.GetReadPosition();
    // The state byte is peeked at behind the base record before the base reads anything, so a
    // short record or a byte above 1 is refused while the trigger still has its old state.
    if (stream.GetSize() - position < kStateRecordSize + 1 || stream.GetBytes()[position + kStateRecordSize] > 1)
    {
        (void)stream.FailRead("Corrupt save game, the pass-through trigger \"%s\" (byte %d) holds no valid record",
                              GetName().GetText(), position);
        return;
    }
    Trigger::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    uint8_t state = 0;
    (void)stream.ReadBytes(&state, 1);
    mPassState = state != 0;
}
