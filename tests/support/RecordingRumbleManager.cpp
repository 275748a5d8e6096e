/*
 * Tracks rumble effects as records in a vector, where the handle is the index. An effect is
 * created in state 0, StartRumble or SetPlaying moves it to 1, and state -1 marks a slot that
 * TakeSlot may reuse. Durations are stored but not counted down, so an effect does not end by
 * itself.
 */
#include "tests/support/RecordingRumbleManager.h"

#include "core/world/WorldNode.h"
#include "effects/game/FunctionResource.h"
#include "effects/game/RumbleResource.h"

#include <cstdio>
#include <string>

namespace
{
std::string Levels(float big, float small, float duration, float radius)
{
    char text[96];
    // The %g format drops trailing zeros, so levels 1 and 0.5 for 2 seconds with radius 10 read "1
    // 0.5 2 10".
    std::snprintf(text, sizeof(text), "%g %g %g %g", double(big), double(small), double(duration), double(radius));
    return text;
}
} // namespace

// Takes the first free slot before growing the vector, so a handle kept from an earlier effect can
// come to name a later one.
int RecordingRumbleManager::TakeSlot()
{
    for (size_t i = 0; i < mEffects.size(); ++i)
    {
        if (mEffects[i].mState == -1)
        {
            mEffects[i] = Effect();
            return static_cast<int>(i);
        }
    }
    mEffects.emplace_back();
    return static_cast<int>(mEffects.size() - 1);
}

int RecordingRumbleManager::AddRumble(uint8_t tag, WorldNode* follow, float big, float small, float duration,
                                      float radius)
{
    mTranscript.Add("RumbleManager.AddRumble " + std::to_string(tag) + " " + ServiceTranscript::Name(follow) + " " +
                    Levels(big, small, duration, radius));
    const int handle = TakeSlot();
    // The reference is taken only after TakeSlot, which may grow the vector and move its elements.
    Effect& effect = mEffects[static_cast<size_t>(handle)];
    effect = Effect{0, tag, follow, nullptr, big, small, duration, radius, false};
    return handle;
}

int RecordingRumbleManager::PlayRumble(uint8_t tag, WorldNode* follow, RumbleResource* resource)
{
    mTranscript.Add("RumbleManager.PlayRumble " + std::to_string(tag) + " " + ServiceTranscript::Name(follow) + " " +
                    ServiceTranscript::Name(resource));
    // A null resource is logged but takes no slot, so the handles of later effects do not shift.
    if (resource == nullptr)
    {
        return kNoHandle;
    }
    const int handle = TakeSlot();
    Effect& effect = mEffects[static_cast<size_t>(handle)];
    // The two motor levels stay 0 here, while the duration comes from the resource and its
    // mMinDistance is stored as the radius.
    effect = Effect{0, tag, follow, resource, 0.0f, 0.0f, resource->mDuration, resource->mMinDistance, false};
    return handle;
}

void RecordingRumbleManager::StartRumble(int handle)
{
    mTranscript.Add("RumbleManager.StartRumble " + std::to_string(handle));
    // A free slot must not be started: state 1 would take it out of TakeSlot's reach and make it
    // look like a playing effect.
    if (handle >= 0 && static_cast<size_t>(handle) < mEffects.size() &&
        mEffects[static_cast<size_t>(handle)].mState != -1)
    {
        mEffects[static_cast<size_t>(handle)].mState = 1;
    }
}

bool RecordingRumbleManager::IsRumblePlaying(int handle)
{
    const Effect* effect = FindEffect(handle);
    return effect != nullptr && effect->mState == 1;
}

void RecordingRumbleManager::ReleaseRumble(int* handle)
{
    mTranscript.Add("RumbleManager.ReleaseRumble " + std::to_string(*handle));
    if (*handle >= 0 && static_cast<size_t>(*handle) < mEffects.size())
    {
        // The state is left alone, so a released effect that was playing still counts as playing
        // for anyone who kept a copy of the handle.
        mEffects[static_cast<size_t>(*handle)].mReleased = true;
        mEffects[static_cast<size_t>(*handle)].mFollow = nullptr;
    }
    *handle = kNoHandle;
}

void RecordingRumbleManager::StopRumble(int handle)
{
    mTranscript.Add("RumbleManager.StopRumble " + std::to_string(handle));
    if (handle >= 0 && static_cast<size_t>(handle) < mEffects.size())
    {
        // The record is overwritten in place rather than erased, since erasing would shift the
        // index, and so the handle, of each effect behind it.
        mEffects[static_cast<size_t>(handle)] = Effect();
    }
}

void RecordingRumbleManager::SetPortVibration(int port, bool enable)
{
    mTranscript.Add("RumbleManager.SetPortVibration " + std::to_string(port) + " " + (enable ? "1" : "0"));
    if (port == 0 || port == 1)
    {
        mVibration[port] = enable;
    }
}

bool RecordingRumbleManager::IsPortVibrationEnabled(int port)
{
    return (port == 0 || port == 1) && mVibration[port];
}

// Lets a test change the state without a transcript line, unlike StartRumble; false puts the
// effect back to 0 and keeps its slot.
void RecordingRumbleManager::SetPlaying(int handle, bool playing)
{
    if (handle >= 0 && static_cast<size_t>(handle) < mEffects.size() &&
        mEffects[static_cast<size_t>(handle)].mState != -1)
    {
        mEffects[static_cast<size_t>(handle)].mState = playing ? 1 : 0;
    }
}

const RecordingRumbleManager::Effect* RecordingRumbleManager::FindEffect(int handle) const
{
    // A slot in state -1 still gives a record, so a non-null result does not mean a live effect.
    // The pointer may go stale when a new effect grows the vector.
    return handle >= 0 && static_cast<size_t>(handle) < mEffects.size() ? &mEffects[static_cast<size_t>(handle)]
                                                                        : nullptr;
}
