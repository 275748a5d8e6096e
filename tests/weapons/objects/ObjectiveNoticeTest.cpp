/*
 * Checks that a notice is built by putting the description in place of the first %s and copying
 * all other text as it stands, so "%s%s%n" gives "the bridge%s%n".
 */
#include "weapons/objects/ObjectiveNotice.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(ObjectiveNotice, ATranslationIsNeverUsedAsAFormat)
{
    struct Case
    {
        const char* mFormat;
        const char* mDescription;
        const char* mText;
    };
    const std::string longName(100, 'x');
    // A description of 100 characters is cut to kMaxNoticeDescription before it is inserted.
    const std::string cut(kMaxNoticeDescription, 'x');
    const Case cases[] = {
        {"%s destroyed", "the bridge", "the bridge destroyed"},
        {"%s%s%n", "the bridge", "the bridge%s%n"},
        {"100% of %s", "the bridge", "100% of the bridge"},
        {"no argument", "the bridge", "no argument"},
        {"%d %s", "the bridge", "%d the bridge"},
        {"trailing %", "the bridge", "trailing %"},
        {"%s", longName.c_str(), cut.c_str()},
        {"%s!", "%s%n", "%s%n!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFormat);
        EXPECT_STREQ(FormatObjectiveNotice(String(c.mFormat), String(c.mDescription)).GetText(), c.mText);
    }
}

} // namespace
