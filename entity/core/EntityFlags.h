#pragma once

#include <cstdint>

class String;

// The entity flag word: what kind of thing an entity is (player or AI, object or actor), whether it is controlled on
// another console, its faction and its playable character. Entity keeps it; the game, the damage rules and the AI
// read it.
//
// The low four bits hold the kind as a value (1 player, 4 AI), not as bits: a remote player is 9.
constexpr uint32_t kEntityKindMask = 0xf;
constexpr uint32_t kEntityPlayer = 0x1;
// The actor that a local player's first-person view drives.
constexpr uint32_t kEntityLocalPlayer = 0x2;
constexpr uint32_t kEntityAI = 0x4;
// Controlled on another console.
constexpr uint32_t kEntityRemote = 0x8;
// The playable character, set by the humanoid from its name.
constexpr uint32_t kEntityCorwell = 0x10;
constexpr uint32_t kEntityKovra = 0x20;
constexpr uint32_t kEntityYrsel = 0x40;
constexpr uint32_t kEntityVelnir = 0x80;
// The faction field and its four named values.
constexpr uint32_t kEntityFactionMask = 0x7f00;
constexpr uint32_t kEntityUCF = 0x100;
constexpr uint32_t kEntityDraskari = 0x200;
// Hostile to everybody, and to nobody.
constexpr uint32_t kEntityEnemy = 0x400;
constexpr uint32_t kEntityFriend = 0x800;
// Set and cleared by the actors' script methods.
constexpr uint32_t kEntityBuddy = 0x8000;
// The class of thing, the top four bits as a value: 1 object, 2 actor.
constexpr uint32_t kEntityThingMask = 0xf0000000;
constexpr uint32_t kEntityObject = 0x10000000;
constexpr uint32_t kEntityActor = 0x20000000;

// The flag word of a text: each word is searched for anywhere in the text, without regard to case. "Player" gives
// the player kind, else "AI" the AI kind; "Remote" adds the remote bit; the first found of "DRASKARI", "UCF",
// "FRIEND", "ENEMY" sets the faction; "OBJECT" gives the object class, else "ACTOR" the actor class. Always true.
bool ParseRelationFlags(const String& text, uint32_t& flags);
// Appends the words of the flag word that have one ("Player", "AI", "Remote", "DRASKARI", "UCF", "ENEMY", "FRIEND",
// "OBJECT", "ACTOR"), for kinds, factions and classes of exactly those values, separated by single blanks and with
// no trailing blank. Always true.
bool FormatRelationFlags(uint32_t flags, String& text);
