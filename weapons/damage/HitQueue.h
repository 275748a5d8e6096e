#pragma once

#include "base/containers/Array.h"
#include "entity/core/HitInfo.h"
#include "entity/services/HitQueueService.h"

class CoreObject;

// The process-wide queue of hits. Damage dealers queue copies of their hits; once per simulation step the queue is
// delivered in order: each hit with a victim gets its final amount by the damage rules, goes to the victim's
// ReceiveHit, and a hit that killed credits the kill to the attacking actor's statistics (a kill without attacker is
// a suicide credited to the victim's). Hits that victims' reactions queue during a delivery wait in the same queue;
// one pass delivers at most kMaxHitsPerPass, so hits that answer each other cannot hold a step forever: the rest
// waits for the next pass, with a report. Main thread only.
class HitQueue : public HitQueueService
{
public:
    static constexpr int kMaxHitsPerPass = 4096;

    // The one queue of the process.
    static HitQueue& Instance();

    void QueueHit(const HitInfo& hit) override;
    // The damage rules' amount (what a close-combat takedown weighs against its victim's health).
    float GetFinalAmount(const HitInfo& hit) override;
    void DeliverQueuedHits();
    void ReplaceHitQueueReference(CoreObject* oldObject, CoreObject* newObject) override;
    // Destroys every queued hit and frees the buffer.
    void ClearHitQueue();

    int GetCount() const { return mHits.GetCount(); }
    const HitInfo& GetHit(int index) const { return mHits[index]; }

private:
    Array<HitInfo> mHits;
};
