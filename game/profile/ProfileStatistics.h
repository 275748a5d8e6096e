#pragma once

#include "base/containers/String.h"

#include <cstdint>

class PlayerProfileRecord;

// The statistics the menus show of a profile: two tables ("Campaign" 0, "Battlefield" 1) of 23 statistics each, by
// value and name, and the display text of one statistic of one table. A statistic a table does not show, and any value
// outside the tables, gives the empty text.

// The table's or statistic's name; the empty text for an unknown value. True when the name is not empty.
bool StatisticsTableToString(int32_t value, String& name);
bool StatisticToString(int32_t value, String& name);

String GetStatisticText(const PlayerProfileRecord& record, int32_t table, int32_t statistic);
