#include "game/description/GameOptionNames.h"

namespace
{
struct OptionName
{
    int32_t mValue;
    const char* mName;
};

template <int N>
bool ParseOption(const OptionName (&table)[N], const String& text, int32_t& value)
{
    value = -1;
    for (const OptionName& entry : table)
    {
        if (text.EqualsNoCase(entry.mName))
        {
            value = entry.mValue;
            break;
        }
    }
    return value != -1;
}

template <int N>
bool OptionToText(const OptionName (&table)[N], int32_t value, String& text)
{
    text.Clear();
    for (const OptionName& entry : table)
    {
        if (entry.mValue == value)
        {
            text = entry.mName;
            break;
        }
    }
    return text.GetLength() != 0;
}

constexpr OptionName kBotDifficulties[] = {{-1, "Invalid"}, {0, "Easy"}, {2, "Normal"}, {4, "Hard"}};
constexpr OptionName kTimeLimits[] = {{-1, "Invalid"}, {0, "5"},   {8, "10"},         {16, "15"},
                                      {24, "20"},      {32, "30"}, {40, "Indefinite"}};
constexpr OptionName kSpawnLimits[] = {{-1, "Invalid"}, {0, "1"}, {1, "5"}, {2, "10"}, {3, "20"}, {4, "Unlimited"}};
constexpr OptionName kFriendlyFire[] = {{-1, "Invalid"}, {0, "On"}, {8, "Off"}};
constexpr OptionName kKillLimits[] = {{-1, "Invalid"}, {0, "20"}, {1, "50"}, {2, "100"}, {3, "Unlimited"}};
constexpr OptionName kAttackers[] = {{-1, "Invalid"}, {0, "Ucf"}, {4, "Draskari"}, {8, "Map based"}};
constexpr OptionName kPointsLimits[] = {{-1, "Invalid"}, {0, "50"}, {16, "100"}, {32, "Unlimited"}};
} // namespace

bool ParseBotDifficulty(const String& text, int32_t& value)
{
    return ParseOption(kBotDifficulties, text, value);
}

bool BotDifficultyToText(int32_t value, String& text)
{
    return OptionToText(kBotDifficulties, value, text);
}

bool ParseTimeLimit(const String& text, int32_t& value)
{
    return ParseOption(kTimeLimits, text, value);
}

bool TimeLimitToText(int32_t value, String& text)
{
    return OptionToText(kTimeLimits, value, text);
}

bool ParseSpawnLimit(const String& text, int32_t& value)
{
    return ParseOption(kSpawnLimits, text, value);
}

bool SpawnLimitToText(int32_t value, String& text)
{
    return OptionToText(kSpawnLimits, value, text);
}

bool ParseFriendlyFire(const String& text, int32_t& value)
{
    return ParseOption(kFriendlyFire, text, value);
}

bool FriendlyFireToText(int32_t value, String& text)
{
    return OptionToText(kFriendlyFire, value, text);
}

bool ParseKillLimit(const String& text, int32_t& value)
{
    return ParseOption(kKillLimits, text, value);
}

bool KillLimitToText(int32_t value, String& text)
{
    return OptionToText(kKillLimits, value, text);
}

bool ParseAttackers(const String& text, int32_t& value)
{
    return ParseOption(kAttackers, text, value);
}

bool AttackersToText(int32_t value, String& text)
{
    return OptionToText(kAttackers, value, text);
}

bool ParsePointsLimit(const String& text, int32_t& value)
{
    return ParseOption(kPointsLimits, text, value);
}

bool PointsLimitToText(int32_t value, String& text)
{
    return OptionToText(kPointsLimits, value, text);
}
