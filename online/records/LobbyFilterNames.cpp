/*
 * Pairs the numeric choices of the lobby's list settings with their display names and exports each
 * set as an EnumNameTable. The row arrays are private to this file, so other code reaches them
 * through those tables. The number given to each table counts its filled rows, the Invalid row
 * included, and has to follow any row added or removed.
 */
#include "online/records/LobbyFilterNames.h"

namespace
{
using Names = EnumName[kLobbyNameTableCapacity];

// The entries past those in use hold no name.
constexpr Names kSortTypes = {{-1, "Invalid"},    {0, "Name"},         {1, "GameType"},     {2, "Buddy"},
                              {3, "PlayerCount"}, {4, "SpawnLimit"},   {5, "FriendlyFire"}, {6, "Password"},
                              {7, "Locked"},      {8, "TimeRemaining"}};
constexpr Names kGameModeFilters = {
    {-1, "Invalid"},    {0, "All"},        {1, "Deathmatch"}, {2, "Team Deathmatch"},
    {3, "Supply Drop"}, {4, "Domination"}, {5, "Assault"},    {6, "Defend and Destroy"}};
constexpr Names kBuddyFilters = {{-1, "Invalid"}, {0, "All"}, {1, "Deathmatch"}};
constexpr Names kPingFilters = {{-1, "Invalid"}, {0, "Excellent"}, {1, "Average"}, {2, "Poor"}};
// The value is the position of the choice, not a number of spawns: 4 stands for 20 spawns.
constexpr Names kSpawnFilters = {{-1, "Invalid"},
                                 {0, "All"},
                                 {1, "Games with 1 spawn"},
                                 {2, "Games with 5 spawn"},
                                 {3, "Games with 10 spawn"},
                                 {4, "Games with 20 spawn"},
                                 {5, "Games with unlimited spawns"}};
// Friendly fire and password both use these rows, so an edit here changes both filters.
constexpr Names kListFilters = {{-1, "Invalid"}, {0, "All"}, {1, "Only list"}, {2, "Don't list"}};
constexpr Names kLockedFilters = {{-1, "Invalid"}, {0, "All"}, {1, "On"}, {2, "Off"}};
constexpr Names kTimeFilters = {{-1, "Invalid"},
                                {0, "All"},
                                {1, "5 minute games only"},
                                {2, "10 minute games only"},
                                {3, "15 minute games only"},
                                {4, "20 minute games only"},
                                {5, "30 minute games only"},
                                {6, "games without a time limit"}};
} // namespace

// Rows -1 to 8 make 10 and fill the array; another sort type needs a larger
// kLobbyNameTableCapacity to compile.
constinit const EnumNameTable kSortTypeNames(kSortTypes, 10);
constinit const EnumNameTable kGameModeFilterNames(kGameModeFilters, 8);
constinit const EnumNameTable kBuddyFilterNames(kBuddyFilters, 3);
constinit const EnumNameTable kPingFilterNames(kPingFilters, 4);
constinit const EnumNameTable kSpawnFilterNames(kSpawnFilters, 7);
constinit const EnumNameTable kFriendlyFireFilterNames(kListFilters, 4);
constinit const EnumNameTable kPasswordFilterNames(kListFilters, 4);
constinit const EnumNameTable kLockedFilterNames(kLockedFilters, 4);
constinit const EnumNameTable kTimeFilterNames(kTimeFilters, 8);
