#pragma once

class Entity;
class HitInfo;

// The damage rules that scale a hit before delivery: the relation factor between attacker and victim (the game
// system's damage modifiers, chosen by sides in the story mode and by hostility in the multiplayer modes), times the
// victim's factor for the struck zone. Without a game system the default modifiers of the story mode hold. A vehicle
// whose resource is armoured takes the hit's armour amount in place of its amount.

// The relation factor alone; the attacker may be null.
float GetRelationDamageFactor(Entity* attacker, Entity* victim);
// The relation factor times the victim's multiplier for the zone.
float GetZoneDamageFactor(Entity* attacker, Entity* victim, int zone);
// The final amount of a hit with a victim.
float ComputeHitDamage(const HitInfo& hit);
