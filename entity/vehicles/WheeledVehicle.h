#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "entity/vehicles/VehicleBase.h"
#include "entity/vehicles/VehicleBaseResource.h"

#include <cstdint>

class StaticMeshResource;

// The resource of wheeled vehicles: a vehicle resource with the one mesh drawn for every wheel and the skeleton bones
// the wheels sit at ("WheelAttachDeclares", in order). Registered as "WheeledVehicleResource".
class WheeledVehicleResource : public VehicleBaseResource
{
    DROVMARK_DECLARE_CLASS(WheeledVehicleResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    WheeledVehicleResource() = default;
    ~WheeledVehicleResource() override;

    const char* GetInstanceClassName() const override { return "WheeledVehicle"; }
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    StaticMeshResource* GetWheelMesh() const { return mWheelMesh.Get(); }
    void SetWheelMesh(StaticMeshResource* mesh);
    const Array<String>& GetWheelAttachDeclares() const { return mWheelAttachDeclares; }
    Array<String>& GetWheelAttachDeclares() { return mWheelAttachDeclares; }

protected:
    Counted<StaticMeshResource> mWheelMesh;
    Array<String> mWheelAttachDeclares;
};

// One wheel: the skeleton bone it sits at, how far it has turned (radians, in [0, 2 pi)) and how far its suspension
// lifts it.
struct WheelState
{
    int32_t mBoneIndex = 0;
    float mSpinAngle = 0.0f;
    float mSuspensionOffset = 0.0f;
};

// A vehicle whose model has wheels: the wheel mesh is drawn at each wheel bone that the model's skeleton has (the
// names of the resource matched without regard to case, in their order), turned about its X axis by its spin angle
// (negated on the mirrored side, where the bone's third axis points down) and lifted by its suspension offset. The
// wheel list is rebuilt whenever a model set is bound. A destroyed vehicle draws no wheels.
//
// PlaceOnGround follows the ground under the first four wheels: it moves the vehicle by the step of its target,
// settles it on the ground found by line queries below the wheels (the slide-collision group) and aligns its body
// with the ground's normal under the target's heading, so that it pitches and rolls with the road; each wheel turns
// by the distance it travelled and its suspension takes up its own distance to the ground within 30 % of the wheel's
// radius. Registered as "WheeledVehicle"; a WheeledVehicleResource makes it. Main thread only.
class WheeledVehicle : public VehicleBase
{
    DROVMARK_DECLARE_CLASS(WheeledVehicle)

public:
    static constexpr uint32_t kClassFlags = 1;
    // The ground queries' group, depth and the suspension's share of the radius.
    static constexpr uint64_t kGroundMask = 0x04000000;
    static constexpr float kGroundProbeDepth = 100.0f;
    static constexpr float kSuspensionLimit = 0.3f;
    static constexpr int kGroundWheels = 4;

    WheeledVehicle() = default;
    ~WheeledVehicle() override;

    // The vehicle's drawing, then the wheels.
    void Render(RenderView* view, DrawableEntity& drawable) override;
    // The vehicle's requests and the wheel mesh.
    void Precache(StreamingRequest* request) override;
    // The actor's; binding the resource's first set rebuilds the wheels.
    void SetResource(EntityResource* resource) override;
    // The actor's; a set bound rebuilds the wheels.
    bool SetModelSet(const String& name, bool keepIfSame, bool& stateKept, bool& skeletonChanged) override;

    // The checkpoint record: the vehicle's, then the wheel count and each wheel's spin and suspension. A count other
    // than the vehicle's wheels, a record cut short or a value that is no number is refused as corrupt, leaving the
    // wheels as they were.
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    // The wheel's world matrix as it is drawn: its spin about X in the bone's space, the bone's matrix raised by the
    // suspension, then the vehicle's world transform. False for an index outside the wheels.
    bool GetWheelMatrix(int wheel, Matrix4x4& matrix) const;
    // Half the height of the wheel mesh's bounds; 0 without a mesh.
    float GetWheelRadius() const;
    // The ground following of one move toward the target (see the class comment). The target rotation becomes the
    // orientation the vehicle took, or the identity when the target did not move (then nothing moves); the last
    // target becomes this one. False with fewer than four wheels or without a move.
    bool PlaceOnGround(const Vector3& targetPosition, Quaternion& targetRotation, Vector3& lastTargetPosition,
                       Quaternion& lastTargetRotation);

    void RebuildWheels();
    const Array<WheelState>& GetWheels() const { return mWheels; }
    Array<WheelState>& GetWheels() { return mWheels; }
    WheeledVehicleResource* GetWheeledResource();

protected:
    // The vehicle's initialisation, then the AI sees a waypoint-claiming vehicle.
    void OnInit(MsgInit& message);
    // The wheel's centre in the world under the transform.
    Vector3 WheelCentre(const WheelState& wheel, const Matrix4x4& world) const;
    // The ground straight below the point, within the probe depth; false when there is none.
    static bool FindGround(const Vector3& from, Vector3& ground);

    Array<WheelState> mWheels;
};
