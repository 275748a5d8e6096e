#pragma once

#include "core/object/CoreStruct.h"

// The curve value of the particle modifiers: a structure known to the object model by its type record only (no class
// descriptor, no attributes), so that object files and casts recognise it. Its data and operations belong to the
// particle effects; here it stores nothing and reads nothing of its own.
class EditableCurve : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(EditableCurve)

public:
    EditableCurve() = default;
    ~EditableCurve() override;

    void ReadBinary(CoreStreamReader& reader) override;
};
