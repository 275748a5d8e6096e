/*
 * Holds the word tables through which a match's option values are parsed and shown.
 */
#include "game/description/GameOptionNames.h"

namespace
{
constexpr EnumName kBotDifficulties[] = {{-1, "Invalid"}, {0, "Easy"}, {2, "Normal"}, {4, "Hard"}};
// SetTimeLimitIndex looks up the same values, so a row added here needs one there: 8 reads "10"
// here and gives 600 seconds there.
constexpr EnumName kTimeLimits[] = {{-1, "Invalid"}, {0, "5"},   {8, "10"},         {16, "15"},
                                    {24, "20"},      {32, "30"}, {40, "Indefinite"}};
constexpr EnumName kSpawnLimits[] = {{-1, "Invalid"}, {0, "1"}, {1, "5"}, {2, "10"}, {3, "20"}, {4, "Unlimited"}};
constexpr EnumName kFriendlyFire[] = {{-1, "Invalid"}, {0, "On"}, {8, "Off"}};
constexpr EnumName kKillLimits[] = {{-1, "Invalid"}, {0, "20"}, {1, "50"}, {2, "100"}, {3, "Unlimited"}};
constexpr EnumName kAttackers[] = {{-1, "Invalid"}, {0, "Ucf"}, {4, "Draskari"}, {8, "Map based"}};
constexpr EnumName kPointsLimits[] = {{-1, "Invalid"}, {0, "50"}, {16, "100"}, {32, "Unlimited"}};
} // namespace

// Constant initialisation makes the tables usable from static initialisers in other files,
// whatever order those run in.
constinit const EnumNameTable kBotDifficultyNames(kBotDifficulties);
constinit const EnumNameTable kTimeLimitNames(kTimeLimits);
constinit const EnumNameTable kSpawnLimitNames(kSpawnLimits);
constinit const EnumNameTable kFriendlyFireNames(kFriendlyFire);
constinit const EnumNameTable kKillLimitNames(kKillLimits);
constinit const EnumNameTable kAttackersNames(kAttackers);
constinit const EnumNameTable kPointsLimitNames(kPointsLimits);
