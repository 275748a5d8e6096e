#pragma once

#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;
class Entity;
struct ReplicatedActorInput;

// The network game's notifications as the entities call them: its state, on-screen notices and the reports of hits.
// online/ implements it (InGameNotifications) and the start-up table installs it; callers skip their step while none
// is. Main thread only.
class InGameNotificationsService : public InstalledService<InGameNotificationsService>
{
public:
    virtual ~InGameNotificationsService() = default;

    // Drops every record kept for an entity that leaves the world.
    virtual void ForgetEntity(Entity* entity) = 0;
    // A network game runs.
    virtual bool IsActive() = 0;
    // An event received from another machine is being applied.
    virtual bool IsApplyingRemoteEvent() = 0;
    // Shows an on-screen notice with three display values; one with the same text is replaced.
    virtual void AddNotice(const char* text, float first, float second, float third) = 0;
    // Reports a hit on an actor to the other machines: its static health (-1 once dead) and its dynamic health.
    virtual void OnActorKilled(Entity* victim, Entity* attacker, float staticHealth, float dynamicHealth) = 0;
    // The latest replicated input of a remote player's actor; false while the online game keeps no record of it.
    virtual bool FindReplicatedInput(Entity*, ReplicatedActorInput&) { return false; }
    // A player entry of that network id was renamed or changed faction here (not by another machine's record): the
    // online game sends it with the player's replicated record. Nothing here.
    virtual void OnPlayerNameChanged(int32_t /*netId*/, const char* /*name*/) {}
    virtual void OnPlayerFactionChanged(int32_t /*netId*/, const char* /*faction*/) {}

    // The pickups' game events (3 to 7). The host reports what it gave and what came back; another machine queues the
    // touch it predicted, with the amount it took away, until the host's event confirms it. Nothing here.
    virtual void SendHealthPickupEvent(Entity* /*actor*/, Entity* /*pickup*/) {}
    virtual void SendAmmoPickupEvent(Entity* /*actor*/, Entity* /*pickup*/) {}
    virtual void SendGrenadePickupEvent(Entity* /*actor*/, Entity* /*pickup*/) {}
    virtual void SendWeaponPickupEvent(Entity* /*actor*/, Entity* /*pickup*/, int /*result*/) {}
    virtual void SendSpawnEvent(Entity* /*pickup*/) {}
    virtual void QueueHealthPickupEvent(Entity* /*pickup*/, Entity* /*actor*/, float /*amount*/) {}
    virtual void QueueAmmoPickupEvent(Entity* /*pickup*/, Entity* /*actor*/, int /*amount*/) {}
    virtual void QueueGrenadePickupEvent(Entity* /*pickup*/, Entity* /*actor*/, int /*amount*/) {}
    virtual void QueueWeaponPickupEvent(Entity* /*pickup*/, Entity* /*actor*/, int /*result*/) {}
    // The replicated amount of the health pickup at the network index (forwarded only on the host).
    virtual void SetHealthPickupAmount(int /*networkIndex*/, float /*amount*/) {}

    // The objectives' game events, sent by the authoritative machine: a domination switch that changed side (8), a
    // flag taken by an actor (9), dropped where it lies (10), secured in a home base (11) and returned home (12).
    // Nothing here.
    virtual void SendDominationSwitchEvent(CoreObject* /*dominationSwitch*/) {}
    virtual void SendFlagTakenEvent(Entity* /*flag*/, Entity* /*actor*/) {}
    virtual void SendFlagDroppedEvent(Entity* /*flag*/) {}
    virtual void SendFlagCapturedEvent(Entity* /*flag*/, CoreObject* /*base*/) {}
    virtual void SendFlagReturnedEvent(Entity* /*flag*/) {}

protected:
    InGameNotificationsService() = default;
};
