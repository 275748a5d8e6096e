#pragma once

#include "anim/statemachine/AnimationResource.h"
#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"

#include <cstddef>
#include <cstdint>

class CoreStreamReader;
class SkeletonAnimationBoneMap;
class SkeletonAnimationManager;

// The common base of every skeletal animation kind: the keyed kind below and the blend kinds. Its length is 0 until a
// kind says otherwise; each kind builds its own instances.
class SkeletonBaseAnimationResource : public AnimationResource
{
    DROVMARK_DECLARE_CLASS(SkeletonBaseAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x1010;

    SkeletonBaseAnimationResource() = default;
    ~SkeletonBaseAnimationResource() override;

    float GetLength() const override { return 0.0f; }
};

// A keyed skeletal animation: a duration, root-motion settings, one compressed key-track record per animated bone or
// float channel, and the bone map that names the tracks. Track data comes one of three ways: inline with the object
// file (copied into one block the resource owns, or, when the file asks for sharing, looked up and kept in the
// SkeletonAnimationManager's shared store), or later through the streaming manager, the records then staying inside
// the streamed block.
//
// Track data comes from files: every record is measured against the bytes that hold it before it is kept, and data
// whose count, sizes or records do not add up is refused with a report (the load fails, or a streamed block is given
// back). Without a SkeletonAnimationManager a file that asks for sharing is read without it. Main thread only.
class SkeletonAnimationResource : public SkeletonBaseAnimationResource
{
    DROVMARK_DECLARE_CLASS(SkeletonAnimationResource)

public:
    static constexpr uint32_t kClassFlags = 0x10480015;
    // The object file's flags: share identical records; the data is streamed rather than inline.
    static constexpr uint8_t kStreamShare = 0x1;
    static constexpr uint8_t kStreamData = 0x4;
    // Track data: u32 count, u32 byte size, then the records.
    static constexpr uint32_t kTrackDataHeader = 8;
    static constexpr uint32_t kTrackDataAlignment = 4;

    SkeletonAnimationResource() = default;
    // Empties the tracks (an owned block freed), gives a streamed block back, releases the bone map.
    ~SkeletonAnimationResource() override;

    void ReadBinary(CoreStreamReader& reader) override;
    bool IsStreamable() override { return true; }
    bool IsDataLoaded() override { return mTracks.GetCount() > 0; }
    bool StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size) override;
    int32_t Relocate(const MemoryMove& move) override;

    float GetLength() const override { return mDuration; }
    float GetLengthFor(const AnimationStateContext* owner) const override;
    using AnimationResource::CreateInstance;
    // A SkeletonAnimationInstance in the resource's loop mode, restarted for the owner, with no reference yet.
    AnimationInstance* CreateInstance(const AnimationStateContext* owner) override;
    bool GetCompensateRoot() const { return mCompensateRoot; }

    // Takes track data (count, byte size, records) from memory: measured, then copied (shared through the manager
    // when one is given). False, with the reason and no tracks, when it does not add up.
    [[nodiscard]] bool LoadTracks(const uint8_t* data, size_t size, SkeletonAnimationManager* sharing,
                                  const char** reason);
    // Empties the track list (an owned block freed).
    void ClearTracks();

    int GetTrackCount() const { return mTracks.GetCount(); }
    const uint8_t* GetTrack(int index) const { return mTracks[index]; }
    SkeletonAnimationBoneMap* GetBoneMap() const { return mBoneMap.Get(); }
    void SetBoneMap(SkeletonAnimationBoneMap* const& map, int reason);
    float GetDuration() const { return mDuration; }
    void SetDuration(float duration) { mDuration = duration; }
    const Vector3& GetTotalDistance() const { return mTotalDistance; }
    void SetTotalDistance(const Vector3& distance) { mTotalDistance = distance; }
    void SetCompensateRoot(bool on) { mCompensateRoot = on; }
    void* GetTrackBlock() const { return mTrackBlock; }
    // Changes whenever the records may have changed or moved (emptied, loaded, streamed in or relocated): instances
    // that keep decoded keys of the records decode again.
    uint32_t GetTrackGeneration() const { return mTrackGeneration; }

private:
    // Measures `count` records in [records, records + size): false with a reason unless they fill it exactly.
    static bool MeasureRecords(const uint8_t* records, size_t size, uint32_t count, Array<uint32_t>& sizes,
                               const char** reason);
    // The streamed block's tracks, once its data has arrived.
    bool TakeStreamedTracks(uint32_t blockSize);
    void GiveBlockBack();

    float mDuration = 1.0f;
    bool mCompensateRoot = true;
    Vector3 mTotalDistance;
    Counted<SkeletonAnimationBoneMap> mBoneMap;
    Array<const uint8_t*> mTracks;
    // The streamed data block, null when the tracks were read inline or are not loaded, and its size.
    void* mTrackBlock = nullptr;
    uint32_t mTrackBlockSize = 0;
    // The records of an inline read without sharing, in one block the resource owns.
    uint8_t* mOwnedRecords = nullptr;
    uint32_t mTrackGeneration = 0;
};
