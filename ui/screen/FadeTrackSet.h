#pragma once

#include "base/containers/Array.h"

// A set of animated values, one channel per integer id, each driven by keys {time, value} with a cosine ease between
// neighbouring keys, and one-shot timed events that are polled. The owner advances mTime (seconds, from 0). Widgets
// and the dialog box animate opacities, positions and sizes with it. Main thread only.
class FadeTrackSet
{
public:
    struct FadeKey
    {
        float mTime = 0.0f;
        float mValue = 0.0f;
    };
    struct FadeTrack
    {
        int mId = 0;
        // Ascending by time.
        Array<FadeKey> mKeys;
    };
    struct FadeEvent
    {
        int mId = 0;
        float mTime = 0.0f;
    };

    // The time of an event that is not set: it is never due.
    static constexpr float kNever = 3.4028235e38f;

    // The channel, appended empty when absent and create is set; else null.
    FadeTrack* FindTrack(int id, bool create);
    bool HasTrack(int id) const;
    // The key of the channel at exactly that time, inserted (value 0) when absent and create is set; keys before the
    // present are dropped first, all but the one the running segment starts from.
    FadeKey* GetKeyAt(int id, bool create, float time);
    void AddKey(int id, float delay, float value);
    // From the channel's present value to the value over the duration (from now on at once when it is not positive).
    void FadeTo(int id, float duration, float value);
    // The channel's value at mTime; 0 for a channel without keys.
    float GetValue(int id) const;
    // Some channel has a key after mTime.
    bool IsRunning() const;

    // Replaces the events of that id by one at mTime + delay.
    void SetEvent(int id, float delay);
    bool HasEvent(int id) const;
    // The first event of that id's time, kNever when there is none.
    float GetEventTime(int id) const;
    bool IsEventDue(int id) const;
    void RemoveEvent(int id);
    void ClearEvents();
    void Clear();

    Array<FadeTrack> mTracks;
    Array<FadeEvent> mEvents;
    float mTime = 0.0f;

private:
    const FadeTrack* Find(int id) const;
};
