/*
 * Orders the corners first, then limits each edge by itself: a low edge goes no further than the
 * high bound less the minimum size, a high edge no lower than the low bound plus that size.
 */
#include "base/math/IntRect.h"

#include <algorithm>
#include <utility>

IntRect& ClampRect(IntRect& rect, const IntRect& bounds, int minWidth, int minHeight)
{
    if (rect.mX1 < rect.mX0)
    {
        std::swap(rect.mX0, rect.mX1);
    }
    if (rect.mY1 < rect.mY0)
    {
        std::swap(rect.mY0, rect.mY1);
    }
    rect.mX0 = rect.mX0 < bounds.mX0 ? bounds.mX0 : std::min(rect.mX0, bounds.mX1 - minWidth);
    rect.mX1 = rect.mX1 < bounds.mX0 + minWidth ? bounds.mX0 + minWidth : std::min(rect.mX1, bounds.mX1);
    rect.mY0 = rect.mY0 < bounds.mY0 ? bounds.mY0 : std::min(rect.mY0, bounds.mY1 - minHeight);
    rect.mY1 = rect.mY1 < bounds.mY0 + minHeight ? bounds.mY0 + minHeight : std::min(rect.mY1, bounds.mY1);
    return rect;
}
