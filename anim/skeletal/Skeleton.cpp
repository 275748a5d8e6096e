/*
 * Reads a skeleton from its object file and derives the tables that poses index by. MsgPostLoad
 * drives the work: BuildBoneTables resolves parent names to indices, groups the bones by channel
 * kind and gives each a slot, then BuildBoneSetFlags turns the set definitions into one bit mask
 * per bone. On the full pass a bone-sets file may replace the definitions, and the masks are built
 * again. The masks depend on the bone count and section list, so the tables have to come first. A
 * build that is refused leaves the tables empty while the bones themselves stay loaded.
 */
#include "anim/skeletal/Skeleton.h"

#include "base/containers/PathString.h"
#include "base/containers/TextLines.h"
#include "base/containers/TextUtilities.h"
#include "base/system/Heap.h"
#include "base/system/Report.h"
#include "collision/world/CollisionResource.h"
#include "core/object/ListAttributes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/CoreStreamReader.h"

#include <bit>
#include <cstring>

namespace
{
constexpr const char* kReportCategory = "Skeleton";
// The MsgPostLoad pass on which shape names are filled in and the bone-sets file is read.
constexpr uint32_t kFullPostLoadPass = 1;
constexpr const char* kBlanks = " \t";
constexpr const char* kBoneNameSeparators = "; \t";

// The word's bits are taken over unchanged rather than converted as a number: 0x3f800000 becomes
// 1.0f.
float ReadFloat(CoreStreamReader& reader)
{
    uint32_t bits = 0;
    reader.ReadWord(bits);
    return std::bit_cast<float>(bits);
}

void ReadFloats(CoreStreamReader& reader, float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        values[i] = ReadFloat(reader);
    }
}

// The path of a file the object database tracks under a name with the cache root taken off: a name on a device of its
// own was never under the root and stands as it is.
String ResolveTrackedPath(const String& tracked, const ResourceLocator& locator)
{
    if (tracked.Find(':') >= 0)
    {
        return tracked;
    }
    return locator.GetCacheRoot() + tracked;
}
} // namespace

DROVMARK_DEFINE_TYPE_RECORD(StaticBone, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

StaticBone::StaticBone(const StaticBone& other) = default;
StaticBone& StaticBone::operator=(const StaticBone& other) = default;
StaticBone::~StaticBone() = default;

CollisionResource* StaticBone::GetShape() const
{
    return static_cast<CollisionResource*>(mShape.Get());
}

void StaticBone::SetShape(CollisionResource* shape)
{
    mShape.Reset(shape);
}

// The calls follow the record's field order in the stream, and each one moves the reader on, so
// swapping or dropping one shifts everything after it. The vector and quaternion reads start at x
// and run on through the neighbouring members, which therefore have to stay contiguous floats.
void StaticBone::ReadBinary(CoreStreamReader& reader)
{
    reader.ReadStringReference(mName);
    reader.ReadStringReference(mParentName);
    ReadFloats(reader, mRestMatrix.mElements, 16);
    ReadFloats(reader, &mRestTranslation.x, 3);
    // Three floats and a word the engine has no use for.
    reader.SkipBytes(16);
    ReadFloats(reader, &mRestRotation.x, 4);
    // The reader gets the address of the counted pointer itself as a void**, which works only
    // while that wrapper is laid out as a single plain pointer.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mShape), &CollisionResource::StaticClassDescriptor, nullptr,
                               true);
    reader.ReadStringReference(mShapeName);
    reader.ReadAlignedWord(mFlags);
}

void StaticBone::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreStruct::ReplaceReferences(oldObject, newObject);
    if (mShape == oldObject)
    {
        mShape.Reset(newObject);
    }
}

// Appends to the list without clearing it, and a bone without a shape adds no null entry.
void StaticBone::CollectReferences(Array<CoreObject*>& list)
{
    if (mShape != nullptr)
    {
        list.Add(mShape.Get());
    }
}

DROVMARK_DEFINE_TYPE_RECORD(OrientationHelper, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

void OrientationHelper::ReadBinary(CoreStreamReader& reader)
{
    ReadFloats(reader, mOffset.mElements, 16);
    uint32_t bone = 0;
    reader.ReadWord(bone);
    mBone = static_cast<int32_t>(bone);
    reader.ReadStringReference(mName);
}

// The parent indices and both flag lists are registered here, but every MsgPostLoad clears and
// rebuilds them from the bones and bone sets, so loaded values for them do not last beyond that
// message.
DROVMARK_DEFINE_CLASS(Skeleton, Resource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Static Bones", StaticBone, StaticBone::kFileWidth, DROVMARK_MEMBER(mBones));
    DROVMARK_LIST_ATTRIBUTE(UInt8ListAttribute, "Parent Indices", DROVMARK_MEMBER(mParentIndices));
    DROVMARK_LIST_ATTRIBUTE(StringListAttribute, "Bone Sets", DROVMARK_MEMBER(mBoneSets));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Helpers", OrientationHelper, OrientationHelper::kFileWidth,
                                    DROVMARK_MEMBER(mHelpers));
    DROVMARK_FLOAT_ATTRIBUTE("Maximal Bone Radius", mMaximalBoneRadius, 0.0f);
    DROVMARK_LIST_ATTRIBUTE(UIntListAttribute, "Bone Set Flags", DROVMARK_MEMBER(mBoneSetFlags));
    DROVMARK_LIST_ATTRIBUTE(UIntListAttribute, "Sorted Bone Set Flags", DROVMARK_MEMBER(mSortedBoneSetFlags));
    DROVMARK_MESSAGE_HANDLER(MsgPostLoad, OnPostLoad);
}

Skeleton::~Skeleton()
{
    Heap::Free(mBoxes);
}

// The bone boxes follow the base resource's data as a count and then raw BoneBox records, so the
// in-memory layout of BoneBox is also the file layout.
void Skeleton::ReadBinary(CoreStreamReader& reader)
{
    Resource::ReadBinary(reader);
    uint32_t count = 0;
    if (!reader.ReadAlignedWord(count))
    {
        return;
    }
    // Dividing what remains, instead of multiplying the count, keeps a huge count from overflowing
    // the test. It also runs before the allocation, so a bad count never sizes one.
    if (count > reader.GetRemaining() / sizeof(BoneBox))
    {
        reader.Fail("skeleton %s has %u bone boxes, more than its data holds", GetName().GetText(), count);
        return;
    }
    SetBoxCount(static_cast<int>(count));
    reader.ReadBytes(mBoxes, uint64_t(count) * sizeof(BoneBox));
}

// Old boxes are dropped, not carried over, even when the count stays the same. New ones start
// zeroed, and a count of zero or below leaves a null pointer with a count of 0.
void Skeleton::SetBoxCount(int count)
{
    Heap::Free(mBoxes);
    mBoxes = nullptr;
    mBoxCount = count > 0 ? count : 0;
    if (mBoxCount > 0)
    {
        mBoxes = static_cast<BoneBox*>(Heap::AllocateAligned(sizeof(BoneBox) * size_t(mBoxCount), kBoxAlignment));
        std::memset(static_cast<void*>(mBoxes), 0, sizeof(BoneBox) * size_t(mBoxCount));
    }
}

// Arrays are charged by capacity, not by elements in use. The slot, section, parent and slot-map
// arrays hold bytes, hence no element size; characters owned by strings and the shapes the bones
// refer to are not counted.
uint32_t Skeleton::GetMemorySize()
{
    size_t size = sizeof(Skeleton) + size_t(mBones.GetCapacity()) * sizeof(StaticBone) +
                  size_t(mHelpers.GetCapacity()) * sizeof(OrientationHelper) +
                  size_t(mBoneSets.GetCapacity()) * sizeof(String) + size_t(mSlots.GetCapacity()) +
                  size_t(mSectionList.GetCapacity()) + size_t(mBoneSetFlags.GetCapacity()) * sizeof(uint32_t) +
                  size_t(mSortedBoneSetFlags.GetCapacity()) * sizeof(uint32_t) + size_t(mParentIndices.GetCapacity()) +
                  size_t(mSlotMap.GetCapacity()) + size_t(mBoxCount) * sizeof(BoneBox);
    return static_cast<uint32_t>(size);
}

void Skeleton::OnPostLoad(MsgPostLoad& message)
{
    bool fullPass = message.mWord == kFullPostLoadPass;
    if (fullPass)
    {
        for (StaticBone& bone : mBones)
        {
            if (bone.GetShape() != nullptr && bone.mShapeName.GetLength() == 0)
            {
                bone.mShapeName = bone.GetShape()->GetName();
            }
        }
    }
    // Runs on every pass, and before the bone-sets file is read, because the masks built from that
    // file need the bone count and section list set up here.
    BuildBoneTables();
    if (fullPass)
    {
        ObjectDatabase* database = message.mTargetDatabase;
        const ResourceLocator* locator = database != nullptr && database->GetLocator() != nullptr
                                             ? database->GetLocator()
                                             : &ResourceLocator::GetGlobal();
        // A skeleton without a bone-sets file keeps the sets of its object file.
        (void)ReadBoneSetsFile(ResolveTrackedPath(GetBoneSetsPath(), *locator));
    }
}

bool Skeleton::ReadBoneSetsFile(const String& path)
{
    TextLines lines;
    if (!lines.ReadLines(PathString(path)))
    {
        return false;
    }
    // Cleared only once the file has been read, so a failed read leaves the present sets and masks
    // as they were.
    mBoneSets.Clear(false);
    for (const String& line : lines.GetLines())
    {
        String set = line;
        set.Trim(kBlanks);
        // Blank lines are dropped before numbering, so a set's index, and with it its mask bit,
        // counts only the lines with text.
        if (set.GetLength() > 0)
        {
            mBoneSets.Add(set);
        }
    }
    BuildBoneSetFlags();
    return true;
}

// The zero table bone count is what marks the skeleton as having no bones to pose; BuildBoneTables
// sets it again only after every check has passed.
void Skeleton::ClearTables()
{
    mTableBoneCount = 0;
    mSlots.Clear(false);
    mSectionList.Clear(false);
    mParentIndices.Clear(false);
    mBoneSetFlags.Clear(false);
    mSortedBoneSetFlags.Clear(false);
    mSlotMap.Clear(false);
    for (BoneSection& section : mSections)
    {
        section = BoneSection();
    }
}

// Case is ignored and the first match wins, so when two bones share a name, children naming it
// attach to the earlier one.
int Skeleton::FindBone(const String& name) const
{
    for (int i = 0; i < mBones.GetCount(); ++i)
    {
        if (mBones[i].mName.EqualsNoCase(name))
        {
            return i;
        }
    }
    return -1;
}

// Gives each bone a slot within its channel kind, and each kind a section of the storage order.
// Bones of kinds Rot, Full, Rot get slots 0, 0, 1; Rot starts at 0 with two bones, Full at 2 with
// one, and the section list becomes 0, 2, 1. Returns false with empty tables when the bone count
// or a kind is out of range.
bool Skeleton::BuildBoneTables()
{
    ClearTables();
    int n = mBones.GetCount();
    if (n > kMaxBones)
    {
        ReportUnder(kReportCategory, "Skeleton %s has %d bones; bone indices are bytes, so it has none to pose",
                    GetName().GetText(), n);
        return false;
    }
    for (const StaticBone& bone : mBones)
    {
        // The kind indexes the counts and sections below, so all bones are checked before any
        // table is filled.
        if (bone.GetKind() >= kBoneKindCount)
        {
            ReportUnder(kReportCategory, "Bone %s of skeleton %s has channel kind %d; the skeleton has none to pose",
                        bone.mName.GetText(), GetName().GetText(), bone.GetKind());
            return false;
        }
    }

    // The tree flags are derived here; ones left from an earlier build (or stored) would mark a one-child parent as
    // having two.
    for (StaticBone& bone : mBones)
    {
        bone.mFlags &= ~(StaticBone::kFlagRoot | StaticBone::kFlagHasChild | StaticBone::kFlagHasChildren);
    }
    mSlots.SetCount(n);
    mSectionList.SetCount(n);
    mParentIndices.SetCount(n);
    int counts[kBoneKindCount] = {};
    bool reportedOrder = false;
    for (int i = 0; i < n; ++i)
    {
        StaticBone& bone = mBones[i];
        // An empty parent name makes a root, even beside a bone without a name.
        int parent = bone.mParentName.GetLength() > 0 ? FindBone(bone.mParentName) : -1;
        if (parent >= 0)
        {
            mParentIndices[i] = static_cast<uint8_t>(parent);
            StaticBone& parentBone = mBones[parent];
            // The first child sets kFlagHasChild; any later one finds it set and adds
            // kFlagHasChildren, so a parent of several carries both.
            parentBone.mFlags |= (parentBone.mFlags & StaticBone::kFlagHasChild) ? StaticBone::kFlagHasChildren
                                                                                 : StaticBone::kFlagHasChild;
            // Equality catches a bone that names itself as its parent. Only the first such bone is
            // reported per build, and the build still goes on.
            if (parent >= i && !reportedOrder)
            {
                // Matrices are built in bone order, so this bone's would use a parent matrix not built yet.
                ReportUnder(kReportCategory, "Bone %s of skeleton %s does not come after its parent %s",
                            bone.mName.GetText(), GetName().GetText(), parentBone.mName.GetText());
                reportedOrder = true;
            }
        }
        else
        {
            mParentIndices[i] = kNoBone;
            bone.mFlags |= StaticBone::kFlagRoot;
        }
        mSlots[i] = static_cast<uint8_t>(counts[bone.GetKind()]++);
    }
    int start = 0;
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        mSections[kind].mStart = start;
        mSections[kind].mCount = counts[kind];
        start += counts[kind];
    }
    for (int i = 0; i < n; ++i)
    {
        // Section start plus slot is the bone's storage position; this list is the way back from
        // position to bone index.
        mSectionList[mSections[mBones[i].GetKind()].mStart + mSlots[i]] = static_cast<uint8_t>(i);
    }
    // Set before the masks are built, since BuildBoneSetFlags takes its bone count from here.
    mTableBoneCount = n;
    BuildBoneSetFlags();
    return true;
}

// Each set reads as name=bones. With Arms="L_Hand;R_Hand" as set 2, both hands get bit 4, and a
// bone listed in several sets collects all their bits. Names that match no bone are passed over
// silently.
void Skeleton::BuildBoneSetFlags()
{
    int n = mTableBoneCount;
    int sets = mBoneSets.GetCount();
    mBoneSetFlags.SetCount(n);
    for (uint32_t& mask : mBoneSetFlags)
    {
        mask = 0;
    }
    Array<String> names;
    for (int j = 0; j < sets; ++j)
    {
        String setName;
        String value;
        if (!mBoneSets[j].SplitAtChar('=', setName, value))
        {
            // A line without an equals sign marks no bones but still uses up its index, so the
            // bits of later sets do not move.
            continue;
        }
        value.Unquote();
        names.Clear(true);
        Split(value, names, kBoneNameSeparators, false, false, true);
        uint32_t bit = 1u << (j % 32);
        for (const String& name : names)
        {
            if (name.GetLength() == 0)
            {
                continue;
            }
            // There is no stop at the first match: every bone bearing the name joins the set.
            for (int i = 0; i < n; ++i)
            {
                if (mBones[i].mName.EqualsNoCase(name))
                {
                    mBoneSetFlags[i] |= bit;
                }
            }
        }
    }
    // A bone in no set belongs to every bit above the defined ones, so masks naming only defined sets miss it.
    uint32_t undefined = ~0u << (sets % 32);
    // With three sets the fill value is 0xfffffff8, which shares no bit with mask 7, the mask of
    // all three. With no sets it is all ones.
    for (uint32_t& mask : mBoneSetFlags)
    {
        if (mask == 0)
        {
            mask = undefined;
        }
    }
    // The sections are back to back in kind order, so storage position i holds the bone at section list[i].
    mSortedBoneSetFlags.SetCount(n);
    mSlotMap.SetCount(n);
    for (int i = 0; i < n; ++i)
    {
        mSortedBoneSetFlags[i] = mBoneSetFlags[mSectionList[i]];
        mSlotMap[i] = mSectionList[i];
    }
}

// The file is looked for beside the skeleton's own: chars/hero/body gives chars/hero/ followed by
// the bone-sets file name.
String Skeleton::GetBoneSetsPath() const
{
    String path = ObjectReferenceTracker::Lookup(this);
    int slash = path.ReverseFind('/');
    if (slash > 0)
    {
        path = path.Left(slash);
    }
    return path + "/" + kBoneSetsFileName;
}

// The index is the set's mask bit position for the first 32 sets. Out of range, or for a line
// without an equals sign, the result is an empty string.
String Skeleton::GetBoneSetName(int index) const
{
    String name;
    String value;
    if (index < 0 || index >= mBoneSets.GetCount() || !mBoneSets[index].SplitAtChar('=', name, value))
    {
        return String();
    }
    name.Trim(kBlanks);
    return name;
}

// Names come in bone order, one per hit bone, with duplicates and empty names kept, so entry k
// belongs to the k-th hit bone.
void Skeleton::CollectHitBoneShapeNames(Array<String>& names) const
{
    names.Clear(false);
    for (const StaticBone& bone : mBones)
    {
        if (bone.IsHitBone())
        {
            names.Add(bone.mShapeName);
        }
    }
}
