// The text form of an oriented box (a light zone's shape in its object's text): whatever the text holds, the reader
// stays within it, answers whether it found a matrix, and leaves a box whose extents are not negative.

#include "base/containers/String.h"
#include "collision/spatial/OrientedBox.h"
#include "fuzz/FuzzHeapLeaks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr size_t kLargestInput = 0x1000;

int RunInput(const uint8_t* data, size_t size)
{
    String text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    OrientedBox box;
    bool read = OrientedBox::ReadText(box, text);
    for (int i = 0; i < 3; ++i)
    {
        // NaN compares false either way; an extent is a length, never below zero.
        if (box.mHalfExtents[i] < 0.0f)
        {
            std::abort();
        }
    }
    bool finite = true;
    for (const float value : box.GetMatrix().mElements)
    {
        finite = finite && std::isfinite(value);
    }
    for (int i = 0; i < 3; ++i)
    {
        finite = finite && std::isfinite(box.mHalfExtents[i]);
    }
    // What was read writes back and reads again; the text of an infinite or undefined number is the matrix text's own
    // business.
    if (read && finite)
    {
        String again;
        OrientedBox::WriteText(box, again);
        OrientedBox back;
        if (!OrientedBox::ReadText(back, again))
        {
            std::abort();
        }
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kLargestInput)
    {
        return 0;
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
