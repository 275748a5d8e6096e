/*
 * Turns a node by noise read at the game time; OnUpdate stores the result of ComputeRotation as
 * the local transform and then announces the change.
 */
#include "effects/scenery/RandomRotator.h"

#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// Where on the noise line the y and z turns read, so that the three axes move independently.
constexpr float kOffsetY = 7.0f;
constexpr float kOffsetZ = 19.0f;
} // namespace

DROVMARK_DEFINE_CLASS(RandomRotator, WorldNode)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Amplitude", DROVMARK_MEMBER(mAmplitude), Vector3(20.0f, 20.0f, 20.0f));
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

RandomRotator::RandomRotator() = default;

RandomRotator::~RandomRotator() = default;

// Applies the x turn first, then y, then z. A noise value of 0.5 with an amplitude of 20 gives 10
// degrees, about 0.175 radians; an amplitude of 0 keeps that axis still.
Matrix4x4 RandomRotator::ComputeRotation(const Vector3& amplitude, float t)
{
    Matrix4x4 x;
    Matrix4x4 y;
    Matrix4x4 z;
    x.SetRotationX(Noise::Sample1D(t) * amplitude.x * kDegreesToRadians);
    y.SetRotationY(Noise::Sample1D(t + kOffsetY) * amplitude.y * kDegreesToRadians);
    z.SetRotationZ(Noise::Sample1D(t + kOffsetZ) * amplitude.z * kDegreesToRadians);
    return Matrix4x4::Multiply(Matrix4x4::Multiply(x, y), z);
}

void RandomRotator::OnUpdate(MsgUpdate& message)
{
    mLocalTransform = ComputeRotation(mAmplitude, message.mTime);
    // Called after the transform is replaced, so that whatever reacts to it sees the new one.
    SetChanged();
}
