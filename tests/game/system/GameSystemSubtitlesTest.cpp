/*
 * Checks subtitles in two stages: the static parser and display-time rule on plain strings, then a
 * whole application stepped frame by frame. Texts carry absolute start times after an "@", while
 * the parsed queue holds waits relative to the end of the line before. The frame tests need
 * subtitles switched on before a text is set, and read the shown line after each update and draw.
 */
#include "game/system/GameSystem.h"

#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct Line
{
    std::string mText;
    // Seconds of blank screen after the previous line ends, not the start time written in the
    // text: "@4.5" after a line lasting 2 s gives 2.5.
    float mWait;
    float mShow;
};

std::vector<Line> Parse(const char* text)
{
    Array<GameSystem::SubtitleLine> queue;
    GameSystem::ParseSubtitleText(String(text), queue);
    std::vector<Line> lines;
    for (const GameSystem::SubtitleLine& line : queue)
    {
        // The text is copied into a std::string, so the result stays valid once the local queue is
        // destroyed.
        lines.push_back({line.mText.GetText(), line.mWait, line.mShow});
    }
    return lines;
}

TEST(GameSystemSubtitles, TextsQueueTheirTimedLines)
{
    const struct
    {
        const char* mText;
        std::vector<Line> mLines;
    } cases[] = {
        {"", {}},
        {"Hello there@4.5,3 Get down", {{"Hello there", 0.0f, 2.0f}, {" Get down", 2.5f, 3.0f}}},
        {"one two three four five six", {{"one two three four five six", 0.0f, 3.0f}}},
        {"@3 Down", {{" Down", 3.0f, 2.0f}}},
        // A start before the line before it ends waits for that end; a negative duration counts as 0.
        {"First@1 Second", {{"First", 0.0f, 2.0f}, {" Second", 0.0f, 2.0f}}},
        {"First@5,-2Second", {{"First", 0.0f, 2.0f}, {"Second", 3.0f, 0.0f}}},
        {"@0,10A@4,1B", {{"A", 0.0f, 10.0f}, {"B", 0.0f, 1.0f}}},
        // Broken timing parts are text.
        {"Call me@ now", {{"Call me", 0.0f, 2.0f}, {" now", 0.0f, 2.0f}}},
        {"Price@-.x", {{"Price", 0.0f, 2.0f}, {"-.x", 0.0f, 2.0f}}},
        {"A@2,B", {{"A", 0.0f, 2.0f}, {",B", 0.0f, 2.0f}}},
        {"@@@", {}},
        {"Go@1e3 now", {{"Go", 0.0f, 2.0f}, {"e3 now", 0.0f, 2.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mText);
        const std::vector<Line> lines = Parse(c.mText);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the parsed
        // count.
        ASSERT_EQ(lines.size(), c.mLines.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].mText, c.mLines[i].mText);
            EXPECT_FLOAT_EQ(lines[i].mWait, c.mLines[i].mWait);
            EXPECT_FLOAT_EQ(lines[i].mShow, c.mLines[i].mShow);
        }
    }
}

TEST(GameSystemSubtitles, DisplayTimeIsHalfASecondAWordAndAtLeastTwo)
{
    EXPECT_FLOAT_EQ(GameSystem::GetTextDisplayTime(String("")), 2.0f);
    // Eight words at 0.5 s each make 4 s; the tab separates words just as a space does.
    EXPECT_FLOAT_EQ(GameSystem::GetTextDisplayTime(String("a, b. c; d! e? f\tg h")), 4.0f);
    // Runs of punctuation standing alone are no words: only a, b, c, d and e count, giving 2.5 s.
    EXPECT_FLOAT_EQ(GameSystem::GetTextDisplayTime(String("  a ,,, b  ...  c d e  ")), 2.5f);
}

class GameSystemSubtitlesTest : public LumpWorld
{
protected:
    GameSystemSubtitlesTest() : mApplication(CreateApplication())
    {
        // Subtitles default to off, so the tests switch them on here. EXPECT is used because a
        // constructor cannot contain gtest's ASSERT macros, which return a value-less result.
        EXPECT_TRUE(mApplication->SetAttributeText("Audio settings.SubTitles", String("True")));
    }

    // One frame: the update, then a view's draw.
    std::string Frame(float dt)
    {
        mApplication->UpdateSubtitles(dt);
        mApplication->DrawSubtitles(IntRect{0, 0, 512, 448});
        return mApplication->GetShownSubtitle().GetText();
    }

    Counted<GameSystem> mApplication;
};

TEST_F(GameSystemSubtitlesTest, LinesShowInTurnAsTheGameTimeRuns)
{
    mApplication->SetSubtitleText(String("Hello there@4.5,3 Get down"));
    std::vector<std::string> shown;
    for (int frame = 0; frame < 20; ++frame)
    {
        // Steps of 0.5 are exact in binary, so the frame boundaries do not drift: 4 + 5 + 6 frames
        // cover the 7.5 s, and the last five run past the end.
        shown.push_back(Frame(0.5f));
    }
    // 2 s of the first line, the 2.5 s wait, 3 s of the second; a line leaves on the update after its time ran out.
    const std::vector<std::string> expected = {
        "Hello there", "Hello there", "Hello there", "Hello there", "",          "", "", "", "", " Get down",
        " Get down",   " Get down",   " Get down",   " Get down",   " Get down", "", "", "", "", ""};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(mApplication->GetSubtitleQueue().GetCount(), 0);
}

TEST_F(GameSystemSubtitlesTest, SwitchingSubtitlesOffClearsTheLineAtTheNextUpdate)
{
    mApplication->SetSubtitleText(String("Stay down"));
    // 0.1 s is far below the line's 2 s, so its disappearance in the next frame can come only from
    // the switch.
    EXPECT_EQ(Frame(0.1f), "Stay down");
    ASSERT_TRUE(mApplication->SetAttributeText("Audio settings.SubTitles", String("False")));
    EXPECT_EQ(Frame(0.1f), "");
    EXPECT_EQ(mApplication->GetSubtitleQueue().GetCount(), 0);

    // A new text replaces the queue.
    ASSERT_TRUE(mApplication->SetAttributeText("Audio settings.SubTitles", String("True")));
    mApplication->SetSubtitleText(String("One@0.5 Two"));
    mApplication->SetSubtitleText(String("Three"));
    EXPECT_EQ(Frame(0.1f), "Three");
    // The line being shown still counts as queued; appending instead of replacing would leave more
    // than one.
    EXPECT_EQ(mApplication->GetSubtitleQueue().GetCount(), 1);
}
} // namespace
