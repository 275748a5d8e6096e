#pragma once

#include <cstdint>

class String;

// The six character names, in the order every user tests them: the four campaign characters (also the names their
// classes are registered under), then the online characters of the player's faction and of the enemy's, which both
// count as Corwell. A character code is 1 Corwell, 2 Kovra, 3 Velnir, 4 Yrsel, 0 none; a character bit is the one of
// the entity flag word (EntityFlags.h).
constexpr int kPlayableCharacterNameCount = 6;
extern const char* const kPlayableCharacterNames[kPlayableCharacterNameCount];

constexpr int kCharacterNone = 0;
constexpr int kCharacterCorwell = 1;
constexpr int kCharacterKovra = 2;
constexpr int kCharacterVelnir = 3;
constexpr int kCharacterYrsel = 4;

// The four character bits of the entity flag word.
constexpr uint32_t kCharacterBitsMask = 0xf0;

// The character bit of the first table entry the name contains, without regard to case; 0 when it contains none.
uint32_t CharacterBitOfName(const String& name);
// The flag word with its character bits replaced by those of the name: what a humanoid's flags become when it is
// renamed.
uint32_t WithCharacterOfName(uint32_t flags, const String& name);
// The character code of an entity flag word's character bits (Corwell's bit first); 0 without one.
int CharacterOfFlags(uint32_t flags);
// The name of a character code as a profile stores it: 2 "Kovra", 3 "Velnir", 4 "Yrsel", anything else "Corwell".
const char* CharacterName(int character);
