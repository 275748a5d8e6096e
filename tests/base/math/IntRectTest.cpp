/*
 * Checks that ClampRect orders a rectangle's corners, moves them inside the bounds and then
 * enforces a minimum size.
 */
#include "base/math/IntRect.h"

#include <gtest/gtest.h>

TEST(IntRect, ClampRectKeepsTheMinimumSizeInsideTheBounds)
{
    const IntRect screen{0, 0, 640, 448};
    struct Case
    {
        IntRect rect;
        IntRect expected;
    };
    // For x from 700 to 800 both edges clamp to 640; the width would be 0, so the left edge moves
    // back by 8 to 632. At the near side the right edge moves instead, giving 0 to 8.
    const Case cases[] = {
        {{-5, 0, 3, 2}, {0, 0, 8, 8}},
        {{3, 2, -5, 0}, {0, 0, 8, 8}},                // corners given in reverse
        {{10, 20, 100, 200}, {10, 20, 100, 200}},     // inside: unchanged
        {{630, 440, 700, 500}, {630, 440, 640, 448}}, // over the far edges
        {{700, 10, 800, 20}, {632, 10, 640, 20}},     // wholly outside: pulled in, minimum width kept
        {{-50, -60, -40, -30}, {0, 0, 8, 8}},         // wholly before the bounds
    };
    for (const Case& c : cases)
    {
        IntRect rect = c.rect;
        IntRect& result = ClampRect(rect, screen, 8, 8);
        // ClampRect edits its argument in place and returns a reference to it.
        EXPECT_EQ(&result, &rect);
        EXPECT_EQ(rect.mX0, c.expected.mX0) << c.rect.mX0 << "," << c.rect.mY0;
        EXPECT_EQ(rect.mY0, c.expected.mY0) << c.rect.mX0 << "," << c.rect.mY0;
        EXPECT_EQ(rect.mX1, c.expected.mX1) << c.rect.mX0 << "," << c.rect.mY0;
        EXPECT_EQ(rect.mY1, c.expected.mY1) << c.rect.mX0 << "," << c.rect.mY0;
    }
}
