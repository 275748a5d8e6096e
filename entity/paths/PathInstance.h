#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

class PathResource;

// A path placed in the level: a world node whose world transform carries its PathResource (described in the path's
// own space) into the world. Spline movers ask it every frame for the world position and rotation at a time on the
// path, a finite-difference velocity between two times and the path's length. It holds one reference on its path,
// which may be empty: then it has length 0 and evaluates to the origin with the identity. Main thread only.
class PathInstance : public WorldNode
{
    DROVMARK_DECLARE_CLASS(PathInstance)

public:
    PathInstance() = default;
    ~PathInstance() override;

    // Scripts find a path by its name ("CreateSplineMover"): its own, or its class's while it has none.
    String GetName() const override { return mText.GetLength() != 0 ? mText : CoreObject::GetName(); }
    bool SetName(const String& name) override
    {
        mText = name;
        return true;
    }
    bool HasOwnName() const override { return mText.GetLength() != 0; }

    // The time of the path's last sample; 0 without a path or samples.
    float GetLength() const;
    // The world position and rotation of the path at time t.
    void Evaluate(float t, Vector3& position, Quaternion& rotation);
    // (position at b - position at a) / (b - a), and the heading's change over the same step (not wrapped). Equal
    // times have no step: both come back zero.
    void GetVelocity(float a, float b, Vector3& velocity, float& turnRate);

    // The "Resource" accessors.
    PathResource* GetPath() const { return mPath.Get(); }
    void SetPath(PathResource* const& path, int reason);

private:
    // The name.
    String mText;
    Counted<PathResource> mPath;
};
