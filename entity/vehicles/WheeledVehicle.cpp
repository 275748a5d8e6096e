/*
 * Draws and moves vehicles that roll on wheels attached to skeleton bones. Binding a resource or a
 * model set fills the wheel list through RebuildWheels, and everything else works on that list:
 * PlaceOnGround writes each wheel's spin and suspension, GetWheelMatrix turns them into a world
 * matrix, Render draws the mesh there, and the checkpoint functions store them. The order of the
 * list matters, since its first four entries are the ones that carry the body over the ground. The
 * wheel mesh also supplies the radius, so without one nothing is drawn, spun or sprung.
 */
#include "entity/vehicles/WheeledVehicle.h"

#include "anim/skeletal/Skeleton.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/CollisionInterface.h"
#include "entity/actor/AIObjectInterfaceZor.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/DrawableEntity.h"
#include "mesh/static/StaticMeshResource.h"
#include "render/DrawList.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(WheeledVehicleResource, VehicleBaseResource)
{
    DROVMARK_CLASS_FLAGS(WheeledVehicleResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Wheel MeshResource", StaticMeshResource, DROVMARK_MEMBER(mWheelMesh));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "WheelAttachDeclares", DROVMARK_MEMBER(mWheelAttachDeclares));
}

DROVMARK_DEFINE_CLASS(WheeledVehicle, VehicleBase)
{
    DROVMARK_CLASS_FLAGS(WheeledVehicle::kClassFlags);
    // MsgInit reaches OnInit through this entry; OnInit calls the base's handler itself.
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

namespace
{

constexpr float kTwoPi = 6.2831855f;

// Brings an angle into [0, 2 pi): 7.0 becomes about 0.717 and -1.0 about 5.283. fmod keeps the
// sign of its input, hence the added turn for negatives. A tiny negative such as -1e-9 rounds to
// exactly kTwoPi when the turn is added, which the last line folds to 0 to keep the upper bound
// open.
float WrapSpin(float angle)
{
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < 0.0f)
    {
        wrapped += kTwoPi;
    }
    return wrapped >= kTwoPi ? 0.0f : wrapped;
}

float Clamp(float value, float minimum, float maximum)
{
    return value < minimum ? minimum : (value > maximum ? maximum : value);
}

// An unscaled pose with the position in row 3. PlaceOnGround uses it to try out poses without
// moving the vehicle.
Matrix4x4 PlacementMatrix(const Vector3& position, const Quaternion& rotation)
{
    Matrix4x4 matrix = Matrix4x4::Identity;
    matrix.FromQuaternion(rotation);
    matrix.SetRow3(3, position);
    return matrix;
}

} // namespace

WheeledVehicleResource::~WheeledVehicleResource() = default;

void WheeledVehicleResource::SetWheelMesh(StaticMeshResource* mesh)
{
    mWheelMesh.Reset(mesh);
}

void WheeledVehicleResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    VehicleBaseResource::ReplaceReferences(oldObject, newObject);
    // The null checks keep a null oldObject from matching an unset mesh. A null replacement clears
    // the reference, after which no wheels are drawn and the radius is 0.
    if (oldObject != nullptr && mWheelMesh.Get() != nullptr && static_cast<CoreObject*>(mWheelMesh.Get()) == oldObject)
    {
        mWheelMesh.Reset(newObject != nullptr ? RttiCast<StaticMeshResource>(newObject) : nullptr);
    }
}

WheeledVehicle::~WheeledVehicle() = default;

WheeledVehicleResource* WheeledVehicle::GetWheeledResource()
{
    EntityResource* resource = GetResource();
    return resource != nullptr ? RttiCast<WheeledVehicleResource>(resource) : nullptr;
}

void WheeledVehicle::OnInit(MsgInit& message)
{
    VehicleBase::OnInit(message);
    mAIRef.Set(&AIVehicleInterfaceZor::Instance(), this);
}

void WheeledVehicle::Precache(StreamingRequest* request)
{
    VehicleBase::Precache(request);
    WheeledVehicleResource* resource = GetWheeledResource();
    if (resource != nullptr && resource->GetWheelMesh() != nullptr)
    {
        request->Submit(resource->GetWheelMesh());
    }
}

void WheeledVehicle::SetResource(EntityResource* resource)
{
    VehicleBase::SetResource(resource);
    // Must follow the base call, because the rebuild reads the resource and the skeleton that are
    // bound by then.
    RebuildWheels();
}

bool WheeledVehicle::SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged)
{
    // When the base reports failure the existing wheels stay, with their spin and suspension.
    if (!VehicleBase::SetModelSet(name, keepIfSame, stateKept, skeletonChanged))
    {
        return false;
    }
    RebuildWheels();
    return true;
}

void WheeledVehicle::RebuildWheels()
{
    // Every rebuild starts from an empty list, so spin and suspension return to 0, and a missing
    // resource or skeleton leaves the vehicle without wheels.
    mWheels.Clear(true);
    WheeledVehicleResource* resource = GetWheeledResource();
    ModelSetBinding* binding = GetBinding();
    Skeleton* skeleton = binding != nullptr ? binding->GetSkeleton() : nullptr;
    if (resource == nullptr || skeleton == nullptr)
    {
        return;
    }
    for (const String& name : resource->GetWheelAttachDeclares())
    {
        const int bone = skeleton->FindBone(name);
        // A name without a bone is skipped and later wheels move up: if the second of five names
        // is missing, wheel 1 sits at the third name's bone. This also decides which wheels are
        // the first four that PlaceOnGround uses.
        if (bone >= 0)
        {
            WheelState wheel;
            wheel.mBoneIndex = bone;
            mWheels.Add(wheel);
        }
    }
}

float WheeledVehicle::GetWheelRadius() const
{
    EntityResource* entityResource = const_cast<WheeledVehicle*>(this)->GetResource();
    auto* resource = entityResource != nullptr ? RttiCast<WheeledVehicleResource>(entityResource) : nullptr;
    StaticMeshResource* mesh = resource != nullptr ? resource->GetWheelMesh() : nullptr;
    const Box* bounds = mesh != nullptr ? mesh->GetLocalBounds() : nullptr;
    // Bounds from z -0.4 to 0.4 give 0.4. Inverted bounds, with the maximum below the minimum,
    // count as no size and give 0 rather than a negative radius.
    return bounds != nullptr && bounds->mMax.z >= bounds->mMin.z ? 0.5f * (bounds->mMax.z - bounds->mMin.z) : 0.0f;
}

bool WheeledVehicle::GetWheelMatrix(int wheel, Matrix4x4& matrix) const
{
    ModelSetBinding* binding = GetBinding();
    if (wheel < 0 || wheel >= mWheels.GetCount() || binding == nullptr)
    {
        return false;
    }
    const WheelState& state = mWheels[wheel];
    Matrix4x4 bone = binding->GetBoneMatrix(state.mBoneIndex);
    // Changes the local copy only, along the model's vertical axis, before the world transform is
    // applied.
    bone(3, 2) += state.mSuspensionOffset;
    // The mirrored side's third axis points down: the same spin turns it the other way.
    const float angle = bone(2, 2) <= 0.0f ? -state.mSpinAngle : state.mSpinAngle;
    Matrix4x4 spin = Matrix4x4::Identity;
    spin.SetRotationX(angle);
    // Row vectors multiply from the left, so the spin comes first and turns the wheel about its
    // own bone. Placed after the bone matrix, it would swing the wheel around the model's origin.
    matrix = spin * bone * const_cast<WheeledVehicle*>(this)->GetWorldTransform();
    return true;
}

void WheeledVehicle::Render(RenderView* view, DrawableEntity& drawable)
{
    VehicleBase::Render(view, drawable);
    WheeledVehicleResource* resource = GetWheeledResource();
    StaticMeshResource* mesh = resource != nullptr ? resource->GetWheelMesh() : nullptr;
    if (IsDestroyed() || mesh == nullptr)
    {
        return;
    }
    for (int i = 0; i < mWheels.GetCount(); ++i)
    {
        DrawRecord record;
        if (!GetWheelMatrix(i, record.mWorldMatrix))
        {
            continue;
        }
        record.mDrawable = &drawable;
        const Box* bounds = mesh->GetLocalBounds();
        record.mBounds = bounds != nullptr ? *bounds : Box::Empty;
        // The mesh's bounds are local, so they are carried through the same matrix as the wheel,
        // spin and suspension included.
        record.mBounds.Transform(record.mWorldMatrix);
        record.mClipFlags = DrawRecord::kAllClipPlanes;
        mesh->DrawRecord(view, record);
    }
}

// Checkpoints.

void WheeledVehicle::SaveState(CheckpointStream& stream)
{
    VehicleBase::SaveState(stream);
    const uint32_t count = static_cast<uint32_t>(mWheels.GetCount());
    // The wheel part takes 4 bytes for the count and 8 per wheel, 36 for four wheels. Bone indices
    // are left out because they come from the bound model; LoadState must read the same layout.
    stream.WriteBytes(&count, 4);
    for (const WheelState& wheel : mWheels)
    {
        stream.WriteBytes(&wheel.mSpinAngle, 4);
        stream.WriteBytes(&wheel.mSuspensionOffset, 4);
    }
}

void WheeledVehicle::LoadState(CheckpointStream& stream)
{
    // The vehicle's part (its crew's included) is applied as it is read; spoilt wheels put it back, so the record is
    // taken whole or not at all. A record without a crew lets the crew go as it is read: the crew is given back first,
    // or the put-back would find nobody to take the crew's record.
    CheckpointStream before;
    // The base's version is called by name: the wheels need no backup, as mWheels is not written
    // until the whole record has been read.
    VehicleBase::SaveState(before);
    // The counted reference keeps the crew alive if reading the record makes the vehicle let go of
    // it.
    const Counted<CoreObject> crew(GetCrew());
    const auto putBack = [&]
    {
        SetCrew(crew.Get());
        VehicleBase::LoadState(before);
    };
    VehicleBase::LoadState(stream);
    if (stream.HasReadFailed())
    {
        return;
    }
    uint32_t count = 0;
    if (!stream.ReadBytes(&count, 4) || count != static_cast<uint32_t>(mWheels.GetCount()))
    {
        (void)stream.FailRead("Corrupt save game, vehicle '%s' has %d wheels, not the record's", GetName().GetText(),
                              mWheels.GetCount());
        putBack();
        return;
    }
    // A copy, so that each entry keeps its bone index while spin and suspension are overwritten,
    // and a failure halfway leaves mWheels untouched.
    Array<WheelState> wheels(mWheels);
    for (WheelState& wheel : wheels)
    {
        if (!stream.ReadBytes(&wheel.mSpinAngle, 4) || !stream.ReadBytes(&wheel.mSuspensionOffset, 4) ||
            !std::isfinite(wheel.mSpinAngle) || !std::isfinite(wheel.mSuspensionOffset))
        {
            (void)stream.FailRead("Corrupt save game, the wheels of vehicle '%s'", GetName().GetText());
            putBack();
            return;
        }
    }
    mWheels = wheels;
}

// Ground following.

Vector3 WheeledVehicle::WheelCentre(const WheelState& wheel, const Matrix4x4& world) const
{
    ModelSetBinding* binding = GetBinding();
    // The bone's position without the suspension offset, so the offset from one move does not feed
    // into the next measurement. Without a binding the wheel counts as being at the vehicle's
    // origin.
    const Vector3 local =
        binding != nullptr ? binding->GetBoneMatrix(wheel.mBoneIndex).GetTranslation() : Vector3::Zero;
    return world.TransformPoint(local);
}

bool WheeledVehicle::FindGround(const Vector3& from, Vector3& ground)
{
    CollisionWorld* world = CollisionWorld::GetCurrent();
    HitResultLine hit;
    // The line runs downward from the point, so a surface above it is not found. On failure the
    // output is left unwritten, and callers must test the result first.
    if (world == nullptr || world->QueryLine(Segment(from, from - Vector3(0.0f, 0.0f, kGroundProbeDepth)), &hit, 1,
                                             CollisionFilter(kGroundMask)) <= 0)
    {
        return false;
    }
    ground = hit.mPoint;
    return true;
}

bool WheeledVehicle::PlaceOnGround(const Vector3& targetPosition, Quaternion& targetRotation,
                                   Vector3& lastTargetPosition, Quaternion& lastTargetRotation)
{
    // 1 and 2.
    if (mWheels.GetCount() < kGroundWheels)
    {
        return false;
    }
    const Vector3 step = targetPosition - lastTargetPosition;
    const float dx = targetRotation.x - lastTargetRotation.x;
    const float dy = targetRotation.y - lastTargetRotation.y;
    const float dz = targetRotation.z - lastTargetRotation.z;
    const float dw = targetRotation.w - lastTargetRotation.w;
    // Both tests use squared lengths: a step under 1e-6 units together with a quaternion
    // difference under 1e-3 counts as standing still.
    if (step.LengthSquared() < 1e-12f && dx * dx + dy * dy + dz * dz + dw * dw < 1e-6f)
    {
        targetRotation = Quaternion::Identity;
        return false;
    }
    // 3.
    float pitch = 0.0f;
    float roll = 0.0f;
    float yaw = 0.0f;
    // Only the yaw is used further on; pitch and roll are worked out again from the ground.
    targetRotation.ToEuler(pitch, roll, yaw);
    // The target's step is added to the vehicle's own position, so any distance between vehicle
    // and target is kept instead of being closed by a jump.
    const Vector3 base = GetPosition() + step;
    const Matrix4x4 probe = PlacementMatrix(base, targetRotation);
    // 4.
    const float radius = GetWheelRadius();
    Vector3 contacts[kGroundWheels];
    Vector3 offset;
    for (int i = 0; i < kGroundWheels; ++i)
    {
        const Vector3 centre = WheelCentre(mWheels[i], probe);
        Vector3 ground;
        // A contact is where the wheel's centre would be with the wheel resting on the ground.
        // With radius 0.4, centre height 1.0 and ground at 0.5 it lies at 0.9, adding -0.1 to the
        // offset. A wheel that finds no ground keeps its centre and adds nothing.
        contacts[i] = FindGround(centre, ground) ? ground + Vector3(0.0f, 0.0f, radius) : centre;
        offset += contacts[i] - centre;
    }
    // The mean over the four wheels; the factor must change together with kGroundWheels. Wheels
    // without ground still count, so a single wheel asking for -0.4 lowers the body by 0.1.
    offset = offset * 0.25f;
    // 5.
    Vector3 normal;
    for (int i = 0; i < kGroundWheels; ++i)
    {
        const Vector3& a = contacts[i];
        const Vector3& b = contacts[(i + 1) % kGroundWheels];
        const Vector3& c = contacts[(i + 2) % kGroundWheels];
        // Four contacts rarely lie in one plane, so the normal is summed from the triangles of
        // successive contacts. The unnormalised products weight larger triangles more.
        Vector3 corner = Vector3::Cross(b - a, c - a);
        // The sign depends on whether the wheels are listed clockwise or anticlockwise. Turning
        // each product upward keeps them from cancelling and makes the result independent of that
        // order.
        if (corner.z < 0.0f)
        {
            corner = corner * -1.0f;
        }
        normal += corner;
    }
    // Contacts in one line or at one point span no plane; level ground is assumed, which also
    // gives Normalise a usable length.
    if (normal.IsShorterThan(1e-24f))
    {
        normal = Vector3(0.0f, 0.0f, 1.0f);
    }
    normal.Normalise();
    // 6. The path's heading, pitched and rolled onto the ground: forward is the heading's direction laid into the
    // ground's plane, side completes the frame.
    const Vector3 heading(-std::sin(yaw), std::cos(yaw), 0.0f);
    // Removes the heading's part along the normal. For heading (0, 1, 0) and normal (0, -0.6, 0.8)
    // this leaves (0, 0.64, 0.48), normalised to (0, 0.8, 0.6): the nose rises with the slope.
    Vector3 forward = heading - normal * Vector3::Dot(heading, normal);
    if (forward.IsShorterThan(1e-24f))
    {
        forward = heading;
    }
    forward.Normalise();
    // Forward cross normal, in this order, gives the side that row 0 expects; on level ground with
    // yaw 0 it is (1, 0, 0).
    Vector3 side = Vector3::Cross(forward, normal);
    side.Normalise();
    Matrix4x4 frame = Matrix4x4::Identity;
    frame.SetRow3(0, side);
    frame.SetRow3(1, forward);
    frame.SetRow3(2, normal);
    Quaternion rotation;
    rotation.FromMatrix4x4(frame);
    // 7.
    const Vector3 position = base + offset;
    // 8.
    const Matrix4x4 current = GetWorldTransform();
    // Uses the rotation from before the move, so that a change of orientation does not count as
    // distance rolled.
    const Matrix4x4 moved = PlacementMatrix(position, mRotation);
    const Matrix4x4 placed = PlacementMatrix(position, rotation);
    // The travelled distance below has no sign, so the direction is taken from the move's
    // component along the old forward axis; a purely sideways move counts as forward.
    const bool forwardMove = Vector3::Dot(position - GetPosition(), current.GetRow3(1)) >= 0.0f;
    for (WheelState& wheel : mWheels)
    {
        const float travelled = (WheelCentre(wheel, moved) - WheelCentre(wheel, current)).Length();
        // Guards the division when there is no wheel mesh. Distance over radius is the angle in
        // radians: 0.2 units on a radius of 0.4 turn the wheel by 0.5, and going forward from 0 it
        // wraps to about 5.783.
        if (radius > 0.0f)
        {
            wheel.mSpinAngle =
                WrapSpin(forwardMove ? wheel.mSpinAngle - travelled / radius : wheel.mSpinAngle + travelled / radius);
        }
        const Vector3 centre = WheelCentre(wheel, placed);
        Vector3 ground;
        // The suspension is measured from the new pose, after the body has settled. A wheel over a
        // gap takes the full probe depth as its distance, which the clamp turns into a wheel
        // hanging at its lowest.
        const float distance = FindGround(centre, ground) ? (centre - ground).Length() : kGroundProbeDepth;
        // Positive lifts the wheel. With radius 0.4 the limit is 0.12 either way: ground at
        // distance 0.3 lifts by 0.1, while 0.6 asks for -0.2 and gets -0.12.
        wheel.mSuspensionOffset = Clamp(radius - distance, -kSuspensionLimit * radius, kSuspensionLimit * radius);
    }
    // 9.
    Teleport(position, rotation, true);
    targetRotation = rotation;
    // The last target advances only after a move, so steps too small to count add up over several
    // calls until they pass the threshold.
    lastTargetPosition = targetPosition;
    lastTargetRotation = targetRotation;
    return true;
}
