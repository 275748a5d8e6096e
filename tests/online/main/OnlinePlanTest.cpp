/*
 * Checks how the text of an online plan is parsed: one test takes whole plans and compares the
 * fields, the other feeds faulty plans and compares the start of the refusal. Parse reports
 * through its result and fills the reason passed in, which begins with the given file name and,
 * where a line is to blame, its number.
 */
#include "online/main/OnlinePlan.h"

#include "game/description/GamePlayInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(OnlinePlan, AWholePlanIsTakenWithItsDefaults)
{
    OnlinePlan plan;
    String why;
    // The text mixes what a hand-written file may hold: a comment, a carriage return before a line
    // end, spaces around key and value, an empty line, and a last line without a line end.
    ASSERT_TRUE(plan.Parse(String("# a hosted team game\n"
                                  "role host\n"
                                  "mode Team deathmatch\r\n"
                                  "  level   Test  \n"
                                  "script Test\n"
                                  "\n"
                                  "mission Test_1-a\n"
                                  "bots 15\n"
                                  "time 600\n"
                                  "frames 3000\n"
                                  "port 40123\n"
                                  "consoles 2"),
                           "plan.txt", why))
        << why.GetText();
    EXPECT_TRUE(plan.mHost);
    EXPECT_EQ(plan.mMode, kGameModeTeamDeathmatch);
    EXPECT_STREQ(plan.mLevel.GetText(), "Test");
    EXPECT_STREQ(plan.mModeScript.GetText(), "Test");
    EXPECT_STREQ(plan.mMission.GetText(), "Test_1-a");
    EXPECT_EQ(plan.mBots, 15);
    EXPECT_EQ(plan.mTimeLimit, 600);
    EXPECT_EQ(plan.mFrames, 3000);
    EXPECT_EQ(plan.mPort, 40123);
    EXPECT_EQ(plan.mConsoles, 2);

    // The same object is parsed into again on purpose: bots, time and frames have to fall from 15,
    // 600 and 3000 back to 0, so values of an earlier plan must not survive.
    ASSERT_TRUE(plan.Parse(String("role join\nmode deathmatch\nlevel A\nscript B\nmission C\n"), "join.txt", why));
    EXPECT_FALSE(plan.mHost);
    EXPECT_EQ(plan.mMode, kGameModeDeathmatch);
    EXPECT_EQ(plan.mBots, 0);
    EXPECT_EQ(plan.mTimeLimit, 0);
    EXPECT_EQ(plan.mFrames, 0);
}

TEST(OnlinePlan, APlanThatIsNotWholeIsRefusedWithItsLine)
{
    const std::string whole = "role host\nmode Domination\nlevel Test\nscript Test\nmission Test\n";
    const struct
    {
        // A std::string because most cases are put together from the whole plan and one more line.
        std::string mText;
        const char* mWhy;
    } cases[] = {
        {whole + "colour red\n", "p:6: unknown key \"colour\""},
        {whole + "bots\n", "p:6: \"bots\" needs a value"},
        {whole + "bots 16\n", "p:6: the bots \"16\" are not a count from 0 to 15"},
        {whole + "bots -1\n", "p:6: the bots \"-1\" are not a count"},
        {whole + "frames 0\n", "p:6: the frames \"0\" are not a whole number of 1 or more"},
        {whole + "consoles 9\n", "p:6: the consoles \"9\" are not a count from 1 to 8"},
        {whole + "port 65536\n", "p:6: the port \"65536\" is not a port from 1 to 65535"},
        {whole + "time 99999999999\n", "p:6: the time \"99999999999\" are not a whole number"},
        {whole + "level ../etc\n", "p:6: the level \"../etc\" is refused: only letters"},
        {whole + "script a b\n", "p:6: the script \"a b\" is refused"},
        {whole + "mission x\x01y\n", "p:6: the line holds a character that is not printable"},
        {"role owner\n", "p:1: the role \"owner\" is neither host nor join"},
        {"mode Story\n", "p:1: the mode \"Story\" is no online game mode"},
        {"mode Chess\n", "p:1: the mode \"Chess\" is no online game mode"},
        {"role host\nmode Domination\nlevel Test\nscript Test\n", "p: the plan names no mission"},
        {"", "p: the plan names no role"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mText);
        OnlinePlan plan;
        String why;
        EXPECT_FALSE(plan.Parse(String(c.mText.c_str()), "p", why));
        // Searching backwards from position 0 can match only at the start, so 0 means the reason
        // begins with the expected text. What follows it may be worded freely.
        EXPECT_EQ(std::string(why.GetText()).rfind(c.mWhy, 0), 0u) << why.GetText();
    }
}

} // namespace
