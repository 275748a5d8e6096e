#pragma once

#include "base/containers/String.h"
#include "core/object/EnumNameTable.h"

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

// The tables, for the attributes of the options.
extern const EnumNameTable kBotDifficultyNames;
extern const EnumNameTable kTimeLimitNames;
extern const EnumNameTable kSpawnLimitNames;
extern const EnumNameTable kFriendlyFireNames;
extern const EnumNameTable kKillLimitNames;
extern const EnumNameTable kAttackersNames;
extern const EnumNameTable kPointsLimitNames;

inline bool ParseBotDifficulty(const String& text, int32_t& value)
{
    return kBotDifficultyNames.FromText(text, value);
}
inline bool BotDifficultyToText(int32_t value, String& text)
{
    return kBotDifficultyNames.ToText(value, text);
}
inline bool ParseTimeLimit(const String& text, int32_t& value)
{
    return kTimeLimitNames.FromText(text, value);
}
inline bool TimeLimitToText(int32_t value, String& text)
{
    return kTimeLimitNames.ToText(value, text);
}
inline bool ParseSpawnLimit(const String& text, int32_t& value)
{
    return kSpawnLimitNames.FromText(text, value);
}
inline bool SpawnLimitToText(int32_t value, String& text)
{
    return kSpawnLimitNames.ToText(value, text);
}
inline bool ParseFriendlyFire(const String& text, int32_t& value)
{
    return kFriendlyFireNames.FromText(text, value);
}
inline bool FriendlyFireToText(int32_t value, String& text)
{
    return kFriendlyFireNames.ToText(value, text);
}
inline bool ParseKillLimit(const String& text, int32_t& value)
{
    return kKillLimitNames.FromText(text, value);
}
inline bool KillLimitToText(int32_t value, String& text)
{
    return kKillLimitNames.ToText(value, text);
}
inline bool ParseAttackers(const String& text, int32_t& value)
{
    return kAttackersNames.FromText(text, value);
}
inline bool AttackersToText(int32_t value, String& text)
{
    return kAttackersNames.ToText(value, text);
}
inline bool ParsePointsLimit(const String& text, int32_t& value)
{
    return kPointsLimitNames.FromText(text, value);
}
inline bool PointsLimitToText(int32_t value, String& text)
{
    return kPointsLimitNames.ToText(value, text);
}
