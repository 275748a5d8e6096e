#pragma once

#include "core/object/AttributeTypes.h"
#include "mesh/decal/EditableCurve.h"

class CoreStreamReader;

// An eight-point piecewise-linear curve with the slope of each segment stored beside its start point: below the second
// point the first segment applies (extrapolated below the first), past the last point the last segment is
// extrapolated. A new curve is the constant 1 over x = i / 7. Object files store the eight points as (x, y, slope)
// floats, 96 bytes, taken as they are (slopes are not recomputed on reading). The four display words belong to a
// curve editor and are only copied.
class LinearLUT_8 : public EditableCurve
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(LinearLUT_8)

public:
    static constexpr int kPoints = 8;
    static constexpr uint32_t kFileWidth = 96;

    struct Point
    {
        float x;
        float y;
        float slope;
    };

    LinearLUT_8();
    LinearLUT_8(const LinearLUT_8& other);
    LinearLUT_8& operator=(const LinearLUT_8& other);
    ~LinearLUT_8() override;

    void ReadBinary(CoreStreamReader& reader) override;
    // The 96 bytes of points, compared bytewise.
    bool operator==(const LinearLUT_8& other) const;

    // Each segment's slope, 0 for a segment whose length has a binary exponent below -79.
    void RecomputeSlopes();
    float Evaluate(float x) const;
    const Point& GetPoint(int index) const { return mPoints[index]; }
    LinearLUT_8* Clone() const { return new LinearLUT_8(*this); }

    // The curve editor's questions (EditableCurve).

    EditableCurve* CloneCurve() const override { return Clone(); }
    const char* GetXAxisName() const override { return "Time"; }
    const char* GetYAxisName() const override { return "Size"; }
    void GetXRange(float& low, float& high) const override;
    void GetYRange(float& low, float& high) const override;
    DisplayRecord GetDisplayRecord() const override;
    int GetCurveCount() const override { return 1; }
    int GetPointCount(int) const override { return kPoints; }
    bool GetPointInfo(int curve, int index, float& x, float& y, bool& fixed) const override;
    bool SetPoint(int curve, int index, float x, float y) override;
    int32_t GetSelectedCurve() const override { return -1; }
    int32_t GetEditFlags() const override { return 0; }

    uint32_t mDisplay[4];
    Point mPoints[kPoints];
};

// The curve as one embedded attribute (type code 0x434F52C5).
using LinearLUT_8Attribute = StructureAttribute<LinearLUT_8, LinearLUT_8::kFileWidth>;
