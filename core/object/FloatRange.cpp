#include "core/object/FloatRange.h"

#include "base/containers/String.h"
#include "base/containers/TextUtilities.h"

namespace
{
constexpr const char* kBlanks = " \t";

float ReadEnd(const String& text)
{
    String end = text;
    end.Trim(kBlanks);
    // An end that is no number reads 0: the range takes numbers as ParseFloat reads them.
    float value = 0.0f;
    (void)ParseFloat(end, value);
    return value;
}
} // namespace

bool ParseFloatRange(const String& text, FloatRange& range)
{
    String trimmed = text;
    trimmed.Trim(kBlanks);
    int length = trimmed.GetLength();
    if (length >= 2 && trimmed.GetText()[0] == '[' && trimmed.GetText()[length - 1] == ']')
    {
        int comma = trimmed.Find(',');
        if (comma < 0)
        {
            return false;
        }
        range.mMinimum = ReadEnd(trimmed.Mid(1, comma - 1));
        range.mMaximum = ReadEnd(trimmed.Mid(comma + 1, length - 2 - comma));
        return true;
    }
    // A single number is both ends; as at either end of a pair, a text that is no number reads 0.
    float value = 0.0f;
    (void)ParseFloat(text, value);
    range.mMinimum = value;
    range.mMaximum = value;
    return true;
}

bool FloatRangeToText(const FloatRange& range, String& text)
{
    FloatToText(range.mMinimum, text);
    if (range.mMinimum != range.mMaximum)
    {
        String maximum;
        FloatToText(range.mMaximum, maximum);
        String whole("[");
        whole += text;
        whole += ", ";
        whole += maximum;
        whole += "]";
        text = whole;
    }
    return true;
}
