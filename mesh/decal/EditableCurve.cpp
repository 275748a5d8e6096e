/*
 * Gives the base curve's answers to a curve editor, which describe a curve with no data, and its
 * type record.
 */
#include "mesh/decal/EditableCurve.h"

DROVMARK_DEFINE_TYPE_RECORD(EditableCurve, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

EditableCurve::~EditableCurve() = default;

void EditableCurve::ReadBinary(CoreStreamReader&) {}

EditableCurve* EditableCurve::CloneCurve() const
{
    return nullptr;
}

const char* EditableCurve::GetXAxisName() const
{
    return "";
}

const char* EditableCurve::GetYAxisName() const
{
    return "";
}

void EditableCurve::GetXRange(float& low, float& high) const
{
    // Both outputs are written even without points, so a caller can scale its axis by a range of
    // width 1.
    low = 0.0f;
    high = 1.0f;
}

void EditableCurve::GetYRange(float& low, float& high) const
{
    low = 0.0f;
    high = 1.0f;
}

EditableCurve::DisplayRecord EditableCurve::GetDisplayRecord() const
{
    return DisplayRecord{};
}

int EditableCurve::GetCurveCount() const
{
    return 0;
}

int EditableCurve::GetPointCount(int) const
{
    return 0;
}

bool EditableCurve::GetPointInfo(int, int, float&, float&, bool&) const
{
    // The outputs are left untouched, so a caller must test the result before reading them.
    return false;
}

bool EditableCurve::SetPoint(int, int, float, float)
{
    return false;
}

int32_t EditableCurve::GetSelectedCurve() const
{
    // Index 0 would name a first curve, so -1 stands for no selection.
    return -1;
}

int32_t EditableCurve::GetEditFlags() const
{
    return 0;
}
