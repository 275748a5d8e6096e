/*
 * Counts simulated seconds down for level scripts and carries the timers through a checkpoint.
 * MsgInit gives a timer its attributes, fills its time and enters it in the shared list; UpdateAll
 * then steps that list, and a timer ignores the step until a script calls Start. Saving goes by
 * the object database instead of the list, so the two sets can differ: a timer that has left the
 * database is still counted down but not saved.
 */
#include "level/objects/CountdownTimer.h"

#include "core/object/CheckpointStream.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"

#include <cmath>
#include <cstring>

DROVMARK_DEFINE_CLASS(CountdownTimer, CoreObject)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 10.0f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_SCRIPT_METHOD(Reset, "", "");
    DROVMARK_SCRIPT_METHOD(Start, "", "");
    DROVMARK_SCRIPT_METHOD(SecondsRemaining, "", "f");
    DROVMARK_SCRIPT_METHOD(HasElapsed, "", "b");
    DROVMARK_SCRIPT_METHOD(IsRunning, "", "b");
}

CountdownTimer::~CountdownTimer() = default;

String CountdownTimer::GetName() const
{
    return mName.GetLength() != 0 ? mName : CoreObject::GetName();
}

bool CountdownTimer::SetName(const String& name)
{
    mName = name;
    return true;
}

void CountdownTimer::OnInit(MsgInit& message)
{
    // Attributes go first because Reset copies mDuration: with a "Duration" of 30, the reverse
    // order would leave 10 seconds on the clock.
    ApplyAttributes(message);
    Reset();
    for (const Counted<CountdownTimer>& timer : sTimers)
    {
        if (timer.Get() == this)
        {
            return;
        }
    }
    sTimers.Add(Counted<CountdownTimer>(this));
}

void CountdownTimer::Update(float seconds)
{
    if (!mRunning)
    {
        return;
    }
    mRemaining -= seconds;
    // Overshoot is dropped: 0.25 left and a step of 0.5 gives -0.25, stored as 0.
    if (mRemaining <= 0.0f)
    {
        mRemaining = 0.0f;
        mRunning = false;
    }
}

void CountdownTimer::Reset()
{
    mRunning = false;
    mRemaining = mDuration;
}

void CountdownTimer::Start()
{
    // Starting a running timer begins again from the full duration; there is no resuming.
    Reset();
    mRunning = true;
}

void CountdownTimer::SaveState(CheckpointStream& stream)
{
    uint8_t record[kStateRecordSize];
    record[0] = mRunning ? 1 : 0;
    // Byte 0 is the flag, bytes 1 to 4 the duration, 5 to 8 the time left; memcpy because the
    // floats are unaligned.
    std::memcpy(record + 1, &mDuration, 4);
    std::memcpy(record + 5, &mRemaining, 4);
    stream.WriteBytes(record, kStateRecordSize);
}

void CountdownTimer::LoadState(CheckpointStream& stream)
{
    // Taken before the read, so that the error names the record's first byte.
    const int position = stream.GetReadPosition();
    uint8_t record[kStateRecordSize];
    if (!stream.ReadBytes(record, kStateRecordSize))
    {
        return;
    }
    float duration = 0.0f;
    float remaining = 0.0f;
    std::memcpy(&duration, record + 1, 4);
    std::memcpy(&remaining, record + 5, 4);
    if (record[0] > 1 || !std::isfinite(duration) || !std::isfinite(remaining))
    {
        (void)stream.FailRead("Corrupt save game, the countdown timer \"%s\" (byte %d) holds no valid times",
                              GetName().GetText(), position);
        return;
    }
    mRunning = record[0] != 0;
    mDuration = duration;
    mRemaining = remaining;
}

void CountdownTimer::UpdateAll(float seconds)
{
    for (const Counted<CountdownTimer>& timer : sTimers)
    {
        timer->Update(seconds);
    }
}

void CountdownTimer::ClearAll()
{
    // Released from a moved-out list: a timer's last reference may go with its entry.
    Array<Counted<CountdownTimer>> leaving(std::move(sTimers));
    sTimers = Array<Counted<CountdownTimer>>();
}

void CountdownTimer::SaveAll(CheckpointStream& stream)
{
    Array<CoreObject*> timers;
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        database->FindAllObjectsOfClass(&StaticClassDescriptor, timers);
    }
    const uint32_t count = uint32_t(timers.GetCount());
    stream.WriteBytes(&count, 4);
    for (CoreObject* timer : timers)
    {
        stream.RegisterObject(static_cast<CountdownTimer*>(timer));
    }
}
