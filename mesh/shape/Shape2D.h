#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "mesh/drawable/GeometryObject.h"

class MsgInit;

// A named geometry node that marks a region of a level with a polygon in its local XY plane ("Points"; "Closed" is
// stored for the editor). It draws nothing: its render state is the default one and refuses changes. Its local bounds
// are cached: the box of the points at z = 0, recomputed after any change of the points, of "Closed", or MsgInit; a
// shape without points has invalid bounds. Main thread only.
class Shape2D : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(Shape2D)

public:
    Shape2D();
    ~Shape2D() override;

    // The own name; the class's name while it is empty.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    // Marks the node changed (its world bounds out of date) and drops the cached local bounds.
    virtual void InvalidateShape();
    // The MsgInit handler: the geometry node's, then the local bounds dropped.
    void Refresh(MsgInit& message);

    const Box* GetLocalBounds() override;
    const DrawableRenderState* GetRenderState() const override { return &DrawableRenderState::GetDefault(); }
    bool SetRenderState(const DrawableRenderState&) override { return false; }

    bool GetClosed() const { return mClosed; }
    void SetClosed(const bool& closed, int reason);
    const Array<Vector2>& GetPoints() const { return mPoints; }
    void SetPoints(const Array<Vector2>& points, int reason);

protected:
    String mName;
    bool mClosed = true;
    Array<Vector2> mPoints;
    Box mLocalBounds = Box::Empty;
};
