/*
 * Mixes vibration effects into the two motors of each local player's pad. An effect gets a slot,
 * is started through its handle, aged by Update and then sampled by ApplyToPort, which reads the
 * clocks that Update has advanced. Pads are looked up again at each use, so no pad pointer is held
 * here that PadManager's Shutdown could leave dangling.
 */
#include "game/input/RumbleManager.h"

#include "base/system/PadDevice.h"
#include "core/world/WorldNode.h"
#include "game/input/PadManager.h"

#include <algorithm>

namespace
{
constexpr float kSmallMotorThreshold = 0.5f;

void StopMotors(int port)
{
    if (DualShockPad* pad = PadManager::GetInstance().GetPad(port))
    {
        SetActuator(pad, 0, 0.0f);
    }
}
} // namespace

RumbleManager::RumbleManager() = default;

RumbleManager::~RumbleManager() = default;

// Takes the lowest free slot or appends one: with slots playing, free, stopped the new effect gets
// handle 1. Every field is set again, since a reused slot still holds its former levels, duration
// and radius. The effect is silent until StartRumble.
int RumbleManager::AddRumble(uint8_t tag, WorldNode* follow, float big, float small, float duration, float radius)
{
    size_t handle = 0;
    while (handle < mEffects.size() && mEffects[handle]->mState != RumbleEffect::kFree)
    {
        ++handle;
    }
    if (handle == mEffects.size())
    {
        mEffects.push_back(std::make_unique<RumbleEffect>());
    }
    RumbleEffect& effect = *mEffects[handle];
    effect.mTag = tag;
    effect.mFollow = follow;
    effect.mBigLevel = big;
    effect.mSmallLevel = small;
    effect.mDuration = duration;
    effect.mRadius = radius;
    effect.mState = RumbleEffect::kStopped;
    effect.mTime = 0.0f;
    effect.mEndTime = 0.0f;
    effect.mResource = nullptr;
    effect.mOffset = Vector3(0.0f, 0.0f, 0.0f);
    return static_cast<int>(handle);
}

int RumbleManager::PlayRumble(uint8_t tag, WorldNode* follow, RumbleResource* resource)
{
    if (resource == nullptr)
    {
        return kNoHandle;
    }
    const int handle = AddRumble(tag, follow, 0.0f, 0.0f, resource->mDuration, resource->mMinDistance);
    mEffects[static_cast<size_t>(handle)]->mResource = Counted<RumbleResource>(resource);
    return handle;
}

RumbleEffect* RumbleManager::GetEffect(int handle)
{
    return handle >= 0 && static_cast<size_t>(handle) < mEffects.size() ? mEffects[static_cast<size_t>(handle)].get()
                                                                        : nullptr;
}

// Starts a stopped effect from time zero but only prolongs a playing one: with a duration of 2, a
// second call at time 1.5 moves the end to 3.5.
void RumbleManager::StartRumble(int handle)
{
    RumbleEffect* effect = GetEffect(handle);
    if (effect == nullptr || effect->mState == RumbleEffect::kFree)
    {
        return;
    }
    if (effect->mState == RumbleEffect::kStopped)
    {
        effect->mTime = 0.0f;
        effect->mState = RumbleEffect::kPlaying;
    }
    effect->mEndTime = effect->mTime + effect->mDuration;
}

bool RumbleManager::IsRumblePlaying(int handle)
{
    RumbleEffect* effect = GetEffect(handle);
    return effect != nullptr && effect->mState == RumbleEffect::kPlaying;
}

void RumbleManager::ReleaseRumble(int* handle)
{
    if (handle == nullptr)
    {
        return;
    }
    // The position is worked out while the node is still set; afterwards the offset is a world
    // position, and the effect plays on there without touching the node.
    if (RumbleEffect* effect = GetEffect(*handle); effect != nullptr && effect->mFollow != nullptr)
    {
        effect->mOffset = GetPosition(*effect);
        effect->mFollow = nullptr;
    }
    *handle = kNoHandle;
}

// Frees the slot at once, playing or not. A later AddRumble may hand out the same index, so the
// caller must not use the old handle again.
void RumbleManager::StopRumble(int handle)
{
    RumbleEffect* effect = GetEffect(handle);
    if (effect == nullptr)
    {
        return;
    }
    effect->mResource = nullptr;
    effect->mState = RumbleEffect::kFree;
    effect->mTag = 0;
    effect->mTime = 0.0f;
    effect->mEndTime = 0.0f;
    effect->mFollow = nullptr;
    effect->mOffset = Vector3(0.0f, 0.0f, 0.0f);
}

void RumbleManager::SetPortVibration(int port, bool enable)
{
    if (port < 0 || port >= PadManager::kPorts)
    {
        return;
    }
    const uint8_t bit = static_cast<uint8_t>(1u << port);
    mVibrationEnabled = enable ? (mVibrationEnabled | bit) : (mVibrationEnabled & ~bit);
    // ApplyToPort leaves a disabled port alone, so the zero has to be sent here.
    if (!enable)
    {
        StopMotors(port);
    }
}

bool RumbleManager::IsPortVibrationEnabled(int port)
{
    return port >= 0 && port < PadManager::kPorts && (mVibrationEnabled & (1u << port)) != 0;
}

void RumbleManager::Update(float elapsed)
{
    for (const std::unique_ptr<RumbleEffect>& effect : mEffects)
    {
        if (effect->mState != RumbleEffect::kPlaying)
        {
            continue;
        }
        effect->mTime += elapsed;
        const bool looping = effect->mResource && effect->mResource->mLoopingMode;
        // An effect still plays when its clock equals the end time: with duration 0.5 and steps of
        // 0.25 it stops at 0.75. A looping resource ignores the end time.
        if (!looping && effect->mEndTime < effect->mTime)
        {
            effect->mState = RumbleEffect::kStopped;
        }
    }
}

Vector3 RumbleManager::GetPosition(const RumbleEffect& effect)
{
    if (effect.mFollow == nullptr)
    {
        return effect.mOffset;
    }
    return effect.mFollow->GetWorldTransform().TransformPoint(effect.mOffset);
}

void RumbleManager::ApplyToPort(int port, const Vector3& viewPosition)
{
    DualShockPad* pad = PadManager::GetInstance().GetPad(port);
    if (pad == nullptr || !IsPortVibrationEnabled(port))
    {
        return;
    }
    // The sums start at zero and are sent even when nothing plays, which is how the motors fall
    // silent after the last effect ends.
    float big = 0.0f;
    float small = 0.0f;
    for (const std::unique_ptr<RumbleEffect>& effect : mEffects)
    {
        if (effect->mState != RumbleEffect::kPlaying)
        {
            continue;
        }
        const RumbleResource* resource = effect->mResource.Get();
        if (resource != nullptr && resource->mLocationType == RumbleResource::kGlobal)
        {
            resource->AddMotors(big, small, effect->mTime);
            continue;
        }
        const float distance = (GetPosition(*effect) - viewPosition).Length();
        if (resource != nullptr)
        {
            resource->AddMotorsAt(big, small, effect->mTime, distance);
        }
        else if (distance < effect->mRadius)
        {
            big += effect->mBigLevel;
            small += effect->mSmallLevel;
        }
    }
    // NaN from a broken curve counts as off.
    const float level = big > 0.0f ? std::min(big, 1.0f) : 0.0f;
    // Two small levels of 0.3 make 0.6 and switch the small motor on, though neither would alone.
    SetActuator(pad, small > kSmallMotorThreshold ? 1 : 0, level);
}

// Handles given out before resolve to null afterwards, until new effects take the same numbers.
void RumbleManager::Clear()
{
    mEffects.clear();
    mEffects.shrink_to_fit();
    for (int port = 0; port < PadManager::kPorts; ++port)
    {
        StopMotors(port);
    }
}
