/*
 * Keeps keyed values and timed events against one clock, mTime, which the code here reads but does
 * not advance. AddKey and FadeTo place keys through GetKeyAt, which keeps them in ascending order
 * with one key for each time; GetValue and IsRunning rely on that order. Delays and durations are
 * turned into absolute times when they are given, so a later change of mTime moves values and
 * events along together.
 */
#include "ui/screen/FadeTrackSet.h"

#include <cmath>
#include <numbers>

namespace
{

// The first key whose time is not before the time.
int LowerBound(const Array<FadeTrackSet::FadeKey>& keys, float time)
{
    int low = 0;
    int high = keys.GetCount();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (keys[middle].mTime < time)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    // Equals the number of keys when all of them lie before the time, so callers check it before
    // indexing.
    return low;
}

} // namespace

const FadeTrackSet::FadeTrack* FadeTrackSet::Find(int id) const
{
    for (const FadeTrack& track : mTracks)
    {
        if (track.mId == id)
        {
            return &track;
        }
    }
    return nullptr;
}

FadeTrackSet::FadeTrack* FadeTrackSet::FindTrack(int id, bool create)
{
    if (const FadeTrack* track = Find(id))
    {
        return const_cast<FadeTrack*>(track);
    }
    if (!create)
    {
        return nullptr;
    }
    FadeTrack track;
    track.mId = id;
    mTracks.Add(track);
    // Points into mTracks, so use it before another track is added or the set is cleared.
    return &mTracks[mTracks.GetCount() - 1];
}

bool FadeTrackSet::HasTrack(int id) const
{
    return Find(id) != nullptr;
}

FadeTrackSet::FadeKey* FadeTrackSet::GetKeyAt(int id, bool create, float time)
{
    FadeTrack* track = FindTrack(id, create);
    if (track == nullptr)
    {
        return nullptr;
    }
    // With keys at 1, 2 and 5 and mTime at 3, the key at 1 goes and the one at 2 stays, because
    // the segment to 5 starts there. This happens even when create is false.
    while (track->mKeys.GetCount() >= 2 && track->mKeys[1].mTime < mTime)
    {
        track->mKeys.RemoveAt(0);
    }
    // Searched after the old keys are dropped, as their removal shifts the indices.
    const int index = LowerBound(track->mKeys, time);
    if (index < track->mKeys.GetCount() && track->mKeys[index].mTime == time)
    {
        return &track->mKeys[index];
    }
    if (!create)
    {
        return nullptr;
    }
    track->mKeys.Insert(index, FadeKey{time, 0.0f});
    return &track->mKeys[index];
}

void FadeTrackSet::AddKey(int id, float delay, float value)
{
    // With create set, GetKeyAt does not return null. A key already at that time has its value
    // replaced.
    GetKeyAt(id, true, mTime + delay)->mValue = value;
}

void FadeTrackSet::FadeTo(int id, float duration, float value)
{
    // Read before the keys are removed, because their removal would change it. If a rise from 0 at
    // time 0 to 1 at time 4 is cut at time 2 by a one-second fade to 0, current is 0.5 and the new
    // keys are 0.5 at 2 and 0 at 3.
    const float current = GetValue(id);
    FadeTrack* track = FindTrack(id, true);
    const int first = LowerBound(track->mKeys, mTime);
    // A new channel has no keys and no buffer yet: nothing to remove.
    if (first < track->mKeys.GetCount())
    {
        track->mKeys.RemoveRange(first, track->mKeys.GetCount() - first);
    }
    if (duration > 0.0f)
    {
        GetKeyAt(id, true, mTime)->mValue = current;
    }
    GetKeyAt(id, true, mTime + duration)->mValue = value;
}

float FadeTrackSet::GetValue(int id) const
{
    const FadeTrack* track = Find(id);
    if (track == nullptr || track->mKeys.IsEmpty())
    {
        return 0.0f;
    }
    const Array<FadeKey>& keys = track->mKeys;
    const float t = mTime;
    const int found = LowerBound(keys, t);
    const int upperIndex = found < keys.GetCount() ? found : keys.GetCount() - 1;
    // Between two keys these are the neighbours. Past the last key both are the last, and at or
    // before the first both are the first, so the value holds at either end.
    const int lowerIndex = found < keys.GetCount() ? (found > 0 ? found - 1 : 0) : keys.GetCount() - 1;
    const FadeKey& upper = keys[upperIndex];
    const FadeKey& lower = keys[lowerIndex];
    if (upper.mTime < t)
    {
        return upper.mValue;
    }
    if (t < lower.mTime)
    {
        return lower.mValue;
    }
    const float span = upper.mTime - lower.mTime;
    // The ease is 0 at the lower key, 0.5 halfway and 1 at the upper; a quarter of the way it is
    // about 0.15. The span is zero when mTime is exactly on the first key, and the test avoids
    // dividing by it.
    const float f =
        span == 0.0f ? 0.0f : std::cos((1.0f - (t - lower.mTime) / span) * std::numbers::pi_v<float>) * 0.5f + 0.5f;
    return f * upper.mValue + (1.0f - f) * lower.mValue;
}

bool FadeTrackSet::IsRunning() const
{
    for (const FadeTrack& track : mTracks)
    {
        // The keys ascend, so looking at the last is enough.
        if (!track.mKeys.IsEmpty() && track.mKeys[track.mKeys.GetCount() - 1].mTime > mTime)
        {
            return true;
        }
    }
    return false;
}

void FadeTrackSet::SetEvent(int id, float delay)
{
    RemoveEvent(id);
    mEvents.Add(FadeEvent{id, mTime + delay});
}

bool FadeTrackSet::HasEvent(int id) const
{
    for (const FadeEvent& event : mEvents)
    {
        if (event.mId == id)
        {
            return true;
        }
    }
    return false;
}

float FadeTrackSet::GetEventTime(int id) const
{
    for (const FadeEvent& event : mEvents)
    {
        if (event.mId == id)
        {
            return event.mTime;
        }
    }
    return kNever;
}

bool FadeTrackSet::IsEventDue(int id) const
{
    // Stays true once the time is reached: polling does not remove the event, so the caller does
    // that with RemoveEvent.
    return HasEvent(id) && GetEventTime(id) <= mTime;
}

void FadeTrackSet::RemoveEvent(int id)
{
    for (int index = mEvents.GetCount() - 1; index >= 0; --index)
    {
        if (mEvents[index].mId == id)
        {
            mEvents.RemoveAt(index);
        }
    }
}

void FadeTrackSet::ClearEvents()
{
    mEvents.Clear(false);
}

void FadeTrackSet::Clear()
{
    // mTime is left as it is, so later delays still count from the present time.
    mTracks.Clear(false);
    mEvents.Clear(false);
}
