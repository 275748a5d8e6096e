/*
 * Drives a scenery gun that waits, fires a cluster of bursts along one aim sweep, and waits again.
 * The resource holds the settings and checks them at initialisation; the instance it creates reads
 * them as it runs. Update leads: it makes the barrels, runs down the timers, and calls SetState,
 * PressTriggers and AimBarrels as they expire. A timer below zero is idle, so the negative values
 * left behind are part of the control flow. Random draws come from a shared generator, so adding
 * or reordering one shifts those that follow.
 */
#include "weapons/objects/RandomFireObject.h"

#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/world/GameSoundPlayerService.h"
#include "sound/SoundResource.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/objects/SceneryObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

DROVMARK_DEFINE_CLASS(RandomFireObjectResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("WeaponFunction resource", WeaponFunctionResource,
                                          DROVMARK_MEMBER(mFireMode));
    DROVMARK_INT_ATTRIBUTE("Num Barrels", mBarrelCount, 4);
    DROVMARK_ATTRIBUTE_CATEGORY("Fire Params");
    DROVMARK_FLOAT_ATTRIBUTE("InterClusterTime", mClusterPause, 15.0f);
    DROVMARK_FLOAT_ATTRIBUTE("InterClusterRnd", mClusterPauseSpread, 40.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Fire Cluster Params");
    DROVMARK_INT_ATTRIBUTE("Num fire bursts", mBursts, 4);
    DROVMARK_INT_ATTRIBUTE("Fire bursts variation", mBurstsSpread, 4);
    DROVMARK_FLOAT_ATTRIBUTE("Burst duration", mBurstDuration, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst duration variation", mBurstDurationSpread, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("InterBurstTime", mBurstPause, 0.5f);
    DROVMARK_FLOAT_ATTRIBUTE("InterBurstRnd", mBurstPauseSpread, 0.8f);
    DROVMARK_ATTRIBUTE_CATEGORY("Aim Params");
    DROVMARK_FLOAT_ATTRIBUTE("Min. heading", mLeastHeading, -180.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Max. heading", mGreatestHeading, 180.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Min. pitch", mLeastPitch, 20.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Max. pitch", mGreatestPitch, 160.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Cluster sweep pitch angle", mPitchSweep, 10.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Cluster sweep pitch angle variation", mPitchSweepSpread, 110.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Cluster sweep heading angle", mHeadingSweep, 10.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Cluster sweep heading angle variation", mHeadingSweepSpread, 110.0f);
}

DROVMARK_DEFINE_CLASS(RandomFireObjectInstance, Entity)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", RandomFireObjectResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
    // The attribute writes mEnabled directly, while scripts go through SetEnabled, which also
    // releases the triggers.
    DROVMARK_BOOL_ATTRIBUTE("Enabled", mEnabled, true);
    DROVMARK_SCRIPT_METHOD(IsEnabled, "", "b");
    DROVMARK_SCRIPT_METHOD(SetEnabled, "b", "");
}

namespace
{

constexpr const char* kReportCategory = "RandomFire";
// The entity flag word of a random-fire object: the faction that is hostile to nobody, nothing else.
constexpr uint32_t kRandomFireFlags = 0x800u;
constexpr float kSoundVolume = 1.0f;
// The bounds it answers: it draws nothing and has no extent.
constexpr Box kNoBounds{Vector3(-1.0f, -1.0f, -1.0f), Vector3(-1.0f, -1.0f, -1.0f)};

// (state before the step >> 8) mod m; a modulus of 0 or below adds nothing, the draw is still taken so that the
// order of the draws stays the same.
int32_t DrawModulo(int32_t modulus)
{
    // The low eight bits of the draw are dropped before the remainder is taken. A shifted value of
    // 10 with modulus 4 gives 2, so a cluster of 4 bursts becomes 6; with the default spread of 4
    // a cluster has 4 to 7 bursts.
    const uint32_t drawn = RandomStep() >> 8;
    return modulus > 0 ? static_cast<int32_t>(drawn % static_cast<uint32_t>(modulus)) : 0;
}

// A finite time, angle or spread; any other is reported and becomes the default.
void CheckFinite(const RandomFireObjectResource& resource, const char* name, float& value, float fallback)
{
    if (!std::isfinite(value))
    {
        ReportUnder(kReportCategory, "\"%s\": \"%s\" is not a number; it becomes %g", resource.GetName().GetText(),
                    name, static_cast<double>(fallback));
        value = fallback;
    }
}

void CheckCount(const RandomFireObjectResource& resource, const char* name, int32_t& value, int32_t most)
{
    // A count goes to the nearest limit, not to its default: with a limit of 64, -3 becomes 0 and
    // 100 becomes 64.
    const int32_t clamped = std::clamp(value, 0, most);
    if (clamped != value)
    {
        ReportUnder(kReportCategory, "\"%s\": \"%s\" %d is outside 0 to %d; it becomes %d",
                    resource.GetName().GetText(), name, value, most, clamped);
        value = clamped;
    }
}

} // namespace

// The resource.

RandomFireObjectResource::RandomFireObjectResource() = default;

RandomFireObjectResource::~RandomFireObjectResource() = default;

// The instance is created first and given its resource afterwards, and that call also draws a wait
// time. It is returned without joining a database when addToDatabase is false or database is null;
// null comes back when creation fails.
CoreObject* RandomFireObjectResource::CreateInstance(ObjectDatabase* database, bool addToDatabase)
{
    SendCreateCallback callback(gGlobalContext.mDatabase);
    auto* instance = RttiCast<RandomFireObjectInstance>(
        ClassRegistry::CreateObject(&RandomFireObjectInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    RandomFireObjectResource* self = this;
    instance->SetResource(self);
    if (addToDatabase && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

void RandomFireObjectResource::OnInit(MsgInit& message)
{
    ApplyAttributes(message);
    // Each barrel is a fire mode of the level: a count from a damaged file must not make millions of them.
    CheckCount(*this, "Num Barrels", mBarrelCount, kMostBarrels);
    CheckCount(*this, "Num fire bursts", mBursts, INT32_MAX);
    struct Checked
    {
        const char* name;
        float RandomFireObjectResource::*member;
        float fallback;
    };
    // Each fallback repeats the default of the attribute with the same name, so change both
    // together. A new float setting needs a row here, or a value that is not finite reaches the
    // timers and the aim.
    static constexpr Checked kFloats[] = {
        {"InterClusterTime", &RandomFireObjectResource::mClusterPause, 15.0f},
        {"InterClusterRnd", &RandomFireObjectResource::mClusterPauseSpread, 40.0f},
        {"Burst duration", &RandomFireObjectResource::mBurstDuration, 1.0f},
        {"Burst duration variation", &RandomFireObjectResource::mBurstDurationSpread, 1.0f},
        {"InterBurstTime", &RandomFireObjectResource::mBurstPause, 0.5f},
        {"InterBurstRnd", &RandomFireObjectResource::mBurstPauseSpread, 0.8f},
        {"Min. heading", &RandomFireObjectResource::mLeastHeading, -180.0f},
        {"Max. heading", &RandomFireObjectResource::mGreatestHeading, 180.0f},
        {"Min. pitch", &RandomFireObjectResource::mLeastPitch, 20.0f},
        {"Max. pitch", &RandomFireObjectResource::mGreatestPitch, 160.0f},
        {"Cluster sweep pitch angle", &RandomFireObjectResource::mPitchSweep, 10.0f},
        {"Cluster sweep pitch angle variation", &RandomFireObjectResource::mPitchSweepSpread, 110.0f},
        {"Cluster sweep heading angle", &RandomFireObjectResource::mHeadingSweep, 10.0f},
        {"Cluster sweep heading angle variation", &RandomFireObjectResource::mHeadingSweepSpread, 110.0f},
    };
    for (const Checked& checked : kFloats)
    {
        CheckFinite(*this, checked.name, this->*checked.member, checked.fallback);
    }
}

// The instance.

RandomFireObjectInstance::RandomFireObjectInstance() = default;

RandomFireObjectInstance::~RandomFireObjectInstance()
{
    ReleaseBarrels();
}

void RandomFireObjectInstance::SetResource(RandomFireObjectResource* const& resource, int)
{
    // The new resource goes in first because SetState reads its pause. The old barrels came from
    // the previous fire mode, so they are dropped; the empty list makes the next enabled Update
    // build new ones.
    mResource.Reset(resource);
    ReleaseBarrels();
    SetState(RandomFireState::Waiting);
}

void RandomFireObjectInstance::SetEnabled(bool enabled)
{
    // Update returns early while disabled, so the timers and the state keep their values. Enabling
    // presses nothing: an object switched back on in mid-burst runs out that burst with its
    // triggers released, and the next burst presses them.
    mEnabled = enabled;
    if (!enabled)
    {
        PressTriggers(false);
    }
}

void RandomFireObjectInstance::SetState(RandomFireState state)
{
    RandomFireObjectResource* resource = mResource.Get();
    if (state == RandomFireState::Waiting)
    {
        for (Counted<WeaponFunctionInstance>& barrel : mBarrels)
        {
            barrel->Reset();
        }
        mState = RandomFireState::Waiting;
        // With the defaults, a draw of 0.5 gives 15 + 0.5 * 40 = 35 seconds. Without a resource no
        // draw is taken, and FLT_MAX keeps the timer from running out.
        mClusterTimer =
            resource != nullptr ? resource->mClusterPause + RandomFloat() * resource->mClusterPauseSpread : FLT_MAX;
        return;
    }
    mState = RandomFireState::Cluster;
    mClusterTimer = -1.0f;
    // Zero still counts as running, so the next countdown step takes the pause below zero and
    // starts the first burst. Update gets there in the same call.
    mBurstPauseTimer = 0.0f;
    if (resource == nullptr)
    {
        // Only SetState(Waiting) runs without a resource; a cluster then has nothing to sweep.
        mBurstsInCluster = mBurstsLeft = 0;
        return;
    }
    const RandomFireObjectResource& r = *resource;
    // The statements from here on fix the order of the six draws; do not merge or reorder them.
    // The burst time drawn next is replaced when the first burst starts, but its draw still counts
    // in the sequence.
    mBurstsInCluster = mBurstsLeft = r.mBursts + DrawModulo(r.mBurstsSpread);
    mBurstTimer = r.mBurstDuration + RandomFloat() * r.mBurstDurationSpread;
    const float headingSweep = r.mHeadingSweep + RandomFloat() * r.mHeadingSweepSpread;
    const float pitchSweep = r.mPitchSweep + RandomFloat() * r.mPitchSweepSpread;
    // The sweep is taken off the range before the start is drawn, so that start plus sweep still
    // fits. With the defaults and draws of 0.5, the sweep is 65, the start -180 + 0.5 * 295 =
    // -32.5 and the end 32.5. If the sweep is wider than the range, the clamps hold both ends
    // inside the limits.
    const float heading = r.mLeastHeading + RandomFloat() * (r.mGreatestHeading - r.mLeastHeading - headingSweep);
    mStartHeading = std::clamp(heading, r.mLeastHeading, r.mGreatestHeading);
    mEndHeading = std::clamp(mStartHeading + headingSweep, r.mLeastHeading, r.mGreatestHeading);
    const float pitch = r.mLeastPitch + RandomFloat() * (r.mGreatestPitch - r.mLeastPitch - pitchSweep);
    mStartPitch = std::clamp(pitch, r.mLeastPitch, r.mGreatestPitch);
    mEndPitch = std::clamp(mStartPitch + pitchSweep, r.mLeastPitch, r.mGreatestPitch);
}

void RandomFireObjectInstance::OnInit(MsgInit& message)
{
    Entity::OnInit(message);
    mHeight = 0.0f;
    mRadius = 0.0f;
    mEntityFlags = kRandomFireFlags;
    SetState(RandomFireState::Waiting);
    GameSoundPlayerService* player = ScenerySoundPlayer();
    if (mResource == nullptr || mResource->mFireMode == nullptr || player == nullptr)
    {
        return;
    }
    Array<SoundResource*> sounds;
    mResource->mFireMode->CollectSounds(sounds, false);
    for (SoundResource* sound : sounds)
    {
        player->RegisterOwnerSound(this, sound, kSoundGroup, kSoundVolume);
    }
    ReleaseAll(sounds);
}

void RandomFireObjectInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    Entity::OnRemovedFromDatabase(database);
    // The barrels name this object as their holder: they go with it.
    ReleaseBarrels();
}

const Box* RandomFireObjectInstance::GetLocalBounds()
{
    return &kNoBounds;
}

void RandomFireObjectInstance::MakeBarrels()
{
    RandomFireObjectResource* resource = mResource.Get();
    // A list that is not empty means the barrels exist, so every enabled update can call this. If
    // not one barrel could be made, the next update tries again.
    if (!mBarrels.IsEmpty() || resource == nullptr || resource->mFireMode == nullptr || resource->mBarrelCount <= 0)
    {
        return;
    }
    // The resource's own check may not have run yet when its objects are first updated.
    const int32_t count = std::min(resource->mBarrelCount, RandomFireObjectResource::kMostBarrels);
    for (int32_t i = 0; i < count; ++i)
    {
        Counted<WeaponFunctionInstance> barrel(
            WeaponFunctionInstance::Create(resource->mFireMode.Get(), this, kBarrelRounds));
        // A failed barrel is skipped, so the list can be shorter than the count asked for but
        // holds no null. The loops over mBarrels rely on that and test nothing.
        if (barrel == nullptr)
        {
            continue;
        }
        barrel->SetBulletWorldTest(false);
        barrel->SetBulletEntityMask(0);
        mBarrels.Add(barrel);
    }
}

void RandomFireObjectInstance::ReleaseBarrels()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    for (Counted<WeaponFunctionInstance>& barrel : mBarrels)
    {
        // The owner is cleared first, so a barrel that is still held elsewhere no longer points to
        // this object. A second call finds an empty list and does nothing.
        barrel->SetOwner(nullptr);
        if (database != nullptr && !database->IsClearing() && database->Contains(barrel.Get()))
        {
            database->RemoveObject(barrel.Get());
        }
    }
    mBarrels.Clear(false);
}

void RandomFireObjectInstance::PressTriggers(bool pressed)
{
    for (Counted<WeaponFunctionInstance>& barrel : mBarrels)
    {
        barrel->SetTrigger(pressed, true);
    }
}

void RandomFireObjectInstance::Update(float dt)
{
    Entity::Update(dt);
    if (!mEnabled)
    {
        return;
    }
    MakeBarrels();
    if (mState == RandomFireState::Waiting)
    {
        mClusterTimer -= dt;
        if (!(mClusterTimer < 0.0f))
        {
            return;
        }
        SetState(RandomFireState::Cluster);
    }
    else if (mState != RandomFireState::Cluster)
    {
        return;
    }
    RandomFireObjectResource* resource = mResource.Get();
    if (resource == nullptr)
    {
        return;
    }
    // Between bursts this timer runs and the burst timer is negative; during a burst it is the
    // other way round. When the pause runs out the code falls through, so the new burst already
    // loses this dt and is aimed in the same update.
    if (!(mBurstPauseTimer < 0.0f))
    {
        mBurstPauseTimer -= dt;
        if (mBurstPauseTimer < 0.0f)
        {
            // Counted down at the press: a cluster of 4 runs its bursts with 3, 2, 1 and 0 left,
            // and the burst that ends with 0 left ends the cluster.
            mBurstsLeft -= 1;
            mBurstTimer = resource->mBurstDuration + RandomFloat() * resource->mBurstDurationSpread;
            PressTriggers(true);
        }
    }
    if (!(mBurstTimer < 0.0f))
    {
        mBurstTimer -= dt;
        if (mBurstTimer < 0.0f)
        {
            PressTriggers(false);
            if (mBurstsLeft <= 0)
            {
                SetState(RandomFireState::Waiting);
            }
            else
            {
                mBurstPauseTimer = resource->mBurstPause + RandomFloat() * resource->mBurstPauseSpread;
            }
        }
        else
        {
            AimBarrels();
        }
    }
}

void RandomFireObjectInstance::AimBarrels()
{
    const RandomFireObjectResource& r = *mResource;
    const float n = static_cast<float>(mBurstsInCluster);
    const float k = static_cast<float>(mBurstsLeft);
    const float longest = r.mBurstDuration + r.mBurstDurationSpread;
    // Position along the sweep, measured in bursts of the longest possible length. With 4 bursts
    // and a longest of 2, the first burst (3 left) with 1 second to run gives (1 * 2 + 1) / (5 *
    // 2) = 0.3; the last one nears (4 * 2 + 2) / 10 = 1 as its timer nears 0. A shorter burst
    // starts further along its share.
    const float fraction = ((n - k) * longest + (longest - mBurstTimer)) / ((n + 1.0f) * longest);
    const float heading = (mStartHeading + fraction * (mEndHeading - mStartHeading)) * kDegreesToRadians;
    const float pitch = (mStartPitch + fraction * (mEndPitch - mStartPitch)) * kDegreesToRadians;
    Quaternion turn;
    turn.FromEuler(pitch, 0.0f, heading);
    Matrix4x4 rotation = Matrix4x4::Identity;
    rotation.FromQuaternion(turn);
    // Row vectors: the turn acts in the object's own frame, then the object's placement.
    mAim = Matrix4x4::Multiply(rotation, GetWorldTransform());
    const int count = mBarrels.GetCount();
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4 frame = mAim;
        // Several barrels get new random offsets along the frame's first and third axes on every
        // aimed update, so they do not share one point. A single barrel stays at the object's
        // place and takes no draws.
        if (count > 1)
        {
            const float across = RandomFloat();
            const float up = RandomFloat();
            const Vector3 at = mAim.GetTranslation() + mAim.GetRow3(0) * across + mAim.GetRow3(2) * up;
            frame.SetRow3(3, at);
        }
        WeaponFunctionInstance& barrel = *mBarrels[i];
        barrel.SetBulletOriginFrame(frame);
        barrel.SetMuzzleFlashFrame(true, frame);
        barrel.SetMuzzleFrame(frame);
        barrel.SetCaseEjectEnabled(true);
        barrel.SetCaseEjectFrame(frame);
    }
}
