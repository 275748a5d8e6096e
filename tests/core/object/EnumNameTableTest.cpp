/*
 * Checks conversion between enumeration texts and values, first on a table directly, then through
 * an attribute and its clone.
 */
#include "core/object/EnumNameTable.h"

#include "core/object/AttributeTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Three entries in use; the fourth, past them, would match "Spare" if a lookup looked that far.
constexpr EnumName kModes[] = {{-1, "Invalid"}, {0, "Walk"}, {4, "Run"}, {9, "Spare"}};
constexpr EnumNameTable kModeNames(kModes, 3);

TEST(EnumNameTableTest, TextsAndValuesConvertWithinTheEntriesInUse)
{
    struct Case
    {
        const char* mText;
        int32_t mValue;
        bool mResult;
    };
    // "Invalid" matches an entry and still returns false, just as an unknown text does. Letter
    // case is ignored, but a trailing space is not.
    const Case cases[] = {
        {"run", 4, true},     {"WALK", 0, true}, {"Invalid", -1, false},
        {"Spare", -1, false}, {"", -1, false},   {"Run ", -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        // 123 is in no entry, so a lookup that fails without writing -1 would show.
        int32_t value = 123;
        EXPECT_EQ(kModeNames.FromText(String(c.mText), value), c.mResult);
        EXPECT_EQ(value, c.mValue);
    }
    String text("stale");
    EXPECT_TRUE(kModeNames.ToText(4, text));
    EXPECT_STREQ(text.GetText(), "Run");
    // 9 belongs to the entry past the count of 3, so the lookup fails, and it empties the text
    // instead of leaving "Run".
    EXPECT_FALSE(kModeNames.ToText(9, text));
    EXPECT_STREQ(text.GetText(), "");
}

// An enumeration attribute converts through its table, and so does its clone.
TEST(EnumNameTableTest, AnAttributeAndItsCloneConvertThroughTheTable)
{
    EnumerationAttribute attribute(nullptr, "Mode", 0, MakeTypeCode("EMOD"), 4, kModeNames);
    EXPECT_EQ(attribute.GetTypeCode(), MakeTypeCode("EMOD"));
    EXPECT_EQ(attribute.GetNameTable(), &kModeNames);
    String text;
    EXPECT_TRUE(attribute.ToText(nullptr, text));
    EXPECT_STREQ(text.GetText(), "Run");
    std::unique_ptr<AttributeRecord> clone(attribute.Clone());
    EXPECT_TRUE(clone->ToText(nullptr, text));
    EXPECT_STREQ(text.GetText(), "Run");
}

} // namespace
