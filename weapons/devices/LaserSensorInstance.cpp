/*
 * Settings and live behaviour of a beam that detects what crosses it. The resource checks its
 * values and creates instances; an instance has one beam object for display and one trace for
 * detection, and detection works without the other. Each update runs the shared sensor logic
 * first, then places the beam, stretches the bounds over it and traces. The trace made while
 * switched on fixes mBeamLength and arms the sensor; later traces are compared with that length,
 * which is why it goes into the checkpoint.
 */
#include "weapons/devices/LaserSensorInstance.h"

#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "mesh/drawable/MeshResource.h"
#include "render/texture/Texture.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(LaserSensorResource, SensorResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_FLOAT_ATTRIBUTE("Laser beam width", mBeamWidth, kDefaultWidth);
    DROVMARK_FLOAT_ATTRIBUTE("Laser beam transparency", mBeamTransparency, 0.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Laser beam texture", Texture, DROVMARK_MEMBER(mBeamTexture));
}

LaserSensorResource::LaserSensorResource() = default;

LaserSensorResource::~LaserSensorResource() = default;

CoreObject* LaserSensorResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* sensor = RttiCast<LaserSensorInstance>(
        ClassRegistry::CreateObject(&LaserSensorInstance::StaticClassDescriptor, callback));
    if (sensor == nullptr)
    {
        return nullptr;
    }
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(sensor);
    }
    // MsgInit makes the sensor set itself up again from its own mResource, so this direct call has
    // to come first: with no resource held, that second set-up would leave it spent.
    sensor->Setup(database, this);
    MsgInit init(this, database);
    sensor->SendMessage(init);
    return sensor;
}

bool LaserSensorResource::Validate()
{
    bool valid = SensorResource::Validate();
    if (!std::isfinite(mBeamWidth) || mBeamWidth < 0.0f)
    {
        const float taken = std::isfinite(mBeamWidth) ? 0.0f : kDefaultWidth;
        ReportUnder("Weapons", "Laser sensor \"%s\": \"Laser beam width\" %g is refused; %g is used",
                    GetName().GetText(), double(mBeamWidth), double(taken));
        mBeamWidth = taken;
        valid = false;
    }
    // The comparison is negated so that NaN fails it too: 1.5 is taken as 1, -0.2 as 0 and NaN as
    // 0.
    if (!(mBeamTransparency >= 0.0f && mBeamTransparency <= 1.0f))
    {
        const float taken = std::isnan(mBeamTransparency) ? 0.0f : (mBeamTransparency < 0.0f ? 0.0f : 1.0f);
        ReportUnder("Weapons", "Laser sensor \"%s\": \"Laser beam transparency\" %g is refused; %g is used",
                    GetName().GetText(), double(mBeamTransparency), double(taken));
        mBeamTransparency = taken;
        valid = false;
    }
    return valid;
}

void LaserSensorResource::RequestStreaming(StreamingRequest* request)
{
    SensorResource::RequestStreaming(request);
    if (request != nullptr)
    {
        request->Submit(this);
    }
}

DROVMARK_DEFINE_CLASS(LaserSensorInstance, SensorInstance)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

LaserSensorInstance::LaserSensorInstance() = default;

LaserSensorInstance::~LaserSensorInstance()
{
    mBeam.Reset(nullptr);
}

LaserSensorResource* LaserSensorInstance::GetLaserResource() const
{
    return mResource != nullptr ? RttiCast<LaserSensorResource>(mResource.Get()) : nullptr;
}

void LaserSensorInstance::Setup(ObjectDatabase* database, SensorResource* resource)
{
    SensorInstance::Setup(database, resource);
    // Set-up runs more than once for a sensor, so the earlier beam leaves the database before a
    // new one is made; otherwise both would stay in it.
    if (mBeam != nullptr)
    {
        if (database != nullptr && !database->IsClearing())
        {
            database->RemoveObject(mBeam.Get());
        }
        mBeam.Reset(nullptr);
    }
    LaserSensorResource* laser = GetLaserResource();
    if (laser != nullptr && laser->mBeamTexture != nullptr)
    {
        AddToDatabaseInitCallback callback(database);
        mBeam.Reset(
            RttiCast<SimpleLaserBeam>(ClassRegistry::CreateObject(&SimpleLaserBeam::StaticClassDescriptor, callback)));
    }
}

void LaserSensorInstance::HideBeam()
{
    if (mBeam != nullptr)
    {
        mBeam->SetBeam(false, Vector3(), Vector3(), nullptr, 0.0f, 0.0f);
    }
}

void LaserSensorInstance::Update(float dt)
{
    LaserSensorResource* resource = GetLaserResource();
    if (mResource == nullptr)
    {
        return;
    }
    SensorInstance::Update(dt);
    // Tested after the base update, which may just have made the sensor spent. A sensor that is
    // set off passes, so its beam stays until the state changes again.
    if (mState == kSpent || mState == kSwitchedOff || !IsVisible())
    {
        HideBeam();
        return;
    }

    // Taking any scale out of the axes makes the direction a unit vector, so that mBeamLength is a
    // distance in world units.
    Matrix4x4 world = GetWorldTransform();
    world.Orthonormalise();
    const Vector3 start = world.GetTranslation();
    const Vector3 direction = world.GetRow3(1);
    const Vector3 end = start + direction * mBeamLength;
    if (mBeam != nullptr && resource != nullptr)
    {
        mBeam->SetBeam(true, start, end, resource->mBeamTexture.Get(), resource->mBeamWidth,
                       resource->mBeamTransparency);
    }

    // The bounds reach along the whole beam, so that drawing and traces find the sensor wherever it is crossed.
    const Matrix4x4 placement = GetWorldTransform();
    // The box is gathered in world space, from the model and both beam ends, and then taken back
    // into the sensor's space because mLocalBounds is kept there. An empty model box is left out.
    Box bounds = Box::Empty;
    MeshResource* model = mResource->mModel.Get();
    const Box* modelBox = model != nullptr ? model->GetLocalBounds() : nullptr;
    if (modelBox != nullptr && modelBox->mMin.x <= modelBox->mMax.x)
    {
        bounds = *modelBox;
        bounds.Transform(placement);
    }
    bounds.Extend(Box(start, start));
    bounds.Extend(Box(end, end));
    bounds.Transform(GetInverseWorldTransform());
    mLocalBounds = bounds;
    SetChanged();

    (void)mTrace.Set(start, direction, mBeamLength);
    mTrace.Trace(nullptr, mResource->mTriggerMask, mState == kSwitchedOn);
    // From the initial length of 50, a wall 3 units away makes the length 3. The trace reaches no
    // further than the current length, so switching off and on again can shorten the beam but not
    // lengthen it.
    if (mState == kSwitchedOn)
    {
        SetState(kArmed);
        mBeamLength = mTrace.mLength;
        return;
    }
    Entity* hit = mTrace.mHitZone != ShotTrace::kNoZone && mTrace.mHitNode != nullptr
                      ? RttiCast<Entity>(mTrace.mHitNode)
                      : nullptr;
    // With a measured length of 3, a hit at 2.9 is ignored and one at 2.8 counts. The entity the
    // beam was measured against therefore does not set it off by staying where it is.
    if (hit == nullptr || !(std::fabs(mTrace.mLength - mBeamLength) >= kBreakTolerance))
    {
        return;
    }
    // If the mask holds just 0x10 of these bits, a hit entity with only 0x20 is ignored, one with
    // 0x10 sets the sensor off, and so does one with none of them.
    const uint32_t characters = hit->GetFlags() & kCharacterBits;
    if (characters == 0 || (characters & mResource->mTriggerMask) != 0)
    {
        Trigger(hit);
    }
}

void LaserSensorInstance::SaveState(CheckpointStream& stream)
{
    SensorInstance::SaveState(stream);
    stream.WriteBytes(&mReserved, 1);
    stream.WriteBytes(&mBeamLength, 4);
}

void LaserSensorInstance::LoadState(CheckpointStream& stream)
{
    // The sensor's part applies itself before the beam's bytes are read: a spoilt length still fails the stream,
    // and the restore as a whole is refused.
    SensorInstance::LoadState(stream);
    uint8_t reserved = 0;
    float length = 0.0f;
    (void)stream.ReadBytes(&reserved, 1);
    (void)stream.ReadBytes(&length, 4);
    if (stream.HasReadFailed())
    {
        return;
    }
    if (reserved != 0 || !std::isfinite(length) || length < 0.0f)
    {
        (void)stream.FailRead("Corrupt save game, laser sensor (reserved %u, beam length %g)", unsigned(reserved),
                              double(length));
        return;
    }
    mBeamLength = length;
}

void LaserSensorInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    SensorInstance::ReplaceReferences(oldObject, newObject);
    // The trace holds a bare pointer to what it hit last. It is cleared and not moved to the new
    // object, as the next trace fills it again.
    if (oldObject != nullptr && mTrace.mHitNode != nullptr && mTrace.mHitNode == RttiCast<WorldNode>(oldObject))
    {
        mTrace.mHitNode = nullptr;
        mTrace.mHitZone = ShotTrace::kNoZone;
    }
}
