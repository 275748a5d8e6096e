/*
 * Builds a small object whose integer fields are each bound to one of the lobby's filter name
 * tables, and checks the attributes that result. The class definition ties a field to its
 * attribute name, type code, default and table. The tests then work through the attribute calls,
 * turning texts into values and values into texts, and copying or resetting whole objects. Objects
 * are made afresh for each table case, so nothing set in one case reaches the next.
 */
#include "online/records/LobbyFilterNames.h"

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The lobby menu's list settings as the lobby interface carries them, for the attributes' behaviour.
class ListSettings : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ListSettings)

public:
    int32_t mSortType = 0;
    bool mEnableFilter = false;
    int32_t mGameModeFilter = 0;
    int32_t mBuddyFilter = 0;
    // Starts at 0 while the attribute declared below has 1 as its default. The two are separate: a
    // reset goes by the attribute, not by this initialiser.
    int32_t mPingFilter = 0;
    int32_t mSpawnFilter = 0;
    int32_t mFriendlyFireFilter = 0;
    int32_t mPasswordFilter = 0;
    int32_t mLockedFilter = 0;
    int32_t mTimeFilter = 0;
};

} // namespace

DROVMARK_DEFINE_CLASS(ListSettings, CoreObject)
{
    DROVMARK_ENUM_TABLE_ATTRIBUTE("SortType", DROVMARK_MEMBER(mSortType), kSortTypeTypeCode, 0, kSortTypeNames);
    DROVMARK_BOOL_ATTRIBUTE("EnableFilter", mEnableFilter, false);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("GameModeFilter", DROVMARK_MEMBER(mGameModeFilter), kGameModeFilterTypeCode, 0,
                                  kGameModeFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("BuddyFilter", DROVMARK_MEMBER(mBuddyFilter), kBuddyFilterTypeCode, 0,
                                  kBuddyFilterNames);
    // The only table attribute here with a default other than 0. The tests rely on it: 1 must read
    // as "Average", and a reset must bring this field to 1 and the other table fields to 0.
    DROVMARK_ENUM_TABLE_ATTRIBUTE("PingFilter", DROVMARK_MEMBER(mPingFilter), kPingFilterTypeCode, 1, kPingFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("SpawnFilter", DROVMARK_MEMBER(mSpawnFilter), kSpawnFilterTypeCode, 0,
                                  kSpawnFilterNames);
    // The attribute's name is shorter than the field's, and lookups go by the attribute's name, so
    // the tests ask for "FFFilter".
    DROVMARK_ENUM_TABLE_ATTRIBUTE("FFFilter", DROVMARK_MEMBER(mFriendlyFireFilter), kFriendlyFireFilterTypeCode, 0,
                                  kFriendlyFireFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("PasswordFilter", DROVMARK_MEMBER(mPasswordFilter), kPasswordFilterTypeCode, 0,
                                  kPasswordFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("LockedFilter", DROVMARK_MEMBER(mLockedFilter), kLockedFilterTypeCode, 0,
                                  kLockedFilterNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("TimeFilter", DROVMARK_MEMBER(mTimeFilter), kTimeFilterTypeCode, 0, kTimeFilterNames);
}

namespace
{

Counted<ListSettings> NewListSettings()
{
    return Counted<ListSettings>(new ListSettings());
}

// Reads through the attribute instead of the field. The starting 12345 is a value no test expects,
// so a GetValue that wrote nothing would show up. The name must be one the class defines, as the
// lookup's result is used unchecked.
int32_t ValueOf(ListSettings& settings, const char* attribute)
{
    int32_t value = 12345;
    settings.FindAttribute(attribute)->GetValue(&settings, &value);
    return value;
}

TEST(LobbyFilterNamesTest, TextsSetTheirTablesValues)
{
    struct Case
    {
        const char* mAttribute;
        const char* mText;
        bool mAccepted;
        int32_t mValue; // starting from 5 in every attribute
    };
    // Matching ignores case but needs the whole name: "team DEATHMATCH" gives 2, while the hyphen
    // in "Team-Deathmatch" gets it refused. A refused text must leave the 5 alone. "Invalid" is
    // refused here even though SortType gives that very text for -1.
    const Case cases[] = {
        {"GameModeFilter", "team DEATHMATCH", true, 2},
        {"GameModeFilter", "Team-Deathmatch", false, 5},
        {"GameModeFilter", "Invalid", false, 5},
        {"GameModeFilter", "", false, 5},
        {"BuddyFilter", "Deathmatch", true, 1},
        {"PingFilter", "poor", true, 2},
        {"SpawnFilter", "games with UNLIMITED spawns", true, 5},
        {"FFFilter", "don't LIST", true, 2},
        {"PasswordFilter", "only list", true, 1},
        {"LockedFilter", "off", true, 2},
        {"TimeFilter", "games without a time limit", true, 6},
        {"SortType", "timeremaining", true, 8},
        // Past the entries in use the table holds no name, which the empty text must not match.
        {"BuddyFilter", "", false, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mAttribute) + " \"" + c.mText + "\"");
        Counted<ListSettings> settings = NewListSettings();
        // Neither 0 nor a declared default, so a refusal that cleared or reset the value would be
        // noticed.
        const int32_t five = 5;
        settings->FindAttribute(c.mAttribute)->SetValue(settings.Get(), &five, kAttributeReasonChange);
        EXPECT_EQ(settings->SetAttributeText(c.mAttribute, String(c.mText)), c.mAccepted);
        EXPECT_EQ(ValueOf(*settings, c.mAttribute), c.mValue);
    }
}

TEST(LobbyFilterNamesTest, ValuesGiveTheirTexts)
{
    struct Case
    {
        const char* mAttribute;
        int32_t mValue;
        const char* mText;
        bool mResult;
    };
    // Values without a name fail and give an empty text: SortType ends at 8, so 9 fails. The value
    // -1 is no failure but has a text of its own, "Invalid".
    const Case cases[] = {
        {"BuddyFilter", 1, "Deathmatch", true},
        {"BuddyFilter", 3, "", false},
        {"SortType", 9, "", false},
        {"SortType", 8, "TimeRemaining", true},
        {"SortType", -1, "Invalid", true},
        {"TimeFilter", 6, "games without a time limit", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mAttribute) + " " + std::to_string(c.mValue));
        Counted<ListSettings> settings = NewListSettings();
        AttributeRecord* attribute = settings->FindAttribute(c.mAttribute);
        attribute->SetValue(settings.Get(), &c.mValue, kAttributeReasonChange);
        // Filled beforehand so that the failing cases prove ToText empties the text and does not
        // merely leave it.
        String text("stale");
        EXPECT_EQ(attribute->ToText(settings.Get(), text), c.mResult);
        EXPECT_STREQ(text.GetText(), c.mText);
    }
}

TEST(LobbyFilterNamesTest, TheDefaultsAreTheirTexts)
{
    Counted<ListSettings> settings = NewListSettings();
    String text;
    // With no object to read from, ToText gives the text of the attribute's default, here 1.
    EXPECT_TRUE(settings->FindAttribute("PingFilter")->ToText(nullptr, text));
    EXPECT_STREQ(text.GetText(), "Average");
    EXPECT_EQ(settings->FindAttribute("SortType")->GetTypeCode(), MakeTypeCode("EGST"));
    EXPECT_EQ(settings->FindAttribute("TimeFilter")->GetTypeCode(), MakeTypeCode("ETMF"));
}

TEST(LobbyFilterNamesTest, CopyingAndResettingCoverEveryValue)
{
    Counted<ListSettings> source = NewListSettings();
    const char* names[] = {"SortType", "GameModeFilter", "BuddyFilter",  "PingFilter", "SpawnFilter",
                           "FFFilter", "PasswordFilter", "LockedFilter", "TimeFilter"};
    // Each attribute gets its own number, from 2 for SortType to 10 for TimeFilter, so a copy into
    // the wrong field would show. SortType's 9 has no name, and BuddyFilter's 4 lies past the
    // nameless 3, which is no matter since numbers are copied and not texts.
    int32_t value = 2;
    for (const char* name : names)
    {
        source->FindAttribute(name)->SetValue(source.Get(), &value, kAttributeReasonChange);
        ++value;
    }
    // Set and checked apart from the others because ValueOf reads into an int32_t, which does not
    // suit a bool.
    source->mEnableFilter = true;
    Counted<ListSettings> target = NewListSettings();
    SerializableObject::CopyAttributes(source.Get(), target.Get(), kAttributeReasonDefault);
    value = 2;
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ValueOf(*target, name), value);
        ++value;
    }
    EXPECT_TRUE(target->mEnableFilter);

    // By now the target holds 2 to 10 and a true flag, none of them a default, so every field has
    // to move for the checks below to pass.
    target->ApplyDefaults(kAttributeReasonDefault);
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ValueOf(*target, name), std::string(name) == "PingFilter" ? 1 : 0);
        EXPECT_TRUE(target->FindAttribute(name)->IsDefaultValue(target.Get()));
    }
    EXPECT_FALSE(target->mEnableFilter);
}

} // namespace
