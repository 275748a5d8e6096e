#pragma once

#include "weapons/triggers/TriggeredFunction.h"

#include <cstdint>

class CheckpointStream;

// A triggered function with an input and a timed state machine. When its input changes the chosen way (its flank:
// becoming active, inactive or both) it waits its pre-trigger delay, fires its outputs, stays triggered for its
// duration or (in toggle mode) until the input changes back, waits its reset delay and re-arms, until its allowed
// activations are used up. The three delays are drawn afresh from the global generator at every re-arm. The input is
// looked at only when checkTimer has run out or checkNow is set; subclasses say what the input is and how long it
// cannot change. Its checkpoint record is 34 bytes.
class Trigger : public TriggeredFunction
{
    DROVMARK_DECLARE_CLASS(Trigger)

public:
    // TriggerState.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kPreTrigger = 1;
    static constexpr int32_t kTriggered = 2;
    static constexpr int32_t kResetting = 3;
    static constexpr int32_t kExhausted = 4;
    // The input levels, which are also the flanks fired.
    static constexpr int32_t kLevelUp = 1;
    static constexpr int32_t kLevelDown = 2;
    // TriggerFlank ("QJFT"): bit 1 up, bit 2 down.
    static constexpr int32_t kFlankUp = 1;
    static constexpr int32_t kFlankDown = 2;
    static constexpr int32_t kFlankUpAndDown = 3;
    static constexpr int kStateRecordSize = 34;

    Trigger() = default;
    ~Trigger() override;

    void Update(float dt) override;
    float GetUpdateDelay() override { return mCheckTimer; }
    void OnInit(MsgInit& message) override;
    bool IsActive() override { return mState != kExhausted; }

    // Re-arms: Idle with new delays; full also clears the timer, the level (down), the count and the instigator.
    virtual void Reset(bool full);
    // Clears the instigator when it is the entity; answers the instigator before.
    virtual Entity* ForgetInstigator(Entity* entity);
    // Whether the input condition holds now; may set the instigator. Nothing here holds.
    virtual bool EvaluateInput();
    // Sets checkTimer to the time after which the input could have changed; here at once.
    virtual void ScheduleNextCheck();
    // Lowers the timer when one of the entities could change the input sooner; none can here.
    virtual void ScheduleForEntities(float& timer, const Array<Entity*>& entities);
    // The entity flag bits that can change the input: all.
    virtual int32_t GetEntityMask();
    virtual void AddOutput(TriggeredFunction* function);
    // Removes the first entry of the function.
    virtual void RemoveOutput(TriggeredFunction* function);
    virtual void SetState(int32_t state);
    // Sets off every output (with the trigger's instigator) and posts "Trigger_Up" or "Trigger_Down" to the scripts.
    virtual void Fire(Entity* instigator, int32_t flank);

    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void SaveState(CheckpointStream& stream) override;
    // A record whose state, level or flags are out of range fails the stream as corrupt and changes nothing.
    void LoadState(CheckpointStream& stream) override;

    // The script methods.
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() { return mEnabled; }

    // The setters of the attributes that need checking: an unknown flank is refused, and a delay that is not a
    // finite number of seconds at least 0 is taken as 0, both with a report.
    void SetFlank(int32_t flank);
    void SetDelayAttribute(float* member, float value, const char* name);

    const Array<TriggeredFunction*>& GetOutputs() const { return mOutputs; }
    int32_t GetState() const { return mState; }
    float GetStateTime() const { return mStateTime; }
    int32_t GetActivationCount() const { return mActivationCount; }
    int32_t GetLevel() const { return mLevel; }
    Entity* GetInstigator() const { return mInstigator; }
    float GetCheckTimer() const { return mCheckTimer; }
    float GetPreTriggerDelayDrawn() const { return mPreTriggerDelay; }
    float GetTriggerDurationDrawn() const { return mTriggerDuration; }
    float GetResetDelayDrawn() const { return mResetDelay; }
    void SetCheckNow() { mCheckNow = true; }

    // Designer attributes.
    bool mEnabled = true;
    int32_t mAllowedActivationCount = 0;
    bool mToggleMode = true;
    int32_t mFlank = kFlankUp;
    float mPreTriggerDelayBase = 0.0f;
    float mPreTriggerDelayRandom = 0.0f;
    float mTriggerDurationBase = 1.0f;
    float mTriggerDurationRandom = 0.0f;
    float mResetDelayBase = 0.0f;
    float mResetDelayRandom = 0.0f;

protected:
    Array<TriggeredFunction*> mOutputs;
    int32_t mState = kIdle;
    float mStateTime = 0.0f;
    int32_t mActivationCount = 0;
    float mPreTriggerDelay = 0.0f;
    float mTriggerDuration = 0.0f;
    float mResetDelay = 0.0f;
    int32_t mLevel = kLevelDown;
    Entity* mInstigator = nullptr;
    float mCheckTimer = 0.0f;
    bool mCheckNow = false;

private:
    void SetPreTriggerDelayBase(float value) { SetDelayAttribute(&mPreTriggerDelayBase, value, "PreTriggerDelay"); }
    void SetPreTriggerDelayRandom(float value)
    {
        SetDelayAttribute(&mPreTriggerDelayRandom, value, "PreTriggerDelayRandom");
    }
    void SetTriggerDurationBase(float value) { SetDelayAttribute(&mTriggerDurationBase, value, "TriggerDuration"); }
    void SetTriggerDurationRandom(float value)
    {
        SetDelayAttribute(&mTriggerDurationRandom, value, "TriggerDurationRandom");
    }
    void SetResetDelayBase(float value) { SetDelayAttribute(&mResetDelayBase, value, "ResetDelay"); }
    void SetResetDelayRandom(float value) { SetDelayAttribute(&mResetDelayRandom, value, "ResetDelayRandom"); }
};

// The text of the "QJFT" enumeration: exactly "Up", "Down" or "UpAndDown" (case counts); anything else is refused.
bool ParseTriggerFlank(const String& text, int32_t& value);
bool PrintTriggerFlank(int32_t value, String& text);
