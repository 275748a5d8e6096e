/*
 * Tests the lookups between animation names and the ids the game uses for them, in both
 * directions: action names to ids, and ids to variable names. A failed action lookup gives -1; a
 * failed variable lookup returns false and empties its output text. The last test covers the
 * recognition of event texts and the two ends of the set prefix table. The tests share no state,
 * so their order doesn't matter.
 */
#include "entity/animated/AnimationNames.h"

#include <gtest/gtest.h>

#include <set>

// "stand" and "PRONE" give 2 and 0, so case is ignored, while "Stand " with its trailing space
// gives -1: the text isn't trimmed. "Hit" and "hit 1" give 38 and 39, so a longer name isn't taken
// for the shorter one it starts with.
TEST(AnimationNames, ActionsAreFoundWithoutRegardToCaseButOnlyWhole)
{
    struct Case
    {
        const char* mName;
        int mId;
    } cases[] = {{"stand", 2},           {"Stand ", -1},      {"Wave", -1},    {"", -1},
                 {"PRONE", 0},           {"Stop Reload", 25}, {"Grenade", 24}, {"hit 1", 39},
                 {"Allow dismount", 11}, {"Throw", 48},       {"Hit", 38},     {"Close Combat Hit", 47}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(LookupAnimationAction(String(c.mName)), c.mId);
    }
    // The cast gives the null the type of a C string; the lookup must answer it like an unknown
    // name.
    EXPECT_EQ(LookupAnimationAction(static_cast<const char*>(nullptr)), -1);
}

TEST(AnimationNames, TheActionTableHasEveryIdOnceExceptThirtyFiveToThirtySeven)
{
    // Every id from 0 to 48 but 35, 36 and 37 has a name, and the names are unique: each id is found by its own.
    static const char* const kNames[] = {"Prone",
                                         "Crouch",
                                         "Stand",
                                         "Idle",
                                         "Tactical",
                                         "Combat",
                                         "Cover",
                                         "Peek",
                                         "Move",
                                         "Sprint",
                                         "Dismount",
                                         "Allow dismount",
                                         "Prevent dismount",
                                         "Reload",
                                         "Reload Primary",
                                         "Reload Secondary",
                                         "Special Attack",
                                         "Use",
                                         "Grab",
                                         "Arm",
                                         "Stow",
                                         "Fire",
                                         "Fire Primary",
                                         "Fire Secondary",
                                         "Grenade",
                                         "Stop Reload",
                                         "Mount Top",
                                         "Mount Bottom",
                                         "Dismount Top",
                                         "Dismount Bottom",
                                         "Move Down",
                                         "Move Up",
                                         "Dodge",
                                         "Turn",
                                         "Gesture",
                                         "Hit",
                                         "Hit 1",
                                         "Hit 2",
                                         "Die",
                                         "Headshot",
                                         "Stun",
                                         "Vault",
                                         "Crawl",
                                         "Close Combat Attack",
                                         "Close Combat Hit",
                                         "Throw"};
    // A set drops duplicates, so 46 names that give 46 different values can't share an id.
    std::set<int> ids;
    for (const char* name : kNames)
    {
        ids.insert(LookupAnimationAction(String(name)));
    }
    EXPECT_EQ(ids.size(), 46u);
    // Needed beside the size: one unknown name would add -1 as a value of its own, and the size
    // would still be 46.
    EXPECT_EQ(ids.count(-1), 0u);
    for (int absent : {35, 36, 37})
    {
        EXPECT_EQ(ids.count(absent), 0u);
    }
    // rbegin is the greatest value. 0 to 48 makes 49 ids, less the three absent ones 46, which is
    // the number of names above.
    EXPECT_EQ(*ids.rbegin(), 48);
}

TEST(AnimationNames, VariablesAreNamedByIdAndOnlyInsideTheTable)
{
    struct Case
    {
        int mId;
        const char* mName;
    } cases[] = {{0, "Move Heading"},
                 {12, "Aim Heading"},
                 {14, "Aim Pitch"},
                 {19, "DismountLength"},
                 {24, "Shake"},
                 {25, "Bank"},
                 {37, "Wing Sway"},
                 {38, ""},
                 {-1, ""},
                 {1000, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mId);
        // Starts non-empty, so that a failed lookup must be seen to clear the text and not merely
        // leave it alone.
        String name("stale");
        // An empty expected name stands for a failed lookup: id 37 is the last one inside the
        // table, 38 the first past it.
        EXPECT_EQ(LookupAnimationVariable(c.mId, name), c.mName[0] != 0);
        EXPECT_STREQ(name.GetText(), c.mName);
    }
}

TEST(AnimationNames, EventTextsAreRecognisedExactlyOrByTheMessageMark)
{
    EXPECT_TRUE(IsAnimationEventText(String("Reload Start")));
    EXPECT_TRUE(IsAnimationEventText(String("FOV 90")));
    EXPECT_TRUE(IsAnimationEventText(String("Play Message: hello")));
    EXPECT_FALSE(IsAnimationEventText(String("reload start")));
    EXPECT_FALSE(IsAnimationEventText(String("Wave")));
    EXPECT_FALSE(IsAnimationEventText(String()));
    EXPECT_STREQ(kAnimationSetPrefixes[0], "Crawl.");
    EXPECT_STREQ(kAnimationSetPrefixes[kAnimationSetPrefixCount - 1], "Sequence.");
}
