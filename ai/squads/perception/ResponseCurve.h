#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/CoreStruct.h"

#include <cstdint>

class CoreStreamReader;

// A response as a function of one quantity (a depth, an angle, a speed): samples spaced evenly from the start over the
// length, read between samples by linear interpolation and held at the ends. No samples is 1 everywhere; one sample
// or a length of 0 or less is the first sample everywhere, as dividing the length among no gaps means nothing.
//
// Object files hold it as its start, length and count, then that many values, all as words; a count the block cannot
// hold is refused before anything is sized for it, and so is a curve of no values (a curve in a file always has at
// least one). It has no text form. A value: copies copy every sample.
class ResponseCurve : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(ResponseCurve)

public:
    // Its fixed part in files: start, length, count.
    static constexpr uint32_t kFileWidth = 12;

    ResponseCurve() = default;
    ResponseCurve(float start, float length, const Array<float>& values)
        : mStart(start), mLength(length), mValues(values)
    {
    }

    float Evaluate(float x) const;

    float GetStart() const { return mStart; }
    float GetLength() const { return mLength; }
    const Array<float>& GetValues() const { return mValues; }
    void Set(float start, float length, const Array<float>& values);

    bool operator==(const ResponseCurve& other) const;

    void ReadBinary(CoreStreamReader& reader) override;
    // No text form: reading fails and leaves the curve, writing gives the empty text.
    bool ToText(String& text) const override;

private:
    float mStart = 0.0f;
    float mLength = 1.0f;
    Array<float> mValues;
};
