/*
 * Checks the tables a skeleton derives from its bones, first on skeletons built in code and then
 * on ones read from an object file. Building groups the bones by channel kind into sections,
 * resolves parent names to byte indices and turns the bone set lines into one 32-bit mask per
 * bone. SkeletonFile writes a whole file as bytes, Load reads it through the memory device, and
 * the load's own post-load message builds the tables. Where a test adds set lines by hand, it has
 * to build the masks again afterwards.
 */
#include "anim/skeletal/Skeleton.h"

#include "anim/AnimLibrary.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "tests/anim/skeletal/SkeletalTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Widened to int so that a failed comparison prints plain numbers.
std::vector<int> Bytes(const Array<uint8_t>& table)
{
    return std::vector<int>(table.begin(), table.end());
}

std::vector<uint32_t> Words(const Array<uint32_t>& table)
{
    return std::vector<uint32_t>(table.begin(), table.end());
}

// Sends by hand the message that also ends a load, with the pass in its word. The tests use 1 for
// the full pass, which also reads the bone sets file and fills in shape names, and 0 for another
// pass.
void SendPostLoad(Skeleton* skeleton, uint32_t pass, ObjectDatabase* database = nullptr)
{
    MsgPostLoad message(nullptr, database);
    message.mWord = pass;
    skeleton->SendMessage(message);
}
} // namespace

TEST(Skeleton, BonesAreStoredBySectionInKindOrder)
{
    AnimObjectStateGuard world;
    // Here b and d are of kind 1 (kBoneRot), c is of kind 2 (kBoneRotTrans) and a of kind 3
    // (kBoneFull), while kind 0 has no bone. Sorted by kind the order is b, d, c, a, or indices 1,
    // 3, 2, 0, although the bones are listed as a, b, c, d.
    Held<Skeleton> skeleton(
        MakeSkeleton({{"a", "", kBoneFull}, {"b", "a", kBoneRot}, {"c", "b", kBoneRotTrans}, {"d", "b", kBoneRot}},
                     {"Odd = a c", "Even = b d"}));
    ASSERT_EQ(skeleton->GetBoneCount(), 4);
    int starts[4];
    int counts[4];
    for (int kind = 0; kind < kBoneKindCount; ++kind)
    {
        starts[kind] = skeleton->GetSection(kind).mStart;
        counts[kind] = skeleton->GetSection(kind).mCount;
    }
    // Each start is the sum of the counts before it, and an empty section has one too: 0, 0, 0 + 2
    // = 2 and 2 + 1 = 3.
    EXPECT_EQ(std::vector<int>(starts, starts + 4), (std::vector<int>{0, 0, 2, 3}));
    EXPECT_EQ(std::vector<int>(counts, counts + 4), (std::vector<int>{0, 2, 1, 1}));
    // A slot is the bone's place within its own section, so only d, which comes second after b,
    // has slot 1.
    EXPECT_EQ(Bytes(skeleton->GetSlots()), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(Bytes(skeleton->GetSectionList()), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(Bytes(skeleton->GetSlotMap()), (std::vector<int>{1, 3, 2, 0}));
    // The set at position j gives bit j, so Odd has the value 1 and Even the value 2. This table
    // is in bone order and the next in section order, where b, d, c, a read 2, 2, 1, 1.
    EXPECT_EQ(Words(skeleton->GetBoneSetFlags()), (std::vector<uint32_t>{1, 2, 1, 2}));
    EXPECT_EQ(Words(skeleton->GetSortedBoneSetFlags()), (std::vector<uint32_t>{2, 2, 1, 1}));
}

TEST(Skeleton, ParentsAreFoundByNameInAnyOrder)
{
    AnimObjectStateGuard world;
    SystemReportCapture reports;
    // "Hand" names its parent after it and in another case; "Ghost" names no bone; "Hips" has two children.
    Held<Skeleton> skeleton(MakeSkeleton({{"Hips", "", kBoneFull},
                                          {"Hand", "ARM", kBoneRot},
                                          {"Arm", "hips", kBoneRot},
                                          {"Leg", "Hips", kBoneRot},
                                          {"Ghost", "Nobody", kBoneAxis}}));
    // 255 marks a bone for which no parent was found. Hand has index 1 and its parent Arm index 2,
    // so the lookup cannot stop at the bones before the child.
    EXPECT_EQ(Bytes(skeleton->GetParentIndices()), (std::vector<int>{255, 2, 0, 0, 255}));
    const Array<StaticBone>& bones = skeleton->GetBones();
    // The channel kind lies in mFlags as well, so the comparisons mask out everything but the tree
    // flags. Two or more children set both child flags, a single one only kFlagHasChild.
    uint32_t tree = StaticBone::kFlagRoot | StaticBone::kFlagHasChild | StaticBone::kFlagHasChildren;
    EXPECT_EQ(bones[0].mFlags & tree, StaticBone::kFlagRoot | StaticBone::kFlagHasChild | StaticBone::kFlagHasChildren);
    EXPECT_EQ(bones[2].mFlags & tree, StaticBone::kFlagHasChild) << "one child";
    EXPECT_EQ(bones[1].mFlags & tree, 0u);
    EXPECT_EQ(bones[4].mFlags & tree, StaticBone::kFlagRoot) << "an unknown parent makes a root";
    EXPECT_TRUE(SystemReportCapture::Contains("does not come after its parent"))
        << "a bone before its parent cannot be posed right";

    // Built again (a second MsgPostLoad), the tree flags stay as they were.
    skeleton->GetBones()[2].mFlags |= StaticBone::kFlagHasChildren;
    ASSERT_TRUE(skeleton->BuildBoneTables());
    EXPECT_EQ(bones[2].mFlags & tree, StaticBone::kFlagHasChild);
    EXPECT_EQ(bones[0].mFlags & tree, StaticBone::kFlagRoot | StaticBone::kFlagHasChild | StaticBone::kFlagHasChildren);
}

TEST(Skeleton, BoneSetMasks)
{
    AnimObjectStateGuard world;
    // With n set lines, a bone in some set gets just the bits of its sets, and a bone in none gets
    // every bit from n up. In the third case Spine is in sets 0 and 1 and reads 0x3, while Head is
    // in none of the three and reads 0xffffffff << 3 = 0xfffffff8. A line without '=' still counts
    // in n. Quotes come off only directly after '='; otherwise they stay part of the first and
    // last names, which then match no bone.
    struct Case
    {
        const char* name;
        std::vector<const char*> sets;
        std::vector<uint32_t> masks; // bones Spine, Neck, Head, LThigh
    } cases[] = {
        {"quoted, split at ';' and runs of blanks", {"Upper=\"Spine;Neck  Head\""}, {0x1, 0x1, 0x1, 0xfffffffeu}},
        {"a blank after '=' keeps the quotes",
         {"Upper= \"Spine Head\""},
         {0xfffffffeu, 0xfffffffeu, 0xfffffffeu, 0xfffffffeu}},
        {"names without regard to case, a bone in two sets",
         {"Upper = spine neck", "Torso = SPINE", "Legs = lthigh"},
         {0x3, 0x1, 0xfffffff8u, 0x4}},
        {"a line without '=' holds its bit",
         {"nothing here", "Head = Head"},
         {0xfffffffcu, 0xfffffffcu, 0x2, 0xfffffffcu}},
        {"unknown bones are passed over", {"Arms = LArm RArm Neck"}, {0xfffffffeu, 0x1, 0xfffffffeu, 0xfffffffeu}},
        {"no sets: every bone in every bit", {}, {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Held<Skeleton> skeleton(MakeSkeleton({{"Spine", "", kBoneRot},
                                              {"Neck", "Spine", kBoneRot},
                                              {"Head", "Neck", kBoneRot},
                                              {"LThigh", "", kBoneRot}}));
        for (const char* set : c.sets)
        {
            // The lines are added after the skeleton was made, so the masks have to be built again
            // before they are read.
            skeleton->GetBoneSets().Add(String(set));
        }
        skeleton->BuildBoneSetFlags();
        EXPECT_EQ(Words(skeleton->GetBoneSetFlags()), c.masks);
    }
}

TEST(Skeleton, TheThirtyThirdSetSharesBitZero)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MakeSkeleton({{"A", "", kBoneRot}, {"B", "", kBoneRot}, {"C", "", kBoneRot}}));
    // Only Set0 names a bone here, since no bone is called none. B therefore owes its bit to Set32
    // alone, and 32 mod 32 = 0 gives it the bit that A already has.
    for (int j = 0; j < 32; ++j)
    {
        String set;
        set.Format("Set%d = %s", j, j == 0 ? "A" : "none");
        skeleton->GetBoneSets().Add(set);
    }
    skeleton->GetBoneSets().Add(String("Set32 = B"));
    skeleton->BuildBoneSetFlags();
    EXPECT_EQ(Words(skeleton->GetBoneSetFlags()), (std::vector<uint32_t>{1, 1, 0xfffffffeu}))
        << "33 sets: a bone in none is in every bit from 33 mod 32 = 1 on";
}

TEST(Skeleton, BoneSetNames)
{
    AnimObjectStateGuard world;
    // A set's name is what stands before '=', with blanks and tabs taken off both ends.
    Held<Skeleton> skeleton(MakeSkeleton({{"A", "", kBoneRot}}, {"Legs =A", "\tArms\t=", "no equals"}));
    EXPECT_EQ(skeleton->GetBoneSetName(0), "Legs");
    EXPECT_EQ(skeleton->GetBoneSetName(1), "Arms");
    EXPECT_EQ(skeleton->GetBoneSetName(2), "");
    // The three lines have the indices 0 to 2, so -1 and 3 lie just outside, and asking for them
    // is allowed.
    EXPECT_EQ(skeleton->GetBoneSetName(-1), "");
    EXPECT_EQ(skeleton->GetBoneSetName(3), "");
}

TEST(Skeleton, BoneSetsFileLiesBesideTheSkeletonsFile)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MakeSkeleton({}));
    struct Case
    {
        const char* tracked;
        const char* expected;
    } cases[] = {
        {"chars/soldier/soldier.CoreStream", "chars/soldier/bonesets.CoreText"},
        {"soldier", "soldier/bonesets.CoreText"},
        {"/soldier", "/soldier/bonesets.CoreText"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tracked);
        // The sets file is looked for in the part of the tracked path before its last slash. With
        // no slash, or only one at the very start, there is no such part and the whole path serves
        // as the directory.
        ObjectReferenceTracker::SetFile(skeleton.Get(), String(c.tracked));
        EXPECT_EQ(skeleton->GetBoneSetsPath(), c.expected);
    }
}

TEST(Skeleton, SkeletonsThatCannotBePosedAreRefused)
{
    AnimObjectStateGuard world;
    SystemReportCapture reports;
    Held<Skeleton> big(new Skeleton());
    // Each bone has a valid kind, so the number alone is refused. Bone indices are bytes and 255
    // means no parent, which leaves 0 to 254, or 255 bones.
    for (int i = 0; i < 256; ++i)
    {
        StaticBone bone;
        bone.mName.Format("b%d", i);
        bone.mFlags = kBoneRot;
        big->GetBones().Add(bone);
    }
    EXPECT_FALSE(big->BuildBoneTables());
    // The bone list was filled with 256 entries, yet the count reads 0: it tells how many bones
    // were built into tables, not how many are listed.
    EXPECT_EQ(big->GetBoneCount(), 0);
    EXPECT_TRUE(big->GetSlotMap().IsEmpty());
    EXPECT_TRUE(SystemReportCapture::Contains("256 bones"));

    // A refusal is not final: with one bone dropped, the same skeleton can be built.
    big->GetBones().SetCount(255);
    EXPECT_TRUE(big->BuildBoneTables()) << "255 bones still have byte indices";
    EXPECT_EQ(big->GetBoneCount(), 255);

    // Kind 7 lies beyond the four kinds there are. One such bone refuses the whole skeleton, so
    // the section of the good bone a is empty too.
    Held<Skeleton> odd(MakeSkeleton({{"a", "", kBoneRot}, {"b", "a", 7}}));
    EXPECT_EQ(odd->GetBoneCount(), 0);
    EXPECT_EQ(odd->GetSection(kBoneRot).mCount, 0);
    EXPECT_TRUE(SystemReportCapture::Contains("channel kind 7"));
}

TEST(Skeleton, HitBoneShapeNamesInBoneOrder)
{
    AnimObjectStateGuard world;
    Held<Skeleton> skeleton(MakeSkeleton({{"a", "", kBoneRot}, {"b", "a", kBoneRot}, {"c", "a", kBoneRot}}));
    Array<StaticBone>& bones = skeleton->GetBones();
    bones[0].mShapeName = "head";
    bones[0].mFlags |= StaticBone::kFlagHitBone;
    // This bone has a shape name but no hit flag. The flag decides, so the name must be left out.
    bones[1].mShapeName = "unused";
    bones[2].mShapeName = "chest";
    bones[2].mFlags |= StaticBone::kFlagHitBone;
    Array<String> names;
    // The list is replaced and not added to, so this entry must be gone afterwards.
    names.Add(String("stale"));
    skeleton->CollectHitBoneShapeNames(names);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_EQ(names[0], "head");
    EXPECT_EQ(names[1], "chest");
}

namespace
{
class SkeletonFileTest : public AnimObjectFileTest
{
protected:
    SkeletonFileTest()
    {
        RegisterAnim();
        mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    }

    // A box resource and a skeleton of three bones (the middle one a hit bone with the box as its shape), two
    // helpers, two bone sets and the boxes given.
    std::string SkeletonFile(uint32_t boxCount, int boxesWritten, uint32_t shapeIndex = 1)
    {
        using namespace CoreFileType;
        CoreFileWriter writer;
        CoreFileWriter::Record& boxes = writer.AddRecord("CollisionResourceBox");
        boxes.AddEntry("General.LocalBounds", Code("BBOX"), SizeWord(4, 24));
        boxes.AddObject(1).Set("General.LocalBounds", CoreFileValue::Floats({-1, -1, -1, 1, 1, 1}));

        CoreFileWriter::Record& skeletons = writer.AddRecord("Skeleton");
        skeletons.AddEntry("General.Static Bones", kRecordArray, SizeWord(1, StaticBone::kFileWidth))
            .AddEntry("General.Bone Sets", Code("STR ") | kListBit, kText)
            .AddEntry("General.Helpers", kRecordArray, SizeWord(1, OrientationHelper::kFileWidth))
            .AddEntry("General.Maximal Bone Radius", Code("FLOA"), SizeWord(4, 4));
        // Writes one bone as bare fields without names, so their order and widths have to match
        // what is read for a StaticBone. The matrix has 1 at elements 0, 5, 10 and 15, which makes
        // it the identity.
        auto bone = [shapeIndex](const char* name, const char* parent, float x, uint32_t flags, bool shape)
        {
            CoreFileData data;
            data.String(name).String(parent);
            for (int i = 0; i < 16; ++i)
            {
                data.F32(i % 5 == 0 ? 1.0f : 0.0f);
            }
            data.F32(x).F32(0).F32(0);
            data.U32(0).U32(0).U32(0).U32(0);
            data.F32(0).F32(0).F32(0).F32(1);
            data.Reference(shape ? CoreFileReference::Local(shapeIndex) : CoreFileReference::None());
            data.String("").U32(flags);
            return data;
        };
        // The diagonal is 2 and not 1, so an offset read from the file cannot be mistaken for an
        // identity matrix.
        auto helper = [](const char* name, int32_t boneIndex)
        {
            CoreFileData data;
            for (int i = 0; i < 16; ++i)
            {
                data.F32(i % 5 == 0 ? 2.0f : 0.0f);
            }
            data.U32(static_cast<uint32_t>(boneIndex)).String(name);
            return data;
        };
        CoreFileWriter::Object& skeleton = skeletons.AddObject(2);
        skeleton
            .Set("General.Static Bones",
                 CoreFileValue::Structs({bone("Root", "", 0, kBoneFull, false),
                                         bone("Chest", "root", 1, kBoneRot | StaticBone::kFlagHitBone, true),
                                         bone("Head", "Chest", 2, kBoneRotTrans, false)}))
            .Set("General.Bone Sets", CoreFileValue::Text("Upper = Chest Head\nAll = Root Chest Head\n"))
            .Set("General.Helpers", CoreFileValue::Structs({helper("Gun", 1), helper("Hat", 2)}))
            .Set("General.Maximal Bone Radius", CoreFileValue::Floats({0.75f}));
        // The boxes are the object's own data: a count, then six floats for each box. The floats
        // simply count up, so box 2 holds 12 to 17 and its maximum is (15, 16, 17).
        skeleton.OwnData().U32(boxCount);
        for (int i = 0; i < boxesWritten * 6; ++i)
        {
            skeleton.OwnData().F32(static_cast<float>(i));
        }
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        return bytes;
    }

    // The path decides where the skeleton later looks for its bone sets file,
    // chars/soldier/bonesets.CoreText. Null means that the file was refused or that it held no
    // skeleton. The pointer is borrowed from mLoaded, and the caller does not release it.
    Skeleton* Load(const std::string& bytes)
    {
        mDevice->SetFile("chars/soldier/soldier.core", bytes);
        if (!ReadBinaryFile("mem:chars/soldier/soldier.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr))
        {
            return nullptr;
        }
        for (CoreObject* object : mLoaded)
        {
            if (auto* skeleton = RttiCast<Skeleton>(object))
            {
                return skeleton;
            }
        }
        return nullptr;
    }

    // As a member it is in place before a test's first load and captures until the test ends.
    SystemReportCapture mReports;
};
} // namespace

TEST_F(SkeletonFileTest, BonesHelpersSetsAndBoxesComeFromTheObjectFile)
{
    Skeleton* skeleton = Load(SkeletonFile(3, 3));
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->GetBoneCount(), 3) << "the load's MsgPostLoad builds the tables";
    const Array<StaticBone>& bones = skeleton->GetBones();
    EXPECT_EQ(bones[1].mName, "Chest");
    EXPECT_EQ(bones[1].mRestTranslation, Vector3(1, 0, 0));
    EXPECT_EQ(bones[1].mRestMatrix, Matrix4x4::Identity);
    EXPECT_EQ(bones[1].mRestRotation, Quaternion::Identity);
    ASSERT_NE(bones[1].GetShape(), nullptr);
    EXPECT_EQ(bones[1].GetShape()->GetLocalBounds().mMax, Vector3(1, 1, 1));
    EXPECT_EQ(bones[0].GetShape(), nullptr);
    EXPECT_EQ(Bytes(skeleton->GetParentIndices()), (std::vector<int>{255, 0, 1}));
    // Upper is bit 0 and All is bit 1. Root is in All only and reads 2, while Chest and Head are
    // in both and read 1 + 2 = 3.
    EXPECT_EQ(Words(skeleton->GetBoneSetFlags()), (std::vector<uint32_t>{2, 3, 3}));
    ASSERT_EQ(skeleton->GetHelpers().GetCount(), 2);
    EXPECT_EQ(skeleton->GetHelpers()[1].mName, "Hat");
    EXPECT_EQ(skeleton->GetHelpers()[1].mBone, 2);
    EXPECT_EQ(skeleton->GetHelpers()[1].mOffset(3, 3), 2.0f);
    EXPECT_FLOAT_EQ(skeleton->GetMaximalBoneRadius(), 0.75f);
    ASSERT_EQ(skeleton->GetBoxCount(), 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(skeleton->GetBoxes()) % Skeleton::kBoxAlignment, 0u);
    EXPECT_EQ(skeleton->GetBoxes()[2].mMaximum, Vector3(15, 16, 17));

    // The shape name is filled in from the shape on the full pass only.
    EXPECT_EQ(bones[1].mShapeName, "");
    SendPostLoad(skeleton, 1, mDatabase);
    EXPECT_EQ(bones[1].mShapeName, bones[1].GetShape()->GetName());
}

TEST_F(SkeletonFileTest, ABoxCountBeyondTheDataRefusesTheFile)
{
    // The file claims 1000 boxes but holds 2, which is 48 bytes. Such a count refuses the file as
    // a whole, so no half-read skeleton may be left in the database.
    EXPECT_EQ(Load(SkeletonFile(1000, 2)), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("bone boxes"));
    EXPECT_EQ(mDatabase->FindFirstObjectOfClass(&Skeleton::StaticClassDescriptor), nullptr);
}

TEST_F(SkeletonFileTest, AShapeOfAnotherClassStaysEmpty)
{
    // The chest bone names the skeleton itself as its shape.
    Skeleton* skeleton = Load(SkeletonFile(0, 0, 2));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetBones()[1].GetShape(), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("is not of class CollisionResource"));
}

TEST_F(SkeletonFileTest, TheBoneSetsFileReplacesTheStoredSetsOnTheFullPass)
{
    Skeleton* skeleton = Load(SkeletonFile(0, 0));
    ASSERT_NE(skeleton, nullptr);
    // Put in place only after the load, so the load's own message cannot have used it and the two
    // passes sent below decide.
    mDevice->SetFile("chars/soldier/bonesets.CoreText", "  Head = head\r\n\r\n\tBody = root chest \r\n");

    SendPostLoad(skeleton, 0, mDatabase);
    EXPECT_EQ(skeleton->GetBoneSets().GetCount(), 2);
    EXPECT_EQ(skeleton->GetBoneSetName(0), "Upper") << "other passes leave the stored sets";

    SendPostLoad(skeleton, 1, mDatabase);
    ASSERT_EQ(skeleton->GetBoneSets().GetCount(), 2);
    EXPECT_EQ(skeleton->GetBoneSets()[0], "Head = head") << "lines are trimmed and empty ones skipped";
    EXPECT_EQ(skeleton->GetBoneSets()[1], "Body = root chest");
    // The same pass has rebuilt the masks from the new lines: Head is bit 0 and Body bit 1, so
    // Root and Chest read 2 and Head reads 1.
    EXPECT_EQ(Words(skeleton->GetBoneSetFlags()), (std::vector<uint32_t>{2, 2, 1}));
}

TEST_F(SkeletonFileTest, WithoutABoneSetsFileTheStoredSetsStaySilently)
{
    Skeleton* skeleton = Load(SkeletonFile(0, 0));
    ASSERT_NE(skeleton, nullptr);
    // Drops whatever the load reported, so the last check is about the full pass alone.
    SystemReportCapture::Clear();
    SendPostLoad(skeleton, 1, mDatabase);
    EXPECT_EQ(skeleton->GetBoneSetName(1), "All");
    EXPECT_EQ(Words(skeleton->GetBoneSetFlags()), (std::vector<uint32_t>{2, 3, 3}));
    EXPECT_TRUE(SystemReportCapture::Reports().empty());
}
