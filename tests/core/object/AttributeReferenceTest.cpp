/*
 * Checks how attributes that hold object references collect, replace, convert to text, store and
 * deep clone them. Each test builds an object with CreateWithDefaults, reaches its references
 * through members, attribute records or the object's own calls, then reads back the pointers and
 * the reference counts. The fixture's targets live in a database installed as the current one,
 * because texts name objects that are looked up there. Counts carry much of the evidence: a target
 * in the database rests at 1, a counted reference adds one, and a plain pointer adds nothing.
 */
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ReferenceAttributes.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/object/AttributeTestClasses.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Deletes outright instead of calling Release, so an object under test is gone right after
// reset(), when the counts are checked.
struct ObjectRelease
{
    void operator()(CoreObject* object) const { delete object; }
};

// Named targets in a database installed as the current one, for reference texts.
class ReferenceWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        gGlobalContext.mDatabase = &mDatabase;
        mAlpha = MakeTarget("Alpha");
        mBeta = MakeTarget("Beta");
        mGamma = MakeTarget("Gamma");
        mStranger = CreateWithDefaults<AttrStranger>();
        mStranger->SetName(String("Stranger"));
        mDatabase.AddObject(mStranger);
    }
    // Runs after the test body's own objects are gone, so their counted references are given back
    // before the database lets go of the targets.
    void TearDown() override { mDatabase.RemoveAllObjects(); }

    AttrTarget* MakeTarget(const char* name)
    {
        AttrTarget* target = CreateWithDefaults<AttrTarget>();
        target->SetName(String(name));
        mDatabase.AddObject(target);
        return target;
    }

    SystemReportCapture mReports;
    WorldStateGuard mWorld;
    ObjectDatabase mDatabase;
    AttrTarget* mAlpha = nullptr;
    AttrTarget* mBeta = nullptr;
    AttrTarget* mGamma = nullptr;
    AttrStranger* mStranger = nullptr;
};

std::vector<CoreObject*> Collected(CoreObject* object)
{
    Array<CoreObject*> list;
    object->CollectReferences(list);
    return std::vector<CoreObject*>(list.begin(), list.end());
}
} // namespace

TEST_F(ReferenceWorld, CollectAndReplaceReachEveryKindOfReference)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    object->mTarget = mAlpha;
    object->mReceivers.Add(mBeta);
    object->mReceivers.Add(nullptr);
    object->mReceivers.Add(mAlpha);
    object->mLink.mTarget = mGamma;
    AttributeRecord* resource = object->FindAttribute("Links.Resource");
    // The last two arguments are an index and a list size, with -1 for not given. A single
    // reference needs neither; the Styles call below passes 0 and 1, which makes the list one
    // entry long and fills entry 0.
    resource->StoreReference(object.get(), mBeta, -1, -1);
    AttributeRecord* styles = object->FindAttribute("Links.Styles");
    styles->StoreReference(object.get(), mAlpha, 0, 1);
    // mAlpha sits in Target, Receivers and Styles, but only Styles counts: 1 + 1 = 2. mBeta gets
    // its second count from Resource, not from Receivers.
    EXPECT_EQ(mAlpha->GetReferenceCount(), 2);
    EXPECT_EQ(mBeta->GetReferenceCount(), 2);

    // In list order: "Links.Link", "Links.Receivers", "Links.Resource", "Links.Styles", "Links.Target".
    EXPECT_EQ(Collected(object.get()), (std::vector<CoreObject*>{mGamma, mBeta, mAlpha, mBeta, mAlpha, mAlpha}));

    object->ReplaceReferences(mAlpha, mGamma);
    EXPECT_EQ(object->mTarget, mGamma);
    EXPECT_EQ(object->mReceivers[2], mGamma);
    EXPECT_EQ(object->mStyles[0], mGamma);
    EXPECT_EQ(mAlpha->GetReferenceCount(), 1);
    EXPECT_EQ(mGamma->GetReferenceCount(), 2);
    // The structure's own reference is reached too.
    object->ReplaceReferences(mGamma, mBeta);
    EXPECT_EQ(object->mLink.mTarget, mBeta);
    EXPECT_EQ(object->mLink.mWeight, 0.5f);
    EXPECT_EQ(Collected(object.get()), (std::vector<CoreObject*>{mBeta, mBeta, mBeta, mBeta, mBeta, mBeta}));
    // Values without references are left alone.
    EXPECT_EQ(object->mRadius, 1.5f);

    object.reset();
    // mBeta stood at 3, from the database, Resource and Styles. Destroying the object gives back
    // two, one through the handle and one through ReleaseAll in ~AttrBase.
    EXPECT_EQ(mBeta->GetReferenceCount(), 1);
}

TEST_F(ReferenceWorld, ReplacingTwoEntriesCallsTheListSetterOnce)
{
    std::unique_ptr<AttrDerived, ObjectRelease> object(CreateWithDefaults<AttrDerived>());
    object->mFollowers.Add(mAlpha);
    object->mFollowers.Add(mBeta);
    object->mFollowers.Add(mAlpha);
    // The entries were added past the setter; clearing leaves only the calls that the replacement
    // makes to be recorded.
    object->mFollowerReasons.clear();
    object->ReplaceReferences(mAlpha, mGamma);
    EXPECT_EQ(object->mFollowers.GetCount(), 3);
    EXPECT_EQ(object->mFollowers[0], mGamma);
    EXPECT_EQ(object->mFollowers[1], mBeta);
    EXPECT_EQ(object->mFollowers[2], mGamma);
    // Entries 0 and 2 both changed, yet one reason was recorded: the setter gets the finished list
    // in a single call. A call for each entry would leave two.
    EXPECT_EQ(object->mFollowerReasons, (std::vector<int>{1}));
    // Nothing to replace: no call.
    object->ReplaceReferences(mAlpha, mGamma);
    EXPECT_EQ(object->mFollowerReasons, (std::vector<int>{1}));
}

TEST_F(ReferenceWorld, ReferencesAreNeverDefault)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    for (const char* name : {"Links.Target", "Links.Resource", "Links.Receivers", "Links.Styles"})
    {
        AttributeRecord* record = object->FindAttribute(name);
        // The references of this fresh object are unset, and still they don't pass for default, so
        // false here doesn't mean that a reference was assigned.
        EXPECT_FALSE(record->IsDefaultValue(object.get())) << name;
        EXPECT_FALSE(record->GetDefaultValue(nullptr)) << name;
    }
    EXPECT_EQ(object->mTarget, nullptr);
}

TEST_F(ReferenceWorld, SingleReferenceTexts)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    EXPECT_TRUE(object->SetAttributeText("Links.Target", String("Beta")));
    EXPECT_EQ(object->mTarget, mBeta);
    String text;
    EXPECT_TRUE(object->GetAttributeText("Links.Target", text));
    EXPECT_EQ(text, "Beta");
    // Nothing found: null is written and the result is false.
    EXPECT_FALSE(object->SetAttributeText("Links.Target", String("Nobody")));
    EXPECT_EQ(object->mTarget, nullptr);
    EXPECT_TRUE(object->GetAttributeText("Links.Target", text));
    EXPECT_EQ(text, "");
    // A counted reference takes its reference from the text too.
    EXPECT_TRUE(object->SetAttributeText("Links.Resource", String("Gamma")));
    EXPECT_EQ(mGamma->GetReferenceCount(), 2);
    EXPECT_FALSE(object->SetAttributeText("Links.Resource", String("")));
    EXPECT_EQ(object->mResource, nullptr);
    EXPECT_EQ(mGamma->GetReferenceCount(), 1);
}

// The member of "Links.Resource" is a handle that the record writes in place: the reference the record took must be
// the one the handle gives back with the object, and a clone must take one of its own.
TEST_F(ReferenceWorld, AHandleMemberGivesBackTheReferenceTheRecordTook)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    ASSERT_TRUE(object->SetAttributeText("Links.Resource", String("Gamma")));
    // The repeated store must give back the reference taken by the first one, otherwise the count
    // would be 3 instead of 2.
    ASSERT_TRUE(object->SetAttributeText("Links.Resource", String("Gamma")));
    EXPECT_EQ(mGamma->GetReferenceCount(), 2);
    std::unique_ptr<AttrBase, ObjectRelease> copy(static_cast<AttrBase*>(object->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mResource, mGamma);
    // One each for the database, the object and the clone. Had the clone copied just the pointer,
    // the count would be 2 here and the two handles would give back more than was taken.
    EXPECT_EQ(mGamma->GetReferenceCount(), 3);
    copy.reset();
    object.reset();
    EXPECT_EQ(mGamma->GetReferenceCount(), 1);
}

TEST_F(ReferenceWorld, ListTextsRoundTrip)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    object->mReceivers.Add(mAlpha);
    object->mReceivers.Add(mStranger);
    String text;
    EXPECT_TRUE(object->GetAttributeText("Links.Receivers", text));
    EXPECT_EQ(text, "Alpha\nStranger\n");
    object->mReceivers.Clear(false);
    EXPECT_TRUE(object->SetAttributeText("Links.Receivers", text));
    ASSERT_EQ(object->mReceivers.GetCount(), 2);
    EXPECT_EQ(object->mReceivers[0], mAlpha);
    EXPECT_EQ(object->mReceivers[1], mStranger);

    // A line that names nothing leaves a null entry and makes the result false; empty lines are skipped.
    EXPECT_FALSE(object->SetAttributeText("Links.Receivers", String("Beta\n\nNobody\nGamma")));
    // Four lines give three entries: the empty one vanishes, whereas "Nobody" keeps its place as
    // null, so "Gamma" lands at index 2.
    ASSERT_EQ(object->mReceivers.GetCount(), 3);
    EXPECT_EQ(object->mReceivers[0], mBeta);
    EXPECT_EQ(object->mReceivers[1], nullptr);
    EXPECT_EQ(object->mReceivers[2], mGamma);

    // Resource lists resolve their lines against their class and count their entries.
    EXPECT_TRUE(object->SetAttributeText("Links.Styles", String("Gamma\nAlpha\n")));
    ASSERT_EQ(object->mStyles.GetCount(), 2);
    EXPECT_EQ(object->mStyles[0], mGamma);
    EXPECT_EQ(mGamma->GetReferenceCount(), 2);
    // "Stranger" is in the database but isn't an AttrTarget, so its line counts as unresolved:
    // null at index 0 and a false result, while "Alpha" is still stored at index 1.
    EXPECT_FALSE(object->SetAttributeText("Links.Styles", String("Stranger\nAlpha")));
    ASSERT_EQ(object->mStyles.GetCount(), 2);
    EXPECT_EQ(object->mStyles[0], nullptr);
    EXPECT_EQ(object->mStyles[1], mAlpha);
    // The new list replaces the old one: mGamma loses its entry, and mAlpha, present in both, ends
    // with one reference from the list and not two.
    EXPECT_EQ(mGamma->GetReferenceCount(), 1);
    EXPECT_EQ(mAlpha->GetReferenceCount(), 2);
}

TEST_F(ReferenceWorld, ObjectsOfAnotherClassAreRefused)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    object->mTarget = mAlpha;
    CoreObject* stranger = mStranger;
    // The result is true although the object is refused, so it can't be read as "stored". The old
    // target stays, and the refusal shows in the captured report.
    EXPECT_TRUE(object->SetAttributeValue("Links.Target", &stranger, kTypeCodeObjectReference));
    EXPECT_EQ(object->mTarget, mAlpha);
    EXPECT_TRUE(SystemReportCapture::Contains("AttrStranger is not a AttrTarget"));
    // Through a text, an object file's fix-up and a replacement alike.
    EXPECT_FALSE(object->SetAttributeText("Links.Target", String("Stranger")));
    EXPECT_EQ(object->mTarget, nullptr);
    // The text route wrote null, while the two routes below keep the old value. The target is set
    // again so that they have something to keep.
    object->mTarget = mAlpha;
    object->FindAttribute("Links.Target")->StoreReference(object.get(), mStranger, -1, -1);
    EXPECT_EQ(object->mTarget, mAlpha);
    object->ReplaceReferences(mAlpha, mStranger);
    EXPECT_EQ(object->mTarget, mAlpha);
}

TEST_F(ReferenceWorld, StoreReferenceIntoLists)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    AttributeRecord* styles = object->FindAttribute("Links.Styles");
    styles->ResizeList(object.get(), 3);
    ASSERT_EQ(object->mStyles.GetCount(), 3);
    EXPECT_EQ(object->mStyles[2], nullptr);
    styles->StoreReference(object.get(), mAlpha, 2, -1);
    styles->StoreReference(object.get(), mBeta, 0, -1);
    EXPECT_EQ(object->mStyles[2], mAlpha);
    EXPECT_EQ(mAlpha->GetReferenceCount(), 2);
    // Beyond the end: refused.
    styles->StoreReference(object.get(), mGamma, 3, -1);
    // Index 3 is one past the end of a list of three. The count is still 1, so a refused store
    // takes no reference.
    EXPECT_EQ(mGamma->GetReferenceCount(), 1);
    EXPECT_EQ(object->mStyles.GetCount(), 3);
    // Shrinking gives back the dropped entries' references.
    styles->StoreReference(object.get(), nullptr, -1, 1);
    // With index -1 nothing is stored and only the size of 1 applies: mAlpha at index 2 is
    // dropped, mBeta at index 0 stays counted.
    EXPECT_EQ(object->mStyles.GetCount(), 1);
    EXPECT_EQ(mAlpha->GetReferenceCount(), 1);
    EXPECT_EQ(mBeta->GetReferenceCount(), 2);
    styles->ResizeList(object.get(), -1);
    EXPECT_EQ(object->mStyles.GetCount(), 1);

    // Copies between objects count their own references.
    std::unique_ptr<AttrBase, ObjectRelease> copy(CreateWithDefaults<AttrBase>());
    styles->CopyValue(object.get(), copy.get(), kAttributeReasonDefault);
    EXPECT_EQ(mBeta->GetReferenceCount(), 3);
    // For this list the default is empty. Setting it gives back the copy's reference only, so
    // mBeta falls from 3 to 2 and the source keeps its entry.
    styles->SetToDefault(copy.get(), kAttributeReasonDefault);
    EXPECT_TRUE(copy->mStyles.IsEmpty());
    EXPECT_EQ(mBeta->GetReferenceCount(), 2);
}

TEST_F(ReferenceWorld, StructureValuesOnlyPassOnWhatTheyHold)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    object->mLink = AttrLink(mAlpha, 2.0f);
    AttributeRecord* link = object->FindAttribute("Links.Link");
    Array<CoreObject*> list;
    link->CollectReferences(object.get(), list);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list[0], mAlpha);
    link->ReplaceReference(object.get(), mAlpha, mBeta);
    EXPECT_EQ(object->mLink.mTarget, mBeta);
    EXPECT_EQ(object->mLink.mWeight, 2.0f);
    // A float attribute's replace and collect do nothing.
    AttributeRecord* radius = object->FindAttribute("General.Radius");
    radius->ReplaceReference(object.get(), mBeta, mAlpha);
    radius->CollectReferences(object.get(), list);
    // The same list was passed again without clearing, so the single entry left from the structure
    // shows that the float record added nothing.
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(object->mRadius, 1.5f);
}

TEST_F(ReferenceWorld, GenericAccessForGraphWalks)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    object->mReceivers.Add(mAlpha);
    object->mReceivers.Add(mBeta);
    ReferenceAttribute* receivers = object->FindAttribute("Links.Receivers")->GetReferenceAttribute();
    ASSERT_NE(receivers, nullptr);
    EXPECT_EQ(object->FindAttribute("General.Radius")->GetReferenceAttribute(), nullptr);
    // The structure holds a reference but offers no ReferenceAttribute, so a walk through this
    // interface alone misses mLink.mTarget; CollectReferences does reach it.
    EXPECT_EQ(object->FindAttribute("Links.Link")->GetReferenceAttribute(), nullptr);
    EXPECT_EQ(receivers->GetReferenceCount(object.get()), 2);
    EXPECT_EQ(receivers->GetReferenceAt(object.get(), 1), mBeta);
    // Past the end the answer is null, the same as for a null entry, so a loop needs
    // GetReferenceCount as its bound.
    EXPECT_EQ(receivers->GetReferenceAt(object.get(), 2), nullptr);
    Array<CoreObject*> replaced;
    replaced.Add(nullptr);
    replaced.Add(mGamma);
    receivers->SetReferences(object.get(), replaced, kAttributeReasonDefault);
    EXPECT_EQ(object->mReceivers[0], nullptr);
    EXPECT_EQ(object->mReceivers[1], mGamma);

    // A list's value is the address of the object's list.
    Array<CoreObject*>* list = nullptr;
    EXPECT_TRUE(object->GetAttributeValue("Links.Receivers", &list, kTypeCodeObjectReferenceList));
    EXPECT_EQ(list, &object->mReceivers);
    ReferenceAttribute* target = object->FindAttribute("Links.Target")->GetReferenceAttribute();
    // mTarget is still null here: a single reference counts as one slot, filled or not.
    EXPECT_EQ(target->GetReferenceCount(object.get()), 1);
    Array<CoreObject*> one;
    one.Add(mAlpha);
    target->SetReferences(object.get(), one, kAttributeReasonDefault);
    EXPECT_EQ(object->mTarget, mAlpha);
}

namespace
{
CoreObject* NoCopy(void*, CoreObject*, uint8_t*)
{
    return nullptr;
}

// The clones come back in the array that DeepClone returns, and the test has to dispose of them
// itself.
CoreObject* CopyEach(void*, CoreObject* source, uint8_t*)
{
    return source->Clone();
}
} // namespace

TEST_F(ReferenceWorld, DeepCloneRewiresAttributeReferences)
{
    std::unique_ptr<AttrBase, ObjectRelease> object(CreateWithDefaults<AttrBase>());
    object->mTarget = mAlpha;
    object->mReceivers.Add(mAlpha);
    object->mReceivers.Add(mBeta);
    object->mLink = AttrLink(mGamma, 1.0f);
    object->FindAttribute("Links.Resource")->StoreReference(object.get(), mBeta, -1, -1);

    // Policies that give nothing: plain references become null, the structure's keeps the source object.
    Array<CoreObject*> copies = object->DeepClone(&NoCopy, &NoCopy, nullptr);
    ASSERT_EQ(copies.GetCount(), 1);
    auto* copy = static_cast<AttrBase*>(copies[0]);
    EXPECT_EQ(copy->mTarget, nullptr);
    EXPECT_EQ(copy->mResource, nullptr);
    ASSERT_EQ(copy->mReceivers.GetCount(), 2);
    EXPECT_EQ(copy->mReceivers[0], nullptr);
    EXPECT_EQ(copy->mReceivers[1], nullptr);
    EXPECT_EQ(copy->mLink.mTarget, mGamma);
    EXPECT_EQ(mBeta->GetReferenceCount(), 2);
    delete copy;

    // Policies that copy: an object referenced twice is copied once, and every reference moves to the copies.
    copies = object->DeepClone(&CopyEach, &CopyEach, nullptr);
    // The object's own copy comes first, then the order of the attribute list: Link gives mGamma,
    // Receivers give mAlpha and mBeta. Resource and Target meet objects already copied and add
    // nothing, so 1 + 3 = 4.
    ASSERT_EQ(copies.GetCount(), 4);
    copy = static_cast<AttrBase*>(copies[0]);
    CoreObject* gammaCopy = copies[1];
    CoreObject* alphaCopy = copies[2];
    CoreObject* betaCopy = copies[3];
    EXPECT_EQ(gammaCopy->GetName(), "Gamma");
    EXPECT_EQ(alphaCopy->GetName(), "Alpha");
    EXPECT_EQ(betaCopy->GetName(), "Beta");
    EXPECT_EQ(copy->mLink.mTarget, gammaCopy);
    EXPECT_EQ(copy->mReceivers[0], alphaCopy);
    EXPECT_EQ(copy->mReceivers[1], betaCopy);
    EXPECT_EQ(copy->mTarget, alphaCopy);
    EXPECT_EQ(copy->mResource.Get(), betaCopy);
    // This copy isn't in the database, so the handle in copy->mResource holds its only reference.
    EXPECT_EQ(betaCopy->GetReferenceCount(), 1);
    EXPECT_EQ(mBeta->GetReferenceCount(), 2);
    // The copy gives back its counted reference when it goes.
    betaCopy->AddRef();
    // The extra reference taken above keeps betaCopy alive through this delete; without it the
    // handle would give back the last one and the next check would read a destroyed object.
    delete copy;
    EXPECT_EQ(betaCopy->GetReferenceCount(), 1);
    betaCopy->Release();
    // Only plain pointers referred to these two, so deleting the copy left them alive and they
    // need a delete of their own.
    delete gammaCopy;
    delete alphaCopy;
}
