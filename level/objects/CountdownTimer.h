#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/StateObject.h"

#include <cstdint>

class CheckpointStream;
class MsgInit;

// A named level object that level scripts use to count seconds of simulated time down from "Duration". A timer joins
// the one global list at its first MsgInit (once: a second MsgInit must not count it down twice a frame) and stays in
// it, alive, until the level's reset clears the list, even after it leaves the object database; the game system
// counts the whole list down once per simulated frame. A timer that never had its MsgInit is not counted down.
// Its checkpoint record is 9 bytes: running (1), duration and remaining time (f32 each). Registered as
// "CountdownTimer". Main thread only.
class CountdownTimer : public CoreObject, public StateObject
{
    DROVMARK_DECLARE_CLASS(CountdownTimer)

public:
    static constexpr int kStateRecordSize = 9;

    CountdownTimer() = default;
    ~CountdownTimer() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void OnInit(MsgInit& message);
    // Counts this timer down when it runs; it stops at exactly 0.
    void Update(float seconds);

    // The script methods.
    void Reset();
    void Start();
    float SecondsRemaining() { return mRemaining; }
    bool HasElapsed() { return mRemaining <= 0.0f; }
    bool IsRunning() { return mRunning; }

    void SaveState(CheckpointStream& stream) override;
    // A record whose times are not finite fails the stream as corrupt and changes nothing.
    void LoadState(CheckpointStream& stream) override;

    // The global list, in the order the timers joined it.
    static void UpdateAll(float seconds);
    static void ClearAll();
    // The timers of the world's object database: their count (4 bytes), then each one's record.
    static void SaveAll(CheckpointStream& stream);
    static const Array<Counted<CountdownTimer>>& GetAll() { return sTimers; }

    float mDuration = 10.0f;

private:
    inline static Array<Counted<CountdownTimer>> sTimers;

    String mName;
    bool mRunning = false;
    float mRemaining = 10.0f;
};
