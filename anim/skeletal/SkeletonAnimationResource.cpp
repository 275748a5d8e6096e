/*
 * Loads an animation's key tracks and keeps them as a list of pointers to packed records. The
 * records lie in a block the resource owns, in the manager's shared store or in a streamed block,
 * and the list looks the same for all three. Inline data runs from ReadBinary through LoadTracks,
 * streamed data from StreamStep through TakeStreamedTracks, and both pass MeasureRecords before a
 * pointer is kept. Pointers into a block must be dropped before that block is released, and each
 * change to the list raises the track generation.
 */
#include "anim/skeletal/SkeletonAnimationResource.h"

#include "anim/skeletal/KeyTrack.h"
#include "anim/skeletal/SkeletonAnimationBoneMap.h"
#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationManager.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingManager.h"

#include <cstring>

DROVMARK_DEFINE_ABSTRACT_CLASS(SkeletonBaseAnimationResource, AnimationResource)
{
    DROVMARK_CLASS_FLAGS(SkeletonBaseAnimationResource::kClassFlags);
}

DROVMARK_DEFINE_CLASS(SkeletonAnimationResource, SkeletonBaseAnimationResource)
{
    DROVMARK_CLASS_FLAGS(SkeletonAnimationResource::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 1.0f);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Bone Map", SkeletonAnimationBoneMap,
                                          DROVMARK_ACCESSORS(GetBoneMap, SetBoneMap));
    DROVMARK_ATTRIBUTE_CATEGORY("Alignment");
    DROVMARK_BOOL_ATTRIBUTE("Compensate Root", mCompensateRoot, true);
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Total Distance", DROVMARK_MEMBER(mTotalDistance), Vector3(0, 0, 0));
}

namespace
{
constexpr const char* kReportCategory = "Animation";

uint32_t ReadWordAt(const uint8_t* p)
{
    // Built byte by byte, low byte first, so p needs no alignment: 10 01 00 00 in hex gives 0x110,
    // or 272.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t* AlignUp(void* block, uint32_t alignment)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // Works only for a power-of-two alignment. With 4, address 0x1001 becomes 0x1004 and 0x1004
    // stays as it is.
    return reinterpret_cast<uint8_t*>((address + alignment - 1) & ~uintptr_t(alignment - 1));
}
} // namespace

SkeletonBaseAnimationResource::~SkeletonBaseAnimationResource() = default;

SkeletonAnimationResource::~SkeletonAnimationResource()
{
    // The list may point into the streamed block, so it is emptied before the block is handed
    // back.
    ClearTracks();
    GiveBlockBack();
    SetBoneMap(nullptr, kAttributeReasonDefault);
}

void SkeletonAnimationResource::SetBoneMap(SkeletonAnimationBoneMap* const& map, int)
{
    mBoneMap.Reset(map);
}

float SkeletonAnimationResource::GetLengthFor(const AnimationStateContext*) const
{
    return mDuration;
}

AnimationInstance* SkeletonAnimationResource::CreateInstance(const AnimationStateContext* owner)
{
    SkeletonAnimationInstance* instance = new SkeletonAnimationInstance(this);
    instance->SetLoopMode(GetLoopMode());
    instance->Restart(owner);
    return instance;
}

void SkeletonAnimationResource::ClearTracks()
{
    // Raised even when the list is already empty, so a load that is refused also counts as a
    // change.
    ++mTrackGeneration;
    mTracks.Clear(true);
    // Only the resource's own block is freed here; shared records belong to the manager and
    // streamed ones to the track block.
    Heap::Free(mOwnedRecords);
    mOwnedRecords = nullptr;
}

void SkeletonAnimationResource::GiveBlockBack()
{
    // Without a streaming manager there is nobody to notify, and the pointer is simply dropped.
    if (mTrackBlock != nullptr && gGlobalContext.mStreamingManager != nullptr)
    {
        gGlobalContext.mStreamingManager->NotifyResource(this, mTrackBlock, 0);
    }
    mTrackBlock = nullptr;
}

bool SkeletonAnimationResource::MeasureRecords(const uint8_t* records, size_t size, uint32_t count,
                                               Array<uint32_t>& sizes, const char** reason)
{
    // Every record takes at least its two header bytes.
    if (count > size / 2)
    {
        *reason = "more tracks than their bytes can hold";
        return false;
    }
    // The check above bounds this allocation: 10 bytes admit at most 5 records, however large a
    // count the file states.
    sizes.Resize(static_cast<int>(count));
    size_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t recordSize = 0;
        // Records carry no offset table, so the start of the next one is known only once this one
        // has been measured within the bytes left.
        if (!KeyTrack::Measure(records + offset, size - offset, recordSize, reason))
        {
            return false;
        }
        sizes[static_cast<int>(i)] = recordSize;
        offset += recordSize;
    }
    // Leftover bytes are refused too: records of 12 and 20 bytes in a stated 40 end at 32. No
    // records in no bytes is accepted.
    if (offset != size)
    {
        *reason = "the records do not fill the byte size the track data states";
        return false;
    }
    return true;
}

bool SkeletonAnimationResource::LoadTracks(const uint8_t* data, size_t size, SkeletonAnimationManager* sharing,
                                           const char** reason)
{
    // The old tracks go before the checks, so data refused by them leaves the list empty. For the
    // same reason data must not point into this resource's own record block.
    ClearTracks();
    if (size < kTrackDataHeader)
    {
        *reason = "track data shorter than its header";
        return false;
    }
    uint32_t count = ReadWordAt(data);
    uint32_t bytes = ReadWordAt(data + 4);
    // Subtracting is sound because size is at least 8 here. Adding the header to bytes instead
    // could wrap in 32 bits: 0xFFFFFFFC + 8 gives 4.
    if (bytes > size - kTrackDataHeader)
    {
        *reason = "track data shorter than the byte size it states";
        return false;
    }
    const uint8_t* records = data + kTrackDataHeader;
    Array<uint32_t> sizes;
    if (!MeasureRecords(records, bytes, count, sizes, reason))
    {
        return false;
    }
    mTracks.Reserve(static_cast<int>(count));
    if (sharing == nullptr)
    {
        // Zero bytes means zero records after measuring, so no block is needed and the loop below
        // does not run.
        if (bytes > 0)
        {
            mOwnedRecords = static_cast<uint8_t*>(Heap::Allocate(bytes));
            std::memcpy(mOwnedRecords, records, bytes);
        }
        uint32_t offset = 0;
        for (uint32_t recordSize : sizes)
        {
            mTracks.Add(mOwnedRecords + offset);
            offset += recordSize;
        }
        return true;
    }
    const uint8_t* record = records;
    for (uint32_t recordSize : sizes)
    {
        // Each new record is entered before the next is looked up, so a repeat within the same
        // animation also finds the first copy.
        const uint8_t* shared = sharing->FindSharedTrack(record);
        if (shared == nullptr)
        {
            uint8_t* copy = static_cast<uint8_t*>(sharing->AllocateTrackMemory(recordSize));
            if (copy == nullptr)
            {
                *reason = "no memory for a shared track";
                return false;
            }
            // The copy must be filled before it is entered, since the set hashes its bytes.
            std::memcpy(copy, record, recordSize);
            sharing->AddSharedTrack(copy);
            shared = copy;
        }
        mTracks.Add(shared);
        record += recordSize;
    }
    return true;
}

void SkeletonAnimationResource::ReadBinary(CoreStreamReader& reader)
{
    SkeletonBaseAnimationResource::ReadBinary(reader);
    uint8_t flags = reader.GetFlags();
    if ((flags & kStreamShare) != 0 && (flags & kStreamData) != 0)
    {
        // The streaming manager brings the data in later.
        return;
    }
    reader.AlignBlock(kTrackDataAlignment);
    uint32_t count = 0;
    uint32_t bytes = 0;
    if (!reader.ReadWord(count) || !reader.ReadWord(bytes))
    {
        return;
    }
    // Checked before the buffer is sized, so a false byte count cannot ask for more memory than
    // the file has data.
    if (bytes > reader.GetRemaining())
    {
        reader.Fail("animation %s states %u bytes of tracks, more than its data holds", GetName().GetText(), bytes);
        return;
    }
    Array<uint8_t> data;
    data.Resize(static_cast<int>(kTrackDataHeader + bytes));
    // The two words go back in front of the records because LoadTracks expects header and records
    // in one buffer.
    std::memcpy(data.GetData(), &count, 4);
    std::memcpy(data.GetData() + 4, &bytes, 4);
    if (!reader.ReadBytes(data.GetData() + kTrackDataHeader, bytes))
    {
        return;
    }
    SkeletonAnimationManager* sharing = nullptr;
    if ((flags & kStreamShare) != 0 && reader.GetDatabase() != nullptr)
    {
        // A file that asks for sharing without a manager to share through is read without it.
        sharing = static_cast<SkeletonAnimationManager*>(
            reader.GetDatabase()->FindManagerOfClass(&SkeletonAnimationManager::StaticClassDescriptor));
    }
    const char* reason = nullptr;
    if (!LoadTracks(data.GetData(), static_cast<size_t>(data.GetCount()), sharing, &reason))
    {
        reader.Fail("animation %s: %s", GetName().GetText(), reason);
    }
}

bool SkeletonAnimationResource::TakeStreamedTracks(uint32_t blockSize)
{
    // The block may start unaligned, and the bytes skipped count against its size: a 64-byte block
    // with 2 skipped leaves 64 - 2 - 8 = 54 for records.
    uint8_t* start = AlignUp(mTrackBlock, kTrackDataAlignment);
    uint32_t skipped = static_cast<uint32_t>(start - static_cast<uint8_t*>(mTrackBlock));
    const char* reason = "the block is shorter than its header";
    Array<uint32_t> sizes;
    bool usable = false;
    // Tested before the header is read, and before the subtraction below, which would wrap for a
    // shorter block.
    if (blockSize >= skipped + kTrackDataHeader)
    {
        uint32_t count = ReadWordAt(start);
        size_t available = blockSize - skipped - kTrackDataHeader;
        uint32_t bytes = ReadWordAt(start + 4);
        // A streamed block is padded to the streaming granule: its stated byte size counts, not the block's.
        usable = bytes <= available && MeasureRecords(start + kTrackDataHeader, bytes, count, sizes, &reason);
    }
    if (!usable)
    {
        ReportUnder(kReportCategory, "Animation %s: its streamed tracks are refused: %s", GetName().GetText(), reason);
        return false;
    }
    // Reached only once the new records have passed, so a refused block does not touch the current
    // list.
    ClearTracks();
    const uint8_t* record = start + kTrackDataHeader;
    for (uint32_t recordSize : sizes)
    {
        // Nothing is copied: the track points into the block, which must be held for as long as
        // the list is.
        mTracks.Add(record);
        record += recordSize;
    }
    return true;
}

bool SkeletonAnimationResource::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size)
{
    StreamingManager* manager = gGlobalContext.mStreamingManager;
    switch (phase)
    {
        case StreamBegin:
        {
            uint32_t granule = StreamingManager::kAlignment;
            // Rounds up to whole granules; if the granule were 16, 20 bytes would become 32 and 32
            // would stay 32.
            uint32_t rounded = (size + granule - 1) / granule * granule;
            mTrackBlock = manager != nullptr ? manager->QueryResource(this, rounded) : nullptr;
            if (mTrackBlock == nullptr)
            {
                return false;
            }
            mTrackBlockSize = rounded;
            chunks->Add(ReadChunk{mTrackBlock, rounded});
            return true;
        }
        case StreamAbort:
            // Tracks are taken only on completion, so there are none from this block to clear.
            GiveBlockBack();
            chunks->Clear(true);
            return true;
        case StreamComplete:
        {
            chunks->Clear(true);
            // A refused block is given back at once instead of being held with no tracks in it.
            if (mTrackBlock == nullptr || !TakeStreamedTracks(mTrackBlockSize))
            {
                GiveBlockBack();
                return false;
            }
            return true;
        }
        case StreamUnload:
            // Tracks first, as in the destructor: they point into the block about to be given
            // back.
            ClearTracks();
            GiveBlockBack();
            return true;
        default:
            return false;
    }
}

int32_t SkeletonAnimationResource::Relocate(const MemoryMove& move)
{
    // A move without a new start is a question, not a move: the answer is 1 when tracks are
    // loaded, and nothing changes.
    if (move.mNewStart == nullptr)
    {
        return mTracks.GetCount() > 0 ? 1 : 0;
    }
    // The block pointer and every track hold raw addresses, so each is adjusted on its own.
    RelocatePointer(move, &mTrackBlock);
    ++mTrackGeneration;
    for (const uint8_t*& track : mTracks)
    {
        // RelocatePointer works on a void*, so the address passes through a local; the record
        // bytes are not written here.
        void* pointer = const_cast<uint8_t*>(track);
        RelocatePointer(move, &pointer);
        track = static_cast<const uint8_t*>(pointer);
    }
    return 0;
}
