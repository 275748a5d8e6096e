#pragma once

#include "base/containers/String.h"
#include "entity/services/AIObjectRef.h"

#include <cstdint>

class AIAgent;
class AISignalType;
class CheckpointStream;

// One radio line: its type, when it was made (again when it is said), who says it and up to two objects it is about.
// A plain record, copied by value; a signal without type is ignored everywhere, and its getters answer fixed values.
struct AISignal
{
    static constexpr float kNever = -1000.0f;

    AISignal() = default;
    AISignal(AISignalType* type, AIAgent* sender, const AIObjectRef& about1, const AIObjectRef& about2, float time)
        : mType(type), mTime(time), mSender(sender), mAbout1(about1), mAbout2(about2)
    {
    }

    String GetSubtitle() const;
    String GetSoundName() const;
    int32_t GetGestureId() const;
    int32_t GetGestureDirection() const;
    float GetPriority() const;
    float GetLifetime() const;
    float GetDelay() const;
    // Never refused as a repeat.
    bool IsUrgent() const { return GetPriority() >= 0.99f; }

    bool RefersTo(const AIObjectRef& object) const { return mAbout1 == object || mAbout2 == object; }
    // Nulls the references that are the object.
    void Forget(const AIObjectRef& object);

    // The checkpoint form: type and sender as object ids, the time, the two references. Load refuses a type that is
    // no signal type and a sender that is no agent (the stream fails "Corrupt save game") and then changes nothing.
    void Save(CheckpointStream& stream) const;
    bool Load(CheckpointStream& stream);

    AISignalType* mType = nullptr;
    float mTime = kNever;
    AIAgent* mSender = nullptr;
    AIObjectRef mAbout1;
    AIObjectRef mAbout2;
};
