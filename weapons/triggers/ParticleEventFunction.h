#pragma once

#include "base/containers/Counted.h"
#include "weapons/triggers/TriggeredFunction.h"

class ParticleSystemInstance;

// Switches particle effects placed in the level on or off when one of its triggers fires: each receiver (in list
// order) is activated and restarts emitting ("EmittersStart"), then stops emitting "EmittersDuration" seconds later
// (never, for 0 or less). The function holds a reference on each receiver.
class ParticleEventFunction : public TriggeredFunction
{
    DROVMARK_DECLARE_CLASS(ParticleEventFunction)

public:
    ParticleEventFunction() = default;
    ~ParticleEventFunction() override;

    void OnTriggered(Entity* instigator, Trigger* trigger, int flank) override;
    // Drops the null receivers (each replaced by the list's last, so the order may change), then connects to the
    // triggers.
    void OnInit(MsgInit& message) override;

    // The attribute's setter: the list, with a reference on each receiver.
    void SetReceivers(const Array<ParticleSystemInstance*>& receivers);
    const Array<Counted<ParticleSystemInstance>>& GetReceivers() const { return mReceivers; }

    // The attribute's view of the list (what object files and the editor read and write).
    Array<ParticleSystemInstance*> mReceiverList;
    bool mEmittersStart = true;
    float mEmittersDuration = 0.0f;

private:
    Array<Counted<ParticleSystemInstance>> mReceivers;
};
