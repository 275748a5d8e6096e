/*
 * Plays composite effects: particle systems and sounds started at set times on an effect's own
 * clock, with an optional rumble and light pulse. GameEffectManager collects the instances and
 * calls Update, which walks a state machine, moves the clock on and has the resource start the
 * entries whose time falls within the step. The instance keeps handles to started parts and runs
 * until no entry is pending and the kept parts and the light have ended; then it loops or stops.
 * SetState does the work that goes with entering a state, so code that only restores a state
 * writes mState directly.
 */
#include "effects/game/GameEffect.h"

#include "core/object/AttributeTypes.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingRequest.h"
#include "core/world/GameSoundPlayerService.h"
#include "core/world/RumbleManagerService.h"
#include "effects/game/LightResource.h"
#include "effects/game/RumbleResource.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "lighting/DynamicOmniLight.h"
#include "sound/SoundResource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// The game sound player's group for effect sounds.
constexpr int kEffectSoundGroup = 6;
// The tag of a rumble that an effect owns.
constexpr uint8_t kEffectRumbleTag = 3;

// Out of the level's database, unless the database is being emptied (it lets go of everything itself then).
void RemoveFromLevel(CoreObject* object)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (object != nullptr && database != nullptr && !database->IsClearing())
    {
        database->RemoveObject(object);
    }
}

// Acts only when the slot holds oldObject. The class is tested before the static_cast, which would
// be invalid for an unrelated object; a newObject of another class leaves the slot empty, just as
// null does.
template <typename T>
void ReplaceCounted(Counted<T>& slot, CoreObject* oldObject, CoreObject* newObject)
{
    if (slot != nullptr && static_cast<CoreObject*>(slot.Get()) == oldObject)
    {
        slot = Counted<T>(newObject != nullptr && newObject->GetClassDescriptor()->IsKindOf(&T::StaticClassDescriptor)
                              ? static_cast<T*>(newObject)
                              : nullptr);
    }
}

} // namespace

// The entry.

DROVMARK_DEFINE_TYPE_RECORD(GameEffectEntry, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

GameEffectEntry::GameEffectEntry() = default;
GameEffectEntry::GameEffectEntry(const GameEffectEntry& other) = default;
GameEffectEntry& GameEffectEntry::operator=(const GameEffectEntry& other) = default;
GameEffectEntry::~GameEffectEntry() = default;

bool GameEffectEntry::operator==(const GameEffectEntry& other) const
{
    // The transform is compared by its bits, so 0.0 and -0.0 differ there although they are equal
    // in the two times.
    return mParticleSystem == other.mParticleSystem && mSound == other.mSound && mParticleTime == other.mParticleTime &&
           mSoundTime == other.mSoundTime && std::memcmp(&mTransform, &other.mTransform, sizeof(mTransform)) == 0;
}

// The order of reads is the file's layout: two time words, two flag bytes, four floats, two more
// flag bytes, then two references. Moving or dropping one read would shift everything after it.
void GameEffectEntry::ReadBinary(CoreStreamReader& reader)
{
    uint32_t bits = 0;
    reader.ReadWord(bits);
    // The word is copied bit for bit into the float; a plain assignment would convert the
    // integer's value instead.
    std::memcpy(&mParticleTime, &bits, sizeof(bits));
    reader.ReadWord(bits);
    std::memcpy(&mSoundTime, &bits, sizeof(bits));
    uint8_t flag = 0;
    reader.ReadBytes(&flag, 1);
    mAttach = flag != 0;
    reader.ReadBytes(&flag, 1);
    mKeepSound = flag != 0;
    // Only the first row is stored; the rest stays the identity's.
    float row[4] = {};
    if (reader.ReadBytes(row, sizeof(row)))
    {
        mTransform.SetRow(0, Vector4(row[0], row[1], row[2], row[3]));
    }
    reader.ReadBytes(&flag, 1);
    mRumbleTrigger = flag != 0;
    reader.ReadBytes(&flag, 1);
    mLightTrigger = flag != 0;
    // Counted holds a single pointer: the reader stores the reference, with its count, straight into it.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mParticleSystem),
                               &ParticleSystemResource::StaticClassDescriptor, nullptr, true);
    reader.ReadObjectReference(reinterpret_cast<void**>(&mSound), &SoundResource::StaticClassDescriptor, nullptr, true);
}

void GameEffectEntry::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    // Both slots are checked on their own, so one call handles an entry whose references need
    // different treatment.
    ReplaceCounted(mParticleSystem, oldObject, newObject);
    ReplaceCounted(mSound, oldObject, newObject);
}

void GameEffectEntry::CollectReferences(Array<CoreObject*>& list)
{
    if (mParticleSystem != nullptr)
    {
        list.Add(mParticleSystem.Get());
    }
    if (mSound != nullptr)
    {
        list.Add(mSound.Get());
    }
}

// Starts whatever falls due between previous and current. The particle time and the sound time are
// tested separately, so one entry can start its two parts in different updates. The two trigger
// flags are only ever raised, never cleared, which lets a caller pass the same pair through many
// entries.
int GameEffectEntry::Start(float previous, float current, int passCount, GameEffectInstance* owner,
                           Counted<ParticleSystemInstance>& particleOut, int& soundOut, bool& rumbleOut,
                           bool& lightOut) const
{
    bool started = false;
    // The window includes its start but not its end, so consecutive steps start a part exactly
    // once. With steps of 0.5, a time of 0.5 is skipped by 0 to 0.5 and taken by 0.5 to 1; a time
    // of 0 is taken by the first step.
    if (previous <= mParticleTime && mParticleTime < current)
    {
        // Raised before the particle checks, so an entry without a particle system, or one held
        // back on a later pass, can still fire the light.
        lightOut |= mLightTrigger;
        // Finite particle parts play on the first pass only.
        if (mParticleSystem != nullptr && (passCount == 0 || !ParticleSystemResource::IsFinite(mParticleSystem.Get())))
        {
            particleOut = Counted<ParticleSystemInstance>(
                ParticleSystemInstance::Spawn(mParticleSystem.Get(), Matrix4x4::Identity, true, true, true, true));
            if (particleOut != nullptr)
            {
                if (mAttach)
                {
                    // An attached system keeps the entry's transform as its local one and follows
                    // the owner through the hierarchy.
                    particleOut->SetLocalTransform(mTransform);
                    particleOut->SetChanged();
                    particleOut->SetHierarchyParent(owner);
                }
                else
                {
                    // A system that is not attached gets its place in the world once, from where
                    // the owner is now, and does not follow it afterwards.
                    particleOut->SetLocalTransform(mTransform * owner->GetWorldTransform());
                    particleOut->SetChanged();
                }
                started = true;
            }
        }
    }
    if (previous <= mSoundTime && mSoundTime < current)
    {
        // As with the light, the rumble needs no sound: reaching the sound time is enough, on
        // every pass.
        rumbleOut |= mRumbleTrigger;
        GameSoundPlayerService* player = GameSoundPlayerService::Get();
        // Looping sounds start on the first pass only.
        if (mSound != nullptr && player != nullptr && (passCount == 0 || !mSound->GetDefaultLooping()))
        {
            soundOut = player->CreateInstance(owner, mTransform, mSound.Get(), kEffectSoundGroup, true);
            if (!mKeepSound && soundOut != GameSoundPlayerService::kNoHandle)
            {
                player->ReleaseInstance(&soundOut);
            }
            started |= soundOut != GameSoundPlayerService::kNoHandle;
        }
    }
    // Pending wins over started. With a particle time of 0 and a sound time of 2, each step up to
    // a clock of 2 reports kPending, even the one that spawned the particles, and this keeps the
    // effect running until the sound's turn has come.
    if (current <= mSoundTime || current <= mParticleTime)
    {
        return kPending;
    }
    return started ? kStarted : kNothing;
}

// The resource.

DROVMARK_DEFINE_CLASS(GameEffectResource, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Effects", GameEffectEntry, GameEffectEntry::kFileWidth, DROVMARK_MEMBER(mEffects));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Rumble Resource", RumbleResource, DROVMARK_MEMBER(mRumbleResource));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Light Resource", LightResource, DROVMARK_MEMBER(mLightResource));
    DROVMARK_ATTRIBUTE_CATEGORY("Settings");
    DROVMARK_FLOAT_ATTRIBUTE("Delay", mDelay, 0.0f);
    DROVMARK_BOOL_ATTRIBUTE("AutoActivate", mAutoActivate, true);
    DROVMARK_BOOL_ATTRIBUTE("Loop", mLoop, false);
    DROVMARK_FLOAT_ATTRIBUTE("Pause", mPause, 1.0f);
    DROVMARK_BOOL_ATTRIBUTE("Unremovable", mUnremovable, false);
    DROVMARK_FLOAT_ATTRIBUTE("StreamingRange", mStreamingRange, 0.0f);
}

GameEffectResource::GameEffectResource() = default;
GameEffectResource::~GameEffectResource() = default;

uint32_t GameEffectResource::GetMemorySize()
{
    return uint32_t(sizeof(*this));
}

void GameEffectResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    Resource::ReplaceReferences(oldObject, newObject);
    for (GameEffectEntry& entry : mEffects)
    {
        entry.ReplaceReferences(oldObject, newObject);
    }
}

void GameEffectResource::CollectReferences(Array<CoreObject*>& objects)
{
    Resource::CollectReferences(objects);
    for (GameEffectEntry& entry : mEffects)
    {
        entry.CollectReferences(objects);
    }
}

CoreObject* GameEffectResource::CreateInstance(ObjectDatabase* database, bool add)
{
    SendCreateCallback callback(database);
    auto* instance =
        RttiCast<GameEffectInstance>(ClassRegistry::CreateObject(&GameEffectInstance::StaticClassDescriptor, callback));
    if (instance == nullptr)
    {
        return nullptr;
    }
    // The resource is set before the instance enters the database, so whatever the adding sets off
    // already finds it.
    instance->SetResource(this);
    if (add && database != nullptr)
    {
        database->AddObject(instance);
    }
    return instance;
}

void GameEffectResource::RequestStreaming(StreamingRequest* request)
{
    for (const GameEffectEntry& entry : mEffects)
    {
        if (entry.mParticleSystem != nullptr)
        {
            request->Submit(entry.mParticleSystem.Get());
        }
    }
}

bool GameEffectResource::StartEntries(float previous, float current, int passCount, GameEffectInstance* owner,
                                      Array<Counted<ParticleSystemInstance>>& particles, Array<int>& sounds,
                                      bool& rumbleOut, bool& lightOut)
{
    int result = GameEffectEntry::kNothing;
    for (const GameEffectEntry& entry : mEffects)
    {
        Counted<ParticleSystemInstance> particle;
        int sound = GameSoundPlayerService::kNoHandle;
        const int started = entry.Start(previous, current, passCount, owner, particle, sound, rumbleOut, lightOut);
        // Every entry is visited, with no early exit; one that is pending or started is enough for
        // a true result.
        result |= started;
        // A pending entry's outputs are not kept: its particle system lives on in the level by itself.
        if (started == GameEffectEntry::kStarted)
        {
            if (particle != nullptr)
            {
                particles.Add(std::move(particle));
            }
            if (sound != GameSoundPlayerService::kNoHandle)
            {
                sounds.Add(sound);
            }
        }
    }
    return result != GameEffectEntry::kNothing;
}

void GameEffectResource::CollectSounds(Array<Counted<SoundResource>>& sounds) const
{
    for (const GameEffectEntry& entry : mEffects)
    {
        // Each sound is listed once even when several entries share it. The test runs over the
        // caller's whole list, so sounds gathered earlier from other effects are not repeated
        // either.
        if (entry.mSound != nullptr &&
            std::none_of(sounds.begin(), sounds.end(),
                         [&](const Counted<SoundResource>& sound) { return sound == entry.mSound; }))
        {
            sounds.Add(entry.mSound);
        }
    }
}

// The instance.

DROVMARK_DEFINE_CLASS(GameEffectInstance, WorldNode)
{
    DROVMARK_BASE(StateObject);
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", GameEffectResource, DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_SCRIPT_METHOD(Trigger, "b", "");
}

GameEffectInstance::GameEffectInstance() = default;
GameEffectInstance::~GameEffectInstance() = default;

String GameEffectInstance::GetName() const
{
    return mName.GetLength() != 0 ? mName : WorldNode::GetName();
}

bool GameEffectInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

void GameEffectInstance::SetResource(GameEffectResource* const& resource, int)
{
    mResource = Counted<GameEffectResource>(resource);
}

// Only requests a change. A start goes through the delay, and a stop waits in kStopping until the
// next Update takes the parts down. Without a resource there is nothing to play and the call is
// ignored.
void GameEffectInstance::Trigger(bool start)
{
    if (mResource != nullptr)
    {
        SetState(start ? kDelayed : kStopping);
    }
}

// Does the work of entering a state before recording it. Some cases depend on the state being
// left, so mState has to be written last.
void GameEffectInstance::SetState(int state)
{
    // Entering the same state again does nothing, so a second start during the delay does not
    // restart the timer.
    if (state == mState)
    {
        return;
    }
    switch (state)
    {
        case kIdle:
            DestroyLight();
            break;
        case kDelayed:
            if (mState == kIdle)
            {
                mTimer = mResource != nullptr ? mResource->mDelay : 0.0f;
            }
            else if (mState == kRunning)
            {
                // Coming from a running pass, the clock goes back to 0 so that entry times count
                // afresh, and the pass count goes up, which holds back finite particle systems and
                // looping sounds from now on. The wait is the pause here, not the delay.
                mPreviousTime = 0.0f;
                mCurrentTime = 0.0f;
                ++mPassCount;
                mTimer = mResource != nullptr ? mResource->mPause : 0.0f;
            }
            break;
        case kRunning:
            CreateLight();
            break;
        case kStopped:
            // Covers both a requested stop and a natural end: remaining parts, light and rumble
            // all go.
            StopParts(false);
            break;
        default:
            break;
    }
    mState = state;
}

// Order matters throughout: finished parts are dropped, the clock moves, due entries start, the
// light is stepped, and only then is it decided whether the effect is over.
void GameEffectInstance::Update(float dt)
{
    if (mResource == nullptr)
    {
        return;
    }
    if (mState == kDelayed)
    {
        // The timer is tested before it is reduced. A delay of 0.5 with steps of 0.25 takes two
        // updates to count down, and the third starts the effect; a delay of 0 starts it at once.
        // Time left over from the countdown is not added to the effect's clock.
        if (mTimer > 0.0f)
        {
            mTimer -= dt;
            return;
        }
        // Execution goes on into the running part below, so the first entries can start in this
        // same update.
        SetState(kRunning);
    }
    if (mState == kStopping)
    {
        SetState(kStopped);
        return;
    }
    if (mState != kRunning)
    {
        return;
    }
    // Finished parts must go first, because the counts taken further down treat every part still
    // listed as active.
    StopParts(true);
    mPreviousTime = mCurrentTime;
    mCurrentTime += dt;
    bool rumbleOut = false;
    bool lightOut = false;
    bool active = mResource->StartEntries(mPreviousTime, mCurrentTime, mPassCount, this, mParticles, mSounds, rumbleOut,
                                          lightOut);
    // StartEntries reports only what is pending or has just started; parts kept from earlier steps
    // keep the effect alive through these counts.
    active = active || mParticles.GetCount() != 0 || mSounds.GetCount() != 0;
    if (lightOut)
    {
        // A new trigger restarts the pulse from its beginning at full strength, even while an
        // earlier one is still going.
        mLightOn = true;
        mLightFade = 1.0f;
        mLightTime = 0.0f;
    }
    // Needs the finished value of active, since a light left alone starts to fade, and may raise
    // it again to keep the effect running until the light is out.
    StepLight(dt, active);
    RumbleManagerService* rumble = RumbleManagerService::Get();
    if (rumble != nullptr && rumbleOut)
    {
        // The first trigger obtains a handle and later ones reuse it. A trigger that comes while
        // the rumble is still playing changes nothing.
        if (mRumbleHandle == RumbleManagerService::kNoHandle)
        {
            mRumbleHandle = rumble->PlayRumble(kEffectRumbleTag, this, mResource->mRumbleResource.Get());
        }
        else if (!rumble->IsRumblePlaying(mRumbleHandle))
        {
            rumble->StartRumble(mRumbleHandle);
        }
    }
    if (!active)
    {
        // A looping effect goes back to kDelayed, where SetState counts the pass and sets the
        // pause.
        SetState(mResource->mLoop ? kDelayed : kStopped);
    }
}

// Moves the light pulse on by dt and copies its range and intensity to the light. It does nothing
// before an entry has triggered the light, or when there is no light or light resource.
void GameEffectInstance::StepLight(float dt, bool& active)
{
    LightResource* pulse = mResource->mLightResource.Get();
    if (mLight == nullptr || !mLightOn || pulse == nullptr)
    {
        return;
    }
    mLightTime += dt;
    if (pulse->mDuration <= mLightTime)
    {
        // A pulse that does not loop goes out here, and the code below then hides the light in the
        // same step.
        mLightOn = pulse->mLooping;
        // A duration of 0 or less has no period to wrap into.
        if (mLightOn && pulse->mDuration > 0.0f)
        {
            // Keeps the overshoot, so the period does not drift: duration 2 and time 2.5 continue
            // at 0.5.
            mLightTime = std::fmod(mLightTime, pulse->mDuration);
        }
    }
    // Once everything else has ended the light fades out over a second.
    if (!active && mLightOn)
    {
        mLightFade = std::max(0.0f, mLightFade - dt);
        mLightOn = mLightFade > 0.0f;
    }
    Matrix4x4 place = mLight->GetLocalTransform();
    // The light has no hierarchy link to the effect, so its position is copied over in each step;
    // the other rows of its transform stay as they are.
    place.SetRow3(3, GetWorldTransform().GetTranslation());
    mLight->SetLocalTransform(place);
    mLight->SetChanged();
    const float t = mLightTime * mLightFade;
    mLight->SetVisible(mLightOn && pulse->mVisibleThreshold <= t);
    mLight->SetRange(pulse->GetRange(t));
    mLight->mIntensity = pulse->GetIntensity(t);
    active = active || mLightOn;
}

// With onlyFinished set, this sweeps out parts that have ended by themselves and leaves light and
// rumble alone. Without it, everything the instance holds is taken down.
void GameEffectInstance::StopParts(bool onlyFinished)
{
    for (int i = 0; i < mParticles.GetCount();)
    {
        if (onlyFinished && mParticles[i]->IsActive())
        {
            ++i;
            continue;
        }
        // The object leaves the level while the list still holds its count; the list lets go only
        // afterwards. The index stays put because another element may now stand in this place.
        RemoveFromLevel(mParticles[i].Get());
        mParticles.RemoveAt(i);
    }
    GameSoundPlayerService* player = GameSoundPlayerService::Get();
    if (player != nullptr)
    {
        // Walked from the end, so a removal cannot make the loop skip a handle that is still to be
        // checked.
        for (int i = mSounds.GetCount() - 1; i >= 0; --i)
        {
            if (onlyFinished && player->IsInstanceActive(mSounds[i]))
            {
                continue;
            }
            player->DestroyInstance(mSounds[i]);
            mSounds.RemoveAt(i);
        }
    }
    if (onlyFinished)
    {
        return;
    }
    mParticles.Clear(false);
    // Without a sound player the loop above did not run, so handles may still be listed.
    mSounds.Clear(false);
    DestroyLight();
    ReleaseRumble();
}

// Makes a hidden light for the pass that is starting and resets the pulse. Called on each entry
// into kRunning; the pulse state is reset even when the resource has no light.
void GameEffectInstance::CreateLight()
{
    LightResource* pulse = mResource != nullptr ? mResource->mLightResource.Get() : nullptr;
    if (pulse != nullptr)
    {
        // A looping effect still holds the light of its last pass here, since going from kRunning
        // to kDelayed does not destroy it.
        DestroyLight();
        ObjectDatabase* database = gGlobalContext.mDatabase;
        CoreObject* object = nullptr;
        if (database != nullptr)
        {
            AddToDatabaseCallback callback(database);
            object = ClassRegistry::CreateObject(&DynamicOmniLight::StaticClassDescriptor, callback);
        }
        else
        {
            // Without a database the light is still created, but it is held by mLight alone.
            SendCreateCallback callback(nullptr);
            object = ClassRegistry::CreateObject(&DynamicOmniLight::StaticClassDescriptor, callback);
        }
        // An object of another class, or none, gives a null light, which StepLight takes as
        // nothing to do.
        mLight = Counted<DynamicOmniLight>(RttiCast<DynamicOmniLight>(object));
        if (mLight != nullptr)
        {
            // Stays hidden until an entry's light trigger lets StepLight decide on visibility.
            mLight->SetVisible(false);
            mLight->mDiffuse = pulse->mColour;
            mLight->SetRange(pulse->GetRange(0.0f));
        }
    }
    mLightOn = false;
    mLightFade = 1.0f;
    mLightTime = 0.0f;
}

void GameEffectInstance::DestroyLight()
{
    if (mLight != nullptr)
    {
        // mLight keeps its count until the light has left the level.
        RemoveFromLevel(mLight.Get());
        mLight = nullptr;
    }
}

void GameEffectInstance::ReleaseRumble()
{
    RumbleManagerService* rumble = RumbleManagerService::Get();
    if (mRumbleHandle != RumbleManagerService::kNoHandle && rumble != nullptr)
    {
        rumble->ReleaseRumble(&mRumbleHandle);
        // Clearing the handle makes the next trigger ask for a new rumble instead of restarting
        // the released one.
        mRumbleHandle = RumbleManagerService::kNoHandle;
    }
}

void GameEffectInstance::UpdateStreaming(StreamingRequest* request, const Vector3& camera)
{
    if (mResource == nullptr)
    {
        return;
    }
    // A range above 0 decides by distance alone, whatever the state, so an idle effect can load
    // ahead as the camera comes near; a distance equal to the range is already outside. With a
    // range of 0 or less, only an effect that has left kIdle asks.
    if (mResource->mStreamingRange > 0.0f)
    {
        if ((GetWorldTransform().GetTranslation() - camera).Length() < mResource->mStreamingRange)
        {
            mResource->RequestStreaming(request);
        }
    }
    else if (mState != kIdle)
    {
        mResource->RequestStreaming(request);
    }
}

void GameEffectInstance::OnInit(MsgInit&)
{
    // Without AutoActivate the effect stays as it is until Trigger is called.
    if (mResource != nullptr && mResource->mAutoActivate)
    {
        SetState(kDelayed);
    }
}

void GameEffectInstance::OnRemovedFromDatabase(ObjectDatabase* database)
{
    WorldNode::OnRemovedFromDatabase(database);
    // The light and unattached particle systems are objects of their own in the level, with no
    // link that would take them out along with this instance.
    StopParts(false);
    if (GameSoundPlayerService* player = GameSoundPlayerService::Get())
    {
        // A pending entry's sound handle is not kept in mSounds, so the player is also told to
        // drop this instance as an owner.
        player->RemoveOwner(this);
    }
}

// Writes a fixed record of eight 4-byte values and a 64-byte transform, 96 bytes in all. LoadState
// has to read the same fields in the same order. Particles and sounds are not part of it.
void GameEffectInstance::SaveState(CheckpointStream& stream)
{
    static_assert(sizeof(Matrix4x4) >= 64);
    stream.WriteBytes(&mState, 4);
    stream.WriteBytes(&mTimer, 4);
    stream.WriteBytes(&mPreviousTime, 4);
    stream.WriteBytes(&mCurrentTime, 4);
    stream.WriteBytes(&mPassCount, 4);
    stream.WriteBytes(&mRumbleHandle, 4);
    stream.WriteBytes(&mLightTime, 4);
    stream.WriteBytes(&mLightFade, 4);
    stream.WriteBytes(&mLocalTransform, 64);
}

void GameEffectInstance::LoadState(CheckpointStream& stream)
{
    // The current parts belong to the play that is about to be replaced, so they go before its
    // handles are overwritten.
    StopParts(false);
    DestroyLight();
    // The whole record first: a checkpoint cut short changes nothing.
    int32_t state = 0;
    float timer = 0.0f;
    float previous = 0.0f;
    float current = 0.0f;
    int32_t passes = 0;
    int32_t rumble = 0;
    float lightTime = 0.0f;
    float lightFade = 0.0f;
    float transform[16] = {};
    stream.ReadBytes(&state, 4);
    stream.ReadBytes(&timer, 4);
    stream.ReadBytes(&previous, 4);
    stream.ReadBytes(&current, 4);
    stream.ReadBytes(&passes, 4);
    // Read although it is not used, because the fields after it would otherwise be taken from the
    // wrong place.
    stream.ReadBytes(&rumble, 4);
    stream.ReadBytes(&lightTime, 4);
    stream.ReadBytes(&lightFade, 4);
    stream.ReadBytes(transform, 64);
    if (stream.HasReadFailed())
    {
        return;
    }
    // The range test counts on kIdle being the lowest state and kStopped the highest. A new state
    // outside these bounds would be refused on loading.
    if (state < kIdle || state > kStopped)
    {
        stream.FailRead("Corrupt save game, game effect state %d", int(state));
        return;
    }
    // Assigned directly: going through SetState could reset the timer and clock or count another
    // pass, and so spoil the values restored below.
    mState = state;
    mTimer = timer;
    mPreviousTime = previous;
    mCurrentTime = current;
    mPassCount = passes;
    // The rumble it had was detached when the parts stopped; a handle from another run names nothing now.
    (void)rumble;
    mRumbleHandle = RumbleManagerService::kNoHandle;
    mLightTime = lightTime;
    mLightFade = lightFade;
    std::memcpy(&mLocalTransform, transform, 64);
    // The copy writes the matrix behind the node's back, so the change has to be announced by
    // hand.
    SetChanged();
}

// The manager.

DROVMARK_DEFINE_CLASS(GameEffectManager, ObjectManager) {}

GameEffectManager::GameEffectManager() : ObjectManager(&GameEffectInstance::StaticClassDescriptor) {}

GameEffectManager::~GameEffectManager()
{
    mCheckpointList.Clear(false);
}

void GameEffectManager::Collect(Array<GameEffectInstance*>& instances) const
{
    for (ObjectManagerIterator it = Begin(&GameEffectInstance::StaticClassDescriptor); it.IsValid(); it.Next())
    {
        if (auto* instance = RttiCast<GameEffectInstance>(it.GetObject()))
        {
            instances.Add(instance);
        }
    }
}

void GameEffectManager::ForEachEffect(float dt)
{
    // Collected first: an update may add or remove objects of the level.
    Array<GameEffectInstance*> instances;
    Collect(instances);
    for (GameEffectInstance* instance : instances)
    {
        instance->Update(dt);
    }
}

// Asks once for each pair of camera and effect, so an effect near two cameras submits its particle
// systems twice.
void GameEffectManager::UpdateStreaming(StreamingRequest* request, const Array<Vector3>& cameras)
{
    Array<GameEffectInstance*> instances;
    Collect(instances);
    for (const Vector3& camera : cameras)
    {
        for (GameEffectInstance* instance : instances)
        {
            instance->UpdateStreaming(request, camera);
        }
    }
}

void GameEffectManager::SaveCheckpoint(CheckpointStream& stream)
{
    // The list describes the latest checkpoint only; without this, instances from earlier saves
    // would pile up and keep their counts.
    mCheckpointList.Clear(false);
    Array<GameEffectInstance*> instances;
    Collect(instances);
    for (GameEffectInstance* instance : instances)
    {
        instance->SaveState(stream);
        // Instances are listed in the order of their records in the stream, and each is held by a
        // count, so it outlives its removal from the level for as long as the list keeps it.
        mCheckpointList.Add(Counted<GameEffectInstance>(instance));
    }
}
