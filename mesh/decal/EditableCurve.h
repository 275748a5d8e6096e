#pragma once

#include "core/object/CoreStruct.h"

#include <cstdint>

// The curve value of the particle modifiers: a structure known to the object model by its type record only (no class
// descriptor, no attributes), so that object files and casts recognise it, and what a curve editor asks of a curve it
// edits (axes and ranges, curves and their points, the setting of a point). Its data and operations belong to the
// particle effects (LinearLUT_8); here it stores and reads nothing, and answers as a curve without points. The
// engine itself never calls the editor's operations.
class EditableCurve : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(EditableCurve)

public:
    // The editor's display settings of a curve: constants, then four words the curve keeps for the editor.
    struct DisplayRecord
    {
        int32_t mConstants[4];
        uint32_t mWords[4];
    };

    EditableCurve() = default;
    ~EditableCurve() override;

    void ReadBinary(CoreStreamReader& reader) override;

    // A new copy of the curve, null for a curve without data.
    virtual EditableCurve* CloneCurve() const;
    virtual const char* GetXAxisName() const;
    virtual const char* GetYAxisName() const;
    virtual void GetXRange(float& low, float& high) const;
    virtual void GetYRange(float& low, float& high) const;
    virtual DisplayRecord GetDisplayRecord() const;
    virtual int GetCurveCount() const;
    virtual int GetPointCount(int curve) const;
    // False for a curve or point that does not exist; else the point and whether the editor may not move it.
    virtual bool GetPointInfo(int curve, int index, float& x, float& y, bool& fixed) const;
    // False, with nothing changed, for a curve or point that does not exist.
    virtual bool SetPoint(int curve, int index, float x, float y);
    virtual int32_t GetSelectedCurve() const;
    virtual int32_t GetEditFlags() const;
};
