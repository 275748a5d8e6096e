#pragma once

#include "base/containers/Array.h"
#include "weapons/triggers/Trigger.h"

#include <cstdint>

// A trigger whose input is a logic combination of other triggers ("InputTriggers"): it keeps one on/off state per
// input, at the input's index, and every edge an input fires flips that input's state, whatever the edge, and asks
// the state machine to look at the combination at its next update. Between notifications it never looks. "And"
// needs every state on, "Or" one, "AndNot" the first on and every other off; with no inputs it never holds.
// Entities joining the level never delay it (their estimate only lowers the timer). Its checkpoint record is the
// trigger's, then the last combination (1 byte), the number of states (4) and each state (1); a record whose count is
// not that of the inputs, or that runs past the stream, is refused. Registered as "MultiTrigger". Main thread only.
class MultiTrigger : public Trigger
{
    DROVMARK_DECLARE_CLASS(MultiTrigger)

public:
    // The operation ("QJLO").
    static constexpr int32_t kAnd = 0;
    static constexpr int32_t kOr = 1;
    static constexpr int32_t kAndNot = 2;

    MultiTrigger() = default;
    ~MultiTrigger() override;

    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    // A full reset also sizes the states to the inputs, all off.
    void Reset(bool full) override;
    bool EvaluateInput() override;
    void ScheduleNextCheck() override;
    void ScheduleForEntities(float& timer, const Array<Entity*>& entities) override;

    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    bool GetResult() const { return mResult; }
    const Array<uint8_t>& GetInputStates() const { return mInputStates; }

    int32_t mOperation = kAnd;

private:
    bool mResult = false;
    Array<uint8_t> mInputStates;
};

// The text of the "QJLO" enumeration. Exactly "Or" and "AndNot" (case counts) are read as such; every other text,
// "And" among them, reads as And and succeeds. Writing fails for a value that is not one of the three.
bool ParseMultiTriggerOperation(const String& text, int32_t& value);
bool PrintMultiTriggerOperation(int32_t value, String& text);
