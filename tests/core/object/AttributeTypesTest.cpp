/*
 * Checks how attribute records describe members by type code, file form and size, and how they
 * carry values to and from text. Several tests make an object with CreateWithDefaults, write
 * through SetAttributeText, read back through Text and then look at the member itself, so an error
 * shared by parser and printer can still show. Tests that ask a StaticClassDescriptor without
 * first making an object call EnsureRegistered, because registration fills the attribute list.
 * Objects are made inside the tests that need them, so what one test writes does not reach the
 * next; the class descriptors are shared.
 */
#include "core/object/AttributeTypes.h"
#include "core/object/ReferenceAttributes.h"
#include "tests/core/object/AttributeTestClasses.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Lets unique_ptr own the raw pointer that CreateWithDefaults returns. The delete goes through a
// CoreObject pointer, so the same deleter fits the AttrBase and the AttrDerived holders below.
struct ObjectRelease
{
    void operator()(CoreObject* object) const { delete object; }
};

// Reads an attribute as text for comparison. The string starts as "untouched", so a getter that
// reports success without writing shows up in the caller's comparison. The check is an EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
std::string Text(SerializableObject* object, const char* name)
{
    String text("untouched");
    EXPECT_TRUE(object->GetAttributeText(name, text)) << name;
    return text.GetText();
}
} // namespace

// A type code is four ASCII letters with the first in the highest byte, and 0xffffffff stands for
// no binary form. In the General rows that do have a form, its low digits equal the size in
// memory: Bounds has 0x40000018, and 0x18 is 24. The Links rows part from this, since their
// targets are pointers in memory.
TEST(AttributeTypes, CodesAndObjectFileForms)
{
    AttrBase::StaticClassDescriptor.EnsureRegistered();
    AttrDerived::StaticClassDescriptor.EnsureRegistered();
    struct Case
    {
        const char* name;
        uint32_t code;
        uint32_t binaryForm;
        int32_t valueSize;
    };
    const Case cases[] = {
        {"General.Radius", 0x464C4F41, 0x40000004, 4},
        {"General.Count", 0x494E5420, 0x40000004, 4},
        {"General.Group", 0x55494E54, 0x40000004, 4},
        {"General.Short", 0x554E5432, 0x20000002, 2},
        {"General.Byte", 0x554E5431, 0x10000001, 1},
        {"General.Enabled", 0x424F4F4C, 0x10000001, 1},
        {"General.Visible", 0x424F4F4C, 0x40000004, 4},
        {"General.Letter", 0x43484152, 0xffffffff, 1},
        {"General.Label", 0x53545220, 0xffffffff, int32_t(sizeof(String))},
        {"General.File", 0x50415448, 0xffffffff, int32_t(sizeof(PathString))},
        {"General.Color", 0x52474241, 0x40000004, 4},
        {"General.Offset", 0x46564332, 0x40000008, 8},
        {"General.Position", 0x46564333, 0x4000000c, 12},
        {"General.Range", 0x46524E47, 0x40000008, 8},
        {"General.Bounds", 0x42424F58, 0x40000018, 24},
        {"General.Orientation", 0x4D50524A, 0x40000040, 64},
        {"General.Polygon", 0x53504C47, 0xffffffff, int32_t(sizeof(SimplePolygon))},
        {"General.Context", 0x534B4358, 0x10000004, 4},
        // The reference family: the file forms stay 4 bytes, the values in memory are host pointers.
        {"Links.Target", 0x43CF5245, 0x40000004, int32_t(sizeof(void*))},
        {"Links.Resource", 0x434FD245, 0x40000004, int32_t(sizeof(void*))},
        {"Links.Receivers", 0xC3CF5245, 0x40000004, int32_t(sizeof(void*))},
        {"Links.Styles", 0xC34FD245, 0x40000004, int32_t(sizeof(void*))},
        {"Links.Link", 0x434F52C5, 0x1000000c, int32_t(sizeof(AttrLink))},
    };
    for (const Case& c : cases)
    {
        // The lookup result is dereferenced on the next lines, so a missing name has to end the
        // test here instead of merely being counted.
        AttributeRecord* record = AttrBase::StaticClassDescriptor.FindAttribute(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->GetTypeCode(), c.code) << c.name;
        EXPECT_EQ(record->GetBinaryForm(), c.binaryForm) << c.name;
        EXPECT_EQ(record->GetValueSize(), c.valueSize) << c.name;
        // Ties two facts together for every row: a record names a referenced class exactly when
        // its code has a bit of the reference kind mask. A new reference type must set both or
        // neither.
        EXPECT_EQ(record->GetReferencedClass() != nullptr, (c.code & kTypeCodeReferenceKindMask) != 0) << c.name;
    }
    EXPECT_EQ(AttrBase::StaticClassDescriptor.FindAttribute("Links.Styles")->GetReferencedClass(),
              &AttrTarget::StaticClassDescriptor);
    // Pins the letter order: F, L, O, A are 0x46, 0x4C, 0x4F, 0x41, read from the top byte down.
    // Packing them the other way round would change every code in the table.
    EXPECT_EQ(MakeTypeCode("FLOA"), 0x464C4F41u);
}

// Two enumerations built alike except for their code show that the code decides the form: LAYO
// gets none, SRTM gets a 4-byte one. Both are made directly, without a class descriptor, and pass
// null for the functions that would supply texts.
TEST(AttributeTypes, EnumerationsStoredByNameHaveNoBinaryForm)
{
    EnumerationAttribute layers(nullptr, "Blend", 0, MakeTypeCode("LAYO"), 0, nullptr, nullptr);
    EnumerationAttribute sort(nullptr, "Sort", 0, MakeTypeCode("SRTM"), 0, nullptr, nullptr);
    EXPECT_EQ(layers.GetBinaryForm(), 0xffffffffu);
    EXPECT_EQ(sort.GetBinaryForm(), 0x10000004u);
    // Without its class's functions an enumeration has no text.
    String text("x");
    EXPECT_FALSE(sort.ToText(nullptr, text));
    // The string held "x" before the call, so a refused conversion still clears its output.
    EXPECT_EQ(text, "");
}

// Sets each text, compares the printed form, then feeds that printed form back in and expects the
// same print again. The second pass matters where input and output differ: "3" prints as "3.0",
// and "3.0" must then print as itself.
TEST(AttributeTypes, TextRoundTrips)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    struct Case
    {
        const char* name;
        const char* text;
        const char* expected;
    };
    // The rows run in order on one object, so several rows for one attribute overwrite each other
    // and the checks after the loop see the last one. The four Range rows end with "[1, x]", which
    // leaves 1 and 0. Adding or moving a row can therefore change what those checks must expect.
    const Case cases[] = {
        {"General.Radius", "2.5", "2.5"},
        {"General.Radius", "3", "3.0"},
        {"General.Count", "-7", "-7"},
        {"General.Group", "4000000000", "4000000000"},
        {"General.Short", "65537", "1"}, // cut to 16 bits
        {"General.Byte", "300", "44"},   // cut to 8 bits
        {"General.Enabled", "no", "False"},
        {"General.Enabled", "YES", "True"},
        {"General.Letter", "xyz", "x"},
        {"General.Label", "hello world", "hello world"},
        {"General.File", "cache:levels/town.core", "cache:levels/town.core"},
        {"General.Color", "#FF000080", "#FF000080"},
        {"General.Color", "0 1 0", "#00FF00FF"},
        {"General.Offset", "(1 0.5)", "(1 0.5)"},
        {"General.Position", "(4 -5 6.25)", "(4 -5 6.25)"},
        {"General.Range", "[2, 30]", "[2.0, 30.0]"},
        {"General.Range", "  7.5  ", "7.5"},
        {"General.Range", "[30, 2]", "[30.0, 2.0]"},
        {"General.Range", "[1, x]", "[1.0, 0.0]"},
        {"General.Bounds", "(0, 0, 0) - (1, 2, 3)", "(0.000000, 0.000000, 0.000000) - (1.000000, 2.000000, 3.000000)"},
        {"General.Orientation", "[1 0 0 0][0 2 0 0][0 0 1 0][5 6 7 1]", "[1 0 0 0][0 2 0 0][0 0 1 0][5 6 7 1]"},
        {"General.Polygon", "(0 0 0);(1 0 0);(0 1 0)", "(0 0 0);(1 0 0);(0 1 0);"},
        {"General.Visible", "false", "False"},
        {"General.Visible", "on", "True"},
        {"General.Mode", "High", "High"},
        {"General.Context", "aggressive", "Aggressive"},
        {"Links.Link", "0.25", "0.25"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(object->SetAttributeText(c.name, String(c.text))) << c.name << " " << c.text;
        EXPECT_EQ(Text(object.get(), c.name), c.expected) << c.name;
        // The text written reads back as the same value.
        EXPECT_TRUE(object->SetAttributeText(c.name, String(c.expected))) << c.name;
        EXPECT_EQ(Text(object.get(), c.name), c.expected) << c.name;
    }
    // Looks past the text at the stored members. "65537" is 0x10001, whose low 16 bits are 1; the
    // range keeps its ends in the order given, without sorting; "Aggressive" is stored as 3.
    EXPECT_EQ(object->mShort, 1);
    EXPECT_EQ(object->mRange, FloatRange(1.0f, 0.0f));
    EXPECT_EQ(object->mContext, 3);
    EXPECT_EQ(object->mLink.mWeight, 0.25f);
}

// Each attribute gets one text it must refuse, and both its printed value and its members must
// stay as CreateWithDefaults left them.
TEST(AttributeTypes, BadTextsKeepTheValue)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    // This array and badTexts are parallel: entry i of one belongs to entry i of the other, as
    // "[5]" does to General.Range. The loop counts by this array alone, so an entry added here
    // needs its partner at the same place below.
    const char* const names[] = {"General.Enabled", "General.Color",   "General.Offset",  "General.Position",
                                 "General.Range",   "General.Bounds",  "General.Polygon", "General.Visible",
                                 "General.Mode",    "General.Context", "Links.Link"};
    const char* const badTexts[] = {"2",       "0 0",   "(1)",    "(1 2 3) x", "[5]",  "(1, 2, 3)",
                                    "nothing", "maybe", "Middle", "Reckless",  "heavy"};
    for (int i = 0; i < int(std::size(names)); ++i)
    {
        std::string before = Text(object.get(), names[i]);
        EXPECT_FALSE(object->SetAttributeText(names[i], String(badTexts[i]))) << names[i];
        EXPECT_EQ(Text(object.get(), names[i]), before) << names[i];
    }
    // The members themselves are untouched, also where a parser fills a value piece by piece.
    EXPECT_EQ(object->mPosition, Vector3(1, 2, 3));
    EXPECT_TRUE(AttributeValuesEqual(object->mBounds, Box::Unit));
    EXPECT_EQ(object->mRange, FloatRange(-1, 1));
    // Visible and Mode share this word: 0x20 is Visible set and 0x1 is Mode's Low, together 0x21.
    // Refusing "maybe" and "Middle" must leave both parts alone.
    EXPECT_EQ(object->mFlags, 0x21u);
}

// With a null object, ToText prints the record's default instead of a member. References print as
// empty text and still return true, unlike the enumeration without functions, which returns false.
TEST(AttributeTypes, DefaultTextWithoutAnObject)
{
    AttrDerived::StaticClassDescriptor.EnsureRegistered();
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"General.Radius", "2.5"}, // the subclass's default
        {"General.Label", "none"},       {"General.Visible", "True"}, {"General.Mode", "Low"},
        {"General.Context", "Cautious"}, {"Motion.Speed", "4.0"},     {"Links.Target", ""},
        {"Links.Receivers", ""},
    };
    for (const Case& c : cases)
    {
        // Starts non-empty so that the rows expecting an empty text prove the string was written.
        String text("x");
        EXPECT_TRUE(AttrDerived::StaticClassDescriptor.FindAttribute(c.name)->ToText(nullptr, text)) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
    String text;
    // The base still answers 1.5 while the subclass answers 2.5, so giving a subclass its own
    // default must not alter the record in the parent's list.
    AttrBase::StaticClassDescriptor.FindAttribute("General.Radius")->ToText(nullptr, text);
    EXPECT_EQ(text, "1.5");
}

// Visible is the bit 0x20 of a word it shares with other attributes. Every write has to combine
// the new bit with the bits outside the mask, and reads and default checks have to ignore those
// outside bits.
TEST(AttributeTypes, BitFlagWritesOnlyItsMask)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    AttributeRecord* visible = object->FindAttribute("General.Visible");
    object->mFlags = 0x3;
    uint32_t word = 0x20;
    // The value passed for a flag is a whole word, already in the position of its mask, not a
    // bool. Here 0x3 with 0x20 written becomes 0x23.
    visible->SetValue(object.get(), &word, kAttributeReasonChange);
    EXPECT_EQ(object->mFlags, 0x23u);
    String text;
    visible->ToText(object.get(), text);
    EXPECT_EQ(text, "True");
    EXPECT_TRUE(visible->FromText(object.get(), String("false"), kAttributeReasonChange));
    EXPECT_EQ(object->mFlags, 0x3u);
    visible->ToText(object.get(), text);
    EXPECT_EQ(text, "False");
    // The default is the bit set, and "false" has just cleared it; the remaining 0x3 plays no part
    // in the answer.
    EXPECT_FALSE(visible->IsDefaultValue(object.get()));

    // Reading gives the masked word; the default is a word as well.
    object->mFlags = 0xff;
    uint32_t read = 0;
    visible->GetValue(object.get(), &read);
    EXPECT_EQ(read, 0x20u);
    uint32_t defaultWord = 0;
    EXPECT_TRUE(visible->GetDefaultValue(&defaultWord));
    EXPECT_EQ(defaultWord, 0x20u);
    // The bit was already set, so the word must come out as 0xff again. A write that stored just
    // the default word would leave 0x20.
    visible->SetToDefault(object.get(), kAttributeReasonDefault);
    EXPECT_EQ(object->mFlags, 0xffu);
    EXPECT_TRUE(visible->IsDefaultValue(object.get()));

    // A two-bit flag with its own text functions writes the masked word they produce.
    object->mFlags = 0x20;
    // Mode covers the two bits 0x3. "Both" turns 0x20 into 0x23, and "Low" then clears 0x2 and
    // keeps 0x1, giving 0x21. Visible's bit survives both writes.
    EXPECT_TRUE(object->SetAttributeText("General.Mode", String("Both")));
    EXPECT_EQ(object->mFlags, 0x23u);
    EXPECT_TRUE(object->SetAttributeText("General.Mode", String("Low")));
    EXPECT_EQ(object->mFlags, 0x21u);
}

// When a flag has a setter, the setter gets the masked word and the reason, and the object records
// both. The recorded lists show which calls took place, which the final state alone could not.
TEST(AttributeTypes, BitFlagSetterReceivesTheMaskedWord)
{
    std::unique_ptr<AttrDerived, ObjectRelease> object(CreateWithDefaults<AttrDerived>());
    // The default 0x4 went through the setter with reason 0.
    EXPECT_EQ(object->mStateWords, (std::vector<uint32_t>{0x4}));
    EXPECT_EQ(object->mStateReasons, (std::vector<int>{0}));
    // Assigned directly, so no setter call is recorded for it. The text "false" then sends the
    // word 0 with reason 2, and the state goes from 0x7 to 0x3: the bit 0x4 is cleared and its
    // neighbours stay.
    object->mState = 0x7;
    EXPECT_TRUE(object->SetAttributeText("Motion.State", String("false")));
    EXPECT_EQ(object->mStateWords.back(), 0u);
    EXPECT_EQ(object->mStateReasons.back(), 2);
    EXPECT_EQ(object->mState, 0x3u);
}

// Calls the parser and printer directly. Without a bracket one number fills both ends, and equal
// ends print as a single number, so " \t7.5 " comes back as "7.5". Text that is not a number
// counts as 0, as in "abc" and the second end of "[1, x]"; a bracket holding a single number is
// refused.
TEST(AttributeTypes, FloatRangeText)
{
    struct Case
    {
        const char* text;
        bool ok;
        FloatRange range;
        const char* written;
    };
    const Case cases[] = {
        {"[2, 30]", true, {2, 30}, "[2.0, 30.0]"},
        {" \t7.5 ", true, {7.5f, 7.5f}, "7.5"},
        {"[5]", false, {9, 9}, "9.0"},
        {"[1, x]", true, {1, 0}, "[1.0, 0.0]"},
        {"[ 30 ,\t2 ]", true, {30, 2}, "[30.0, 2.0]"},
        {"abc", true, {0, 0}, "0.0"},
    };
    for (const Case& c : cases)
    {
        // Starts at a value none of the accepted rows produce, so the refused "[5]" can be seen to
        // leave the range alone and the accepted rows to have written it.
        FloatRange range(9, 9);
        EXPECT_EQ(ParseFloatRange(String(c.text), range), c.ok) << c.text;
        EXPECT_EQ(range, c.range) << c.text;
        String text;
        EXPECT_TRUE(FloatRangeToText(range, text));
        EXPECT_EQ(text, c.written) << c.text;
    }
    EXPECT_EQ(FloatRange(), FloatRange(0, 0));
}

// Two objects made alike must compare equal in every attribute of the class, inherited ones
// included. Afterwards single members of b are changed, and the matching records have to notice.
TEST(AttributeTypes, ValuesEqualAndIsDefault)
{
    std::unique_ptr<AttrBase, ObjectRelease> a(CreateWithDefaults<AttrBase>());
    std::unique_ptr<AttrBase, ObjectRelease> b(CreateWithDefaults<AttrBase>());
    for (AttributeRecord* record : AttrBase::StaticClassDescriptor.GetAttributes())
    {
        EXPECT_TRUE(record->ValuesEqual(a.get(), b.get())) << record->GetQualifiedName().GetText();
        // A reference record does not report its value as default, even in a freshly made object,
        // so the expectation flips for codes with a reference bit.
        bool isReference = (record->GetTypeCode() & kTypeCodeReferenceKindMask) != 0;
        // "Name" and "Parent" of CoreObject read through accessors whose values are the defaults too.
        EXPECT_EQ(record->IsDefaultValue(a.get()), !isReference) << record->GetQualifiedName().GetText();
    }
    // Touches one coordinate of the box, appends one polygon point and takes the flag word from
    // 0x21 to 0x1. That last step clears Visible and leaves Mode's bits as they were.
    b->mBounds.mMax.z = 2;
    b->mPolygon.AddPoint(Vector3(1, 1, 1));
    b->mFlags = 0x1;
    EXPECT_FALSE(AttrBase::StaticClassDescriptor.FindAttribute("General.Bounds")->ValuesEqual(a.get(), b.get()));
    EXPECT_FALSE(AttrBase::StaticClassDescriptor.FindAttribute("General.Polygon")->ValuesEqual(a.get(), b.get()));
    EXPECT_FALSE(AttrBase::StaticClassDescriptor.FindAttribute("General.Visible")->ValuesEqual(a.get(), b.get()));
    // The flag words now differ, 0x21 against 0x1, but under Mode's mask both give 0x1. Comparing
    // whole words would fail here.
    EXPECT_TRUE(AttrBase::StaticClassDescriptor.FindAttribute("General.Mode")->ValuesEqual(a.get(), b.get()));
    EXPECT_FALSE(AttrBase::StaticClassDescriptor.FindAttribute("General.Bounds")->IsDefaultValue(b.get()));
}

// Brackets are optional and may be doubled, and spaces or tabs may separate groups, but the text
// needs exactly sixteen numbers on one line. Fifteen, seventeen, a newline between groups,
// trailing letters or an unfinished exponent are refused.
TEST(AttributeTypes, MatrixTextsReadByGroupsOfFourOnOneLine)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    const char* const identity = "[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1]";
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Each text is set over a held translation, so an accepted text must give the identity and a refused one keep it.
    const Case cases[] = {
        {identity, true},
        {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", true},
        {"[[1 0 0 0]] [0 1 0 0]  [0 0 1 0]\t[0 0 0 1]", true},
        {"1e0 0 0 0 0 +1 0 0 0 0 1.0 0 0 0 0 10E-1", true},
        {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0", false},
        {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0", false},
        {"[1 0 0 0][0 1 0 0]\n[0 0 1 0][0 0 0 1]", false},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1] x", false},
        {"[1 0 0 0][0 1 0 0][0 0 1 0][0 0 0 1e", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        // Sets the translation again before each row, because an accepted row replaces it with the
        // identity. It is an ASSERT since the comparison below means nothing if this write fails.
        ASSERT_TRUE(object->SetAttributeText("General.Orientation", String("[1 0 0 5][0 1 0 6][0 0 1 7][0 0 0 1]")));
        EXPECT_EQ(object->SetAttributeText("General.Orientation", String(c.text)), c.accepted) << c.text;
        EXPECT_EQ(Text(object.get(), "General.Orientation"),
                  c.accepted ? identity : "[1 0 0 5][0 1 0 6][0 0 1 7][0 0 0 1]")
            << c.text;
    }
    // The last row was refused, so the translation is still held. The text lists the matrix
    // transposed to its storage: the 6 is the fourth number of the second group, yet it lands in
    // element 13, the second of the fourth group of four.
    EXPECT_EQ(object->mOrientation.mElements[13], 6.0f) << "the translation lies in elements 12 to 14";
}

// In C++ 0.0f == -0.0f is true although their bits differ. The box compares equal by that rule,
// while the matrix must tell the two apart, so the two comparisons cannot be merged into one.
TEST(AttributeTypes, NegativeZeroDiffersInAMatrixButNotInABox)
{
    std::unique_ptr<AttrBase, ObjectRelease> a(CreateWithDefaults<AttrBase>());
    std::unique_ptr<AttrBase, ObjectRelease> b(CreateWithDefaults<AttrBase>());
    // Both matrices start from the same constant, so the sign of element 1 is the sole difference.
    a->mOrientation = Matrix4x4::Identity;
    b->mOrientation = Matrix4x4::Identity;
    b->mOrientation.mElements[1] = -0.0f;
    a->mBounds.mMin.x = 0.0f;
    b->mBounds.mMin.x = -0.0f;
    EXPECT_FALSE(AttrBase::StaticClassDescriptor.FindAttribute("General.Orientation")->ValuesEqual(a.get(), b.get()));
    EXPECT_TRUE(AttrBase::StaticClassDescriptor.FindAttribute("General.Bounds")->ValuesEqual(a.get(), b.get()));
}

// The qualified name is category, dot, name, or the bare name when the category is null. The
// result has the sign of strcmp with the record's own name on the left: "General.Color" sorts
// before "Material.Alpha", and after its own prefix "General".
TEST(AttributeTypes, QualifiedNamesCompareAsStrcmp)
{
    BoolAttribute general("General", "Color", 0, false);
    BoolAttribute bare(nullptr, "Hidden", 0, false);
    EXPECT_EQ(general.GetQualifiedName(), "General.Color");
    EXPECT_EQ(bare.GetQualifiedName(), "Hidden");
    EXPECT_EQ(general.CompareQualifiedName("General.Color"), 0);
    EXPECT_LT(general.CompareQualifiedName("Material.Alpha"), 0);
    EXPECT_GT(general.CompareQualifiedName("General"), 0);
    EXPECT_LT(general.CompareQualifiedName("General.Colors"), 0);
    EXPECT_LT(general.CompareQualifiedName("General.Color "), 0); // the shorter name sorts first
    EXPECT_LT(bare.CompareQualifiedName("hidden"), 0);            // case counts
    EXPECT_EQ(bare.CompareQualifiedName("Hidden"), 0);
}

// A structure used as an attribute value carries run-time type information through its CoreStruct
// base, so it can be cast up and back down from a base pointer, const or not.
TEST(AttributeTypes, StructureValuesAreCoreStructs)
{
    AttrLink link(nullptr, 1.0f);
    EXPECT_STREQ(CoreStruct::StaticRttiNode.GetName(), "CoreStruct");
    EXPECT_TRUE(CoreStruct::StaticRttiNode.IsAbstract());
    EXPECT_EQ(RttiCast<CoreStruct>(&link), static_cast<CoreStruct*>(&link));
    CoreStruct* base = &link;
    EXPECT_EQ(RttiCast<AttrLink>(base), &link);
    EXPECT_EQ(RttiCast<const AttrLink>(static_cast<const CoreStruct*>(base)), &link);
    // Asked through the base pointer, the object must answer with the derived node; the downcasts
    // above depend on that.
    EXPECT_EQ(base->GetRttiNode(), &AttrLink::StaticRttiNode);
    // The base's reference operations do nothing; a copy copies the derived fields only.
    AttrLink copy(link);
    EXPECT_TRUE(copy == link);
}
