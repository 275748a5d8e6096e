/*
 * Tests how lists and structures stored in an object file become attributes of an object. OfLink
 * and OfLists supply a record with a counted reference and a class that keeps its lists in
 * different places; the fixture registers that class and writes a second file for external links.
 * The load tests build a file with CoreFileWriter, some spoil its layout or bytes, and then they
 * check the objects in the database and the reports. The last test loads nothing and compares the
 * bytes of two ways to write one file.
 */
#include "core/objectfile/AttributeConversion.h"

#include "base/containers/TextUtilities.h"
#include "core/object/ListAttributes.h"
#include "core/objectfile/CoreStreamReader.h"
#include "tests/core/ObjectFileTestSupport.h"
#include "tools/corefile/CoreFileText.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace CoreFileType;

// A record of a weight and a counted reference to any object, read by its own binary read; its text is the weight.
struct OfLink : public CoreStruct
{
    OfLink() = default;
    // The copied pointer is shared, so the copy takes a count of its own, which its destructor
    // gives back.
    OfLink(const OfLink& other) : CoreStruct(other), mWeight(other.mWeight), mTarget(other.mTarget)
    {
        if (mTarget != nullptr)
        {
            mTarget->AddRef();
        }
    }
    // Goes through Retarget, so assigning a record to itself leaves the count where it was.
    OfLink& operator=(const OfLink& other)
    {
        Retarget(other.mTarget);
        mWeight = other.mWeight;
        return *this;
    }
    ~OfLink() override { Retarget(nullptr); }

    // Takes 8 bytes: the weight's word, copied bit for bit into the float, then the reference. The
    // reader is handed the address of mTarget, and the object is stored there once references are
    // resolved, so the record must not move or be destroyed before that.
    void ReadBinary(CoreStreamReader& reader) override
    {
        uint32_t bits = 0;
        reader.ReadAlignedWord(bits);
        std::memcpy(&mWeight, &bits, 4);
        reader.ReadObjectReference(reinterpret_cast<void**>(&mTarget), &CoreObject::StaticClassDescriptor, nullptr,
                                   true);
    }
    // The text holds the weight alone, so mTarget stays as it was.
    bool FromText(const String& text) override { return ParseFloat(text, mWeight); }
    bool ToText(String& text) const override { return FloatToText(mWeight, text); }
    // Retarget moves the count from the old object to the new one; a null newObject clears the
    // reference.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override
    {
        if (mTarget == oldObject)
        {
            Retarget(newObject);
        }
    }
    // Adds the plain pointer and takes no count for it.
    void CollectReferences(Array<CoreObject*>& list) override
    {
        if (mTarget != nullptr)
        {
            list.Add(mTarget);
        }
    }
    bool operator==(const OfLink& other) const { return mWeight == other.mWeight && mTarget == other.mTarget; }

    // Takes the new count before giving back the old one. With the same object on both sides and a
    // count of 1, the count goes 1, 2, 1; the other order would pass through 0 while the object is
    // still wanted. A null on either side skips that half.
    void Retarget(CoreObject* target)
    {
        if (target != nullptr)
        {
            target->AddRef();
        }
        if (mTarget != nullptr)
        {
            mTarget->Release();
        }
        mTarget = target;
    }

    float mWeight = 0.0f;
    CoreObject* mTarget = nullptr;
};

// The element width declared for Links, shared by the class's attribute and the layout entries of
// the files. The text description in the last test spells it as 12 and has to follow if it
// changes.
constexpr uint32_t kLinkWidth = 12;
using OfLinkAttribute = StructureAttribute<OfLink, 8>;

// Lists of every kind, in members, behind accessors and in the extra block, a structure in the block and one behind
// accessors, and a number after them all that lands only when every list before it was read in step.
class OfLists : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OfLists)

public:
    // The destructor's body runs before the members are destroyed, so mExtraBlock still exists
    // when the block is freed.
    ~OfLists() override { StaticClassDescriptor.FreeExtraBlock(this); }
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }
    void** GetExtraBlock() override { return &mExtraBlock; }

    // Hands out the list itself and not a copy, which lets a reader fill it in place. SetPoints
    // then logs the reason of each call, so a test can tell how often and why it ran.
    Array<Vector2>& GetPoints() { return mPoints; }
    void SetPoints(const Array<Vector2>& points, int reason)
    {
        mPoints = points;
        mPointReasons.push_back(reason);
    }
    // The getter is const and gives no place to write to, so a new value can only come in through
    // SetHidden, which copies the record.
    const OfLink& GetHidden() const { return mHidden; }
    void SetHidden(const OfLink& link, int) { mHidden = link; }
    // The result refers to the list inside the extra block and is valid only as long as that
    // block.
    const Array<float>& BlockFloats()
    {
        Array<float>* list = nullptr;
        GetAttributeValue("General.Block Floats", &list, kTypeCodeFloatList);
        return *list;
    }
    // Asks the attribute's descriptor where the record lies for this object, as there is no member
    // to name.
    const OfLink& BlockLink()
    {
        return *static_cast<OfLink*>(StaticClassDescriptor.FindAttribute("General.Block Link")->GetMemberAddress(this));
    }

    String mName;
    void* mExtraBlock = nullptr;
    Array<float> mLod;
    Array<int32_t> mFlags;
    Array<Vector2> mPoints;
    Array<Matrix4x4> mPoses;
    Array<OfLink> mLinks;
    OfLink mHidden;
    // The same as the attribute's default, and unlike the values the files store (42, 43, 5 and
    // 77), so a Tail that was not read shows up.
    int32_t mTail = -1;
    std::vector<int> mPointReasons;
};

DROVMARK_DEFINE_CLASS(OfLists, CoreObject)
{
    // The category becomes a prefix: "LOD Info" is "General.LOD Info" in the files and in lookups
    // by name.
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "LOD Info", DROVMARK_MEMBER(mLod));
    DROVMARK_LIST_ATTRIBUTE(IntListAttribute, "Flags", DROVMARK_MEMBER(mFlags));
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "Points", DROVMARK_ACCESSORS(GetPoints, SetPoints));
    DROVMARK_LIST_ATTRIBUTE(MatrixListAttribute, "Poses", DROVMARK_MEMBER(mPoses));
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Links", OfLink, kLinkWidth, DROVMARK_MEMBER(mLinks));
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "Block Floats", DROVMARK_IN_BLOCK);
    DROVMARK_ATTRIBUTE(OfLinkAttribute, "Block Link", DROVMARK_IN_BLOCK, OfLink());
    DROVMARK_ATTRIBUTE(OfLinkAttribute, "Hidden", DROVMARK_ACCESSORS(GetHidden, SetHidden), OfLink());
    DROVMARK_INT_ATTRIBUTE("Tail", mTail, -1);
}

// The second argument of SizeWord is the width of one element in bytes: 4 for a float, 8 for a
// Vector2, 64 for a matrix of 16 floats. The test that spoils counts numbers the lists by this
// order, from LOD Info as 0 to Block Floats as 5, so a list added in between shifts its slots.
// Hidden is left out here and gets a layout of its own in its test.
void AddListsLayout(CoreFileWriter::Record& record)
{
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.LOD Info", kFloatList, SizeWord(4, 4))
        .AddEntry("General.Flags", kIntList, SizeWord(4, 4))
        .AddEntry("General.Points", kVector2List, SizeWord(4, 8))
        .AddEntry("General.Poses", kMatrixList, SizeWord(4, 64))
        .AddEntry("General.Links", kRecordArray, SizeWord(1, kLinkWidth))
        .AddEntry("General.Block Floats", kFloatList, SizeWord(4, 4))
        .AddEntry("General.Block Link", kStructure, SizeWord(1, 8))
        .AddEntry("General.Tail", Code("INT "), SizeWord(4, 4));
}

std::vector<float> Floats(const Matrix4x4& m)
{
    return std::vector<float>(m.mElements, m.mElements + 16);
}

// Elements 12 to 14 open the last group of four: (1, 2, 3) gives 1 0 0 0, 0 1 0 0, 0 0 1 0, 1 2 3
// 1, as the text description below spells it out.
Matrix4x4 Translation(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.mElements[12] = x;
    m.mElements[13] = y;
    m.mElements[14] = z;
    return m;
}

// "Alpha" (file index 1) with two or three elements in every list, its records referring to "Beta" (file index 2,
// every list empty), to nothing and to "Far" in another file.
void WriteAlphaBeta(CoreFileWriter& writer)
{
    CoreFileWriter::Record& record = writer.AddRecord("OfLists");
    AddListsLayout(record);
    // Both matrices go into one flat run of 32 floats, which makes two elements at 16 floats each.
    std::vector<float> poses = Floats(Translation(1, 2, 3));
    std::vector<float> identity = Floats(Matrix4x4::Identity);
    poses.insert(poses.end(), identity.begin(), identity.end());
    // List values are flat numbers cut up by the element width, so the six floats of Points make
    // three points. Alpha names file index 2 before that object is read, so the reference can only
    // be filled in afterwards.
    record.AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Alpha"))
        .Set("General.LOD Info", CoreFileValue::Floats({10.0f, 25.5f}))
        .Set("General.Flags", CoreFileValue::Ints({1, -2, 3}))
        .Set("General.Points", CoreFileValue::Floats({0, 0, 1, 0, 1, 1}))
        .Set("General.Poses", CoreFileValue::Floats(poses))
        .Set("General.Links", CoreFileValue::Structs({CoreFileData().F32(0.5f).Reference(CoreFileReference::Local(2)),
                                                      CoreFileData().F32(2.0f).Reference(CoreFileReference::None()),
                                                      CoreFileData().F32(3.0f).Reference(
                                                          CoreFileReference::External("levels/far", "Far"))}))
        .Set("General.Block Floats", CoreFileValue::Floats({7.0f}))
        .Set("General.Block Link",
             CoreFileValue::Structs({CoreFileData().F32(0.25f).Reference(CoreFileReference::Local(2))}))
        .Set("General.Tail", CoreFileValue::Ints({42}));
    // A list without a value is stored empty. Block Link is a single structure and not a list, so
    // it gets its weight and reference even though it refers to nothing.
    record.AddObject(2)
        .Set("General.Name", CoreFileValue::Text("Beta"))
        .Set("General.Block Link",
             CoreFileValue::Structs({CoreFileData().F32(0.0f).Reference(CoreFileReference::None())}))
        .Set("General.Tail", CoreFileValue::Ints({43}));
}

class ListFileTest : public ObjectFileTest
{
protected:
    // The class has to be registered before a load can find it by the name in a record. Far's file
    // is only written here; a link to it is what brings it in.
    void SetUp() override
    {
        ObjectFileTest::SetUp();
        ClassRegistry::RegisterClass(&OfLists::StaticClassDescriptor);
        CoreFileWriter far;
        far.AddRecord("OfAll")
            .AddEntry("General.Name", Code("STR "), kText)
            .AddObject(1)
            .Set("General.Name", CoreFileValue::Text("Far"));
        WriteCore(far, "levels/far");
    }

    // Gives null when the database has no such object, which the failure tests rely on. The cast
    // down holds because the search is limited to the OfLists descriptor.
    OfLists* FindLists(const char* name)
    {
        return static_cast<OfLists*>(mDatabase->FindObject(&OfLists::StaticClassDescriptor, name, "", true));
    }
};

} // namespace

TEST_F(ListFileTest, ListsOfEveryKindLandWhereverTheyLive)
{
    CoreFileWriter writer;
    WriteAlphaBeta(writer);
    WriteCore(writer, "lists");

    Array<CoreObject*> loaded;
    ASSERT_TRUE(Load("lists", &loaded));
    OfLists* alpha = FindLists("Alpha");
    OfLists* beta = FindLists("Beta");
    OfAll* far = FindAll("Far");
    // Ends the test on a missing object, since the checks below go through all three pointers.
    ASSERT_TRUE(alpha != nullptr && beta != nullptr && far != nullptr);

    ASSERT_EQ(alpha->mLod.GetCount(), 2);
    EXPECT_EQ(alpha->mLod[0], 10.0f);
    EXPECT_EQ(alpha->mLod[1], 25.5f);
    ASSERT_EQ(alpha->mFlags.GetCount(), 3);
    EXPECT_EQ(alpha->mFlags[1], -2);
    ASSERT_EQ(alpha->mPoints.GetCount(), 3);
    EXPECT_EQ(alpha->mPoints[2], Vector2(1, 1));
    ASSERT_EQ(alpha->mPoses.GetCount(), 2);
    EXPECT_EQ(alpha->mPoses[0], Translation(1, 2, 3));
    EXPECT_EQ(alpha->mPoses[1], Matrix4x4::Identity);
    // The records' references resolve in place, local and external, counted by the records.
    ASSERT_EQ(alpha->mLinks.GetCount(), 3);
    EXPECT_EQ(alpha->mLinks[0].mWeight, 0.5f);
    EXPECT_EQ(alpha->mLinks[0].mTarget, beta);
    EXPECT_EQ(alpha->mLinks[1].mTarget, nullptr);
    EXPECT_EQ(alpha->mLinks[1].mWeight, 2.0f);
    EXPECT_EQ(alpha->mLinks[2].mTarget, far);
    // Far came in through the external link, and the flag marks that.
    EXPECT_TRUE(far->IsFlagged());
    ASSERT_EQ(alpha->BlockFloats().GetCount(), 1);
    EXPECT_EQ(alpha->BlockFloats()[0], 7.0f);
    // A structure in the extra block is read in place, so its reference resolves there too.
    EXPECT_EQ(alpha->BlockLink().mWeight, 0.25f);
    EXPECT_EQ(alpha->BlockLink().mTarget, beta);
    EXPECT_EQ(alpha->mTail, 42);
    EXPECT_EQ(beta->GetReferenceCount(), 4) << "database, loaded list, a record and the block's record";
    // The accessors' list was filled in place; its setter heard the default and the re-apply.
    EXPECT_EQ(alpha->mPointReasons, (std::vector<int>{kAttributeReasonDefault, kAttributeReasonReapply}));

    // Empty lists read nothing: the values after them still land.
    EXPECT_TRUE(beta->mLod.IsEmpty());
    EXPECT_TRUE(beta->mLinks.IsEmpty());
    EXPECT_TRUE(beta->BlockFloats().IsEmpty());
    EXPECT_EQ(beta->mTail, 43);
    ReleaseAll(loaded);
}

TEST_F(ListFileTest, ListsStoredAsTextConvertLineByLine)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("OfLists");
    // Links and Points are declared in the text form, so one string holds a whole list with one
    // element to a line.
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Links", kRecordArray, kText)
        .AddEntry("General.Points", kVector2List, kText)
        .AddEntry("General.Tail", Code("INT "), SizeWord(4, 4));
    // The blank line in "0.5\n\n2" makes no element, so two records come out. In Points the first
    // line converts and "1,2" does not, and the list ends up empty, not with one point. Neither
    // case fails the load, and Tail still lands.
    record.AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Texts"))
        .Set("General.Links", CoreFileValue::Text("0.5\n\n2"))
        .Set("General.Points", CoreFileValue::Text("1 2\n1,2"))
        .Set("General.Tail", CoreFileValue::Ints({5}));
    WriteCore(writer, "texts");

    ASSERT_TRUE(Load("texts"));
    OfLists* texts = FindLists("Texts");
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(texts->mLinks.GetCount(), 2);
    EXPECT_EQ(texts->mLinks[1].mWeight, 2.0f);
    EXPECT_TRUE(texts->mPoints.IsEmpty()) << "a line that does not convert refuses the whole text";
    EXPECT_EQ(texts->mTail, 5);
}

TEST_F(ListFileTest, ALostListIsSteppedOverAndALostRecordListFailsTheLoad)
{
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("OfLists");
    // The lists to step over differ in width: three floats take 12 bytes, three shorts 6 and two
    // doubles 16. A run of 6 bytes ends off a word boundary if it began on one, so the step has to
    // allow for alignment as well as for size.
    record.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("Old.Floats", kFloatList, SizeWord(4, 4))
        .AddEntry("Old.Shorts", Code("UNT2") | kListBit, SizeWord(2, 2))
        // Another element form: not copied into elements of another width.
        .AddEntry("General.Points", kVector2List, SizeWord(4, 12))
        .AddEntry("Old.Doubles", Code("DBLE") | kListBit, SizeWord(8, 8))
        .AddEntry("General.Tail", Code("INT "), SizeWord(4, 4));
    // Points gets one element of three floats, 12 bytes against the 8 of a Vector2, and is stepped
    // over like the lost lists.
    record.AddObject(1)
        .Set("General.Name", CoreFileValue::Text("Kept"))
        .Set("Old.Floats", CoreFileValue::Floats({1, 2, 3}))
        .Set("Old.Shorts", CoreFileValue::Halves({1, 2, 3}))
        .Set("General.Points", CoreFileValue::Floats({1, 2, 3}))
        .Set("Old.Doubles", CoreFileValue::Raw(std::string(16, '\x55')))
        .Set("General.Tail", CoreFileValue::Ints({77}));
    WriteCore(writer, "lost");
    ASSERT_TRUE(Load("lost"));
    OfLists* kept = FindLists("Kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->mTail, 77);
    EXPECT_TRUE(kept->mPoints.IsEmpty());

    // A record reads its own fields: one the class lost cannot be stepped over.
    CoreFileWriter records;
    // The object is given no value for Old.Links, yet the load has to fail: the layout entry is
    // enough.
    CoreFileWriter::Record& lost = records.AddRecord("OfLists");
    lost.AddEntry("General.Name", Code("STR "), kText).AddEntry("Old.Links", kRecordArray, SizeWord(1, kLinkWidth));
    lost.AddObject(1).Set("General.Name", CoreFileValue::Text("Gone"));
    WriteCore(records, "lostrecords");
    EXPECT_FALSE(Load("lostrecords"));
    EXPECT_TRUE(ReportsContain("Error in file format, attribute [Old.Links] of corestructs is incompatible with this "
                               "version of Core. Please reconvert your .Core files"));
    EXPECT_EQ(FindLists("Gone"), nullptr);
}

TEST_F(ListFileTest, ARecordListGivenTwiceIsRefused)
{
    // The second value would move the records that the first one's references are to be stored into.
    for (uint32_t secondForm : {SizeWord(1, kLinkWidth), kText})
    {
        SCOPED_TRACE(secondForm);
        CoreFileWriter writer;
        CoreFileWriter::Record& record = writer.AddRecord("OfLists");
        record.AddEntry("General.Name", Code("STR "), kText)
            .AddEntry("General.Links", kRecordArray, SizeWord(1, kLinkWidth))
            .AddEntry("General.Links", kRecordArray, secondForm);
        CoreFileWriter::Object& twice = record.AddObject(1).Set("General.Name", CoreFileValue::Text("Twice"));
        // The writer gives both entries the value of their name: a text entry takes the empty text.
        if (secondForm != kText)
        {
            twice.Set("General.Links",
                      CoreFileValue::Structs({CoreFileData().F32(1).Reference(CoreFileReference::Local(1))}));
        }
        // A second object with nothing wrong in it; the count of 0 below means that it has to go
        // too.
        record.AddObject(2).Set("General.Name", CoreFileValue::Text("Other"));
        WriteCore(writer, "twice");
        // Reports pile up from pass to pass, and without this the second pass could succeed on the
        // report of the first.
        ReportCapture::Reports().clear();
        EXPECT_FALSE(Load("twice"));
        EXPECT_TRUE(ReportsContain("attribute [General.Links] is given twice"));
        EXPECT_EQ(CountObjects(&CoreObject::StaticClassDescriptor), 0);
    }
}

TEST_F(ListFileTest, ListCountsTheDataCannotHoldAreRefusedBeforeTheListGrows)
{
    CoreFileWriter writer;
    WriteAlphaBeta(writer);
    std::string good;
    std::string error;
    CoreFileMap map;
    ASSERT_TRUE(writer.Build(good, error, &map));
    // Alpha's data begins with its count words, so slot n lies at counts + 4 * n; the word for
    // Links, slot 4, is 16 bytes in.
    const uint32_t counts = map.mRecords[0].mDataBlocks[0];

    // The count words of Alpha, one per list in layout order.
    struct Spoil
    {
        const char* list;
        uint32_t slot;
        uint32_t count;
    };
    // The counts fail in different ways. 4 is just one more than the three links written, and 1000
    // and 50 are plainly too many. 0x3fffffff floats come to 0xfffffffc bytes, which still fits 32
    // bits, while 0xffffffff points of 8 bytes would wrap to 0xfffffff8, so a check on the wrapped
    // product alone is not enough.
    for (const Spoil& spoil : {Spoil{"LOD Info", 0, 0x3fffffff}, Spoil{"Flags", 1, 1000},
                               Spoil{"Points", 2, 0xffffffff}, Spoil{"Poses", 3, 50}, Spoil{"Links", 4, 0x10000000},
                               Spoil{"Links", 4, 4}, Spoil{"Block Floats", 5, 0x7fffffff}})
    {
        SCOPED_TRACE(std::string(spoil.list) + " " + std::to_string(spoil.count));
        // Starts from the good bytes each time, so one wrong count is the only fault in the file.
        std::string bytes = good;
        // Lowest byte first: 1000, or 0x3e8, becomes e8 03 00 00.
        for (int i = 0; i < 4; ++i)
        {
            bytes[counts + 4 * spoil.slot + i] = static_cast<char>((spoil.count >> (8 * i)) & 0xff);
        }
        WriteBytes(bytes, "spoilt");
        ReportCapture::Reports().clear();
        EXPECT_FALSE(Load("spoilt"));
        // Beta may not stay either, although its own data is untouched.
        EXPECT_EQ(CountObjects(&CoreObject::StaticClassDescriptor), 0);
        EXPECT_FALSE(ReportCapture::Reports().empty());
    }
}

TEST_F(ListFileTest, AStructureBehindAccessorsTakesValuesButCannotKeepReferences)
{
    for (bool withReference : {false, true})
    {
        SCOPED_TRACE(withReference ? "with a reference" : "without");
        CoreFileWriter writer;
        CoreFileWriter::Record& record = writer.AddRecord("OfLists");
        record.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.Hidden", kStructure, SizeWord(1, 8));
        // With a reference, the object refers to itself as file index 1. That target exists, so
        // only the way Hidden is reached can make the load fail.
        record.AddObject(1)
            .Set("General.Name", CoreFileValue::Text(withReference ? "Linked" : "Plain"))
            .Set("General.Hidden", CoreFileValue::Structs({CoreFileData().F32(1.5f).Reference(
                                       withReference ? CoreFileReference::Local(1) : CoreFileReference::None())}));
        WriteCore(writer, "hidden");
        ReportCapture::Reports().clear();
        bool loaded = Load("hidden");
        EXPECT_EQ(loaded, !withReference);
        OfLists* hidden = FindLists(withReference ? "Linked" : "Plain");
        if (withReference)
        {
            // The value was read into a scratch copy that is gone when references are resolved.
            EXPECT_EQ(hidden, nullptr);
            EXPECT_TRUE(ReportsContain("reached through accessors"));
        }
        else
        {
            ASSERT_NE(hidden, nullptr);
            EXPECT_EQ(hidden->mHidden.mWeight, 1.5f);
        }
    }
}

TEST_F(ListFileTest, TheTextDescriptionWritesListsOfEveryKind)
{
    // Says the same as WriteAlphaBeta and AddListsLayout, in the same order, so the three have to
    // change together. Beta's lists are left out here just as they are there.
    const char* text = R"(record "OfLists"
entry "General.Name" string
entry "General.LOD Info" floatlist
entry "General.Flags" intlist
entry "General.Points" vec2list
entry "General.Poses" matrixlist
entry "General.Links" structlist 12
entry "General.Block Floats" floatlist
entry "General.Block Link" struct 8
entry "General.Tail" int
object 1
set "General.Name" "Alpha"
set "General.LOD Info" 10 25.5
set "General.Flags" 1 -2 3
set "General.Points" 0 0 1 0 1 1
set "General.Poses" 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
set "General.Links" { f32 0.5 ref 2 } { f32 2 ref none } { f32 3 ref extern "levels/far" "Far" }
set "General.Block Floats" 7
set "General.Block Link" { f32 0.25 ref 2 }
set "General.Tail" 42
object 2
set "General.Name" "Beta"
set "General.Block Link" { f32 0 ref none }
set "General.Tail" 43
)";
    CoreFileWriter fromText;
    std::string error;
    ASSERT_TRUE(ParseCoreFileText(text, fromText, error)) << error;
    std::string textBytes;
    ASSERT_TRUE(fromText.Build(textBytes, error)) << error;
    CoreFileWriter direct;
    WriteAlphaBeta(direct);
    std::string directBytes;
    ASSERT_TRUE(direct.Build(directBytes, error)) << error;
    // Comparing whole files also catches a difference in layout, order or padding that a load
    // might not show.
    EXPECT_EQ(textBytes, directBytes);
}
