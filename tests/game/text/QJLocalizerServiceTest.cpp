/*
 * Tests lookups by a single "Topic.Key" reference, first through a localizer passed in and then
 * through the global service. The fixture loads two topics into its own localizer, which the
 * service does not see because no application is set.
 */
#include "game/text/QJLocalizer.h"

#include "tests/game/text/LocalizerTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

class QJLocalizerServiceTest : public LocalizerWorld
{
protected:
    QJLocalizerServiceTest()
    {
        SetTopic("English", "Online", {{"UCFObjectiveDestroyed", "The UCF lost %s"}});
        // The second key holds a dot itself, to show that only the first dot of a reference
        // separates.
        SetTopic("English", "Level", {{"Bridge", "the bridge"}, {"Tower.Top", "the tower's top"}});
        mLocalizer->SetLanguageName(String("English"));
        EXPECT_TRUE(mLocalizer->LoadStrings(String("Online")));
        EXPECT_TRUE(mLocalizer->LoadStrings(String("Level")));
    }

    Counted<QJLocalizer> mLocalizer{new QJLocalizer()};
};

TEST_F(QJLocalizerServiceTest, AReferenceIsTheTopicAndTheKeyJoinedByTheFirstDot)
{
    // "Level.Tower.Top" splits into topic "Level" and key "Tower.Top". A reference without a dot
    // gives an empty text, unlike an unknown topic, which gives the message.
    const struct
    {
        const char* mReference;
        const char* mText;
    } cases[] = {
        {"Level.Bridge", "the bridge"},
        {"level.Bridge", "the bridge"}, // topics match without regard to case
        {"Level.Tower.Top", "the tower's top"},
        {"Online.UCFObjectiveDestroyed", "The UCF lost %s"},
        {"Menus.Bridge", "Localization topic not found."},
        {"NoDot", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mReference);
        EXPECT_EQ(std::string(GetStringByReference(mLocalizer.Get(), String(c.mReference)).GetText()), c.mText);
    }
    // A null localizer is allowed and answers like an unknown topic.
    EXPECT_STREQ(GetStringByReference(nullptr, String("Level.Bridge")).GetText(), "Localization topic not found.");
}

TEST_F(QJLocalizerServiceTest, WithoutAnApplicationTheServiceFindsNoTopic)
{
    QJLocalizerService& service = GetQJLocalizerService();
    EXPECT_STREQ(service.GetStringByInGameID(String("Online"), String("UCFObjectiveDestroyed")).GetText(),
                 "Localization topic not found.");
    // The same reference succeeds in the test above.
    EXPECT_STREQ(service.GetStringByInGameID2(String("Level.Bridge")).GetText(), "Localization topic not found.");
}

} // namespace
