#pragma once

#include "base/math/Matrix.h"
#include "base/math/Random.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/world/WorldNode.h"

class MsgUpdate;

// A scene-graph node that sways its children (lamps, buoys) with smooth random turns about the x, y and z axes, at
// most "Amplitude" degrees each. The rotation is a function of the game time alone, so rotators with the same
// amplitudes swing in step; every update replaces the whole local transform, translation included. Main thread only.
class RandomRotator : public WorldNode
{
    DROVMARK_DECLARE_CLASS(RandomRotator)

public:
    RandomRotator();
    ~RandomRotator() override;

    // The local transform at game time t seconds.
    static Matrix4x4 ComputeRotation(const Vector3& amplitude, float t);
    void OnUpdate(MsgUpdate& message);

    Vector3 mAmplitude = Vector3(20.0f, 20.0f, 20.0f);

private:
    Noise mNoise;
};
