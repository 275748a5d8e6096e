#include "mesh/decal/EditableCurve.h"

DROVMARK_DEFINE_TYPE_RECORD(EditableCurve, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

EditableCurve::~EditableCurve() = default;

void EditableCurve::ReadBinary(CoreStreamReader&) {}
