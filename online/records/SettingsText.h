#pragma once

#include "base/containers/String.h"

#include <cstdint>

// The settings text: a game's options as the lobby service keeps them and hands them to the consoles that list or
// join the game, beside their bit packing. Thirteen fields of fixed width separated by '|', 61 characters in all:
//
//   0000000000|1.0|INV**|010|-01|050|0050|NOR|PN|JN|FO|AUTO|ANYRK
//   tag        ver mode  time spn kil pts bot pw jl ff dist ranking
//
// Only the positions count when reading; a code that no row of its field's table holds, in any other case or cut
// short, reads as -1 (Invalid), and a value no row holds is written as the field's Invalid code, so that every later
// field keeps its position. The text comes from other consoles through the lobby: the reader takes any bytes of any
// length and never reads past them.

// The option fields in the order they stand in the text.
enum SettingsTextOption
{
    kSettingsGameMode,
    kSettingsTimeLimit,
    kSettingsSpawnLimit,
    kSettingsKillLimit,
    kSettingsPointsLimit,
    kSettingsBotDifficulty,
    kSettingsPassword,
    kSettingsJoinLock,
    kSettingsFriendlyFire,
    kSettingsPlayerDistribution,
    kSettingsPlayerRanking,
    kSettingsOptionCount
};

constexpr int kSettingsTagLength = 10;
constexpr int kSettingsVersionLength = 3;
constexpr int kSettingsTextLength = 61;

// What the text carries: the tag and version texts and the option members of the game's settings, as the packing
// stores them (time limit 8 for "010", password 64 for "PY", and so on).
struct SettingsTextFields
{
    char mTag[kSettingsTagLength + 1] = "0000000000";
    char mVersion[kSettingsVersionLength + 1] = "1.0";
    int32_t mOptions[kSettingsOptionCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The text of the fields.
String WriteSettingsText(const SettingsTextFields& fields);
// Reads the text's bytes into the fields: the tag and version cut to what the text holds at their places, every
// option -1 unless its code stands at its place.
void ReadSettingsText(const char* text, int length, SettingsTextFields& fields);
