#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class FunctionResource;
class MsgInit;
class PostProcessPreset;
class PostProcessState;

// Screen fades: a timed change of the whole presentation, each channel a wave function of the fade's time. Fader 0
// drives the music volume, fader 1 the other sound groups, fader 2 speech and fader 3 the HUD value; the filter fader
// blends the "Filter" preset over the players' views through the fade slot of each player's PostProcessState. The
// game system plays one instance at a time. A missing fader entry gives 1.0 (nothing changes) and a missing filter
// fader 0 (no filter). Main thread only.
class FadeResource : public Resource
{
    DROVMARK_DECLARE_CLASS(FadeResource)

public:
    static constexpr uint32_t kClassFlags = 7;
    static constexpr int kMusicFader = 0;
    static constexpr int kOtherSoundsFader = 1;
    static constexpr int kSpeechFader = 2;
    static constexpr int kHudFader = 3;

    FadeResource();
    ~FadeResource() override;

    uint32_t GetMemorySize() override;
    // A FadeInstance of this fade at time 0, added to the database when asked.
    CoreObject* CreateInstance(ObjectDatabase* database, bool add) override;

    int GetFaderCount() const { return mFaders.GetCount(); }
    // The fader's value at the time; 1.0 for an index outside the list or a null entry.
    float EvaluateFader(int index, float time) const;
    // The filter's blend at the time; 0 without a filter fader.
    float EvaluateFilterFader(float time) const;

    // The "Duration" attribute's setter: a duration that is not a finite number would never end the fade (nor the
    // level behind it), so it is refused with a report and the fade keeps the one it had.
    void SetDuration(const float& duration, int reason);

    float mDuration = 1.0f;
    // Counted by hand (CountedLists.h): the loader writes the list.
    Array<FunctionResource*> mFaders;
    Counted<FunctionResource> mFilterFader;
    Counted<PostProcessPreset> mFilter;
};

class FadeInstance : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FadeInstance)

public:
    static constexpr uint32_t kClassFlags = 2;

    FadeInstance();
    ~FadeInstance() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    FadeResource* GetResource() const { return mResource.Get(); }
    void SetResource(FadeResource* const& resource, int reason = 0);

    void OnInit(MsgInit& message);
    void Reset() { mTime = 0.0f; }
    // True, changing nothing, once the time has reached the duration; else moves the time on within [0, duration].
    bool Advance(float dt);
    bool IsFinished() const;
    float GetTime() const { return mTime; }
    // The fade slot of a player's post-process: the filter preset blended in by the filter fader at the fade's time,
    // the slot off when the fade has no filter.
    void ApplyFilter(PostProcessState& state) const;

private:
    String mName;
    Counted<FadeResource> mResource;
    float mTime = 0.0f;
};
