#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "core/object/FloatRange.h"
#include "core/streaming/Resource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Wave functions: a FunctionResource maps a time in seconds to one float: a repeating wave (smoothstep ramp, sine,
// square, triangle), a constant, a table of samples played as a curve, or a random value drawn from the global
// generator. Light and rumble pulses and screen fades evaluate them. Evaluation keeps no state and allocates nothing,
// so one resource serves any number of users; it never fails (no samples give 0, a wave length of 0 or less holds
// every wave at its start, an unknown shape is a constant). Main thread only (the random shape draws from the global
// generator).

// One point of a sample table: two words in object files, time then value; no text form.
class FunctionSample : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(FunctionSample)

public:
    static constexpr uint32_t kFileWidth = 8;

    FunctionSample() = default;
    FunctionSample(float time, float value) : mTime(time), mValue(value) {}

    void ReadBinary(CoreStreamReader& reader) override;

    float mTime = 0.0f;
    float mValue = 0.0f;
};

class FunctionResource : public Resource
{
    DROVMARK_DECLARE_CLASS(FunctionResource)

public:
    static constexpr uint32_t kClassFlags = 9;

    enum Shape : int32_t
    {
        kSmooth = 0,
        kSine = 1,
        kSquare = 2,
        kTriangle = 3,
        kConstant = 4,
        kSample = 5,
        kRandom = 6,
    };
    enum RandomType : int32_t
    {
        kUniform = 0,
        kNormal = 1,
    };

    // The time range starts zeroed, not at its declared default, until the attributes are assigned.
    FunctionResource() = default;
    ~FunctionResource() override;

    uint32_t GetMemorySize() override;

    // The value at t seconds.
    float Evaluate(float t) const;
    // The position in the current period: 0 for a length of 0 or less (or NaN), fmod(t, L) / L past the first
    // period, else t / L (so a time equal to the length gives 1).
    static float Phase01(float t, float length);
    // The samples around position p and the fraction between them; false without samples.
    bool FindSegment(float p, int& i0, int& i1, float& f) const;

    void SetType(int32_t type) { mType = type; }
    void SetRandomType(int32_t randomType) { mRandomType = randomType; }

    int32_t mType = kConstant;
    float mWaveLength = 1.0f;
    FloatRange mTimeRange;
    float mPhase = 0.0f;
    float mAmplitude = 1.0f;
    float mOffset = 0.0f;
    Array<FunctionSample> mSamples;
    int32_t mRandomType = kUniform;

private:
    float EvaluateSamples(float t) const;
    float DrawRandom() const;
};

// A normal variate of mean 0.5 and deviation 0.5 clamped to [0, 1], by the polar method over uniform draws in [0, 1)
// (two a try). Both draws at the centre (w = 0) would divide by zero, so they are drawn again like w >= 1.
template <typename Draw>
float NormalRandom01(Draw&& draw)
{
    float u = 0.0f;
    float w = 0.0f;
    do
    {
        u = 2.0f * draw() - 1.0f;
        const float v = 2.0f * draw() - 1.0f;
        w = u * u + v * v;
    } while (w >= 1.0f || w == 0.0f);
    const float x = u * std::sqrt(-2.0f * std::log(w) / w) * 0.5f + 0.5f;
    return std::clamp(x, 0.0f, 1.0f);
}

// The texts of the two enumerations ("Smooth" ... "Random", "Uniform"/"Normal"), read without regard to case.
[[nodiscard]] bool FunctionTypeFromText(const String& text, int32_t& value);
bool FunctionTypeToText(int32_t value, String& text);
[[nodiscard]] bool RandomTypeFromText(const String& text, int32_t& value);
bool RandomTypeToText(int32_t value, String& text);
