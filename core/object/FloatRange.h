#pragma once

class String;

// A pair of numbers that bounds a quantity from below and above: the value of float-range attributes. Nothing checks
// or enforces minimum <= maximum; a range whose ends are equal places no limit where its users say so.
struct FloatRange
{
    float mMinimum = 0.0f;
    float mMaximum = 0.0f;

    constexpr FloatRange() = default;
    constexpr FloatRange(float minimum, float maximum) : mMinimum(minimum), mMaximum(maximum) {}

    bool operator==(const FloatRange& other) const { return mMinimum == other.mMinimum && mMaximum == other.mMaximum; }
    bool operator!=(const FloatRange& other) const { return !(*this == other); }
};

// "[min, max]" reads both ends; any other text is one number that becomes both. Only a bracketed text without a comma
// fails (and leaves the range unchanged): numbers are read as ParseFloat reads them.
[[nodiscard]] bool ParseFloatRange(const String& text, FloatRange& range);
// "[min, max]" when the ends differ, else the one number; each number as FloatToText writes it.
bool FloatRangeToText(const FloatRange& range, String& text);
