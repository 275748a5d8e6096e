/*
 * Turns the stored records of six kinds of blended animation into playing instances, and works out
 * how long each kind lasts. Records read from a file hold a counted child animation and its
 * settings; in four of the kinds a post-load handler then tidies or completes the data.
 * CreateInstance builds the matching instance and makes its children through CreateChildInstance,
 * while length queries go down through LengthOf. Both recursions share one global depth count, so
 * they must stay on a single thread. Variables of the owner are looked up by name with
 * FindOwnerVariable, where -1 means none and reads as zero.
 */
#include "anim/blend/SkeletonBlendResources.h"

#include "anim/blend/SkeletonBlendInstances.h"
#include "anim/statemachine/AnimationStateContext.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CountedLists.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr uint32_t kWordAlignment = 4;
constexpr const char* kReportCategory = "anim";
// Deeper than any real blend tree; a deeper one leads back to itself.
constexpr int kMaxNesting = 16;

// How deep child lengths or instances are being made inside one another right now, and whether the current outermost
// call already met a child leading back to itself (reported once; every nested call from then on stops at once, so a
// resource listing itself several times costs no more than one that lists it once).
int gChildDepth = 0;
bool gChildCycle = false;

// Holds one level of child nesting; false from Enter when the child is too deep (or a cycle was already met).
class ChildNesting
{
public:
    ChildNesting() = default;
    // A copy would lower the depth a second time for one level entered, so the guard cannot be
    // copied.
    ChildNesting(const ChildNesting&) = delete;
    ChildNesting& operator=(const ChildNesting&) = delete;
    ~ChildNesting()
    {
        // A refused Enter never raised the depth, so it must not lower it here either.
        if (mEntered)
        {
            --gChildDepth;
        }
    }

    // Call this at most once per guard: a second success would raise the depth twice, while the
    // destructor lowers it once. The guard must outlive the nested call it protects.
    [[nodiscard]] bool Enter(const SkeletonBaseAnimationResource* animation)
    {
        // Depth 0 means that no child is being handled, so this is a new outermost call and a
        // cycle met by an earlier one no longer counts.
        if (gChildDepth == 0)
        {
            gChildCycle = false;
        }
        if (gChildCycle)
        {
            return false;
        }
        // The depth counts levels already entered: sixteen nested calls pass, at depths 0 to 15,
        // and the seventeenth is refused.
        if (gChildDepth >= kMaxNesting)
        {
            gChildCycle = true;
            ReportUnder(kReportCategory, "%s: animations nested more than %d deep (does it contain itself?)",
                        animation->GetName().GetText(), kMaxNesting);
            return false;
        }
        ++gChildDepth;
        mEntered = true;
        return true;
    }

private:
    // Set once this guard owns a level, and tells the destructor whether there is one to give
    // back.
    bool mEntered = false;
};

// The byte is read as signed and must be above zero: 1 gives true, 0 gives false, and so does
// 0xFF, which is -1 here.
bool ReadFlag(CoreStreamReader& reader)
{
    int8_t byte = 0;
    reader.ReadBytes(&byte, 1);
    return byte > 0;
}

// The child's own length, not scaled by any speed. A missing child or one nested too deep counts
// as 0, so callers can add or blend the result without a test. The guard lives until the return
// value is computed and so covers the recursion inside GetLengthFor.
float LengthOf(const SkeletonBaseAnimationResource* animation, const AnimationStateContext* owner)
{
    ChildNesting nesting;
    return animation != nullptr && nesting.Enter(animation) ? animation->GetLengthFor(owner) : 0.0f;
}

// Drops every record without an animation, from the last to the first; an emptied array frees its storage.
template <typename Record>
void RemoveRecordsWithoutAnimation(Array<Record>& records)
{
    // Going backwards means that a removal shifts down only records that were already looked at,
    // so none is skipped.
    for (int i = records.GetCount() - 1; i >= 0; --i)
    {
        if (records[i].GetAnimation() == nullptr)
        {
            records.RemoveAt(i);
        }
    }
    if (records.IsEmpty())
    {
        records.Clear(false);
    }
}
} // namespace

// Makes a child for one of the blend instances. The result is null when there is no animation,
// when the nesting is too deep or when the instance made is not a skeleton one, so every caller
// has to test it.
Counted<SkeletonAnimationInstance> CreateChildInstance(SkeletonBaseAnimationResource* animation,
                                                       const AnimationStateContext* owner)
{
    // Held until the function returns, so children made inside CreateInstance count as one level
    // deeper.
    ChildNesting nesting;
    if (animation == nullptr || !nesting.Enter(animation))
    {
        return nullptr;
    }
    // The first handle keeps an instance of another kind only until it is dropped here.
    Counted<AnimationInstance> made(animation->CreateInstance(owner));
    return Counted<SkeletonAnimationInstance>(RttiCast<SkeletonAnimationInstance>(made.Get()));
}

int FindOwnerVariable(const AnimationStateContext* owner, const String& name)
{
    if (owner == nullptr)
    {
        return -1;
    }
    const Array<String>& names = owner->GetVariableNames();
    int low = 0;
    int high = names.GetCount();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (names[middle].Compare(name) < 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    // The search gives the place where the name would stand, which may be one past the end, so the
    // range is tested before the name is compared.
    return low < names.GetCount() && names[low] == name ? low : -1;
}

// Reads 0 without an owner or for the -1 that FindOwnerVariable gives for an unknown name. There
// is no upper check here, so the index must come from a lookup in the same owner.
float GetOwnerVariable(const AnimationStateContext* owner, int index)
{
    return owner != nullptr && index >= 0 ? owner->GetVariable(index) : 0.0f;
}

// Records.

DROVMARK_DEFINE_TYPE_RECORD(BlendChildRecord, true)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}
DROVMARK_DEFINE_TYPE_RECORD(TimeMappedSkeletonAnimationResource::TimeMappingInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}
DROVMARK_DEFINE_TYPE_RECORD(DifferenceAnimationResource::AnimationInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(BlendChildRecord);
}
DROVMARK_DEFINE_TYPE_RECORD(DirectionalAnimationResource::AnimationInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(BlendChildRecord);
}
DROVMARK_DEFINE_TYPE_RECORD(CompositeSkeletonAnimationResource::AnimationInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(BlendChildRecord);
}
DROVMARK_DEFINE_TYPE_RECORD(SequentialSkeletonAnimationResource::AnimationInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(BlendChildRecord);
}

void BlendChildRecord::SetAnimation(SkeletonBaseAnimationResource* animation)
{
    mAnimation.Reset(animation);
}

void BlendChildRecord::ReadBinary(CoreStreamReader& reader)
{
    // The plain layout, reference first and then speed. Records with further fields extend it or
    // read their own order.
    ReadAnimationAndSpeed(reader);
}

void BlendChildRecord::ReadAnimation(CoreStreamReader& reader)
{
    // The reference is stored in the record (and counted) once the whole file is read.
    SetAnimation(nullptr);
    // The reader keeps the address of this slot and fills it later, so the record must stay where
    // it is in memory until loading has finished.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mAnimation),
                               &SkeletonBaseAnimationResource::StaticClassDescriptor, nullptr, true);
}

void BlendChildRecord::ReadAnimationAndSpeed(CoreStreamReader& reader)
{
    ReadAnimation(reader);
    mSpeed = reader.ReadAlignedFloat();
}

void BlendChildRecord::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    // Replacing an object with itself changes nothing, so it is left out. A replacement that is
    // not a skeleton animation leaves the record empty, because the cast yields null.
    if (oldObject != newObject && mAnimation != nullptr && mAnimation.Get() == oldObject)
    {
        SetAnimation(RttiCast<SkeletonBaseAnimationResource>(newObject));
    }
}

void BlendChildRecord::CollectReferences(Array<CoreObject*>& list)
{
    if (mAnimation != nullptr)
    {
        list.Add(mAnimation.Get());
    }
}

// The time the child takes at the record's speed. The sign only sets the direction, so the
// magnitude is used: a length of 3 at speed -1.5 gives 2.
float BlendChildRecord::GetScaledLength(const AnimationStateContext* owner) const
{
    // A speed of zero would divide by zero, so such a record counts as having no length.
    if (mSpeed == 0.0f)
    {
        return 0.0f;
    }
    return LengthOf(mAnimation.Get(), owner) / std::fabs(mSpeed);
}

void TimeMappedSkeletonAnimationResource::TimeMappingInfo::ReadBinary(CoreStreamReader& reader)
{
    mKey = reader.ReadAlignedFloat();
    mTime = reader.ReadAlignedFloat();
}

void DirectionalAnimationResource::AnimationInfo::ReadBinary(CoreStreamReader& reader)
{
    ReadAnimationAndSpeed(reader);
    mDirection = reader.ReadAlignedFloat();
    mReference = ReadFlag(reader);
    // One flag byte follows aligned floats, so the three bytes after it are skipped to put the
    // next record on a word boundary.
    reader.AlignBlock(kWordAlignment);
}

void CompositeSkeletonAnimationResource::AnimationInfo::ReadBinary(CoreStreamReader& reader)
{
    // The condition lies between the reference and the speed in this layout, so the shared
    // ReadAnimationAndSpeed cannot be used. The reads must keep the order of the file.
    ReadAnimation(reader);
    reader.ReadStringReference(mCondition);
    mSpeed = reader.ReadAlignedFloat();
    mSync = ReadFlag(reader);
    mAdditive = ReadFlag(reader);
    mLoop = ReadFlag(reader);
    mCompensateRoot = ReadFlag(reader);
    // The four flag bytes above fill a whole word, so no padding has to be skipped before this
    // one.
    uint32_t flags = 0;
    reader.ReadAlignedWord(flags);
    mBoneSetFlags = static_cast<int32_t>(flags);
}

bool CompositeSkeletonAnimationResource::AnimationInfo::operator==(const AnimationInfo& other) const
{
    return SameChild(other) && mCondition == other.mCondition && mSync == other.mSync && mAdditive == other.mAdditive &&
           mLoop == other.mLoop && mCompensateRoot == other.mCompensateRoot && mBoneSetFlags == other.mBoneSetFlags;
}

void SequentialSkeletonAnimationResource::AnimationInfo::ReadBinary(CoreStreamReader& reader)
{
    ReadAnimationAndSpeed(reader);
    mLoop = ReadFlag(reader);
    reader.AlignBlock(kWordAlignment);
}

// Partial.

DROVMARK_DEFINE_CLASS(PartialSkeletonAnimationResource, SkeletonBaseAnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Animation", SkeletonBaseAnimationResource, DROVMARK_MEMBER(mAnimation));
    // The default of -1 has all 32 bits set, and it stays so when it is cast to the unsigned
    // channel mask: every bone set is included.
    DROVMARK_INT_ATTRIBUTE("BoneSetFlags", mBoneSetFlags, -1);
    DROVMARK_BOOL_ATTRIBUTE("Additive", mAdditive, false);
    DROVMARK_BOOL_ATTRIBUTE("Compensate Root", mCompensateRoot, true);
    DROVMARK_FLOAT_ATTRIBUTE("Speed", mSpeed, 1.0f);
    DROVMARK_ATTRIBUTE(StringAttribute, "Blend Amount Source", DROVMARK_MEMBER(mBlendAmountSource), String());
}

float PartialSkeletonAnimationResource::GetLengthFor(const AnimationStateContext* owner) const
{
    return LengthOf(mAnimation.Get(), owner);
}

AnimationInstance* PartialSkeletonAnimationResource::CreateInstance(const AnimationStateContext* owner)
{
    auto* instance = new PartialSkeletonAnimationInstance(this);
    instance->mChild = CreateChildInstance(mAnimation.Get(), owner);
    // The mask and the additive flag go to both the wrapper and its child, so that the two agree
    // on which bones are written and how. The speed goes to the child alone.
    instance->SetChannelMask(static_cast<uint32_t>(mBoneSetFlags));
    instance->SetAdditive(mAdditive);
    if (instance->mChild != nullptr)
    {
        instance->mChild->SetAdditive(mAdditive);
        instance->mChild->SetSpeed(mSpeed);
        instance->mChild->SetChannelMask(static_cast<uint32_t>(mBoneSetFlags));
    }
    instance->SetCompensateRoot(mCompensateRoot);
    if (owner != nullptr)
    {
        // Stays -1 when the owner has no variable of this name, and then no variable drives the
        // blend amount.
        instance->mBlendVariable = FindOwnerVariable(owner, mBlendAmountSource);
    }
    return instance;
}

// Time-mapped.

DROVMARK_DEFINE_CLASS(TimeMappedSkeletonAnimationResource, SkeletonBaseAnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Animation", SkeletonBaseAnimationResource, DROVMARK_MEMBER(mAnimation));
    // The setter makes sure that a table assigned through the attribute is sorted and clamped like
    // a loaded one.
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("TimeMapping", TimeMappingInfo, TimeMappingInfo::kFileWidth,
                                    DROVMARK_MEMBER_SETTER(mTimeMapping, SetTimeMapping));
    DROVMARK_INT_ATTRIBUTE("BoneSetFlags", mBoneSetFlags, -1);
    DROVMARK_BOOL_ATTRIBUTE("Additive", mAdditive, false);
    DROVMARK_ATTRIBUTE(StringAttribute, "Time Mapping Source", DROVMARK_MEMBER(mTimeMappingSource), String());
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, kDefaultDuration);
    DROVMARK_BOOL_ATTRIBUTE("Compensate Root", mCompensateRoot, true);
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

uint32_t TimeMappedSkeletonAnimationResource::GetMemorySize()
{
    // Counts the storage the array has reserved, not just the entries in use. The child animation
    // is a resource of its own and is not included.
    return static_cast<uint32_t>(sizeof(*this) +
                                 static_cast<size_t>(mTimeMapping.GetCapacity()) * sizeof(TimeMappingInfo));
}

// The stated duration alone decides the length. The child's length matters just for the times in
// the table, see AnimationLength.
float TimeMappedSkeletonAnimationResource::GetLengthFor(const AnimationStateContext*) const
{
    return mDuration;
}

float TimeMappedSkeletonAnimationResource::AnimationLength() const
{
    return mAnimation != nullptr ? mAnimation->GetLength() : 0.0f;
}

AnimationInstance* TimeMappedSkeletonAnimationResource::CreateInstance(const AnimationStateContext* owner)
{
    auto* instance = new TimeMappedSkeletonAnimationInstance(this);
    instance->mChild = CreateChildInstance(mAnimation.Get(), owner);
    instance->SetChannelMask(static_cast<uint32_t>(mBoneSetFlags));
    instance->SetAdditive(mAdditive);
    instance->SetCompensateRoot(mCompensateRoot);
    // No speed is handed to the child, since a variable and the time table decide where it stands.
    if (instance->mChild != nullptr)
    {
        instance->mChild->SetAdditive(mAdditive);
        instance->mChild->SetChannelMask(static_cast<uint32_t>(mBoneSetFlags));
    }
    if (owner != nullptr)
    {
        instance->mMappingVariable = FindOwnerVariable(owner, mTimeMappingSource);
    }
    return instance;
}

// Brings the table into the form MapToTime relies on: keys ascending and at least kMinKeySpacing
// apart, times between 0 and the animation's length. An empty table becomes a straight line that
// reaches the full length at kDefaultLastKey.
void TimeMappedSkeletonAnimationResource::NormaliseTimeMapping()
{
    const float length = AnimationLength();
    if (mTimeMapping.IsEmpty())
    {
        TimeMappingInfo first;
        TimeMappingInfo last;
        last.mKey = kDefaultLastKey;
        last.mTime = length;
        mTimeMapping.Add(first);
        mTimeMapping.Add(last);
    }
    else
    {
        // The sort is stable, so among entries with equal keys the one listed first stays in front
        // and is the one kept by the thinning below.
        std::stable_sort(mTimeMapping.begin(), mTimeMapping.end(),
                         [](const TimeMappingInfo& a, const TimeMappingInfo& b) { return a.mKey < b.mKey; });
    }
    for (TimeMappingInfo& entry : mTimeMapping)
    {
        // Without an animation the length is 0 and all times become 0. The inner max keeps the
        // upper bound from falling below the lower one, which std::clamp does not allow.
        entry.mTime = std::clamp(entry.mTime, 0.0f, std::max(length, 0.0f));
    }
    for (int i = 1; i < mTimeMapping.GetCount();)
    {
        // After a removal i stays put, so the next entry is measured against the last one kept and
        // not against the one just dropped.
        if (!(mTimeMapping[i].mKey - mTimeMapping[i - 1].mKey >= kMinKeySpacing))
        {
            mTimeMapping.RemoveAt(i);
        }
        else
        {
            ++i;
        }
    }
}

// Finds the first key not below the value and interpolates from the entry before it. With entries
// (0, 0) and (10, 2), a value of 5 gives 0 + 2 * 5 / 10 = 1. Values below the first key take the
// first time. An empty table gives 0.
float TimeMappedSkeletonAnimationResource::MapToTime(float value) const
{
    const int count = mTimeMapping.GetCount();
    if (count == 0)
    {
        return 0.0f;
    }
    const float length = AnimationLength();
    // The answer for a value above the last key, when the loop finds no entry.
    float time = mTimeMapping[count - 1].mTime;
    for (int i = 0; i < count; ++i)
    {
        if (value <= mTimeMapping[i].mKey)
        {
            if (i == 0)
            {
                time = mTimeMapping[0].mTime;
            }
            else
            {
                const TimeMappingInfo& below = mTimeMapping[i - 1];
                const TimeMappingInfo& above = mTimeMapping[i];
                const float span = above.mKey - below.mKey;
                // A table set in code may hold equal keys; the lower one's time holds there.
                time =
                    span > 0.0f ? below.mTime + (above.mTime - below.mTime) * (value - below.mKey) / span : below.mTime;
            }
            break;
        }
    }
    // Clamped again because the animation may have become shorter or gone since the table was
    // normalised.
    return std::clamp(time, 0.0f, std::max(length, 0.0f));
}

void TimeMappedSkeletonAnimationResource::SetTimeMapping(const Array<TimeMappingInfo>& table, int)
{
    // The times are clamped to the length of the current animation, so set the animation first:
    // without one they would all become 0.
    mTimeMapping = table;
    NormaliseTimeMapping();
}

void TimeMappedSkeletonAnimationResource::OnPostLoad(MsgPostLoad&)
{
    // This waits until loading is done because the length comes from the child animation, whose
    // reference is filled in only after the file has been read.
    NormaliseTimeMapping();
}

// Difference.

namespace
{
using DifferenceRecordAttribute = StructureAttribute<DifferenceAnimationResource::AnimationInfo,
                                                     DifferenceAnimationResource::AnimationInfo::kFileWidth>;
} // namespace

DROVMARK_DEFINE_CLASS(DifferenceAnimationResource, SkeletonBaseAnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    // The alias is needed because the preprocessor would take the comma between the two template
    // arguments as one between macro arguments.
    DROVMARK_ATTRIBUTE(DifferenceRecordAttribute, "Animation 1", DROVMARK_MEMBER(mAnimation1), AnimationInfo());
    DROVMARK_ATTRIBUTE(DifferenceRecordAttribute, "Animation 2", DROVMARK_MEMBER(mAnimation2), AnimationInfo());
    DROVMARK_BOOL_ATTRIBUTE("Additive", mAdditive, false);
    DROVMARK_BOOL_ATTRIBUTE("Compensate Root", mCompensateRoot, true);
}

// The first animation alone sets the length; the second, which is subtracted, has no say in it.
float DifferenceAnimationResource::GetLengthFor(const AnimationStateContext* owner) const
{
    return mAnimation1.GetScaledLength(owner);
}

AnimationInstance* DifferenceAnimationResource::CreateInstance(const AnimationStateContext* owner)
{
    auto* instance = new DifferenceAnimationInstance(this);
    // Records and child handles are paired by index, so that both sides are set up by the same
    // steps.
    const AnimationInfo* records[2] = {&mAnimation1, &mAnimation2};
    Counted<SkeletonAnimationInstance>* children[2] = {&instance->mFirst, &instance->mSecond};
    for (int i = 0; i < 2; ++i)
    {
        *children[i] = CreateChildInstance(records[i]->GetAnimation(), owner);
        if (*children[i] != nullptr)
        {
            (*children[i])->SetSpeed(records[i]->mSpeed);
            (*children[i])->Restart(owner);
        }
    }
    instance->SetAdditive(mAdditive);
    instance->SetLoopMode(GetLoopMode());
    instance->SetCompensateRoot(mCompensateRoot);
    return instance;
}

// Directional.

DROVMARK_DEFINE_CLASS(DirectionalAnimationResource, SkeletonBaseAnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Animations", AnimationInfo, AnimationInfo::kFileWidth,
                                    DROVMARK_MEMBER(mAnimations));
    DROVMARK_BOOL_ATTRIBUTE("SpeedSync", mSpeedSync, true);
    DROVMARK_BOOL_ATTRIBUTE("Compensate Root", mCompensateRoot, true);
    DROVMARK_ATTRIBUTE(StringAttribute, "DirectionalSource", DROVMARK_MEMBER(mDirectionalSource), String());
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

uint32_t DirectionalAnimationResource::GetMemorySize()
{
    return static_cast<uint32_t>(sizeof(*this) +
                                 static_cast<size_t>(mAnimations.GetCapacity()) * sizeof(AnimationInfo));
}

// Finds the two records around a direction, which must be listed in ascending order. With
// directions -90, 0 and 90, a value of 45 gives index 1 and fraction 0.5. Values beyond either end
// give that end's record and fraction 0.
void DirectionalAnimationResource::FindSegment(float value, int& index, float& fraction) const
{
    const int count = mAnimations.GetCount();
    index = 0;
    fraction = 0.0f;
    if (count == 0)
    {
        return;
    }
    int i = 0;
    // Written as a negated test so that a NaN, which fails any comparison, runs to the end and
    // picks the last record.
    while (i < count && !(value <= mAnimations[i].mDirection))
    {
        ++i;
    }
    if (i == count)
    {
        index = count - 1;
        return;
    }
    if (i > 0)
    {
        // Two records with the same direction have no span to divide by, so the lower one is used
        // alone.
        const float span = mAnimations[i].mDirection - mAnimations[i - 1].mDirection;
        index = i - 1;
        fraction = span > 0.0f ? (value - mAnimations[i - 1].mDirection) / span : 0.0f;
    }
    // A blend very close to one record is moved onto it, so that no second child is needed. In the
    // example a value of 0 first gives index 0 with fraction 1, and this turns it into index 1
    // with fraction 0.
    if (fraction < kSnap)
    {
        fraction = 0.0f;
    }
    else if (fraction > 1.0f - kSnap)
    {
        fraction = 0.0f;
        ++index;
    }
}

float DirectionalAnimationResource::GetLengthFor(const AnimationStateContext* owner) const
{
    if (mAnimations.IsEmpty())
    {
        return 0.0f;
    }
    // Without an owner or a matching variable the value is 0, so the length is that of direction
    // 0.
    const float value = GetOwnerVariable(owner, FindOwnerVariable(owner, mDirectionalSource));
    int index = 0;
    float fraction = 0.0f;
    FindSegment(value, index, fraction);
    const float d0 = mAnimations[index].GetScaledLength(owner);
    if (fraction <= 0.0f || index + 1 >= mAnimations.GetCount())
    {
        return d0;
    }
    const float d1 = mAnimations[index + 1].GetScaledLength(owner);
    // The two lengths are blended like the poses: 2 and 1 at fraction 0.25 give 1.75.
    return d0 + (d1 - d0) * fraction;
}

Counted<SkeletonAnimationInstance>
DirectionalAnimationResource::CreateSegmentInstance(const AnimationStateContext* owner, int index) const
{
    if (index < 0 || index >= mAnimations.GetCount())
    {
        return nullptr;
    }
    Counted<SkeletonAnimationInstance> child = CreateChildInstance(mAnimations[index].GetAnimation(), owner);
    if (child != nullptr)
    {
        // Children are made when first needed, after the instance has got its own settings, so the
        // loop mode and compensate-root flag are passed on here. Restart comes last so that the
        // child starts with all of them.
        child->SetLoopMode(GetLoopMode());
        child->SetSpeed(mAnimations[index].mSpeed);
        child->SetCompensateRoot(mCompensateRoot);
        child->Restart(owner);
    }
    return child;
}

AnimationInstance* DirectionalAnimationResource::CreateInstance(const AnimationStateContext* owner)
{
    auto* instance = new DirectionalAnimationInstance(this);
    // One slot per record, still empty, so that a record's index is also its child's index.
    instance->mChildren.Resize(mAnimations.GetCount());
    instance->SetLoopMode(GetLoopMode());
    instance->SetCompensateRoot(mCompensateRoot);
    if (owner != nullptr)
    {
        instance->SetDirectionVariable(FindOwnerVariable(owner, mDirectionalSource));
    }
    instance->mReferenceIndex = -1;
    for (int i = 0; i < mAnimations.GetCount(); ++i)
    {
        if (mAnimations[i].mReference)
        {
            instance->mReferenceIndex = i;
            break;
        }
    }
    // A reference animation makes the whole blend additive.
    instance->SetAdditive(instance->mReferenceIndex >= 0);
    // Needs the slots, the variable and the reference index set above.
    instance->UpdateControls(owner);
    return instance;
}

void DirectionalAnimationResource::OnPostLoad(MsgPostLoad&)
{
    RemoveRecordsWithoutAnimation(mAnimations);
    bool laterReference = false;
    // Goes from the end so that the last flagged record keeps its flag and the earlier ones lose
    // theirs. With flags on records 0 and 2, only 2 remains the reference.
    for (int i = mAnimations.GetCount() - 1; i >= 0; --i)
    {
        if (mAnimations[i].mReference)
        {
            mAnimations[i].mReference = !laterReference;
            laterReference = true;
        }
    }
}

// Composite.

DROVMARK_DEFINE_CLASS(CompositeSkeletonAnimationResource, SkeletonBaseAnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("AnimationInfo", AnimationInfo, AnimationInfo::kFileWidth,
                                    DROVMARK_MEMBER(mAnimationInfo));
    DROVMARK_INT_ATTRIBUTE("Base Animation Index", mBaseAnimationIndex, 0);
    // Runs parallel to the records above: entry i supplies the animation of record i when that
    // record has none, see OnPostLoad.
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Animations", SkeletonBaseAnimationResource,
                                               DROVMARK_MEMBER(mAnimations));
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

CompositeSkeletonAnimationResource::~CompositeSkeletonAnimationResource()
{
    // The list holds plain pointers with counts of their own, which nothing else gives back. The
    // records release theirs through their handles.
    ReleaseAll(mAnimations);
}

uint32_t CompositeSkeletonAnimationResource::GetMemorySize()
{
    return static_cast<uint32_t>(sizeof(*this) +
                                 static_cast<size_t>(mAnimationInfo.GetCapacity()) * sizeof(AnimationInfo) +
                                 static_cast<size_t>(mAnimations.GetCapacity()) * sizeof(void*));
}

float CompositeSkeletonAnimationResource::GetLengthFor(const AnimationStateContext* owner) const
{
    // An index outside the records (a bad file) has no length.
    if (mBaseAnimationIndex < 0 || mBaseAnimationIndex >= mAnimationInfo.GetCount())
    {
        return 0.0f;
    }
    return mAnimationInfo[mBaseAnimationIndex].GetScaledLength(owner);
}

AnimationInstance* CompositeSkeletonAnimationResource::CreateInstance(const AnimationStateContext* owner)
{
    auto* instance = new CompositeSkeletonAnimationInstance(this);
    instance->SetLoopMode(GetLoopMode());
    if (mAnimationInfo.IsEmpty())
    {
        return instance;
    }
    instance->mEntries.Resize(mAnimationInfo.GetCount());
    for (int i = 0; i < mAnimationInfo.GetCount(); ++i)
    {
        const AnimationInfo& record = mAnimationInfo[i];
        CompositeSkeletonAnimationInstance::Entry& entry = instance->mEntries[i];
        entry.mChild = nullptr;
        entry.mVariable = -1;
        // The first record is made without a look at its condition, even when there is no owner,
        // and its bone sets become the mask of the whole instance.
        if (i == 0)
        {
            entry.mChild = CreateChildInstance(record.GetAnimation(), owner);
            if (entry.mChild != nullptr)
            {
                entry.mChild->SetLoopMode(record.mLoop ? kLoopModeOn : kLoopModeHold);
                entry.mChild->SetSpeed(record.mSpeed);
                entry.mChild->SetChannelMask(static_cast<uint32_t>(record.mBoneSetFlags));
                entry.mChild->SetCompensateRoot(record.mCompensateRoot);
                entry.mChild->Restart(owner);
            }
            instance->SetChannelMask(static_cast<uint32_t>(record.mBoneSetFlags));
            continue;
        }
        // Whether a layer is on depends on the owner's variables, so without an owner no layer
        // gets a child.
        if (owner == nullptr)
        {
            continue;
        }
        entry.mVariable = FindOwnerVariable(owner, record.mCondition);
        // A layer with a condition starts only if its variable exists and is not 0. The index is
        // stored beforehand, so a layer that starts switched off keeps it.
        if (!record.IsAlways() && (entry.mVariable < 0 || GetOwnerVariable(owner, entry.mVariable) == 0.0f))
        {
            continue;
        }
        entry.mChild = instance->MakeLayerChild(i, owner);
        if (entry.mChild != nullptr)
        {
            // MakeLayerChild has already set the speed, additive and compensate-root values, so
            // just the rest is set here.
            entry.mChild->SetLoopMode(record.mLoop ? kLoopModeOn : kLoopModeHold);
            entry.mChild->SetChannelMask(static_cast<uint32_t>(record.mBoneSetFlags));
            entry.mChild->Restart(owner);
        }
    }
    return instance;
}

void CompositeSkeletonAnimationResource::OnPostLoad(MsgPostLoad&)
{
    // The two lists are matched by index, which means nothing if their counts differ; the records
    // are then left as they are.
    if (mAnimationInfo.GetCount() != mAnimations.GetCount() || mAnimations.IsEmpty())
    {
        return;
    }
    for (int i = 0; i < mAnimationInfo.GetCount(); ++i)
    {
        // A record's own animation wins over the list. Records that stay empty are not removed,
        // which would shift the others away from mBaseAnimationIndex.
        if (mAnimationInfo[i].GetAnimation() == nullptr)
        {
            mAnimationInfo[i].SetAnimation(mAnimations[i]);
        }
    }
}

// Sequential.

DROVMARK_DEFINE_CLASS(SequentialSkeletonAnimationResource, SkeletonBaseAnimationResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Animations", AnimationInfo, AnimationInfo::kFileWidth,
                                    DROVMARK_MEMBER(mAnimations));
    DROVMARK_INT_ATTRIBUTE("BoneSetFlags", mBoneSetFlags, -1);
    DROVMARK_BOOL_ATTRIBUTE("Additive", mAdditive, false);
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

uint32_t SequentialSkeletonAnimationResource::GetMemorySize()
{
    return static_cast<uint32_t>(sizeof(*this) +
                                 static_cast<size_t>(mAnimations.GetCapacity()) * sizeof(AnimationInfo));
}

// The children play one after another, so their scaled lengths add up: 2 at speed 1 and 3 at speed
// 2 give 3.5. Loop flags are not considered.
float SequentialSkeletonAnimationResource::GetLengthFor(const AnimationStateContext* owner) const
{
    float length = 0.0f;
    for (const AnimationInfo& record : mAnimations)
    {
        length += record.GetScaledLength(owner);
    }
    return length;
}

AnimationInstance* SequentialSkeletonAnimationResource::CreateInstance(const AnimationStateContext* owner)
{
    auto* instance = new SequentialSkeletonAnimationInstance(this);
    instance->SetLoopMode(GetLoopMode());
    instance->SetChannelMask(static_cast<uint32_t>(mBoneSetFlags));
    instance->SetAdditive(mAdditive);
    for (const AnimationInfo& record : mAnimations)
    {
        Counted<SkeletonAnimationInstance> child = CreateChildInstance(record.GetAnimation(), owner);
        // A child that could not be made leaves no gap, so an index into mChildren can be lower
        // than that of its record.
        if (child == nullptr)
        {
            continue;
        }
        // A looping child never hands over to the next one, so a loop flag belongs on the last
        // record that should be reached.
        child->SetLoopMode(record.mLoop ? kLoopModeOn : kLoopModeHold);
        child->SetSpeed(record.mSpeed);
        child->SetChannelMask(static_cast<uint32_t>(mBoneSetFlags));
        child->SetAdditive(mAdditive);
        child->Restart(owner);
        instance->mChildren.Add(child);
    }
    return instance;
}

void SequentialSkeletonAnimationResource::OnPostLoad(MsgPostLoad&)
{
    // An empty record would add no length and no child, so it can go; the order of the others is
    // kept.
    RemoveRecordsWithoutAnimation(mAnimations);
}

// Ends with a null entry, so it can be walked without a count. A new blend kind has to be added
// before that entry.
ClassDescriptor* const kBlendAnimationClasses[] = {
    &PartialSkeletonAnimationResource::StaticClassDescriptor,
    &TimeMappedSkeletonAnimationResource::StaticClassDescriptor,
    &DifferenceAnimationResource::StaticClassDescriptor,
    &DirectionalAnimationResource::StaticClassDescriptor,
    &CompositeSkeletonAnimationResource::StaticClassDescriptor,
    &SequentialSkeletonAnimationResource::StaticClassDescriptor,
    nullptr,
};
