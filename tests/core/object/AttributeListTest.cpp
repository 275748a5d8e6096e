#include "core/object/ClassDescriptor.h"
#include "core/object/ReferenceAttributes.h"
#include "tests/core/object/AttributeTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct ObjectRelease
{
    void operator()(CoreObject* object) const { delete object; }
};

std::vector<std::string> QualifiedNames(const SerializableClassDescriptor& descriptor)
{
    std::vector<std::string> names;
    for (const AttributeRecord* record : descriptor.GetAttributes())
    {
        names.push_back(record->GetQualifiedName().GetText());
    }
    return names;
}

// A descriptor of its own, parented to CoreObject, for lists built by hand.
struct HandDescriptor
{
    HandDescriptor() : node("Hand", 8, false, nullptr)
    {
        ClassDescriptor::SetCurrentCategory(nullptr);
        descriptor.SetCreateFunction(nullptr, &node);
        descriptor.SetClassName("Hand", 8);
    }
    RttiNode node;
    CoreClassDescriptor descriptor{&ClassDescriptor::EmptyInit};
};
} // namespace

TEST(AttributeList, SortedByQualifiedName)
{
    HandDescriptor hand;
    SerializableClassDescriptor& d = hand.descriptor;
    ClassDescriptor::SetCurrentCategory("Material");
    d.AddFloatAttribute(0, "Alpha", 1.0f);
    ClassDescriptor::SetCurrentCategory("General");
    d.AddFloatAttribute(0, "Color", 1.0f);
    ClassDescriptor::SetCurrentCategory(nullptr);
    d.AddBoolAttribute(0, "Hidden", false);
    d.AddIntAttribute(0, "Alpha", 0);
    ClassDescriptor::SetCurrentCategory("General");
    d.AddIntAttribute(0, "Color", 2);
    ClassDescriptor::SetCurrentCategory(nullptr);
    // A bare name sorts by its bytes among the qualified ones; the same name twice is listed twice, in adding order.
    EXPECT_EQ(QualifiedNames(d),
              (std::vector<std::string>{"Alpha", "General.Color", "General.Color", "Hidden", "Material.Alpha"}));
    EXPECT_EQ(d.GetAttributes()[1]->GetTypeCode(), kTypeCodeInt);
    EXPECT_EQ(d.FindAttributeIndex("General.Color"), 1);
    EXPECT_EQ(d.FindAttribute("General.Color"), d.GetAttributes()[1]);
    EXPECT_EQ(d.FindAttributeIndex("Material.Alpha"), 4);
    EXPECT_EQ(d.FindAttributeIndex("Alpha"), 0);
    EXPECT_EQ(d.FindAttributeIndex("General"), -1);
    EXPECT_EQ(d.FindAttributeIndex("general.color"), -1);
    EXPECT_EQ(d.FindAttributeIndex("Zebra"), -1);
    EXPECT_EQ(d.FindAttributeIndex(nullptr), -1);
    EXPECT_EQ(d.FindAttribute("Nothing"), nullptr);
    for (AttributeRecord* record : d.GetAttributes())
    {
        EXPECT_EQ(record->GetHolderCount(), 1);
    }
}

TEST(AttributeList, InheritedRecordsAreSharedUntilADefaultChanges)
{
    AttrDerived::StaticClassDescriptor.EnsureRegistered();
    const CoreClassDescriptor& base = AttrBase::StaticClassDescriptor;
    const CoreClassDescriptor& derived = AttrDerived::StaticClassDescriptor;
    AttributeRecord* baseRadius = base.FindAttribute("General.Radius");
    AttributeRecord* derivedRadius = derived.FindAttribute("General.Radius");
    // The changed default lives in a copy of the subclass's own; the parent keeps its record and default.
    ASSERT_NE(baseRadius, derivedRadius);
    EXPECT_EQ(baseRadius->GetHolderCount(), 1);
    EXPECT_EQ(derivedRadius->GetHolderCount(), 1);
    float value = 0;
    EXPECT_TRUE(baseRadius->GetDefaultValue(&value));
    EXPECT_EQ(value, 1.5f);
    EXPECT_TRUE(derivedRadius->GetDefaultValue(&value));
    EXPECT_EQ(value, 2.5f);
    // The copy is the same kind of record at the same place.
    EXPECT_EQ(derivedRadius->GetTypeCode(), kTypeCodeFloat);
    EXPECT_EQ(derivedRadius->GetLocation(), baseRadius->GetLocation());
    EXPECT_STREQ(derivedRadius->GetCategory(), "General");
    // Everything else inherited is the parent's record, held by both.
    AttributeRecord* count = base.FindAttribute("General.Count");
    EXPECT_EQ(derived.FindAttribute("General.Count"), count);
    EXPECT_EQ(count->GetHolderCount(), 2);

    std::unique_ptr<AttrBase, ObjectRelease> parentObject(CreateWithDefaults<AttrBase>());
    std::unique_ptr<AttrDerived, ObjectRelease> childObject(CreateWithDefaults<AttrDerived>());
    EXPECT_EQ(parentObject->mRadius, 1.5f);
    EXPECT_EQ(childObject->mRadius, 2.5f);
}

TEST(AttributeList, SetAttributeDefaultOfAnUnknownNameChangesNothing)
{
    SystemReportCapture reports;
    HandDescriptor hand;
    hand.descriptor.AddIntAttribute(0, "Count", 1);
    int32_t value = 5;
    EXPECT_EQ(hand.descriptor.SetAttributeDefault("General.Count", &value), -1);
    EXPECT_TRUE(SystemReportCapture::Contains("General.Count"));
    // A value of another type than the attribute's is refused as well.
    float wrong = 2.0f;
    EXPECT_EQ(hand.descriptor.SetAttributeDefault("Count", &wrong), -1);
    int32_t stored = 0;
    hand.descriptor.GetAttributes()[0]->GetDefaultValue(&stored);
    EXPECT_EQ(stored, 1);
    // An unshared record is changed in place.
    AttributeRecord* record = hand.descriptor.GetAttributes()[0];
    EXPECT_EQ(hand.descriptor.SetAttributeDefault("Count", &value), 0);
    EXPECT_EQ(hand.descriptor.GetAttributes()[0], record);
    record->GetDefaultValue(&stored);
    EXPECT_EQ(stored, 5);
}

TEST(AttributeList, BlockLayoutPlacesValuesAtTheirSizes)
{
    AttrBlock::StaticClassDescriptor.EnsureRegistered();
    SerializableClassDescriptor& d = AttrBlock::StaticClassDescriptor;
    d.ComputeBlockLayout();
    // Sizes 1, 4, 2, 8 at 0, 4, 8, 16; then a list (an Array in the block) at the next multiple of 8.
    const char* const names[] = {"Block.A", "Block.B", "Block.C", "Block.D", "Block.List"};
    const int32_t locations[] = {0, 4, 8, 16, 24};
    for (int i = 0; i < 5; ++i)
    {
        AttributeRecord* record = d.FindAttribute(names[i]);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->IsInBlock()) << names[i];
        EXPECT_EQ(record->GetLocation(), locations[i]) << names[i];
    }
    EXPECT_EQ(d.GetExtraBlockSize(), 24 + int32_t(sizeof(Array<AttrTarget*>)));
    // Members and accessors are not in the block.
    AttrBase::StaticClassDescriptor.EnsureRegistered();
    EXPECT_FALSE(d.FindAttribute("General.Name")->IsInBlock());
    EXPECT_FALSE(AttrBase::StaticClassDescriptor.FindAttribute("General.Radius")->IsInBlock());
}

TEST(AttributeList, ChildKeepsInheritedBlockPlacesAndAppends)
{
    AttrBlockChild::StaticClassDescriptor.EnsureRegistered();
    SerializableClassDescriptor& parent = AttrBlock::StaticClassDescriptor;
    SerializableClassDescriptor& child = AttrBlockChild::StaticClassDescriptor;
    child.ComputeBlockLayout();
    ASSERT_GE(parent.GetExtraBlockSize(), 0);
    // The default override copied "Block.B"; the copy keeps the parent's place.
    AttributeRecord* parentB = parent.FindAttribute("Block.B");
    AttributeRecord* childB = child.FindAttribute("Block.B");
    ASSERT_NE(parentB, childB);
    EXPECT_TRUE(childB->IsInBlock());
    EXPECT_EQ(childB->GetLocation(), parentB->GetLocation());
    // The text goes after the parent's values, at a multiple of its alignment.
    AttributeRecord* note = child.FindAttribute("Block.Note");
    int32_t parentSize = parent.GetExtraBlockSize();
    int32_t noteAt = (parentSize + int32_t(alignof(String)) - 1) / int32_t(alignof(String)) * int32_t(alignof(String));
    EXPECT_EQ(note->GetLocation(), noteAt);
    EXPECT_EQ(child.GetExtraBlockSize(), noteAt + int32_t(sizeof(String)));
}

TEST(AttributeList, BlockValuesAreAlignedForTheirTypes)
{
    AttrAligned::StaticClassDescriptor.EnsureRegistered();
    SerializableClassDescriptor& d = AttrAligned::StaticClassDescriptor;
    d.ComputeBlockLayout();
    // A list after a bool, a matrix after a byte and a text after a char would be misaligned where only sizes 2, 4
    // and 8 are rounded.
    const int32_t listAt = int32_t(alignof(Array<CoreObject*>));
    const int32_t byteAt = listAt + int32_t(sizeof(Array<CoreObject*>));
    const int32_t matrixAt = (byteAt + 1 + 15) / 16 * 16;
    const int32_t charAt = matrixAt + 64;
    const int32_t textAt =
        (charAt + 1 + int32_t(alignof(String)) - 1) / int32_t(alignof(String)) * int32_t(alignof(String));
    EXPECT_EQ(d.FindAttribute("Block.A")->GetLocation(), 0);
    EXPECT_EQ(d.FindAttribute("Block.B")->GetLocation(), listAt);
    EXPECT_EQ(d.FindAttribute("Block.C")->GetLocation(), byteAt);
    EXPECT_EQ(d.FindAttribute("Block.D")->GetLocation(), matrixAt);
    EXPECT_EQ(d.FindAttribute("Block.E")->GetLocation(), charAt);
    EXPECT_EQ(d.FindAttribute("Block.F")->GetLocation(), textAt);

    std::unique_ptr<AttrAligned, ObjectRelease> object(CreateWithDefaults<AttrAligned>());
    for (AttributeRecord* record : d.GetAttributes())
    {
        if (record->IsInBlock())
        {
            auto address = reinterpret_cast<uintptr_t>(record->GetMemberAddress(object.get()));
            EXPECT_EQ(address % uintptr_t(record->GetBlockAlignment()), 0u) << record->GetQualifiedName().GetText();
        }
    }
    String text;
    EXPECT_TRUE(object->GetAttributeText("Block.F", text));
    EXPECT_EQ(text, "text");
    EXPECT_TRUE(object->SetAttributeText("Block.D", String("[2 0 0 0][0 2 0 0][0 0 2 0][0 0 0 1]")));
    EXPECT_TRUE(object->GetAttributeText("Block.D", text));
    EXPECT_EQ(text, "[2 0 0 0][0 2 0 0][0 0 2 0][0 0 0 1]");
}

TEST(AttributeList, BlockValuesLiveAndDieWithTheBlock)
{
    AttrTarget* style = CreateWithDefaults<AttrTarget>();
    style->AddRef();
    {
        std::unique_ptr<AttrBlockChild, ObjectRelease> object(CreateWithDefaults<AttrBlockChild>());
        ASSERT_NE(object->mExtraBlock, nullptr);
        String text;
        EXPECT_TRUE(object->GetAttributeText("Block.B", text));
        EXPECT_EQ(text, "99");
        EXPECT_TRUE(object->GetAttributeText("Block.A", text));
        EXPECT_EQ(text, "True");
        EXPECT_TRUE(object->GetAttributeText("Block.D", text));
        EXPECT_EQ(text, "(1 2)");
        EXPECT_TRUE(object->GetAttributeText("Block.Note", text));
        EXPECT_EQ(text, "child");
        // A counted list in the block holds its references until the block goes.
        AttributeRecord* list = object->FindAttribute("Block.List");
        list->StoreReference(object.get(), style, 1, 2);
        EXPECT_EQ(style->GetReferenceCount(), 2);
        EXPECT_EQ(list->GetReferenceAttribute()->GetReferenceCount(object.get()), 2);
        EXPECT_EQ(list->GetReferenceAttribute()->GetReferenceAt(object.get(), 1), style);
        // The base class frees the block, yet the child's text is destroyed with it (the sanitizer build sees leaks).
    }
    EXPECT_EQ(style->GetReferenceCount(), 1);
    style->Release();
}

TEST(AttributeList, ABlockValueWithoutABlockReadsItsDefaultAndIgnoresWrites)
{
    SystemReportCapture reports;
    std::unique_ptr<AttrNoBlock, ObjectRelease> object(CreateWithDefaults<AttrNoBlock>());
    AttributeRecord* lost = object->FindAttribute("Block.Lost");
    ASSERT_TRUE(lost->IsInBlock());
    EXPECT_EQ(lost->GetMemberAddress(object.get()), nullptr);
    EXPECT_FALSE(object->SetAttributeText("Block.Nothing", String("x")));
    EXPECT_TRUE(SystemReportCapture::Contains("Block.Nothing"));
    // The text parses; there is no block to keep it in.
    EXPECT_TRUE(object->SetAttributeText("Block.Lost", String("changed")));
    String text;
    EXPECT_TRUE(object->GetAttributeText("Block.Lost", text));
    EXPECT_EQ(text, "default");
}

TEST(AttributeList, ApplyDefaultsAndCopyAttributesGoThroughEveryRecord)
{
    std::unique_ptr<AttrBase, ObjectRelease> source(CreateWithDefaults<AttrBase>());
    std::unique_ptr<AttrBase, ObjectRelease> target(CreateWithDefaults<AttrBase>());
    source->mRadius = 9.0f;
    source->mLabel = "copied";
    source->mFlags = 0x2;
    source->mOrientation(3, 0) = 4.0f;
    AttrBase::StaticClassDescriptor.CopyAttributes(source.get(), target.get(), kAttributeReasonDefault);
    EXPECT_EQ(target->mRadius, 9.0f);
    EXPECT_EQ(target->mLabel, "copied");
    EXPECT_EQ(target->mFlags, 0x2u);
    EXPECT_EQ(target->mOrientation, source->mOrientation);
    for (AttributeRecord* record : AttrBase::StaticClassDescriptor.GetAttributes())
    {
        EXPECT_TRUE(record->ValuesEqual(source.get(), target.get())) << record->GetQualifiedName().GetText();
    }
    target->ApplyDefaults(kAttributeReasonDefault);
    EXPECT_EQ(target->mRadius, 1.5f);
    EXPECT_EQ(target->mLabel, "none");
    EXPECT_EQ(target->mFlags, 0x21u);
}
