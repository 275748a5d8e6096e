/*
 * Guides a missile by a laser that is traced anew each frame. Characters reach a designator
 * through the service, which casts the object they hold and forwards the call. Fire launches the
 * missile and loads mRemainingTime, and each Update spends some of it, traces from the eye and
 * moves the dot and the beam to the surface found. The time left is the one sign that a
 * designation is running; Stop, a dead missile or the clock bring it to 0. The resource has to be
 * set before MsgInit, because OnInit takes the dot's material from it and decides by its texture
 * whether to make a beam.
 */
#include "weapons/devices/LaserDesignator.h"

#include "base/math/Quaternion.h"
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/trails/SimpleLaserBeam.h"
#include "entity/core/Entity.h"
#include "entity/services/LaserDesignatorService.h"
#include "lighting/visibility/VisibilitySystem.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "weapons/devices/LaserDot.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileLauncher.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cmath>

namespace
{

// A time or range that cannot mean anything goes back to its default.
void CheckSetting(const LaserDesignatorResource& resource, const char* attribute, float& value, float fallback)
{
    // Zero passes: a designation time of 0 launches the missile without any painting, as Update
    // then finds no time left. A range of -5 goes back to 75.
    if (std::isfinite(value) && value >= 0.0f)
    {
        return;
    }
    const String name = resource.GetName();
    ReportUnder("Weapons", "Laser designator \"%s\": \"%s\" (%g) is no number or negative; using %g", name.GetText(),
                attribute, double(value), double(fallback));
    value = fallback;
}

// Does nothing while the database is being cleared or when it does not hold the object. The caller
// keeps its own reference during the call, so the object is not destroyed halfway through its
// removal.
void RemoveFromWorld(CoreObject* object)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (object != nullptr && database != nullptr && !database->IsClearing() && database->Contains(object))
    {
        database->RemoveObject(object);
    }
}

// The service's callers hold plain CoreObject pointers. Null or an object of another class gives
// null here, and the service then does nothing or returns its neutral value.
LaserDesignatorInstance* AsDesignator(CoreObject* object)
{
    return object != nullptr ? RttiCast<LaserDesignatorInstance>(object) : nullptr;
}

// Has no state of its own. Everything about a designation lives in the object passed in, so one
// service serves all designators.
class DesignatorService : public LaserDesignatorService
{
public:
    CoreObject* CreateDesignator(Resource* resource, ObjectDatabase* database) override
    {
        auto* designatorResource = resource != nullptr ? RttiCast<LaserDesignatorResource>(resource) : nullptr;
        if (designatorResource == nullptr)
        {
            return nullptr;
        }
        CoreObject* object = designatorResource->CreateInstance(database, true);
        LaserDesignatorInstance* designator = AsDesignator(object);
        if (designator == nullptr)
        {
            if (object != nullptr)
            {
                // Objects come out of construction unowned: the handle's one reference destroys this one.
                Counted<CoreObject> unowned(object);
            }
            return nullptr;
        }
        // Has to come before MsgInit: without the resource, OnInit would give the dot no material
        // and make no beam.
        designator->SetResource(designatorResource);
        MsgInit init(nullptr, database);
        designator->SendMessage(init);
        return designator;
    }

    void Fire(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
              const Vector3& direction, float speed) override
    {
        if (LaserDesignatorInstance* instance = AsDesignator(designator))
        {
            instance->Fire(owner, projectile, start, direction, speed);
        }
    }

    bool CallMissile(CoreObject* designator, Entity* owner, Resource* projectile, const Vector3& start,
                     const Vector3& direction, float speed, int32_t& charges) override
    {
        LaserDesignatorInstance* instance = AsDesignator(designator);
        // One designation at a time: with 2 charges and a time of 10, the first call returns true
        // and leaves 1, and a second call within those 10 seconds returns false and still leaves
        // 1. A refused call changes nothing.
        if (instance == nullptr || instance->GetRemainingTime() > 0.0f || charges <= 0 || owner == nullptr ||
            projectile == nullptr)
        {
            return false;
        }
        instance->Fire(owner, projectile, start, direction, speed);
        --charges;
        return true;
    }

    void Update(CoreObject* designator, Entity* owner, const Vector3& eye, const Vector3& beamStart,
                const Vector3& direction, float dt) override
    {
        if (LaserDesignatorInstance* instance = AsDesignator(designator))
        {
            instance->Update(owner, eye, beamStart, direction, dt);
        }
    }

    void Stop(CoreObject* designator) override
    {
        if (LaserDesignatorInstance* instance = AsDesignator(designator))
        {
            instance->Stop();
        }
    }

    float GetRemainingTime(CoreObject* designator) override
    {
        LaserDesignatorInstance* instance = AsDesignator(designator);
        return instance != nullptr ? instance->GetRemainingTime() : 0.0f;
    }
};

} // namespace

DROVMARK_DEFINE_CLASS(LaserDesignatorResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_FLOAT_ATTRIBUTE("DesignationTime", mDesignationTime, 10.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Laser range", mLaserRange, 75.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Laser beam texture", Texture, DROVMARK_MEMBER(mLaserBeamTexture));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("LaserDot material", Material, DROVMARK_MEMBER(mLaserDotMaterial));
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

LaserDesignatorResource::LaserDesignatorResource() = default;
LaserDesignatorResource::~LaserDesignatorResource() = default;

uint32_t LaserDesignatorResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

void LaserDesignatorResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    // Runs after the attributes have been applied, so it judges the values the designer gave. The
    // defaults 10 and 75 also stand in the attribute table and in the header, and all three places
    // have to agree.
    CheckSetting(*this, "DesignationTime", mDesignationTime, 10.0f);
    CheckSetting(*this, "Laser range", mLaserRange, 75.0f);
}

DROVMARK_DEFINE_CLASS(LaserDesignatorInstance, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Resources");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", LaserDesignatorResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("LaserDot", LaserDot, DROVMARK_ACCESSORS(GetLaserDot, SetLaserDot));
}

LaserDesignatorInstance::LaserDesignatorInstance() : mRenderState(DrawableRenderState::GetDefault()) {}

LaserDesignatorInstance::~LaserDesignatorInstance()
{
    // The handles are released only after both removals, so that each object outlives its own. The
    // missile is not taken out of the world; only the reference to it is dropped.
    RemoveFromWorld(mBeam.Get());
    RemoveFromWorld(mLaserDot.Get());
    mBeam = nullptr;
    mMissile = nullptr;
    mLaserDot = nullptr;
    mResource = nullptr;
}

void LaserDesignatorInstance::SetResource(LaserDesignatorResource* const& resource, int)
{
    mResource.Reset(resource);
}

void LaserDesignatorInstance::SetLaserDot(LaserDot* const& dot, int)
{
    mLaserDot.Reset(dot);
}

LaserDesignatorService& LaserDesignatorInstance::Service()
{
    // Made on the first call and the same object from then on, so callers may keep the reference.
    static DesignatorService service;
    return service;
}

void LaserDesignatorInstance::OnInit(MsgInit& message)
{
    LaserDesignatorResource* resource = mResource.Get();
    // A dot that was set beforehand is kept, and a second MsgInit makes neither another dot nor
    // another beam.
    if (!mLaserDot)
    {
        AddToDatabaseCallback callback(gGlobalContext.mDatabase);
        CoreObject* object = ClassRegistry::CreateObject(&LaserDot::StaticClassDescriptor, callback);
        mLaserDot.Reset(object != nullptr ? RttiCast<LaserDot>(object) : nullptr);
        if (LaserDot* dot = mLaserDot.Get())
        {
            Material* material = resource != nullptr ? resource->mLaserDotMaterial.Get() : nullptr;
            // Given before the dot's own MsgInit, so that the material is there when the dot
            // initialises.
            dot->SetMaterial(material);
            MsgInit init(this, gGlobalContext.mDatabase);
            dot->SendMessage(init);
        }
    }
    if (LaserDot* dot = mLaserDot.Get())
    {
        dot->SetVisible(false);
    }
    // Without a texture mBeam stays null, and both Update and SetBeamOff pass over it.
    if (resource != nullptr && resource->mLaserBeamTexture && !mBeam)
    {
        AddToDatabaseInitCallback callback(message.mTargetDatabase);
        CoreObject* object = ClassRegistry::CreateObject(&SimpleLaserBeam::StaticClassDescriptor, callback);
        mBeam.Reset(object != nullptr ? RttiCast<SimpleLaserBeam>(object) : nullptr);
    }
    mRenderState = DrawableRenderState::GetDefault();
    (void)SetSortOrder(kSortOrder);
    (void)SetSortMode(DrawableRenderState::kSortBackToFront);
}

void LaserDesignatorInstance::Fire(Entity* owner, Resource* projectile, const Vector3& start, const Vector3& direction,
                                   float speed)
{
    // Checked before anything is changed, so a wrong resource leaves a running designation and its
    // missile alone.
    auto* projectileResource = projectile != nullptr ? RttiCast<ProjectileResource>(projectile) : nullptr;
    if (projectileResource == nullptr)
    {
        return;
    }
    mRemainingTime = mResource ? mResource->mDesignationTime : 0.0f;
    ObjectDatabase* database = gGlobalContext.mDatabase;
    CoreObject* object = projectileResource->CreateInstance(database, true);
    auto* missile = object != nullptr ? RttiCast<ProjectileInstance>(object) : nullptr;
    mMissile.Reset(missile);
    if (missile == nullptr)
    {
        return;
    }
    // Resource, owner and flight are all set before MsgInit, so the missile initialises with them
    // in place. The direction has to be of unit length for the speed to hold: from (2, 0, 1) along
    // (1, 0, 0) at 40 the velocity is (40, 0, 0) and the target (1002, 0, 1).
    missile->SetResource(projectileResource);
    missile->SetOwner(owner);
    missile->Launch(start, direction * speed, start + direction * kTargetDistance);
    MsgInit init(nullptr, database);
    missile->SendMessage(init);
}

Matrix4x4 LaserDesignatorInstance::DotFrame(const Vector3& n)
{
    // Taking the larger of y and z keeps the vector across from being zero for any normal that is
    // not zero itself. For n = (0, 0, 1) it is (-1, 0, 0), and the rows become (0, -1, 0), (0, 0,
    // 1) and (-1, 0, 0). The cross product's order makes the frame right-handed; the other order
    // would give a mirror image, which no quaternion can express.
    Vector3 across = std::fabs(n.z) > std::fabs(n.y) ? Vector3(-n.z, 0.0f, n.x) : Vector3(-n.y, n.x, 0.0f);
    across.Normalise();
    Matrix4x4 frame = Matrix4x4::Identity;
    frame.SetRow3(0, Vector3::Cross(n, across));
    frame.SetRow3(1, n);
    frame.SetRow3(2, across);
    return frame;
}

void LaserDesignatorInstance::Update(Entity* owner, const Vector3& eye, const Vector3& beamStart,
                                     const Vector3& direction, float dt)
{
    // The handle is tested first because it is null between designations.
    if (mMissile && !mMissile->IsAlive())
    {
        Stop();
    }
    LaserDot* dot = mLaserDot.Get();
    if (dot != nullptr)
    {
        // Hidden first on every call, so that each way out leaves no dot behind; it is shown again
        // only when this frame's trace finds a surface.
        dot->SetVisible(false);
    }
    if (!(mRemainingTime > 0.0f))
    {
        SetBeamOff();
        return;
    }
    mRemainingTime -= dt;
    // With 0.01 left and a dt of 0.016 the time falls to -0.006, and the designation ends without
    // a trace in this frame. Stop then sets it to exactly 0. Written as a negated comparison, the
    // test also ends a designation whose time is not a number.
    if (!(mRemainingTime > 0.0f))
    {
        Stop();
        SetBeamOff();
        return;
    }

    const float range = mResource ? mResource->mLaserRange : 0.0f;
    (void)mTrace.Set(eye, direction, range);
    // Set has to come before this on every frame, because a record traces once per Set. The owner
    // is left out so that the ray from the eye does not end on the owner.
    mTrace.Trace(owner, kTraceEntityMask, true);
    // Stays the end when no surface is found within the laser's range: at a range of 75 the beam
    // is still drawn 500 long, without a dot.
    Vector3 beamEnd = beamStart + direction * kOpenBeamLength;
    if (mTrace.mSurfaceId != ShotTrace::kNoSurface)
    {
        // The trace runs from the eye but the beam is drawn from its own start, so both meet at
        // the point looked at.
        beamEnd = mTrace.mHitPoint;
        if (dot != nullptr)
        {
            const Vector3 n = mTrace.mHitNormal;
            Quaternion rotation;
            rotation.FromMatrix4x4(DotFrame(n));
            (void)dot->Teleport(mTrace.mHitPoint + n * kDotLift, rotation, true);
            dot->SetVisible(true);
        }
    }
    if (SimpleLaserBeam* beam = mBeam.Get())
    {
        beam->SetBeam(true, beamStart, beamEnd, mResource->mLaserBeamTexture.Get(), kBeamWidth, kBeamTransparency);
    }
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Update(this);
    }
}

void LaserDesignatorInstance::SetBeamOff()
{
    if (SimpleLaserBeam* beam = mBeam.Get())
    {
        beam->SetBeam(false, Vector3(), Vector3(), mResource ? mResource->mLaserBeamTexture.Get() : nullptr, kBeamWidth,
                      kBeamTransparency);
    }
}

// Touches neither the dot nor the beam. They go at the next Update, so the owner has to call it
// once more after a Stop for the laser to vanish.
void LaserDesignatorInstance::Stop()
{
    mRemainingTime = 0.0f;
    mBounds = Box::Empty;
    mMissile = nullptr;
}

void LaserDesignatorInstance::OnAddedToDatabase(ObjectDatabase* database)
{
    CoreObject::OnAddedToDatabase(database);
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Add(this);
    }
}

void LaserDesignatorInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    // The database still holds its reference here, so the launcher letting go cannot end this object yet.
    ProjectileLauncher::Instance().ForgetDesignator(this);
    // Undoes OnAddedToDatabase in reverse, with the base class last.
    if (gGlobalContext.mVisibilitySystem != nullptr)
    {
        gGlobalContext.mVisibilitySystem->Remove(this);
    }
    CoreObject::OnRemovedFromDatabase(database);
}

void LaserDesignatorInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
    // The handle is counted, so without this it would hold on to a missile that the world has
    // already replaced or removed.
    if (mMissile && mMissile.Get() == oldObject)
    {
        mMissile.Reset(newObject != nullptr ? RttiCast<ProjectileInstance>(newObject) : nullptr);
    }
}

void LaserDesignatorInstance::Prefetch(StreamingRequest* request)
{
    if (request != nullptr && mResource)
    {
        request->Submit(mResource.Get());
    }
}

bool LaserDesignatorInstance::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}
