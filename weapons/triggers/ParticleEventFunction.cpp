/*
 * Applies a trigger's firing to a list of particle systems. The list exists twice: mReceiverList
 * holds the plain pointers the attribute reads and writes, mReceivers the counted references
 * OnTriggered works from. SetReceivers fills both from one list, and OnInit brings them back into
 * step and strips null entries before the function connects to its triggers.
 */
#include "weapons/triggers/ParticleEventFunction.h"

#include "effects/particles/ParticleSystemInstance.h"

#include <utility>

DROVMARK_DEFINE_CLASS(ParticleEventFunction, TriggeredFunction)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Event Options");
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Event Receivers", ParticleSystemInstance,
                                             DROVMARK_MEMBER_SETTER(mReceiverList, SetReceivers));
    DROVMARK_BOOL_ATTRIBUTE("EmittersStart", mEmittersStart, true);
    DROVMARK_FLOAT_ATTRIBUTE("EmittersDuration", mEmittersDuration, 0.0f);
}

ParticleEventFunction::~ParticleEventFunction()
{
    mReceivers.Clear(false);
}

void ParticleEventFunction::SetReceivers(const Array<ParticleSystemInstance*>& receivers)
{
    // The argument may be the view itself.
    Array<ParticleSystemInstance*> list(receivers);
    mReceivers.Clear(false);
    for (ParticleSystemInstance* receiver : list)
    {
        mReceivers.Add(Counted<ParticleSystemInstance>(receiver));
    }
    mReceiverList = std::move(list);
}

// The flank is ignored, so an Up and a Down firing do the same.
void ParticleEventFunction::OnTriggered(Entity*, Trigger*, int)
{
    // A duration of 2.5 is passed on as it is; 0 or a negative one becomes kNeverDue.
    const float duration = mEmittersDuration > 0.0f ? mEmittersDuration : kNeverDue;
    // A snapshot: a receiver's switch may reach this function's list.
    Array<Counted<ParticleSystemInstance>> receivers(mReceivers);
    for (const Counted<ParticleSystemInstance>& receiver : receivers)
    {
        if (!receiver)
        {
            continue;
        }
        if (mEmittersStart)
        {
            receiver->SetActive(true);
            receiver->StartEmitting();
        }
        // Called even when mEmittersStart is off: the function then starts nothing and only sets
        // the stop.
        receiver->StopEmitting(duration);
    }
}

void ParticleEventFunction::OnInit(MsgInit& message)
{
    // The attribute's view may have been read straight into the member.
    SetReceivers(mReceiverList);
    int i = 0;
    while (i < mReceivers.GetCount())
    {
        if (mReceivers[i])
        {
            ++i;
            continue;
        }
        const int last = mReceivers.GetCount() - 1;
        if (i != last)
        {
            // The index stays where it is, because the entry moved in may be null too: [null, A,
            // null] becomes [null, A], then [A].
            mReceivers[i] = std::move(mReceivers[last]);
        }
        mReceivers.RemoveAt(last);
    }
    if (mReceivers.GetCount() == 0)
    {
        mReceivers.Clear(false);
    }
    mReceiverList.Clear(true);
    for (const Counted<ParticleSystemInstance>& receiver : mReceivers)
    {
        mReceiverList.Add(receiver.Get());
    }
    TriggeredFunction::OnInit(message);
}
