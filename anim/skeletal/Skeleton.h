#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreStruct.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class CollisionResource;
class CoreStreamReader;
class MsgPostLoad;
class ResourceLocator;

// The channel kinds of bones: how much an animation can drive on a bone, and which section of a pose holds it.
enum BoneChannelKind : int
{
    kBoneAxis = 0,     // one angle
    kBoneRot = 1,      // a rotation
    kBoneRotTrans = 2, // a rotation and a translation
    kBoneFull = 3,     // a rotation, a translation and a scale
    kBoneKindCount = 4,
};

// Bone indices, slots and parent indices are bytes; this one stands for no bone.
constexpr uint8_t kNoBone = 255;

// One bone of a skeleton as object files store it (128 bytes): names, rest transform, channel kind in the flags and an
// optional collision shape, which the record holds a reference on.
class StaticBone : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(StaticBone)

public:
    static constexpr uint32_t kFileWidth = 128;
    static constexpr uint32_t kKindMask = 0xf;
    static constexpr uint32_t kFlagRoot = 0x10;        // no bone carries its parent name
    static constexpr uint32_t kFlagHasChild = 0x20;    // the parent of at least one bone
    static constexpr uint32_t kFlagHasChildren = 0x40; // the parent of two or more
    static constexpr uint32_t kFlagHitBone = 0x8000;   // its shape takes part in the pose's line test

    StaticBone() = default;
    StaticBone(const StaticBone& other);
    StaticBone& operator=(const StaticBone& other);
    ~StaticBone() override;

    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;

    int GetKind() const { return static_cast<int>(mFlags & kKindMask); }
    bool IsHitBone() const { return (mFlags & kFlagHitBone) != 0; }
    CollisionResource* GetShape() const;
    // Takes a reference on the new shape and gives back the old one's.
    void SetShape(CollisionResource* shape);

    Matrix4x4 mRestMatrix = Matrix4x4::Identity; // kept for tools
    Vector3 mRestTranslation;                    // the translation of Axis and Rot bones
    Quaternion mRestRotation = Quaternion::Identity;
    String mName;
    String mParentName;
    String mShapeName;
    uint32_t mFlags = 0;

private:
    // Object files store the reference as an object; the reader checks its class before it stores it here.
    Counted<CoreObject> mShape; // written in place by the object file's reference (ReadBinary)
};

// A named attachment point on a bone (72 bytes in object files).
class OrientationHelper : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(OrientationHelper)

public:
    static constexpr uint32_t kFileWidth = 72;

    void ReadBinary(CoreStreamReader& reader) override;

    Matrix4x4 mOffset = Matrix4x4::Identity; // relative to its bone
    String mName;
    int32_t mBone = 0;
};

// A bone's box in its own space, as the skeleton's box block holds it (24 bytes).
struct BoneBox
{
    Vector3 mMinimum;
    Vector3 mMaximum;
};
static_assert(sizeof(BoneBox) == 24);

// Where one channel kind's bones lie in a pose's storage order.
struct BoneSection
{
    int32_t mStart = 0;
    int32_t mCount = 0;
};

// The shared, read-only description of a character's bone hierarchy: bones, attachment points, bone sets and one box
// per bone. Loaded from object files; after MsgPostLoad it derives what the per-frame code needs: parent indices,
// the storage order of the bones by channel kind (sections and slots) and a 32-bit bone-set mask per bone. Poses,
// skeletal animations, skinned meshes and ragdolls share it by reference count; it does not change after loading.
//
// A skeleton's bones come from data: one with more than 255 bones or with a channel kind above 3 is refused with a
// report when its tables are built, and then has no bones for the per-frame code (every table stays empty). Bone sets
// can be replaced without rebuilding the object file: a text file "bonesets.CoreText" beside the skeleton's file, one
// set per line, overrides the stored `Bone Sets` when the load's pass value is 1. Main thread only.
class Skeleton : public Resource
{
    DROVMARK_DECLARE_CLASS(Skeleton)

public:
    static constexpr uint32_t kClassFlags = 0x10177;
    static constexpr int kMaxBones = 255;
    static constexpr uint32_t kBoxAlignment = 64;
    static constexpr const char* kBoneSetsFileName = "bonesets.CoreText";

    Skeleton() = default;
    ~Skeleton() override;

    void ReadBinary(CoreStreamReader& reader) override;
    uint32_t GetMemorySize() override;
    void OnPostLoad(MsgPostLoad& message);

    // The derived tables from the bones and the bone sets; false (reported, tables empty) for bones that cannot be
    // posed.
    bool BuildBoneTables();
    void BuildBoneSetFlags();
    // Frees the box block and makes a new one of n zero boxes.
    void SetBoxCount(int count);
    // The bone-sets file beside the file the skeleton came from (as the object database tracks it).
    String GetBoneSetsPath() const;
    // The set's name (before its first '=', trimmed); empty for an index outside the sets or an entry without '='.
    String GetBoneSetName(int index) const;
    // Empties the list, then appends the shape name of every hit bone in bone order.
    void CollectHitBoneShapeNames(Array<String>& names) const;
    // The lowest bone index whose name equals the text without regard to case; -1 when none.
    int FindBone(const String& name) const;
    // Replaces the bone sets by the lines of a bone-sets file (trimmed, empty ones skipped) and rebuilds the masks;
    // false, with the sets left alone, when the file cannot be read.
    [[nodiscard]] bool ReadBoneSetsFile(const String& path);

    // The bones as the per-frame code sees them: 0 until the tables are built, and for a refused skeleton.
    int GetBoneCount() const { return mTableBoneCount; }
    const BoneSection& GetSection(int kind) const { return mSections[kind]; }
    int GetSlot(int bone) const { return mSlots[bone]; }
    int GetKind(int bone) const { return mBones[bone].GetKind(); }
    const Array<uint8_t>& GetSlots() const { return mSlots; }
    const Array<uint8_t>& GetSectionList() const { return mSectionList; }
    const Array<uint8_t>& GetSlotMap() const { return mSlotMap; }
    const Array<uint8_t>& GetParentIndices() const { return mParentIndices; }
    const Array<uint32_t>& GetBoneSetFlags() const { return mBoneSetFlags; }
    const Array<uint32_t>& GetSortedBoneSetFlags() const { return mSortedBoneSetFlags; }
    const Array<StaticBone>& GetBones() const { return mBones; }
    Array<StaticBone>& GetBones() { return mBones; }
    const Array<OrientationHelper>& GetHelpers() const { return mHelpers; }
    Array<OrientationHelper>& GetHelpers() { return mHelpers; }
    const Array<String>& GetBoneSets() const { return mBoneSets; }
    Array<String>& GetBoneSets() { return mBoneSets; }
    const BoneBox* GetBoxes() const { return mBoxes; }
    BoneBox* GetBoxes() { return mBoxes; }
    int GetBoxCount() const { return mBoxCount; }
    float GetMaximalBoneRadius() const { return mMaximalBoneRadius; }

private:
    // Every bone-indexed table empty, every section (0, 0).
    void ClearTables();

    Array<StaticBone> mBones;
    Array<OrientationHelper> mHelpers;
    Array<String> mBoneSets;
    Array<uint8_t> mSlots;       // slot of bone i within its section
    Array<uint8_t> mSectionList; // bone indices grouped by section
    BoneSection mSections[kBoneKindCount];
    Array<uint32_t> mBoneSetFlags;
    Array<uint32_t> mSortedBoneSetFlags;
    Array<uint8_t> mParentIndices;
    Array<uint8_t> mSlotMap; // bone index at each storage position
    int32_t mTableBoneCount = 0;
    BoneBox* mBoxes = nullptr;
    int32_t mBoxCount = 0;
    float mMaximalBoneRadius = 0.0f;
};
