#pragma once

#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/SimplePolygon.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>

// A designer-placed planar polygon (a wall, a large rock) that hides what lies behind it as seen from the eye. The
// zone manager files the level's occluders in its occluder BSP tree and builds their shadow volumes per view.
class Occluder : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Occluder)

public:
    static constexpr uint32_t kClassFlags = 1;

    Occluder() = default;
    ~Occluder() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // The polygon's box, computed on first use.
    virtual const Box& GetBounds();
    // The plane, computed on first use.
    const Vector4& GetPlane();

    SimplePolygon mPolygon;

private:
    String mOwnName;
};
