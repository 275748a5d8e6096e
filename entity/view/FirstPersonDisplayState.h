#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "entity/core/HitInfo.h"
#include "entity/view/HudState.h"

#include <cstdint>

// What a first-person view keeps for its display between frames, owned by the view (one, made with it and deleted
// by its destructor): the two display records, the pickup notice through which pickups are announced, named
// entries, timed entries, plain values, the hits still shown, and the object they concern. A plain record: the
// view's code fills and reads it.
//
// Its teardown runs in a fixed order, which callers that hold the released objects may depend on: the second display
// record, then the first; the pickup notice (its pickup released); the named entries' names; the timed entries; the
// plain values; the hit entries' hits; last the object. The members are declared in the reverse of that order, so that
// the destructor's member teardown is exactly it. Main thread only.
struct FirstPersonDisplayState
{
    // A display record: a text and the object it shows.
    struct Record
    {
        String mText;
        Counted<CoreObject> mObject;
    };
    // An entry known by its name.
    struct NamedEntry
    {
        String mName;
        int32_t mValue = 0;
    };
    // An entry shown for a time, holding the object it shows.
    struct TimedEntry
    {
        Counted<CoreObject> mObject;
        float mTimeLeft = 0.0f;
    };
    // A hit still shown, and for how long.
    struct HitEntry
    {
        HitInfo mHit;
        float mTimeLeft = 0.0f;
    };

    FirstPersonDisplayState() = default;
    ~FirstPersonDisplayState();
    FirstPersonDisplayState(const FirstPersonDisplayState&) = delete;
    FirstPersonDisplayState& operator=(const FirstPersonDisplayState&) = delete;

    // Torn down last: keep the declaration order.
    Counted<CoreObject> mObject;
    Array<HitEntry> mHitEntries;
    Array<uint32_t> mValues;
    Array<TimedEntry> mTimedEntries;
    Array<NamedEntry> mNamedEntries;
    HudState::PickupNotice mPickupNotice;
    // Torn down first, the second before the first.
    Record mRecords[2];
};
