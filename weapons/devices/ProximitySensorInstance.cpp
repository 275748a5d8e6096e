/*
 * Looks for nearby actors on a timer and sets the sensor off when a trace confirms one. Each scan
 * has two stages that share mCandidates: a box query narrowed by distance fills the list, then the
 * traces empty it again, so nothing is left in it between updates. The shared sensor update runs
 * first and works the charge; this class arms the sensor and times the scans.
 */
#include "weapons/devices/ProximitySensorInstance.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/system/Report.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/services/GameSystemService.h"
#include "weapons/devices/Explosive.h"

#include <cmath>

DROVMARK_DEFINE_CLASS(ProximitySensorResource, SensorResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_FLOAT_ATTRIBUTE("Detection range", mDetectionRange, kDefaultRange);
}

CoreObject* ProximitySensorResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(database);
    auto* sensor = RttiCast<ProximitySensorInstance>(
        ClassRegistry::CreateObject(&ProximitySensorInstance::StaticClassDescriptor, callback));
    if (sensor == nullptr)
    {
        return nullptr;
    }
    // MsgInit sets the sensor up again from the resource stored here, so this call must come
    // before it.
    sensor->Setup(database, this);
    MsgInit init(this, database);
    sensor->SendMessage(init);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(sensor);
    }
    return sensor;
}

bool ProximitySensorResource::Validate()
{
    bool valid = SensorResource::Validate();
    // NaN fails the first comparison and infinity is caught by the second; a range of exactly 0
    // passes without a report and simply never scans.
    if (!(mDetectionRange >= 0.0f) || std::isinf(mDetectionRange))
    {
        ReportUnder("Weapons", "Proximity sensor \"%s\": \"Detection range\" %g is refused; it never detects",
                    GetName().GetText(), double(mDetectionRange));
        mDetectionRange = 0.0f;
        valid = false;
    }
    return valid;
}

void ProximitySensorResource::RequestStreaming(StreamingRequest* request)
{
    SensorResource::RequestStreaming(request);
    if (request != nullptr)
    {
        request->Submit(this);
    }
}

DROVMARK_DEFINE_CLASS(ProximitySensorInstance, SensorInstance)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
}

void ProximitySensorInstance::Update(float dt)
{
    SensorInstance::Update(dt);
    auto* resource = mResource != nullptr ? RttiCast<ProximitySensorResource>(mResource.Get()) : nullptr;
    if (mState == kSpent || mState == kSwitchedOff || resource == nullptr || !IsVisible())
    {
        return;
    }
    // The base update looks at mExploded before it runs the charge, so a charge that explodes
    // during that call is noticed here in the same update. So is one that explodes while the
    // sensor is armed, when the base does not look.
    if (mExplosive != nullptr && mExplosive->mExploded)
    {
        SetState(kSpent);
        SetVisible(false);
        return;
    }
    if (mState == kSwitchedOn)
    {
        SetState(kArmed);
        // The first scan waits a full interval: at steps of 0.125 the timer goes from 0.2 to 0.075
        // and then to -0.05, which scans on the second update. The overshoot is dropped at the
        // reset, so an update scans once at most.
        mScanTimer = kScanInterval;
    }
    mScanTimer -= dt;
    if (mState != kArmed || mScanTimer > 0.0f)
    {
        return;
    }
    mScanTimer = kScanInterval;
    const float range = resource->mDetectionRange;
    if (!(range > 0.0f))
    {
        return;
    }
    Scan(range);
    (void)TestCandidates();
}

void ProximitySensorInstance::Scan(float range)
{
    GameSystemService* game = GameSystemService::Get();
    EntityManager* entities = game != nullptr ? game->GetEntityManager() : nullptr;
    if (entities == nullptr)
    {
        return;
    }
    const Vector3 position = GetPosition();
    const Vector3 reach(range, range, range);
    Array<Entity*> found;
    // The cube is only a coarse filter. With a range of 2, a centre offset by (1.5, 1.5, 0) lies
    // inside it but is about 2.12 away, so the length test below drops it.
    entities->QueryBox(Box(position - reach, position + reach), found, mResource->mTriggerMask, true);
    for (Entity* entity : found)
    {
        if ((entity->GetFlags() & kEntityActor) == 0)
        {
            continue;
        }
        const Box* box = entity->GetWorldBounds();
        if (box == nullptr)
        {
            continue;
        }
        const Vector3 centre = (box->mMin + box->mMax) * 0.5f;
        if ((centre - position).Length() < range)
        {
            mCandidates.Add(Candidate{entity, centre});
        }
    }
}

bool ProximitySensorInstance::TestCandidates()
{
    const Vector3 position = GetPosition();
    // The direction and length below are measured from the unraised position, so the traced line
    // runs parallel to the direct one.
    const Vector3 start = position + GetWorldTransform().GetRow3(2) * kTraceLift;
    while (!mCandidates.IsEmpty())
    {
        // Copied out because the list is cleared before Trigger is handed the entity.
        const Candidate candidate = mCandidates[mCandidates.GetCount() - 1];
        const Vector3 toward = candidate.mCentre - position;
        const float length = toward.Length();
        // An actor at the very position has no direction to trace along: nothing can stand between them.
        bool detected = !(length > 0.0f);
        if (!detected)
        {
            (void)mTrace.Set(start, toward * (1.0f / length), length);
            mTrace.Trace(nullptr, mResource->mTriggerMask, true);
            // A trace that runs its full length met nothing, so this actor is passed over and the
            // next one tried.
            detected = mTrace.mLength < length;
        }
        if (detected)
        {
            mCandidates.Clear(false);
            Trigger(candidate.mEntity);
            return true;
        }
        mCandidates.RemoveAt(mCandidates.GetCount() - 1);
    }
    return false;
}

void ProximitySensorInstance::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    SensorInstance::ReplaceReferences(oldObject, newObject);
    if (oldObject == nullptr)
    {
        return;
    }
    Entity* replacement = newObject != nullptr ? RttiCast<Entity>(newObject) : nullptr;
    // Going backwards makes the removal below work: the last entry, which fills the gap, has
    // already been looked at.
    for (int i = mCandidates.GetCount() - 1; i >= 0; --i)
    {
        if (mCandidates[i].mEntity == oldObject)
        {
            if (replacement != nullptr)
            {
                mCandidates[i].mEntity = replacement;
            }
            else
            {
                mCandidates[i] = mCandidates[mCandidates.GetCount() - 1];
                mCandidates.RemoveAt(mCandidates.GetCount() - 1);
            }
        }
    }
    if (mTrace.mHitNode != nullptr && mTrace.mHitNode == RttiCast<WorldNode>(oldObject))
    {
        mTrace.mHitNode = nullptr;
        mTrace.mHitZone = ShotTrace::kNoZone;
    }
}
