/*
 * Keeps the local pose of a skeleton in one memory block, cut into a run of records per bone kind,
 * and turns it into model-space matrices, bounds and line hits. SetSkeleton sizes and lays out the
 * block; resetting and combining then walk it by kind and slot, with the skeleton's sorted
 * bone-set flags read at the same positions. ComputeBoneMatrices builds local matrices from the
 * records, multiplies them down the hierarchy in place and sets kStateMatrices. The state steers
 * the rest: ComputeBoneMatrices does nothing in kStateReset or kStateMatrices, and the combining
 * operations leave it alone, so the state must be moved on before changed channels reach the
 * matrices.
 */
#include "anim/skeletal/Pose.h"

#include "anim/skeletal/KeyTrack.h"
#include "base/system/Assert.h"
#include "base/system/Heap.h"
#include "base/system/ScratchpadStack.h"
#include "collision/world/CollisionResource.h"
#include "core/world/CollisionInterface.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kMatrixAlignment = 64;
// The records' identity values: a default record holds them.
const PoseRotTransRecord kIdentityRotTrans{};
const PoseFullRecord kIdentityFull{};

// Which records of a section a masked operation visits, by the record's bone-set mask.
enum class Select
{
    All,
    Outside, // a set outside the mask
    Sharing, // a set shared with the mask
};

// Outside and Sharing are not opposites. With set flags 0110 and mask 0010, Outside sees 0100 and
// Sharing sees 0010, so both visit the record. A record whose flags are 0 is visited by neither,
// only by All, which ignores the mask.
bool Selected(Select select, uint32_t boneSets, uint32_t mask)
{
    switch (select)
    {
        case Select::All:
            return true;
        case Select::Outside:
            return (boneSets & ~mask) != 0;
        case Select::Sharing:
            return (boneSets & mask) != 0;
    }
    return false;
}

Vector3 Product(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

// The inverse rotation, provided q has unit length.
Quaternion Conjugate(const Quaternion& q)
{
    return Quaternion(-q.x, -q.y, -q.z, q.w);
}

// The per-record rules of the combining operations.
struct BlendRule
{
    // 0 keeps the target's value and 1 takes the source's; the rules do not clamp it.
    float t;
    void Angle(float& a, float b) const { a = LerpAngle(a, b, t); }
    void Rotation(Quaternion& q, const Quaternion& r) const { q = Slerp(q, r, t); }
    void Translation(Vector3& p, const Vector3& r) const { p = LerpVector(p, r, t); }
    void Scale(Vector3& s, const Vector3& r) const { s = LerpVector(s, r, t); }
};

// Goes the fraction t of the way from the target to the full sum that AddRule would give. A scale
// of 2 with a source of 1.5 has the full result 3, so t = 0.5 gives 2.5.
struct WeightedAddRule
{
    float t;
    void Angle(float& a, float b) const { a = LerpAngle(a, a + b, t); }
    void Rotation(Quaternion& q, const Quaternion& r) const { q = Slerp(q, Quaternion::Multiply(q, r), t); }
    void Translation(Vector3& p, const Vector3& r) const { p = LerpVector(p, p + r, t); }
    void Scale(Vector3& s, const Vector3& r) const { s = LerpVector(s, Product(s, r), t); }
};

struct CopyRule
{
    void Angle(float& a, float b) const { a = b; }
    void Rotation(Quaternion& q, const Quaternion& r) const { q = r; }
    void Translation(Vector3& p, const Vector3& r) const { p = r; }
    void Scale(Vector3& s, const Vector3& r) const { s = r; }
};

struct AddRule
{
    void Angle(float& a, float b) const { a = a + b; }
    void Rotation(Quaternion& q, const Quaternion& r) const { q = Quaternion::Multiply(q, r); }
    void Translation(Vector3& p, const Vector3& r) const { p = p + r; }
    void Scale(Vector3& s, const Vector3& r) const { s = Product(s, r); }
};

// Takes a base pose out of the target and leaves the difference that AddRule puts back onto that
// base.
struct SubtractRule
{
    void Angle(float& a, float b) const { a = a - b; }
    // The source goes in front here, while AddRule puts it behind: if q is Multiply(r, d) with r
    // of unit length, the conjugate cancels r and leaves d, and adding d to r gives q again. The
    // order of the factors must not be swapped in one rule alone.
    void Rotation(Quaternion& q, const Quaternion& r) const { q = Quaternion::Multiply(Conjugate(r), q); }
    void Translation(Vector3& p, const Vector3& r) const { p = p - r; }
    void Scale(Vector3& s, const Vector3& r) const
    {
        // A target scale of 3 over a source scale of 1.5 leaves 2, which AddRule multiplies back
        // to 3.
        s = Vector3(s.x * (1.0f / r.x), s.y * (1.0f / r.y), s.z * (1.0f / r.z));
    }
};

// Visits the records of both poses section by section in storage order, the bone-set mask read in step with them.
template <typename Rule>
void Combine(const Skeleton& skeleton, const PoseChannelBlock& target, const PoseChannelBlock& source, Select select,
             uint32_t mask, const Rule& rule)
{
    // Indexed by position across all sections, whereas the record getters take the slot within one
    // kind. In a section that starts at 5, slot 2 has its flags at entry 7 and its record third in
    // the run of its kind.
    const Array<uint32_t>& boneSets = skeleton.GetSortedBoneSetFlags();
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        const BoneSection& section = skeleton.GetSection(kind);
        for (int slot = 0; slot < section.mCount; ++slot)
        {
            // The choice is made once per record, so a bone's rotation, translation and scale are
            // combined together or left together.
            if (!Selected(select, boneSets[section.mStart + slot], mask))
            {
                continue;
            }
            switch (kind)
            {
                case kBoneAxis:
                    // The target block is const only as a view: its getters hand out writable
                    // records, and the rules change them in place.
                    rule.Angle(*target.GetAxis(slot), *source.GetAxis(slot));
                    break;
                case kBoneRot:
                    rule.Rotation(target.GetRot(slot)->mRotation, source.GetRot(slot)->mRotation);
                    break;
                case kBoneRotTrans:
                {
                    PoseRotTransRecord* a = target.GetRotTrans(slot);
                    const PoseRotTransRecord* b = source.GetRotTrans(slot);
                    rule.Rotation(a->mRotation, b->mRotation);
                    rule.Translation(a->mTranslation, b->mTranslation);
                    break;
                }
                default:
                {
                    PoseFullRecord* a = target.GetFull(slot);
                    const PoseFullRecord* b = source.GetFull(slot);
                    rule.Rotation(a->mRotation, b->mRotation);
                    rule.Translation(a->mTranslation, b->mTranslation);
                    rule.Scale(a->mScale, b->mScale);
                    break;
                }
            }
        }
    }
}

// Rows 0-2 of a rotation matrix from (x, y, z, w) with the factor that stands for 2 / |q|^2.
void SetRotationRows(Matrix4x4& m, const Quaternion& q, float f)
{
    // Row-vector layout: row i is where axis i goes. A quarter turn about z has z = w = 0.7071, so
    // with f = 2 the first row becomes (0, 1, 0). A factor of 0 gives identity rows. Row 3 and
    // column 3 are not written, so the matrix must already hold the identity there.
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m(0, 0) = 1.0f - f * (y * y + z * z);
    m(0, 1) = f * (x * y + w * z);
    m(0, 2) = f * (x * z - w * y);
    m(1, 0) = f * (x * y - w * z);
    m(1, 1) = 1.0f - f * (x * x + z * z);
    m(1, 2) = f * (y * z + w * x);
    m(2, 0) = f * (x * z + w * y);
    m(2, 1) = f * (y * z - w * x);
    m(2, 2) = 1.0f - f * (x * x + y * y);
}

// One step of Newton's method towards unit length: the correction that keeps slightly unnormalised blends in shape.
Quaternion StepTowardsUnit(const Quaternion& q)
{
    // Needs no square root but works only near unit length: a length of 0.98 gives k = (3 -
    // 0.9604) / 2 = 1.0198 and a new length of about 0.9994. A zero quaternion stays zero.
    float k = (3.0f - Quaternion::Dot(q, q)) * 0.5f;
    return Quaternion(k * q.x, k * q.y, k * q.z, k * q.w);
}
} // namespace

void PoseChannelBlock::Allocate(uint32_t size)
{
    // The block owns one allocation at a time, so the old one must go before its pointers are
    // overwritten. This also clears the section pointers, and LayOut has to run before records are
    // used again.
    Release();
    if (size == 0)
    {
        return;
    }
    void* block = mHeapOnly != 0 ? Heap::Allocate(size) : ScratchpadStack::Allocate(size);
    // Asked of the block itself rather than derived from mHeapOnly, so the origin tells where the
    // memory really lies.
    mOrigin = ScratchpadStack::Contains(block) ? kOriginScratchpad : kOriginHeap;
    mBlockBegin = static_cast<uint8_t*>(block);
    mBlockEnd = mBlockBegin + size;
}

void PoseChannelBlock::Release()
{
    if (mBlockBegin != nullptr)
    {
        // The stack frees a block inside it from its top, a heap block to the heap.
        ScratchpadStack::Free(mBlockBegin, GetSize());
    }
    // Cleared after the free, which needs the start and the size. With the start null, a second
    // Release frees nothing.
    mBlockBegin = nullptr;
    mBlockEnd = nullptr;
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        mSectionBegin[kind] = nullptr;
        mSectionEnd[kind] = nullptr;
    }
    mOrigin = kOriginNone;
}

// Places the sections one after another in kind order without touching the records' contents. If
// the kinds need 96, 0 and 40 bytes, the first runs from 0 to 96, the second has null ends and the
// third runs from 96 to 136.
void PoseChannelBlock::LayOut(const Skeleton& skeleton)
{
    uint8_t* cursor = mBlockBegin;
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        uint32_t bytes = kRecordSize[kind] * static_cast<uint32_t>(skeleton.GetSection(kind).mCount);
        if (bytes == 0)
        {
            mSectionBegin[kind] = nullptr;
            mSectionEnd[kind] = nullptr;
            continue;
        }
        mSectionBegin[kind] = cursor;
        cursor += bytes;
        mSectionEnd[kind] = cursor;
    }
    // Holds only when the block was sized by the same sum of record size times count, as
    // SetSkeleton does. A skeleton that needs no bytes has a null block, and the cursor stays null
    // with it.
    DROVMARK_ASSERT(cursor == mBlockEnd || (cursor == nullptr && mBlockEnd == nullptr));
}

Pose::~Pose()
{
    FreeMatrices();
    mChannels.Release();
    mSkeleton = nullptr;
}

// Binds the pose to a skeleton and makes the channel block fit it. It writes neither records nor
// state, so the channels have to be reset, copied or filled before they mean anything.
void Pose::SetSkeleton(Skeleton* skeleton, bool heapOnly)
{
    mSkeleton.Reset(skeleton);
    if (mSkeleton == nullptr)
    {
        mChannels.Release();
        return;
    }
    uint32_t size = 0;
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        size += PoseChannelBlock::kRecordSize[kind] * static_cast<uint32_t>(mSkeleton->GetSection(kind).mCount);
    }
    // A block of the right size from the right place is kept, even across a change of skeleton,
    // which saves an allocation.
    if (heapOnly != mChannels.IsHeapOnly() || size != mChannels.GetSize())
    {
        mChannels.Release();
        mChannels.SetHeapOnly(heapOnly);
        mChannels.Allocate(size);
    }
    // Needed for a kept block too: two skeletons can need the same total and divide it differently
    // between the kinds.
    mChannels.LayOut(*mSkeleton);
}

void Pose::CopyFrom(const Pose& other)
{
    // Copying a block onto itself would hand memcpy overlapping ranges, which it does not allow.
    if (&other == this)
    {
        return;
    }
    // With equal counts the array is kept, and AllocateMatrices below can use it again.
    if (mMatrixCount != other.mMatrixCount)
    {
        FreeMatrices();
    }
    SetSkeleton(other.mSkeleton.Get(), other.mChannels.IsHeapOnly());
    // A plain byte copy is enough because both blocks now follow the same skeleton and so have the
    // same sections at the same offsets.
    if (!other.mChannels.IsEmpty() && other.mChannels.GetSize() == mChannels.GetSize())
    {
        std::memcpy(mChannels.GetBlock(), other.mChannels.GetBlock(), mChannels.GetSize());
    }
    // Matrices are copied only while they are current in the other pose; in its other states there
    // is nothing worth copying, and the state taken over below says so.
    if (other.mState == kStateMatrices)
    {
        AllocateMatrices();
        int count = mMatrixCount < other.mMatrixCount ? mMatrixCount : other.mMatrixCount;
        if (count > 0)
        {
            std::memcpy(static_cast<void*>(mMatrices), other.mMatrices, sizeof(Matrix4x4) * size_t(count));
        }
    }
    mBounds = other.mBounds;
    mRootMotionTranslation = other.mRootMotionTranslation;
    mState = other.mState;
    mRootMotionRotation = other.mRootMotionRotation;
}

// Makes room for one matrix per bone and keeps an array that already has the right count. New
// matrices are not initialised: the caller must fill them all, as BuildLocalMatrices and CopyFrom
// do.
void Pose::AllocateMatrices()
{
    if (mSkeleton == nullptr)
    {
        FreeMatrices();
        return;
    }
    int count = mSkeleton->GetBoneCount();
    if (mMatrices != nullptr && mMatrixCount == count)
    {
        return;
    }
    FreeMatrices();
    if (count > 0)
    {
        mMatrices = static_cast<Matrix4x4*>(Heap::AllocateAligned(sizeof(Matrix4x4) * size_t(count), kMatrixAlignment));
    }
    mMatrixCount = count;
}

void Pose::FreeMatrices()
{
    Heap::Free(mMatrices);
    mMatrices = nullptr;
    // The loops over matrices are bounded by this count, so it must drop to 0 together with the
    // pointer.
    mMatrixCount = 0;
}

void Pose::Reset()
{
    // In this state ComputeBoneMatrices and IntersectLine both refuse to work, so the reset
    // channels are not turned into matrices until the state changes.
    mState = kStateReset;
    ResetChannels();
    mRootMotionTranslation = Vector3::Zero;
    mRootMotionRotation = Quaternion::Identity;
}

void Pose::ResetChannels()
{
    ResetMasked(kAllBones);
}

// Returns -1 without a skeleton and 0 otherwise, even when the mask matched no bone.
int Pose::ResetMasked(uint32_t mask)
{
    if (mSkeleton == nullptr)
    {
        return -1;
    }
    const Array<uint32_t>& boneSets = mSkeleton->GetSortedBoneSetFlags();
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        const BoneSection& section = mSkeleton->GetSection(kind);
        for (int slot = 0; slot < section.mCount; ++slot)
        {
            // kAllBones skips the test instead of relying on it, so that bones belonging to no set
            // are reset as well.
            if (mask != kAllBones && (boneSets[section.mStart + slot] & mask) == 0)
            {
                continue;
            }
            switch (kind)
            {
                case kBoneAxis:
                    *mChannels.GetAxis(slot) = 0.0f;
                    break;
                case kBoneRot:
                    mChannels.GetRot(slot)->mRotation = Quaternion::Identity;
                    break;
                case kBoneRotTrans:
                    *mChannels.GetRotTrans(slot) = kIdentityRotTrans;
                    break;
                default:
                    *mChannels.GetFull(slot) = kIdentityFull;
                    break;
            }
        }
    }
    return 0;
}

// The record that carries the translation of bone 0, or null when its kind stores none. It relies
// on bone 0 having slot 0 of its kind.
PoseRotTransRecord* Pose::GetRootRecord() const
{
    if (mSkeleton == nullptr || mSkeleton->GetBoneCount() == 0)
    {
        return nullptr;
    }
    switch (mSkeleton->GetKind(0))
    {
        case kBoneFull:
            // A full record is handed out through its rotation-translation base, so the caller
            // does not see the scale.
            return mChannels.GetFull(0);
        case kBoneRotTrans:
            return mChannels.GetRotTrans(0);
        default:
            return nullptr;
    }
}

void Pose::GetBoneTransform(const Skeleton& skeleton, const PoseChannelBlock& channels, int bone, Quaternion& rotation,
                            Vector3& scale, Vector3& translation)
{
    DROVMARK_ASSERT(bone >= 0 && bone < skeleton.GetBoneCount());
    int slot = skeleton.GetSlot(bone);
    // Defaults first; the bone's kind then overwrites what it stores. A rotation bone thus keeps
    // the rest translation and unit scale, and an axis bone also keeps the identity rotation,
    // since its angle is not converted.
    rotation = Quaternion::Identity;
    scale = Vector3::One;
    translation = skeleton.GetBones()[bone].mRestTranslation;
    switch (skeleton.GetKind(bone))
    {
        case kBoneFull:
        {
            const PoseFullRecord* record = channels.GetFull(slot);
            rotation = record->mRotation;
            scale = record->mScale;
            translation = record->mTranslation;
            break;
        }
        case kBoneRotTrans:
            rotation = channels.GetRotTrans(slot)->mRotation;
            translation = channels.GetRotTrans(slot)->mTranslation;
            break;
        case kBoneRot:
            rotation = channels.GetRot(slot)->mRotation;
            break;
        default:
            break;
    }
}

// Stores the parts for which the bone's kind has room and drops the others: a translation given to
// a rotation bone is lost, and GetBoneTransform goes on returning the rest translation.
void Pose::SetBoneTransform(const Skeleton& skeleton, const PoseChannelBlock& channels, int bone,
                            const Quaternion& rotation, const Vector3& scale, const Vector3& translation)
{
    DROVMARK_ASSERT(bone >= 0 && bone < skeleton.GetBoneCount());
    int slot = skeleton.GetSlot(bone);
    switch (skeleton.GetKind(bone))
    {
        case kBoneFull:
        {
            PoseFullRecord* record = channels.GetFull(slot);
            record->mRotation = rotation;
            record->mScale = scale;
            record->mTranslation = translation;
            break;
        }
        case kBoneRotTrans:
            channels.GetRotTrans(slot)->mRotation = rotation;
            channels.GetRotTrans(slot)->mTranslation = translation;
            break;
        case kBoneRot:
            channels.GetRot(slot)->mRotation = rotation;
            break;
        // w is the cosine of half the angle: 0.7071 gives 2 * 0.7854, about 1.571 or a quarter
        // turn. The test keeps acos inside its domain, so a w that rounding has pushed to 1.0001
        // gives 0 and not a NaN.
        default:
            *channels.GetAxis(slot) = std::fabs(rotation.w) < 1.0f ? 2.0f * std::acos(rotation.w) : 0.0f;
            break;
    }
}

// Needs matrices that were built or copied before: it checks the array and the bone index but not
// mState, and leaves the output alone when it returns false.
bool Pose::GetHelperMatrix(const OrientationHelper& helper, Matrix4x4& matrix) const
{
    if (mMatrices == nullptr || helper.mBone < 0 || helper.mBone >= mMatrixCount)
    {
        return false;
    }
    // The offset comes first because it is relative to the bone, whose matrix then carries it into
    // model space.
    matrix = Matrix4x4::Multiply(helper.mOffset, mMatrices[helper.mBone]);
    return true;
}

bool Pose::SameLayout(const Pose& other) const
{
    // Records of two skeletons do not line up: combining them would read past the smaller block.
    bool same = mSkeleton != nullptr && other.mSkeleton == mSkeleton && !mChannels.IsEmpty() &&
                other.mChannels.GetSize() == mChannels.GetSize();
    // A pose that itself has no skeleton or no channels is turned away quietly, and the combining
    // call does nothing. A usable pose given a partner that does not match asserts, and is refused
    // as well.
    DROVMARK_ASSERT_MSG(same || mSkeleton == nullptr || mChannels.IsEmpty(), "poses of different skeletons combined");
    return same;
}

void Pose::Blend(const Pose& other, float t)
{
    if (SameLayout(other))
    {
        Combine(*mSkeleton, mChannels, other.mChannels, Select::All, 0, BlendRule{t});
    }
}

void Pose::BlendExcluding(const Pose& other, uint32_t mask, float t)
{
    if (SameLayout(other))
    {
        // Excluding nothing must mean all bones. Outside would still pass over a bone that is in
        // no set, as its flags of 0 have no bit outside any mask.
        Combine(*mSkeleton, mChannels, other.mChannels, mask == 0 ? Select::All : Select::Outside, mask, BlendRule{t});
    }
}

void Pose::BlendIncluding(const Pose& other, uint32_t mask, float t)
{
    if (SameLayout(other))
    {
        // The mirror case: Sharing can never match a bone without sets, so the full mask is turned
        // into All.
        Combine(*mSkeleton, mChannels, other.mChannels, mask == kAllBones ? Select::All : Select::Sharing, mask,
                BlendRule{t});
    }
}

void Pose::AddWeighted(const Pose& other, uint32_t mask, float t)
{
    if (SameLayout(other))
    {
        // Here the mask names the bones to change, whereas in Add, Subtract and CopyExcluding it
        // names the sets to leave out. A mask of 0 therefore changes nothing here, but lets Add
        // reach each bone that has at least one set.
        Combine(*mSkeleton, mChannels, other.mChannels, Select::Sharing, mask, WeightedAddRule{t});
    }
}

void Pose::CopyExcluding(const Pose& other, uint32_t mask)
{
    if (SameLayout(other))
    {
        Combine(*mSkeleton, mChannels, other.mChannels, Select::Outside, mask, CopyRule{});
    }
}

void Pose::Add(const Pose& other, uint32_t mask)
{
    if (SameLayout(other))
    {
        Combine(*mSkeleton, mChannels, other.mChannels, Select::Outside, mask, AddRule{});
    }
}

void Pose::Subtract(const Pose& other, uint32_t mask)
{
    if (SameLayout(other))
    {
        // With the same mask, adding the resulting difference onto the other pose brings the
        // selected bones back.
        Combine(*mSkeleton, mChannels, other.mChannels, Select::Outside, mask, SubtractRule{});
    }
}

void Pose::ComputeBoneMatrices(bool withBounds)
{
    // Matrices that are current are not rebuilt, and the return comes before the bounds. A caller
    // that wants bounds has to ask for them in the call that builds the matrices.
    if (mSkeleton == nullptr || mState == kStateReset || mState == kStateMatrices)
    {
        return;
    }
    AllocateMatrices();
    BuildLocalMatrices();
    // Works in place on the local matrices, so it must run exactly once after they are built and
    // before the bounds, which need model space.
    BuildModelMatrices();
    if (withBounds)
    {
        ComputeBounds();
    }
    mState = kStateMatrices;
}

void Pose::BuildLocalMatrices()
{
    const Skeleton& skeleton = *mSkeleton;
    const Array<uint8_t>& slotMap = skeleton.GetSlotMap();
    const Array<StaticBone>& bones = skeleton.GetBones();
    // Every bone starts from the identity because later steps write only parts of a matrix, and
    // axis bones are not written again before the hierarchy pass.
    for (int i = 0; i < mMatrixCount; ++i)
    {
        mMatrices[i] = Matrix4x4::Identity;
    }
    // Axis bones keep the identity: their angle is not turned into a rotation here.
    const BoneSection& rot = skeleton.GetSection(kBoneRot);
    for (int slot = 0; slot < rot.mCount; ++slot)
    {
        // The slot map leads from a position in section order to the bone's index: slot 1 of a
        // section starting at 4 belongs to bone slotMap[5].
        Matrix4x4& m = mMatrices[slotMap[rot.mStart + slot]];
        // The factor 2 is right for unit length, which the Newton step has just approached.
        SetRotationRows(m, StepTowardsUnit(mChannels.GetRot(slot)->mRotation), 2.0f);
        // This kind stores no translation, so the bone stays at its rest offset.
        m.SetRow3(3, bones[slotMap[rot.mStart + slot]].mRestTranslation);
    }
    const BoneSection& rotTrans = skeleton.GetSection(kBoneRotTrans);
    for (int slot = 0; slot < rotTrans.mCount; ++slot)
    {
        const PoseRotTransRecord* record = mChannels.GetRotTrans(slot);
        Matrix4x4& m = mMatrices[slotMap[rotTrans.mStart + slot]];
        SetRotationRows(m, StepTowardsUnit(record->mRotation), 2.0f);
        m.SetRow3(3, record->mTranslation);
    }
    const BoneSection& full = skeleton.GetSection(kBoneFull);
    for (int slot = 0; slot < full.mCount; ++slot)
    {
        const PoseFullRecord* record = mChannels.GetFull(slot);
        Matrix4x4& m = mMatrices[slotMap[full.mStart + slot]];
        Quaternion q = StepTowardsUnit(record->mRotation);
        float lengthSquared = Quaternion::Dot(q, q);
        // An exact rotation whatever the length; a zero quaternion leaves the identity's rows.
        SetRotationRows(m, q, lengthSquared != 0.0f ? 2.0f / lengthSquared : 0.0f);
        // Scaling row r by component r applies the scale along the bone's own axes, before the
        // rotation. It must come after the rotation rows are written and before the translation,
        // which is not scaled by it.
        for (int r = 0; r < 3; ++r)
        {
            m.SetRow3(r, m.GetRow3(r) * record->mScale[r]);
        }
        m.SetRow3(3, record->mTranslation);
    }
}

void Pose::BuildModelMatrices()
{
    const Array<uint8_t>& parents = mSkeleton->GetParentIndices();
    // Relies on parents having lower indices than their children, so that a parent's matrix is
    // already in model space when it is used. In a chain 0, 1, 2 bone 1 becomes L1 * L0 and bone 2
    // then L2 * L1 * L0.
    for (int i = 0; i < mMatrixCount; ++i)
    {
        uint8_t parent = parents[i];
        // A bone without a parent keeps its local matrix, which already is its model matrix.
        if (parent != kNoBone)
        {
            mMatrices[i] = Matrix4x4::Multiply(mMatrices[i], mMatrices[parent]);
        }
    }
}

void Pose::ComputeBounds()
{
    // Starts empty so that only transformed boxes count; a skeleton without boxes leaves the
    // bounds empty.
    Box bounds = Box::Empty;
    // Bones beyond the skeleton's boxes have none: the box block need not match the bones.
    int count = mSkeleton->GetBoxCount() < mMatrixCount ? mSkeleton->GetBoxCount() : mMatrixCount;
    const BoneBox* boxes = mSkeleton->GetBoxes();
    for (int i = 0; i < count; ++i)
    {
        bounds.ExtendByTransformed(Box(boxes[i].mMinimum, boxes[i].mMaximum), mMatrices[i]);
    }
    mBounds = bounds;
}

// Finds the hit nearest to the line's origin over all hit bones. The line, the point and the
// normal are in model space. Null outputs are skipped, and a false return leaves all outputs
// untouched.
bool Pose::IntersectLine(const Ray& line, int* ordinal, Box* shapeBox, Matrix4x4* boneMatrix, Vector3* point,
                         Vector3* normal, uint16_t* material, int* bone) const
{
    if (mState != kStateMatrices || mSkeleton == nullptr)
    {
        return false;
    }
    // The reach is kLineLength times the length of the direction, which is not normalised here.
    Vector3 end = line.mOrigin + line.mDirection * kLineLength;
    const Array<StaticBone>& bones = mSkeleton->GetBones();
    float bestDistance = Box::Empty.mMin.x;
    int best = -1;
    Matrix4x4 bestInverse;
    Vector3 bestNormal;
    int hitBone = 0;
    for (int i = 0; i < mMatrixCount; ++i)
    {
        const StaticBone& staticBone = bones[i];
        if (!staticBone.IsHitBone())
        {
            continue;
        }
        // Counts hit bones only, and before the shape is checked. If bones 1, 3 and 4 are hit
        // bones and 3 has no shape, a hit on bone 4 reports ordinal 2 and bone 4.
        int position = hitBone++;
        CollisionResource* shape = staticBone.GetShape();
        if (shape == nullptr)
        {
            // A hit bone without a shape keeps its place among the hit bones and is never hit.
            continue;
        }
        // The line is taken into the bone's space, so the shape can be queried as it is stored.
        Matrix4x4 inverse;
        inverse.InverseAffine(mMatrices[i]);
        Segment local(inverse.TransformPoint(line.mOrigin), inverse.TransformPoint(end));
        HitResultLine hit;
        if (shape->QueryLine(local, &hit, 1, gDefaultCollisionFilter) <= 0)
        {
            continue;
        }
        // Distances are compared in model space, because a scaled bone stretches lengths in its
        // own space and hits on different bones could not be ranked there.
        Vector3 modelPoint = mMatrices[i].TransformPoint(hit.mPoint);
        float distance = (modelPoint - line.mOrigin).LengthSquared();
        // The strict comparison lets the lower bone index win a tie.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
            bestInverse = inverse;
            bestNormal = hit.mNormal;
            if (ordinal != nullptr)
            {
                *ordinal = position;
            }
            if (point != nullptr)
            {
                *point = modelPoint;
            }
            if (material != nullptr)
            {
                *material = hit.mMaterial;
            }
        }
    }
    if (best < 0)
    {
        return false;
    }
    // The box is in the space of the bone that was hit; boneMatrix takes it to model space.
    if (shapeBox != nullptr)
    {
        *shapeBox = bones[best].GetShape()->GetLocalBounds();
    }
    if (boneMatrix != nullptr)
    {
        *boneMatrix = mMatrices[best];
    }
    if (bone != nullptr)
    {
        *bone = best;
    }
    // Multiplying by the bone's matrix would tilt the normal under uneven scale. With x scaled by
    // 2, the normal (0.707, 0.707, 0) becomes (0.354, 0.707, 0) and, at unit length, (0.447,
    // 0.894, 0).
    if (normal != nullptr)
    {
        // Rows of the inverse carry a normal by the inverse transpose.
        Vector3 n(Vector3::Dot(bestNormal, bestInverse.GetRow3(0)), Vector3::Dot(bestNormal, bestInverse.GetRow3(1)),
                  Vector3::Dot(bestNormal, bestInverse.GetRow3(2)));
        // A zero normal is passed on as it is, which avoids a division by zero.
        float length = n.Length();
        *normal = length > 0.0f ? n * (1.0f / length) : n;
    }
    return true;
}
