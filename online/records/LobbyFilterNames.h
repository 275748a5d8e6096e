#pragma once

#include "core/object/EnumNameTable.h"

#include <cstdint>

// The names of the lobby menu's list settings: how the game list is sorted and which games its filters keep. Each
// table has room for 10 entries, begins with {-1, "Invalid"}, and is searched only over the entries in use. Their
// attribute type codes stand beside them; the sort type shares "EGST" with the game's phase but has a table of its
// own.
constexpr char kSortTypeTypeCode[] = "EGST";
constexpr char kGameModeFilterTypeCode[] = "EGTF";
constexpr char kBuddyFilterTypeCode[] = "EBDF";
constexpr char kPingFilterTypeCode[] = "EPGF";
constexpr char kSpawnFilterTypeCode[] = "ESPF";
constexpr char kFriendlyFireFilterTypeCode[] = "EFFF";
constexpr char kPasswordFilterTypeCode[] = "EPWF";
constexpr char kLockedFilterTypeCode[] = "ELDF";
constexpr char kTimeFilterTypeCode[] = "ETMF";

constexpr int kLobbyNameTableCapacity = 10;

extern const EnumNameTable kSortTypeNames;
extern const EnumNameTable kGameModeFilterNames;
extern const EnumNameTable kBuddyFilterNames;
extern const EnumNameTable kPingFilterNames;
extern const EnumNameTable kSpawnFilterNames;
extern const EnumNameTable kFriendlyFireFilterNames;
extern const EnumNameTable kPasswordFilterNames;
extern const EnumNameTable kLockedFilterNames;
extern const EnumNameTable kTimeFilterNames;
