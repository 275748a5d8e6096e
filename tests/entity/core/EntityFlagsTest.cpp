#include "entity/core/EntityFlags.h"

#include "base/containers/String.h"
#include "tests/entity/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(EntityFlags, TextsParseToTheirFlagWords)
{
    const struct
    {
        const char* mText;
        uint32_t mFlags;
    } cases[] = {
        {"player ucf actor", 0x20000101},
        {"AI Remote ENEMY OBJECT", 0x1000040C},
        {"", 0},
        // Player wins over AI, and OBJECT over ACTOR.
        {"AI Player Actor Object", kEntityPlayer | kEntityObject},
        // The first faction word in the list's order wins, wherever it stands in the text.
        {"enemy friend ucf draskari", kEntityDraskari},
        {"Friend Enemy", kEntityFriend},
        // Words are found inside other words.
        {"PlayerOne", kEntityPlayer},
        {"Remote", kEntityRemote},
        {"nothing known", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mText);
        uint32_t flags = 0xdeadbeef;
        EXPECT_TRUE(ParseRelationFlags(String(c.mText), flags));
        EXPECT_EQ(flags, c.mFlags);
    }
}

TEST(EntityFlags, FlagWordsFormatToTheirWords)
{
    const struct
    {
        uint32_t mFlags;
        const char* mText;
    } cases[] = {
        {0x20000101, "Player UCF ACTOR"},
        {kEntityAI | kEntityEnemy | kEntityObject, "AI ENEMY OBJECT"},
        {0, ""},
        // The kind is the low four bits as a value: a remote player's (9) and a remote AI's (12) have no word.
        {kEntityPlayer | kEntityRemote, "Remote"},
        {0x1000040C, "Remote ENEMY OBJECT"},
        // Only the four named faction values and the two classes have words; other bits have none.
        {kEntityUCF | kEntityDraskari, ""},
        {kEntityDraskari | kEntityBuddy | kEntityLocalPlayer | kEntityKovra, "DRASKARI"},
        {kEntityFriend | 0x30000000, "FRIEND"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mText);
        String text;
        EXPECT_TRUE(FormatRelationFlags(c.mFlags, text));
        EXPECT_STREQ(text.GetText(), c.mText);
        // What is formatted parses back to the same words.
        uint32_t parsed = 0;
        EXPECT_TRUE(ParseRelationFlags(text, parsed));
        String again;
        EXPECT_TRUE(FormatRelationFlags(parsed, again));
        EXPECT_STREQ(again.GetText(), c.mText);
    }
}

using EntityFactions = EntityWorld;

TEST_F(EntityFactions, HostilityLooksAtTheEntitysOwnFactionOnly)
{
    const struct
    {
        uint32_t mOwn;
        uint32_t mOther;
        bool mEnemy;
    } cases[] = {
        {0, kEntityUCF, true},
        {0, 0, false},
        {kEntityUCF, kEntityUCF | kEntityPlayer, false},
        {kEntityUCF, kEntityDraskari, true},
        // ENEMY is hostile to all, even to ENEMY; FRIEND to none.
        {kEntityEnemy, kEntityEnemy, true},
        {kEntityFriend, kEntityDraskari, false},
        // An ordinary faction is the enemy of ENEMY and of FRIEND alike.
        {kEntityUCF, kEntityFriend, true},
        {kEntityUCF, kEntityEnemy, true},
    };
    TestEntity* entity = MakeEntity("Judge");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.mOwn << " against " << c.mOther);
        entity->SetFlags(c.mOwn | kEntityActor);
        EXPECT_EQ(entity->IsEnemyOf(c.mOther), c.mEnemy);
        EXPECT_EQ(entity->IsFriendOf(c.mOther), !c.mEnemy);
    }
}
