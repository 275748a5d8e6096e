/*
 * Collects hits in an array and works them off later in a pass, so that a hit queued during a
 * victim's reaction waits its turn. DeliverQueuedHits works out the amount, calls the victim and
 * compares its life before and after; on a kill it passes the hit to CreditKill, which sends a
 * statistics message. ReplaceHitQueueReference redirects the attackers and victims of waiting hits
 * when an object is replaced.
 */
#include "weapons/damage/HitQueue.h"

#include "base/system/Report.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/GameEventMessages.h"
#include "entity/services/ActorStatisticsService.h"
#include "weapons/damage/DamageRules.h"

namespace
{

// The statistics of an entity of the actor kind; null for others and for actors without statistics.
ActorStatisticsService* StatisticsOf(Entity* entity)
{
    if (entity == nullptr || (entity->GetFlags() & kEntityActor) == 0)
    {
        return nullptr;
    }
    Actor* actor = RttiCast<Actor>(entity);
    return actor != nullptr ? actor->GetStatistics() : nullptr;
}

void CreditKill(const HitInfo& hit)
{
    // An attacker without actor statistics earns nothing, and the kill does not become a suicide
    // either: the second branch is for hits with no attacker at all.
    if (hit.mAttacker)
    {
        if (ActorStatisticsService* statistics = StatisticsOf(hit.mAttacker.Get()))
        {
            MsgHasKilledEntity message;
            message.mVictim = hit.mVictim.Get();
            message.mZone = hit.mZone;
            statistics->SendMessage(message);
        }
    }
    else if (ActorStatisticsService* statistics = StatisticsOf(hit.mVictim.Get()))
    {
        MsgSuicide message;
        statistics->SendMessage(message);
    }
}

} // namespace

HitQueue& HitQueue::Instance()
{
    static HitQueue queue;
    return queue;
}

float HitQueue::GetFinalAmount(const HitInfo& hit)
{
    return hit.mVictim.Get() != nullptr ? ComputeHitDamage(hit) : hit.mAmount;
}

void HitQueue::QueueHit(const HitInfo& hit)
{
    mHits.Add(hit);
}

void HitQueue::DeliverQueuedHits()
{
    int delivered = 0;
    // The count is read again each time: a victim's reaction may queue hits, which move the buffer, so each hit is
    // delivered from a copy.
    while (delivered < mHits.GetCount() && delivered < kMaxHitsPerPass)
    {
        HitInfo hit(mHits[delivered]);
        ++delivered;
        if (!hit.mVictim)
        {
            continue;
        }
        hit.mAmount = ComputeHitDamage(hit);
        Counted<Entity> victim = hit.mVictim;
        // Only the change from alive to dead credits a kill, so a further hit on a dead victim
        // counts for nothing.
        const bool wasAlive = victim->IsAlive();
        victim->ReceiveHit(hit);
        if (wasAlive && !victim->IsAlive())
        {
            CreditKill(hit);
        }
    }
    const int left = mHits.GetCount() - delivered;
    if (left == 0)
    {
        ClearHitQueue();
        return;
    }
    ReportUnder("Hits", "%d hits queued during delivery wait for the next pass (at most %d are delivered in one)", left,
                kMaxHitsPerPass);
    // Delivered hits stay in front until here, which keeps the loop's indices valid. With 5000
    // hits queued, 4096 are delivered and the 904 left move to the front.
    mHits.RemoveRange(0, delivered);
}

void HitQueue::ReplaceHitQueueReference(CoreObject* oldObject, CoreObject* newObject)
{
    // A new object that is no entity gives null here, and a hit whose victim was emptied this way
    // is skipped at delivery.
    Entity* replacement = RttiCast<Entity>(newObject);
    for (HitInfo& hit : mHits)
    {
        if (hit.mAttacker.Get() != nullptr && static_cast<CoreObject*>(hit.mAttacker.Get()) == oldObject)
        {
            hit.mAttacker.Reset(replacement);
        }
        if (hit.mVictim.Get() != nullptr && static_cast<CoreObject*>(hit.mVictim.Get()) == oldObject)
        {
            hit.mVictim.Reset(replacement);
        }
    }
}

void HitQueue::ClearHitQueue()
{
    mHits.Clear(false);
}
