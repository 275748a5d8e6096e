#pragma once

#include <cstdint>

// What a curve editor asks of a curve it edits: its axes and ranges, its curves and their points, and the setting of
// a point. The engine itself never calls these; the size curve (LinearLUT_8) answers them.
class EditableCurve
{
public:
    // The editor's display settings of a curve: three constants, four words the curve keeps for the editor.
    struct DisplayRecord
    {
        int32_t mConstants[4];
        uint32_t mWords[4];
    };

    virtual ~EditableCurve() = default;

    virtual EditableCurve* CloneCurve() const = 0;
    virtual const char* GetXAxisName() const = 0;
    virtual const char* GetYAxisName() const = 0;
    virtual void GetXRange(float& low, float& high) const = 0;
    virtual void GetYRange(float& low, float& high) const = 0;
    virtual DisplayRecord GetDisplayRecord() const = 0;
    virtual int GetCurveCount() const = 0;
    virtual int GetPointCount(int curve) const = 0;
    // False for a curve or point that does not exist; else the point and whether the editor may not move it.
    virtual bool GetPointInfo(int curve, int index, float& x, float& y, bool& fixed) const = 0;
    virtual bool SetPoint(int curve, int index, float x, float y) = 0;
    virtual int32_t GetSelectedCurve() const = 0;
    virtual int32_t GetEditFlags() const = 0;
};
