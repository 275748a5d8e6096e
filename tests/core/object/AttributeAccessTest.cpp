#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"
#include "core/object/ReferenceAttributes.h"
#include "tests/core/object/AttributeTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct ObjectRelease
{
    void operator()(SerializableObject* object) const { delete object; }
};
} // namespace

TEST(AttributeAccess, DefaultsOnCreateAndSettersAgainOnInit)
{
    std::unique_ptr<AttrDerived, ObjectRelease> object(CreateWithDefaults<AttrDerived>());
    EXPECT_EQ(object->mRadius, 2.5f);
    EXPECT_EQ(object->mCount, 3);
    EXPECT_TRUE(object->mEnabled);
    EXPECT_EQ(object->mLabel, "none");
    EXPECT_EQ(object->mColour, Colour(255, 255, 255));
    EXPECT_EQ(object->mFlags, 0x21u);
    EXPECT_EQ(object->mContext, 2);
    EXPECT_EQ(object->mLink.mWeight, 0.5f);
    EXPECT_EQ(object->mSpeed, 4.0f);
    EXPECT_EQ(object->mSpeedReasons, (std::vector<int>{0}));
    EXPECT_EQ(object->mFollowerReasons, (std::vector<int>{0}));

    // Only attributes with a setter are written again, with reason 1 and their current value.
    object->mSpeed = 6.0f;
    object->mRadius = 8.0f;
    MsgInit init;
    EXPECT_TRUE(object->SendMessage(init));
    EXPECT_EQ(object->mSpeedReasons, (std::vector<int>{0, 1}));
    EXPECT_EQ(object->mSpeed, 6.0f);
    EXPECT_EQ(object->mFollowerReasons, (std::vector<int>{0, 1}));
    EXPECT_EQ(object->mStateReasons, (std::vector<int>{0, 1}));
    EXPECT_EQ(object->mRadius, 8.0f);
}

TEST(AttributeAccess, ChangesByNameReachTheSetterWithReasonTwo)
{
    std::unique_ptr<AttrDerived, ObjectRelease> object(CreateWithDefaults<AttrDerived>());
    EXPECT_TRUE(object->SetAttributeText("Motion.Speed", String("7")));
    float speed = 1.0f;
    EXPECT_TRUE(object->SetAttributeValue("Motion.Speed", &speed, kTypeCodeFloat));
    EXPECT_EQ(object->mSpeedReasons, (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(object->mSpeed, 1.0f);
    float read = 0.0f;
    object->mSpeed = 3.0f;
    EXPECT_TRUE(object->GetAttributeValue("Motion.Speed", &read, kTypeCodeFloat));
    EXPECT_EQ(read, 3.0f);
    // Clone gives the copy the values with reason 0 after its own defaults.
    std::unique_ptr<CoreObject, ObjectRelease> clone(object->Clone());
    auto* copy = static_cast<AttrDerived*>(clone.get());
    EXPECT_EQ(copy->mSpeed, 3.0f);
    EXPECT_EQ(copy->mSpeedReasons, (std::vector<int>{0, 0}));
}

TEST(AttributeAccess, TypedAccessChecksTheTypeCode)
{
    SystemReportCapture reports;
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    AttrTarget* target = CreateWithDefaults<AttrTarget>();
    target->AddRef();

    // The two reference kinds count as one type: an object reference's code sets a resource reference.
    CoreObject* value = target;
    EXPECT_TRUE(object->SetAttributeValue("Links.Resource", &value, kTypeCodeObjectReference));
    EXPECT_EQ(object->mResource, target);
    EXPECT_EQ(target->GetReferenceCount(), 2);
    EXPECT_NE(object->FindTypedAttribute("Links.Resource", kTypeCodeObjectReference), nullptr);
    EXPECT_NE(object->FindTypedAttribute("Links.Styles", kTypeCodeObjectReferenceList), nullptr);
    EXPECT_EQ(object->FindTypedAttribute("Links.Styles", kTypeCodeObjectReference), nullptr);
    EXPECT_EQ(object->FindTypedAttribute("Links.Link", kTypeCodeObjectReference), nullptr);

    // Another type code is refused and changes nothing.
    float radius = 4.0f;
    EXPECT_FALSE(object->SetAttributeValue("General.Count", &radius, kTypeCodeFloat));
    EXPECT_EQ(object->mCount, 3);
    EXPECT_TRUE(SystemReportCapture::Contains("General.Count"));
    EXPECT_EQ(object->FindTypedAttribute("General.Count", kTypeCodeFloat), nullptr);
    // So is a value of another C++ type under the right code.
    SystemReportCapture::Reports().clear();
    EXPECT_FALSE(object->SetAttributeValue("General.Count", &radius, kTypeCodeInt));
    EXPECT_EQ(object->mCount, 3);
    EXPECT_FALSE(SystemReportCapture::Reports().empty());
    bool flag = false;
    EXPECT_FALSE(object->SetAttributeValue("General.Visible", &flag, kTypeCodeBool));
    EXPECT_EQ(object->mFlags, 0x21u);
    uint32_t word = 0;
    EXPECT_TRUE(object->SetAttributeValue("General.Visible", &word, kTypeCodeBool));
    EXPECT_EQ(object->mFlags, 0x1u);
    int32_t count = 0;
    EXPECT_FALSE(object->GetAttributeValue("General.Radius", &count, kTypeCodeFloat));
    EXPECT_EQ(count, 0);
    // An unknown name.
    EXPECT_FALSE(object->SetAttributeValue("General.Missing", &radius, kTypeCodeFloat));
    EXPECT_TRUE(SystemReportCapture::Contains("General.Missing"));

    object.reset();
    EXPECT_EQ(target->GetReferenceCount(), 1);
    target->Release();
}

TEST(AttributeAccess, TextOfAnUnknownNameLeavesTheOutput)
{
    SystemReportCapture reports;
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    String text("kept");
    EXPECT_FALSE(object->GetAttributeText("General.Nothing", text));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(object->GetAttributeText("Radius", text)); // a bare name is not the qualified one
    EXPECT_FALSE(object->SetAttributeText("General.Nothing", String("1")));
    EXPECT_EQ(SystemReportCapture::Reports().size(), 3u);
    EXPECT_EQ(object->FindAttribute("General.Nothing"), nullptr);

    // The script methods: the text of the last known name stays.
    EXPECT_STREQ(object->ScriptGetAttribute("General.Count"), "3");
    EXPECT_STREQ(object->ScriptGetAttribute("General.Nothing"), "3");
    object->ScriptSetAttribute("General.Count", "12");
    EXPECT_EQ(object->mCount, 12);
    object->ScriptSetAttribute("General.Nothing", "12");
    EXPECT_STREQ(object->ScriptGetAttribute("General.Label"), "none");
}

TEST(AttributeAccess, CoreObjectAttributes)
{
    std::unique_ptr<AttrTarget, ObjectRelease> named(CreateWithDefaults<AttrTarget>());
    std::unique_ptr<AttrBase, ObjectRelease> plain(CreateWithDefaults<AttrBase>());
    EXPECT_TRUE(named->SetAttributeText("General.Name", String("Door01")));
    EXPECT_EQ(named->mName, "Door01");
    String text;
    EXPECT_TRUE(named->GetAttributeText("General.Name", text));
    EXPECT_EQ(text, "Door01");
    // A plain object is named by its class and shows no name of its own.
    EXPECT_TRUE(plain->GetAttributeText("General.Name", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(plain->SetAttributeText("General.Name is identifier", String("true")));
    EXPECT_TRUE(plain->IsNameIdentifier());
    EXPECT_EQ(plain->GetReferenceCount(), 0);
    EXPECT_TRUE(plain->GetAttributeText("General.Name is identifier", text));
    EXPECT_EQ(text, "True");
    // Without hierarchy links an object takes no parent.
    CoreObject* parent = named.get();
    EXPECT_TRUE(plain->SetAttributeValue("General.Parent", &parent, kTypeCodeObjectReference));
    EXPECT_EQ(plain->GetHierarchyParent(), nullptr);
}

TEST(AttributeAccess, ReapplyAndCopyNeedAttributesOfTheSameClass)
{
    SystemReportCapture reports;
    std::unique_ptr<SerializableObject, ObjectRelease> bare(
        static_cast<SerializableObject*>(SerializableObject::StaticClassDescriptor.Create()));
    EXPECT_FALSE(bare->ReapplyAttributes());
    std::unique_ptr<AttrBase, ObjectRelease> base(CreateWithDefaults<AttrBase>());
    EXPECT_TRUE(base->ReapplyAttributes());

    std::unique_ptr<AttrTarget, ObjectRelease> other(CreateWithDefaults<AttrTarget>());
    base->mRadius = 5.0f;
    SerializableObject::CopyAttributes(base.get(), other.get(), kAttributeReasonDefault);
    EXPECT_TRUE(SystemReportCapture::Contains("CopyAttributes"));
    std::unique_ptr<AttrBase, ObjectRelease> same(CreateWithDefaults<AttrBase>());
    SerializableObject::CopyAttributes(base.get(), same.get(), kAttributeReasonDefault);
    EXPECT_EQ(same->mRadius, 5.0f);
}
