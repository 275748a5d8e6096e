/*
 * Scales a hit by who struck whom and where. ComputeHitDamage picks the base amount,
 * GetZoneDamageFactor multiplies in the victim's zone multiplier, and GetRelationDamageFactor
 * supplies the part that depends on the two sides. That last step reads the modifiers afresh on
 * each call, so a changed setting counts from the next hit on. Nothing here keeps state or changes
 * an entity.
 */
#include "weapons/damage/DamageRules.h"

#include "entity/core/Entity.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/services/GameSystemService.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"

#include <cstdint>

namespace
{

DamageModifiers CurrentModifiers()
{
    GameSystemService* game = GameSystemService::Get();
    return game != nullptr ? game->GetDamageModifiers() : DamageModifiers();
}

bool IsFaction(uint32_t flags, uint32_t faction)
{
    // Compares the whole masked field instead of testing a bit, so flags outside the mask play no
    // part.
    return (flags & kEntityFactionMask) == faction;
}

// The sides' tests in their order: the first that answers gives the factor; a player, a buddy and a faction may all
// hold for one entity.
float StoryFactor(const DamageModifiers& modifiers, uint32_t attacker, uint32_t victim)
{
    const bool victimPlayer = (victim & kEntityPlayer) != 0;
    const bool victimBuddy = (victim & kEntityBuddy) != 0;
    const bool victimUcf = IsFaction(victim, kEntityUCF);
    const bool victimDraskari = IsFaction(victim, kEntityDraskari);
    // Stands before the factor tests, so with friendly fire off a pair of one faction gets 0 even
    // when the attacker is also a player or a buddy.
    if (!modifiers.mFriendlyFire &&
        ((victimUcf && IsFaction(attacker, kEntityUCF)) || (victimDraskari && IsFaction(attacker, kEntityDraskari))))
    {
        return 0.0f;
    }
    // A player whose victim matches none of these three falls through to the later tests: a UCF
    // player hitting a player without a faction ends at mFriendlyToPlayer.
    if ((attacker & kEntityPlayer) != 0)
    {
        if (victimDraskari)
        {
            return modifiers.mPlayerToEnemy;
        }
        if (victimBuddy)
        {
            return modifiers.mPlayerToBuddy;
        }
        if (victimUcf)
        {
            return modifiers.mPlayerToFriendly;
        }
    }
    if (IsFaction(attacker, kEntityDraskari))
    {
        if (victimDraskari)
        {
            return modifiers.mEnemyToEnemy;
        }
        if (victimPlayer)
        {
            return modifiers.mEnemyToPlayer;
        }
        if (victimBuddy)
        {
            return modifiers.mEnemyToBuddy;
        }
        if (victimUcf)
        {
            return modifiers.mEnemyToFriendly;
        }
    }
    if ((attacker & kEntityBuddy) != 0)
    {
        if (victimDraskari)
        {
            return modifiers.mBuddyToEnemy;
        }
        if (victimUcf)
        {
            return modifiers.mBuddyToPlayer;
        }
    }
    if (IsFaction(attacker, kEntityUCF))
    {
        if (victimPlayer)
        {
            return modifiers.mFriendlyToPlayer;
        }
        if (victimUcf)
        {
            return modifiers.mFriendlyToFriendly;
        }
        if (victimDraskari)
        {
            return modifiers.mFriendlyToEnemy;
        }
    }
    // A pair that no rule covers takes unscaled damage.
    return 1.0f;
}

} // namespace

float GetRelationDamageFactor(Entity* attacker, Entity* victim)
{
    const DamageModifiers modifiers = CurrentModifiers();
    const uint32_t victimFlags = victim->GetFlags();
    // God mode is tested first, so it also covers hits without an attacker and both kinds of game
    // mode. The victim must not be null.
    if ((victimFlags & kEntityPlayer) != 0 && modifiers.mGodMode)
    {
        return 0.0f;
    }
    if (modifiers.mGameMode != 0)
    {
        // With a nonzero game mode, self-inflicted damage stays whole even with friendly fire off;
        // in the story mode a self-hit goes through StoryFactor like any other.
        if (attacker == nullptr || attacker == victim)
        {
            return 1.0f;
        }
        if (victim->IsEnemyOf(attacker->GetFlags()))
        {
            return modifiers.mEnemyToEnemy;
        }
        return modifiers.mFriendlyFire ? modifiers.mFriendlyToFriendly : 0.0f;
    }
    if (attacker == nullptr)
    {
        return 1.0f;
    }
    return StoryFactor(modifiers, attacker->GetFlags(), victimFlags);
}

float GetZoneDamageFactor(Entity* attacker, Entity* victim, int zone)
{
    return GetRelationDamageFactor(attacker, victim) * victim->GetDamageMultiplier(zone);
}

// The hit must have a victim. For example, an armoured vehicle hit with amount 100 and armour
// amount 30, at relation factor 0.5 and zone multiplier 2, takes 30 * 0.5 * 2 = 30.
float ComputeHitDamage(const HitInfo& hit)
{
    Entity* victim = hit.mVictim.Get();
    float base = hit.mAmount;
    if (auto* vehicle = RttiCast<VehicleBase>(victim))
    {
        const VehicleBaseResource* resource = vehicle->GetVehicleResource();
        if (resource != nullptr && resource->mIsArmored)
        {
            base = hit.mArmourAmount;
        }
    }
    return base * GetZoneDamageFactor(hit.mAttacker.Get(), victim, hit.mZone);
}
