/*
 * Registers the attribute test classes and gives their attributes names, storage and defaults.
 * Records reach a value in one of three ways: in a member, through a getter and setter pair, or in
 * an extra block that the object points to. The category goes in front of the name, so "Radius"
 * under "General" is looked up as "General.Radius". Parse and print helpers supply the texts of
 * the context and mode values, and the destructors give back what the members don't release by
 * themselves.
 */
#include "tests/core/object/AttributeTestClasses.h"

#include "base/containers/TextUtilities.h"
#include "core/object/CountedLists.h"

#include <cstring>

namespace
{
const char* const kContextNames[] = {"Unspecified", "Relaxed", "Cautious", "Aggressive", "Hurried", "Panic"};
// Must match the number of names above, as ParseContext and PrintContext use it as the bound of
// the table.
constexpr int32_t kContextCount = 6;

bool ParseContext(const String& text, int32_t& value)
{
    for (int32_t i = 0; i < kContextCount; ++i)
    {
        if (text.EqualsNoCase(kContextNames[i]))
        {
            value = i;
            return true;
        }
    }
    return false;
}

// mContext is -1 until a default or another value is written, so the range check keeps such a
// value from indexing the table.
bool PrintContext(int32_t value, String& text)
{
    if (value < 0 || value >= kContextCount)
    {
        text.Clear();
        return false;
    }
    text = kContextNames[value];
    return true;
}

// The two bits 0x3 as a word.
const char* const kModeNames[] = {"Off", "Low", "High", "Both"};

// Case matters here, unlike in ParseContext: "High" gives 2, "high" fails and leaves word
// untouched.
bool ParseMode(const String& text, uint32_t& word)
{
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (text == kModeNames[i])
        {
            word = i;
            return true;
        }
    }
    return false;
}

// The mask drops other bits of a shared word and keeps the index within the four names: 0x21 & 0x3
// = 1 prints "Low".
bool PrintMode(uint32_t word, String& text)
{
    text = kModeNames[word & 0x3];
    return true;
}

} // namespace

DROVMARK_DEFINE_CLASS(AttrTarget, CoreObject) {}

DROVMARK_DEFINE_CLASS(AttrStranger, CoreObject) {}

DROVMARK_DEFINE_TYPE_RECORD(AttrLink, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

bool AttrLink::ToText(String& text) const
{
    return FloatToText(mWeight, text);
}

// A point is enough to pass the check when IsNumber says no: "a.b" goes on to ParseFloat, whose
// result decides, while "abc" stops before mWeight is touched. mTarget isn't part of the text and
// stays as it was.
bool AttrLink::FromText(const String& text)
{
    // Only numbers.
    if (!text.IsNumber() && text.Find('.') < 0)
    {
        return false;
    }
    return ParseFloat(text, mWeight);
}

DROVMARK_DEFINE_CLASS(AttrBase, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("Radius", mRadius, 1.5f);
    DROVMARK_INT_ATTRIBUTE("Count", mCount, 3);
    DROVMARK_BOOL_ATTRIBUTE("Enabled", mEnabled, true);
    DROVMARK_ATTRIBUTE(UIntAttribute, "Group", DROVMARK_MEMBER(mGroup), 7u);
    DROVMARK_ATTRIBUTE(UInt16Attribute, "Short", DROVMARK_MEMBER(mShort), uint16_t(2));
    DROVMARK_ATTRIBUTE(UInt8Attribute, "Byte", DROVMARK_MEMBER(mByte), uint8_t(1));
    DROVMARK_ATTRIBUTE(CharAttribute, "Letter", DROVMARK_MEMBER(mLetter), 'q');
    DROVMARK_ATTRIBUTE(StringAttribute, "Label", DROVMARK_MEMBER(mLabel), String("none"));
    DROVMARK_ATTRIBUTE(PathAttribute, "File", DROVMARK_MEMBER(mFile), PathString("cache:a.core"));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(255, 255, 255));
    DROVMARK_ATTRIBUTE(Vector2Attribute, "Offset", DROVMARK_MEMBER(mOffset), Vector2(1, 2));
    DROVMARK_ATTRIBUTE(Vector3Attribute, "Position", DROVMARK_MEMBER(mPosition), Vector3(1, 2, 3));
    DROVMARK_ATTRIBUTE(FloatRangeAttribute, "Range", DROVMARK_MEMBER(mRange), FloatRange(-1, 1));
    DROVMARK_ATTRIBUTE(BoxAttribute, "Bounds", DROVMARK_MEMBER(mBounds), Box::Unit);
    DROVMARK_ATTRIBUTE(MatrixAttribute, "Orientation", DROVMARK_MEMBER(mOrientation), Matrix4x4::Identity);
    DROVMARK_ATTRIBUTE(PolygonAttribute, "Polygon", DROVMARK_MEMBER(mPolygon), SimplePolygon::Default);
    // Shares mFlags with "Mode" below, so their masks must not overlap. Both defaults together
    // make 0x20 | 0x1 = 0x21.
    DROVMARK_BIT_FLAG_ATTRIBUTE("Visible", DROVMARK_MEMBER(mFlags), 0x20, 0x20);
    DROVMARK_BIT_FLAG_TEXT_ATTRIBUTE("Mode", DROVMARK_MEMBER(mFlags), 0x3, 0x1, ParseMode, PrintMode);
    DROVMARK_ENUM_ATTRIBUTE("Context", DROVMARK_MEMBER(mContext), "SKCX", 2, ParseContext, PrintContext);
    DROVMARK_ATTRIBUTE_CATEGORY("Links");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Target", AttrTarget, DROVMARK_MEMBER(mTarget));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", AttrTarget, DROVMARK_MEMBER(mResource));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Receivers", CoreObject, DROVMARK_MEMBER(mReceivers));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Styles", AttrTarget, DROVMARK_MEMBER(mStyles));
    DROVMARK_ATTRIBUTE(AttrLinkAttribute, "Link", DROVMARK_MEMBER(mLink), AttrLink(nullptr, 0.5f));
}

AttrBase::~AttrBase()
{
    // The counted list is the class's to give back; the handle gives back the single reference.
    ReleaseAll(mStyles);
}

DROVMARK_DEFINE_CLASS(AttrDerived, AttrBase)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Motion");
    DROVMARK_ATTRIBUTE(FloatAttribute, "Speed", DROVMARK_ACCESSORS(GetSpeed, SetSpeed), 4.0f);
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Followers", CoreObject, DROVMARK_ACCESSORS(GetFollowers, SetFollowers));
    DROVMARK_BIT_FLAG_ATTRIBUTE("State", DROVMARK_ACCESSORS(GetState, SetState), 0x4, 0x4);
    // Changes the inherited default from 1.5 to 2.5 for this class; the value still lives in
    // AttrBase's mRadius.
    DROVMARK_ATTRIBUTE_DEFAULT("General.Radius", 2.5f);
}

DROVMARK_DEFINE_CLASS(AttrBlock, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Block");
    DROVMARK_ATTRIBUTE(BoolAttribute, "A", DROVMARK_IN_BLOCK, true);
    DROVMARK_ATTRIBUTE(IntAttribute, "B", DROVMARK_IN_BLOCK, 42);
    DROVMARK_ATTRIBUTE(UInt16Attribute, "C", DROVMARK_IN_BLOCK, uint16_t(7));
    DROVMARK_ATTRIBUTE(Vector2Attribute, "D", DROVMARK_IN_BLOCK, Vector2(1, 2));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("List", AttrTarget, DROVMARK_IN_BLOCK);
}

// mExtraBlock is a plain pointer, so the block wouldn't go with the object by itself. It has to be
// freed here: once this destructor is done, GetExtraBlock no longer resolves to this class.
AttrBlock::~AttrBlock()
{
    GetClassDescriptor()->FreeExtraBlock(this);
}

DROVMARK_DEFINE_CLASS(AttrBlockChild, AttrBlock)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Block");
    DROVMARK_ATTRIBUTE(StringAttribute, "Note", DROVMARK_IN_BLOCK, String("child"));
    DROVMARK_ATTRIBUTE_DEFAULT("Block.B", int32_t(99));
}

DROVMARK_DEFINE_CLASS(AttrAligned, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Block");
    DROVMARK_ATTRIBUTE(BoolAttribute, "A", DROVMARK_IN_BLOCK, false);
    // Packed right behind the single byte of "A", this list would start at offset 1; the matrix
    // after "C" has the same problem.
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("B", CoreObject, DROVMARK_IN_BLOCK);
    DROVMARK_ATTRIBUTE(UInt8Attribute, "C", DROVMARK_IN_BLOCK, uint8_t(0));
    DROVMARK_ATTRIBUTE(MatrixAttribute, "D", DROVMARK_IN_BLOCK, Matrix4x4::Identity);
    DROVMARK_ATTRIBUTE(CharAttribute, "E", DROVMARK_IN_BLOCK, 'e');
    DROVMARK_ATTRIBUTE(StringAttribute, "F", DROVMARK_IN_BLOCK, String("text"));
}

AttrAligned::~AttrAligned()
{
    GetClassDescriptor()->FreeExtraBlock(this);
}

// The class overrides no GetExtraBlock and has no pointer for a block, so "Lost" has a name and a
// default but no storage in the object.
DROVMARK_DEFINE_CLASS(AttrNoBlock, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Block");
    DROVMARK_ATTRIBUTE(StringAttribute, "Lost", DROVMARK_IN_BLOCK, String("default"));
}
