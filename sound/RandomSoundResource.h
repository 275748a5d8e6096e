#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "sound/SoundResource.h"

#include <cstdint>

struct StreamingRequest;

// A sound resource that stands for a set of other sound resources, its samples: every start of one of its instances
// asks it (GetHwSound) which sample plays. A share of the starts (DummyPercentage) plays silence; only resident samples
// whose sound is ready on the device are candidates; with AvoidSampleRepeat the previous choice is left out whenever
// another candidate exists. Choices draw from the engine's shared generator, so a seeded generator makes them
// reproducible. It reads no sound data of its own: its own sound stays empty and plays as silence. A sample list that
// leads back to the resource itself is reported and that sample is passed over (a silent choice, nothing submitted).
class RandomSoundResource : public SoundResource
{
    DROVMARK_DECLARE_CLASS(RandomSoundResource)

public:
    static constexpr uint32_t kClassFlags = 0x301;
    static constexpr int32_t kDefaultAlternatingSamples = 2;
    // Game time that must pass between two rotations, in seconds.
    static constexpr float kRotationInterval = 1.0f;
    // What a sample that is not needed is submitted with.
    static constexpr uint16_t kUnneededPriority = 60000;
    static constexpr uint32_t kBaseImportance = 16384;

    struct SampleState
    {
        bool mResident = true;
        uint32_t mPickCount = 0;
    };

    RandomSoundResource() = default;
    ~RandomSoundResource() override;

    // Builds the sample table, every sample resident.
    void ReadBinary(CoreStreamReader& reader) override;
    bool IsStreamable() override { return false; }
    // An aggregate: the streaming counts it ready while any of its samples is resident.
    bool HasReadyCheck() override { return true; }
    bool IsReady(StreamingManager* manager) override;
    bool HasSoundData() const override { return mTableReady; }
    // Asks every sample that has sound data to load.
    void RequestLoad() override;
    HwSoundResource* GetHwSound() override;
    uint32_t GetType() const override { return HwSoundResource::kNormal; }
    void SetType(uint32_t) override { mHwSound.mType = HwSoundResource::kNormal; }
    uint32_t GetSoundMemorySize() const;
    // The object, its strings and every sample's own figure.
    uint32_t GetMemorySize() override;
    // The table from the samples now bound; ReadBinary's work, for callers that bind samples in code.
    void BuildSampleTable();
    // The residency policy: with AlternatingSamples below the number of samples only that many stay resident; after
    // that many choices and more than a second of the manager's game time since the last rotation one more sample is
    // streamed in (one at a time) and, once ready, the most chosen resident sample is evicted. Each sample is
    // submitted with the request changed to match: resident ones as given, the one coming in with a raised
    // importance, the rest as not needed. The request is given back unchanged.
    void SubmitStreamingRequest(StreamingRequest& request);
    // 1: the folder of the first sample file; 2: per sample its handle and state; otherwise sizes and play count.
    String GetDebugText(int mode);

    float GetDummyPercentage() const { return mDummyPercentage; }
    void SetDummyPercentage(const float& value);

    int32_t mAlternatingSamples = kDefaultAlternatingSamples;
    float mDummyPercentage = 0.0f;
    Array<String> mResourceNames;
    // Counted by the reference list attribute that writes it; the destructor gives the references back through
    // CountedLists.h.
    Array<SoundResource*> mSoundResources;
    bool mAvoidSampleRepeat = true;
    bool mTableReady = false;
    Array<SampleState> mSamples;
    float mLastRotationTime = 0.0f;
    uint32_t mPicksSinceRotation = 0;
    int32_t mNextSample = -1;
    int32_t mLastPick = -1;

private:
    // Set while this resource walks its samples: a sample list that leads back here (itself, or a cycle through other
    // random sounds) is cut there with a report rather than followed until the stack runs out.
    bool mVisiting = false;
    friend class RandomSoundVisit;
};
