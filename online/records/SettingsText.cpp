#include "online/records/SettingsText.h"

#include <cstring>
#include <string>

namespace
{

struct Code
{
    int32_t mValue;
    const char* mText;
};

struct FieldTable
{
    int mPosition;
    int mWidth;
    const Code* mCodes;
    int mCount;
};

// The first row of each table is the Invalid value; the tables are searched in this order.
constexpr Code kGameModes[] = {{-1, "INV**"}, {0, "STORY"}, {1, "DM***"}, {2, "TDM**"},
                               {3, "SPDRP"},  {4, "DOM**"}, {5, "ASSLT"}, {6, "DAD**"}};
constexpr Code kTimeLimits[] = {{-1, "INV"}, {0, "005"},  {8, "010"}, {16, "015"},
                                {24, "020"}, {32, "030"}, {40, "-01"}};
constexpr Code kSpawnLimits[] = {{-1, "INV"}, {0, "001"}, {1, "005"}, {2, "010"}, {3, "020"}, {4, "-01"}};
constexpr Code kKillLimits[] = {{-1, "INV"}, {0, "020"}, {1, "050"}, {2, "100"}, {3, "-01"}};
constexpr Code kPointsLimits[] = {{-1, "INV*"}, {0, "0050"}, {16, "0100"}, {32, "-001"}};
constexpr Code kBotDifficulties[] = {{-1, "INV"}, {0, "ESY"}, {2, "NOR"}, {4, "HRD"}};
constexpr Code kPasswords[] = {{-1, "PI"}, {64, "PY"}, {0, "PN"}};
constexpr Code kJoinLocks[] = {{-1, "JI"}, {128, "JY"}, {0, "JN"}};
constexpr Code kFriendlyFire[] = {{-1, "IV"}, {0, "FO"}, {8, "FF"}};
constexpr Code kDistributions[] = {{-1, "INV*"}, {0, "AUTO"}, {16, "TEAM"}};
constexpr Code kRankings[] = {{-1, "INV**"}, {0, "NEWBS"},   {32, "NOCOS"},  {64, "SQDCO"},
                              {96, "JUNCO"}, {128, "ALLCO"}, {160, "GENRL"}, {192, "ANYRK"}};

template <int N>
constexpr FieldTable Field(int position, int width, const Code (&codes)[N])
{
    return FieldTable{position, width, codes, N};
}

constexpr FieldTable kFields[kSettingsOptionCount] = {
    Field(15, 5, kGameModes),    Field(21, 3, kTimeLimits),      Field(25, 3, kSpawnLimits), Field(29, 3, kKillLimits),
    Field(33, 4, kPointsLimits), Field(38, 3, kBotDifficulties), Field(42, 2, kPasswords),   Field(45, 2, kJoinLocks),
    Field(48, 2, kFriendlyFire), Field(51, 4, kDistributions),   Field(56, 5, kRankings),
};

constexpr int kTagPosition = 0;
constexpr int kVersionPosition = 11;

constexpr bool TablesHoldTheirWidths()
{
    for (const FieldTable& field : kFields)
    {
        for (int i = 0; i < field.mCount; ++i)
        {
            if (std::char_traits<char>::length(field.mCodes[i].mText) != static_cast<size_t>(field.mWidth))
            {
                return false;
            }
        }
    }
    return kFields[kSettingsOptionCount - 1].mPosition + kFields[kSettingsOptionCount - 1].mWidth ==
           kSettingsTextLength;
}
static_assert(TablesHoldTheirWidths(), "every code of a field has the field's width, and the last field ends the text");

// Appends the characters of a fixed text up to its NUL, never past its array.
char* AppendFixed(char* out, const char* text, int capacity)
{
    const size_t length = strnlen(text, static_cast<size_t>(capacity));
    std::memcpy(out, text, length);
    return out + length;
}

// Copies the characters at the place, fewer when the text is shorter, and ends them with a NUL.
void ReadFixed(const char* text, int length, int position, int width, char* out)
{
    const int available = length > position ? length - position : 0;
    const int count = available < width ? available : width;
    if (count > 0)
    {
        std::memcpy(out, text + position, static_cast<size_t>(count));
    }
    out[count] = '\0';
}

} // namespace

String WriteSettingsText(const SettingsTextFields& fields)
{
    // Built in place and made a String once: the text is written for every game-world update.
    char text[kSettingsTextLength];
    char* out = AppendFixed(text, fields.mTag, kSettingsTagLength);
    *out++ = '|';
    out = AppendFixed(out, fields.mVersion, kSettingsVersionLength);
    *out++ = '|';
    for (int option = 0; option < kSettingsOptionCount; ++option)
    {
        const FieldTable& field = kFields[option];
        const char* code = field.mCodes[0].mText;
        for (int i = 0; i < field.mCount; ++i)
        {
            if (field.mCodes[i].mValue == fields.mOptions[option])
            {
                code = field.mCodes[i].mText;
                break;
            }
        }
        std::memcpy(out, code, static_cast<size_t>(field.mWidth));
        out += field.mWidth;
        if (option + 1 < kSettingsOptionCount)
        {
            *out++ = '|';
        }
    }
    return String(text, static_cast<int>(out - text));
}

void ReadSettingsText(const char* text, int length, SettingsTextFields& fields)
{
    if (text == nullptr || length < 0)
    {
        length = 0;
    }
    ReadFixed(text, length, kTagPosition, kSettingsTagLength, fields.mTag);
    ReadFixed(text, length, kVersionPosition, kSettingsVersionLength, fields.mVersion);
    for (int option = 0; option < kSettingsOptionCount; ++option)
    {
        const FieldTable& field = kFields[option];
        fields.mOptions[option] = -1;
        if (length - field.mPosition < field.mWidth)
        {
            continue;
        }
        for (int i = 0; i < field.mCount; ++i)
        {
            if (std::memcmp(text + field.mPosition, field.mCodes[i].mText, static_cast<size_t>(field.mWidth)) == 0)
            {
                fields.mOptions[option] = field.mCodes[i].mValue;
                break;
            }
        }
    }
}
