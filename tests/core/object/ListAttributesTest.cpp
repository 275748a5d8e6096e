/*
 * Exercises list attributes through one holder class whose lists are reached in different ways: as
 * a plain member, through a getter and setter, as a member with a setter, and in an extra block.
 * The fixture makes a holder with its defaults applied. The tests then work through attribute
 * names or records and look at the holder's arrays to see what changed. The setters log the reason
 * of each call, which tells writes that went through them from writes made straight into the
 * storage. Applying the defaults already logs one call.
 */
#include "core/object/ListAttributes.h"

#include "core/object/ClassRegistration.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/object/AttributeTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// One list of every kind: in members, behind accessors that record the reasons and lists they get, with a setter
// beside the member, and in the extra block.
class ListHolder : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ListHolder)

public:
    // The block hangs off a bare pointer that frees nothing by itself, so the destructor has to
    // hand it back through the descriptor.
    ~ListHolder() override { StaticClassDescriptor.FreeExtraBlock(this); }
    void** GetExtraBlock() override { return &mExtraBlock; }

    Array<Vector2>& GetPoints() { return mPoints; }
    void SetPoints(const Array<Vector2>& points, int reason)
    {
        mPoints = points;
        mPointReasons.push_back(reason);
        // Kept only to compare addresses. The list passed in may be gone once the setter returns,
        // so these pointers must not be followed.
        mPointLists.push_back(&points);
    }
    void SetLinks(const Array<AttrLink>& links, int reason)
    {
        mLinks = links;
        mLinkReasons.push_back(reason);
    }

    void* mExtraBlock = nullptr;
    Array<float> mFloats;
    Array<int32_t> mInts;
    Array<Vector2> mPoints;
    Array<Matrix4x4> mMatrices;
    Array<AttrLink> mLinks;
    std::vector<int> mPointReasons;
    std::vector<const void*> mPointLists;
    std::vector<int> mLinkReasons;
};

DROVMARK_DEFINE_CLASS(ListHolder, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Lists");
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "Floats", DROVMARK_MEMBER(mFloats));
    DROVMARK_LIST_ATTRIBUTE(IntListAttribute, "Ints", DROVMARK_MEMBER(mInts));
    // Reads get the array that GetPoints refers to, while writing a whole list calls SetPoints
    // with a reason.
    DROVMARK_LIST_ATTRIBUTE(Vector2ListAttribute, "Points", DROVMARK_ACCESSORS(GetPoints, SetPoints));
    DROVMARK_LIST_ATTRIBUTE(MatrixListAttribute, "Matrices", DROVMARK_MEMBER(mMatrices));
    // Whole lists are written through SetLinks, but single elements go straight into mLinks
    // without the setter hearing of it.
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Links", AttrLink, 12, DROVMARK_MEMBER_SETTER(mLinks, SetLinks));
    // Names no member: the array lies in the memory that mExtraBlock points to, so an object
    // without a block has no such list.
    DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "Block", DROVMARK_IN_BLOCK);
}

class ListAttributesTest : public ::testing::Test
{
protected:
    // Applying the defaults calls SetPoints and SetLinks once each with kAttributeReasonDefault,
    // so logs expected later start with that entry unless a test clears them. The fixture owns the
    // holder and deletes it in TearDown.
    void SetUp() override { mHolder = CreateWithDefaults<ListHolder>(); }
    void TearDown() override { delete mHolder; }

    // A name that is not found is reported here, but the test goes on and null is returned.
    AttributeRecord* Find(const char* name)
    {
        AttributeRecord* record = ListHolder::StaticClassDescriptor.FindAttribute(name);
        EXPECT_NE(record, nullptr) << name;
        return record;
    }
    std::string Text(const char* name)
    {
        String text;
        mHolder->GetAttributeText(name, text);
        return text.GetText();
    }

    WorldStateGuard mWorld;
    SystemReportCapture mReports;
    ListHolder* mHolder = nullptr;
};

} // namespace

TEST_F(ListAttributesTest, EachListNamesItsElementTypeWithTheListBit)
{
    struct Case
    {
        const char* name;
        uint32_t code;
        uint32_t form;
    };
    for (const Case& c :
         {Case{"Lists.Floats", 0xC64C4F41u, 0x40000004u}, Case{"Lists.Ints", 0xC94E5420u, 0x40000004u},
          Case{"Lists.Points", 0xC6564332u, 0x40000008u}, Case{"Lists.Matrices", 0xCD50524Au, 0x40000040u},
          Case{"Lists.Links", 0xC34F52C5u, 0x1000000Cu}, Case{"Lists.Block", 0xC64C4F41u, 0x40000004u}})
    {
        SCOPED_TRACE(c.name);
        AttributeRecord* record = Find(c.name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetTypeCode(), c.code);
        EXPECT_EQ(record->GetBinaryForm(), c.form);
        // Values pass as the address of the list.
        EXPECT_EQ(record->GetValueSize(), static_cast<int32_t>(sizeof(void*)));
        EXPECT_FALSE(record->IsDefaultValue(mHolder)) << "a list never equals its default";
        EXPECT_EQ(record->GetReferencedClass(), nullptr);
    }
    EXPECT_TRUE(Find("Lists.Block")->IsInBlock());
    EXPECT_EQ(Find("Lists.Block")->GetBlockSize(), static_cast<int32_t>(sizeof(Array<float>)));
    // The value of a list attribute is a pointer to the list, so the call fills in a pointer. It
    // must be the address of the member itself and not of a copy.
    Array<float>* floats = nullptr;
    ASSERT_TRUE(mHolder->GetAttributeValue("Lists.Floats", &floats, kTypeCodeFloatList));
    EXPECT_EQ(floats, &mHolder->mFloats);
}

TEST_F(ListAttributesTest, TextIsOneLinePerElementAndALineThatDoesNotConvertRefusesAll)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool converts;
        const char* written; // after the text, or the old value kept
    };
    // Empty lines make no element: "1\n\n2.5" gives two floats. A refused text changes nothing,
    // even if it starts well: the first line of "1 2\n1,2" converts, yet the list still reads "(7
    // 7)", the value set at the start of the round. Reading back also shows the normal form, with
    // "1 2" written as "(1 2)" and "4" as "4.0".
    const Case cases[] = {
        {"Lists.Floats", "1\n\n2.5", true, "1.0\n2.5\n"},
        {"Lists.Floats", "abc", true, "0.0\n"}, // a float line never fails
        {"Lists.Floats", "", true, ""},
        {"Lists.Ints", "3\n-4\n", true, "3\n-4\n"},
        {"Lists.Points", "1 2\n(3 0.5)\n", true, "(1 2)\n(3 0.5)\n"},
        {"Lists.Points", "1 2\n1,2", false, "(7 7)\n"},
        {"Lists.Matrices", "[1 0 0 5][0 1 0 6][0 0 1 7][0 0 0 1]", true, "[1 0 0 5][0 1 0 6][0 0 1 7][0 0 0 1]\n"},
        {"Lists.Matrices", "1 2 3", false, "[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1]\n"},
        {"Lists.Links", "0.5\n2", true, "0.5\n2.0\n"},
        {"Lists.Links", "0.5\nword", false, "9.0\n"},
        {"Lists.Block", "4\n5", true, "4.0\n5.0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " <- " + c.text);
        // A value to keep, should the text be refused.
        ASSERT_TRUE(mHolder->SetAttributeText("Lists.Points", "7 7"));
        ASSERT_TRUE(mHolder->SetAttributeText("Lists.Matrices", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
        ASSERT_TRUE(mHolder->SetAttributeText("Lists.Links", "9"));
        EXPECT_EQ(mHolder->SetAttributeText(c.name, c.text), c.converts);
        EXPECT_EQ(Text(c.name), c.written);
    }
    // Without an object there is no value: the text stays as it was.
    String text("kept");
    EXPECT_FALSE(Find("Lists.Floats")->ToText(nullptr, text));
    EXPECT_STREQ(text.GetText(), "kept");
}

TEST_F(ListAttributesTest, SettingAnElementGrowsTheListByTheArrayRule)
{
    AttributeRecord* floats = Find("Lists.Floats");
    float value = 2.5f;
    // The list is empty here, so writing index 9 gives it 10 elements, of which 0 to 8 are filled
    // with zero. The returned address points into the list's buffer and holds only until the list
    // grows again, which is why stored is not used after the next SetElement.
    float* stored = static_cast<float*>(floats->SetElement(mHolder, 9, &value));
    ASSERT_EQ(stored, &mHolder->mFloats[9]);
    EXPECT_EQ(mHolder->mFloats.GetCount(), 10);
    EXPECT_EQ(mHolder->mFloats.GetCapacity(), 13);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(mHolder->mFloats[i], 0.0f) << "new elements are zero";
    }
    // An element taken from the list itself survives the growth that moves the list.
    EXPECT_NE(floats->SetElement(mHolder, 40, floats->GetElementAddress(mHolder, 9)), nullptr);
    EXPECT_EQ(mHolder->mFloats[40], 2.5f);
    // Index 40 made the count 41, so 41 is the first index past the end. Asking for an address
    // never grows the list, unlike SetElement.
    EXPECT_EQ(floats->GetElementAddress(mHolder, 41), nullptr);
    EXPECT_EQ(floats->GetElementAddress(mHolder, -1), nullptr);
    EXPECT_EQ(floats->SetElement(mHolder, -1, &value), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("outside what a list can hold"));

    // From text: the element changes only when the text converts; the list grows either way.
    AttributeRecord* points = Find("Lists.Points");
    // Writing index 1 of an empty list makes two elements and leaves element 0 at (0, 0). The
    // refused "3,4" must then leave that element as it is.
    EXPECT_TRUE(points->SetElementFromText(mHolder, 1, "(3 4)"));
    EXPECT_FALSE(points->SetElementFromText(mHolder, 0, "3,4"));
    ASSERT_EQ(mHolder->mPoints.GetCount(), 2);
    EXPECT_EQ(mHolder->mPoints[0], Vector2(0, 0));
    EXPECT_EQ(mHolder->mPoints[1], Vector2(3, 4));
    AttributeRecord* links = Find("Lists.Links");
    EXPECT_TRUE(links->SetElementFromText(mHolder, 2, "1.5"));
    ASSERT_EQ(mHolder->mLinks.GetCount(), 3);
    EXPECT_EQ(mHolder->mLinks[2].mWeight, 1.5f);
    EXPECT_EQ(mHolder->mLinks[0], AttrLink()) << "new records are default-constructed";
    EXPECT_EQ(mHolder->mLinkReasons, std::vector<int>{kAttributeReasonDefault})
        << "elements are written directly: the setter heard only the default";

    // Single values have no elements.
    AttrBase::StaticClassDescriptor.EnsureRegistered();
    EXPECT_EQ(AttrBase::StaticClassDescriptor.FindAttribute("General.Radius")->GetElementAddress(mHolder, 0), nullptr);
}

TEST_F(ListAttributesTest, ResizingZeroesOrConstructsNewElementsAndRefusesNegativeCounts)
{
    AttributeRecord* floats = Find("Lists.Floats");
    ASSERT_TRUE(mHolder->SetAttributeText("Lists.Floats", "1\n2\n3"));
    floats->ResizeList(mHolder, 1);
    EXPECT_EQ(mHolder->mFloats.GetCapacity(), 3) << "shrinking keeps the buffer";
    // The buffer still has room for three elements, so the slot that held 2 may be used again. It
    // has to be zeroed for the old value not to show through.
    floats->ResizeList(mHolder, 3);
    ASSERT_EQ(mHolder->mFloats.GetCount(), 3);
    EXPECT_EQ(mHolder->mFloats[1], 0.0f) << "what the shrinking dropped does not come back";
    // A negative count is ignored and does not empty the list.
    floats->ResizeList(mHolder, -1);
    EXPECT_EQ(mHolder->mFloats.GetCount(), 3);

    AttrTarget target;
    mHolder->mLinks.Add(AttrLink(&target, 1.0f));
    AttributeRecord* links = Find("Lists.Links");
    links->ResizeList(mHolder, 2);
    ASSERT_EQ(mHolder->mLinks.GetCount(), 2);
    EXPECT_EQ(mHolder->mLinks[0].mTarget, &target);
    EXPECT_EQ(mHolder->mLinks[1], AttrLink());
}

TEST_F(ListAttributesTest, WritingMakesAnExactCopyAndLeavesTheStoredListAlone)
{
    Array<float> source;
    // Room for ten with only two elements in use tells an exact copy from one that takes over the
    // source's capacity: the stored list must end with a capacity of 2.
    source.Reserve(10);
    source.Add(1.0f);
    source.Add(2.0f);
    // As a list value is a pointer to the list, the calls below take the address of that pointer.
    Array<float>* value = &source;
    ASSERT_TRUE(mHolder->SetAttributeValue("Lists.Floats", &value, kTypeCodeFloatList));
    EXPECT_EQ(mHolder->mFloats, source);
    EXPECT_EQ(mHolder->mFloats.GetCapacity(), 2);

    // The stored list offered to itself stays as it is.
    AttributeRecord* floats = Find("Lists.Floats");
    Array<float>* own = nullptr;
    floats->GetValue(mHolder, &own);
    // Source and destination are the same array here. Emptying the destination before copying
    // would lose both elements.
    floats->SetValue(mHolder, &own, kAttributeReasonChange);
    EXPECT_EQ(mHolder->mFloats, source);

    // Copies compare equal, element by element.
    ListHolder* other = CreateWithDefaults<ListHolder>();
    EXPECT_FALSE(floats->ValuesEqual(mHolder, other));
    floats->CopyValue(mHolder, other, kAttributeReasonDefault);
    EXPECT_TRUE(floats->ValuesEqual(mHolder, other));
    // The counts still match at two, so only comparing the elements can find this difference.
    other->mFloats[1] = 3.0f;
    EXPECT_FALSE(floats->ValuesEqual(mHolder, other));
    // The fixture deletes only mHolder, so this second holder has to be deleted here.
    delete other;

    // Going back to the default gives up the buffer as well, so the capacity falls to 0, whereas
    // shrinking with ResizeList keeps it.
    floats->SetToDefault(mHolder, kAttributeReasonDefault);
    EXPECT_EQ(mHolder->mFloats.GetCount(), 0);
    EXPECT_EQ(mHolder->mFloats.GetCapacity(), 0);
}

TEST_F(ListAttributesTest, SettersHearReappliesAndReplacedReferences)
{
    // Accessors: the list is the getter's, every write goes through the setter with its reason.
    ASSERT_TRUE(mHolder->SetAttributeText("Lists.Points", "1 2"));
    // The first entry comes from the defaults applied in SetUp, the second from the text set
    // above.
    EXPECT_EQ(mHolder->mPointReasons, (std::vector<int>{kAttributeReasonDefault, kAttributeReasonChange}));
    mHolder->ReapplyAttributes();
    EXPECT_EQ(mHolder->mPointReasons.back(), kAttributeReasonReapply);
    EXPECT_NE(mHolder->mPointLists.back(), &mHolder->mPoints) << "the setter gets a copy it may empty its list for";
    ASSERT_EQ(mHolder->mPoints.GetCount(), 1);
    EXPECT_EQ(mHolder->mPoints[0], Vector2(1, 2));

    // Records pass references on to every element; the setter hears of the replacement with reason 2.
    AttrTarget oldTarget;
    AttrTarget newTarget;
    AttrTarget other;
    mHolder->mLinks.Add(AttrLink(&oldTarget, 1.0f));
    mHolder->mLinks.Add(AttrLink(&other, 2.0f));
    mHolder->mLinks.Add(AttrLink(&oldTarget, 3.0f));
    // Forgets the call made for the defaults, so the log holds only what the replacement causes.
    // Two of the three links change, yet the setter is called once for the whole list.
    mHolder->mLinkReasons.clear();
    mHolder->ReplaceReferences(&oldTarget, &newTarget);
    EXPECT_EQ(mHolder->mLinks[0].mTarget, &newTarget);
    EXPECT_EQ(mHolder->mLinks[1].mTarget, &other);
    EXPECT_EQ(mHolder->mLinks[2].mTarget, &newTarget);
    EXPECT_EQ(mHolder->mLinkReasons, (std::vector<int>{kAttributeReasonChange}));
    Array<CoreObject*> references;
    Find("Lists.Links")->CollectReferences(mHolder, references);
    // There is one reference per link and repeats are kept: newTarget, other, newTarget.
    ASSERT_EQ(references.GetCount(), 3);
    EXPECT_EQ(references[1], &other);
    // Plain lists hold no references.
    references.Clear(true);
    Find("Lists.Floats")->CollectReferences(mHolder, references);
    EXPECT_TRUE(references.IsEmpty());
}

TEST_F(ListAttributesTest, AListInTheExtraBlockLivesAndDiesWithTheBlock)
{
    AttributeRecord* block = Find("Lists.Block");
    EXPECT_EQ(block->GetElementAddress(mHolder, 0), nullptr);
    // Each index is one past the end, so the list grows a step at a time and the earlier elements
    // have to survive whenever its buffer moves.
    for (int i = 0; i < 100; ++i)
    {
        float value = static_cast<float>(i);
        ASSERT_NE(block->SetElement(mHolder, i, &value), nullptr);
    }
    EXPECT_EQ(*static_cast<float*>(block->GetElementAddress(mHolder, 99)), 99.0f);
    // An object without its block has no list: nothing is stored.
    ListHolder bare;
    float value = 1.0f;
    // bare was only constructed and never given its defaults, so its mExtraBlock is still null and
    // there is no array to grow.
    EXPECT_EQ(block->SetElement(&bare, 0, &value), nullptr);
    // The refused write to bare left the holder's own list alone: its first two elements, eight
    // characters of text, are still 0 and 1.
    EXPECT_EQ(Text("Lists.Block").substr(0, 8), "0.0\n1.0\n");
}
