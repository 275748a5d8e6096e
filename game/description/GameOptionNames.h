#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The words of a multiplayer match's options (bot difficulty, time limit, spawn limit, friendly fire, kill limit,
// attacking faction, points limit), stored as small integers and shown, typed and stored in object files as words.
// Each option has a table of {value, word} pairs, searched in order, that begins with {-1, "Invalid"}; the values are
// those the game description's limit setters take. The same word has a different value in each table ("5" is 0 as a
// time limit and 1 as a spawn limit).
//
// Parse: the first pair whose word equals the whole text ignoring case gives the value, else -1; true when the value
// is not -1 (so "Invalid" parses to -1 and false). ToText: the first pair with the value gives its word, else the
// empty text; true when the text is not empty.

// Attribute type codes of the options (four characters, the most significant byte first).
constexpr char kBotDifficultyTypeCode[] = "EB D";
constexpr char kTimeLimitTypeCode[] = "ET L";
constexpr char kSpawnLimitTypeCode[] = "ES L";
constexpr char kFriendlyFireTypeCode[] = "EFOO";
constexpr char kKillLimitTypeCode[] = "EKIL";
constexpr char kAttackersTypeCode[] = "EATT";
constexpr char kPointsLimitTypeCode[] = "EPOI";

bool ParseBotDifficulty(const String& text, int32_t& value);
bool BotDifficultyToText(int32_t value, String& text);
bool ParseTimeLimit(const String& text, int32_t& value);
bool TimeLimitToText(int32_t value, String& text);
bool ParseSpawnLimit(const String& text, int32_t& value);
bool SpawnLimitToText(int32_t value, String& text);
bool ParseFriendlyFire(const String& text, int32_t& value);
bool FriendlyFireToText(int32_t value, String& text);
bool ParseKillLimit(const String& text, int32_t& value);
bool KillLimitToText(int32_t value, String& text);
bool ParseAttackers(const String& text, int32_t& value);
bool AttackersToText(int32_t value, String& text);
bool ParsePointsLimit(const String& text, int32_t& value);
bool PointsLimitToText(int32_t value, String& text);
