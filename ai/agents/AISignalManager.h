#pragma once

#include "ai/agents/AISignal.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"

#include <cstdint>

class AIAgent;
class AISignalType;

// The level's radio-signal types and the ring of the last 50 lines said. Each level's object database has one (a
// manager class of AISignalType); the AI manager finds it at level start. It finds the type of a line for a voice,
// and refuses a line that repeats one said within its Delay (by name, whatever the voice); lines more than 10 s old
// end the search. Main thread only.
class AISignalManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(AISignalManager)

public:
    static constexpr int32_t kRingSize = 50;
    static constexpr float kMemory = 10.0f;

    AISignalManager();
    ~AISignalManager() override;

    // The first type, in the manager's order, of exactly that name and voice; none for a negative voice.
    AISignalType* FindType(const String& name, int32_t voice) const;
    // Whether the signal may be said now: not without type; always when urgent; never about its own sender (the
    // sender's reference given); otherwise unless the same line was said within its delay.
    bool MayBeSaid(const AISignal& signal, const AIObjectRef& sender) const;
    // Into the next slot, stamped with the time; the ring wraps.
    void Record(const AISignal& signal, float time);
    // Clears the agent as sender and nulls the references to its object (given).
    void ForgetAgent(AIAgent* agent, const AIObjectRef& object);
    void ForgetObject(const AIObjectRef& object);

    const AISignal& GetSlot(int32_t index) const { return mSaid[index]; }
    int32_t GetNext() const { return mNext; }

private:
    AISignal mSaid[kRingSize];
    int32_t mNext = 0;
};
