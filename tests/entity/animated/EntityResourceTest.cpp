/*
 * Tests an entity resource and the model sets, hit model parts and sounds it lists: how they are
 * filled from text, from single elements and from a binary object file, and how many references
 * they hold on the way. One fixture names a few resources in a database of its own, so that
 * attribute texts can refer to them by name; the other builds object files in memory and loads
 * them. Both put their database into the global context in SetUp and must put the previous one
 * back in TearDown. Much of the checking compares reference counts before and after a step, so the
 * place where a count is first taken matters.
 */
#include "entity/animated/EntityResource.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/EntityLibrary.h"
#include "entity/animated/AnimationMsgHandler.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/SimplifiedHitModelPart.h"
#include "entity/vehicles/VehicleBaseResource.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/DrawList.h"
#include "sound/SoundResource.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The entity library registered, a database of its own as the current one with a few named resources in it: two
// skinned meshes with their skeletons, a state machine, a collision box and two sounds.
class EntityResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEntity();
        // The global context is shared by the whole test program, and mDatabase dies with the
        // fixture, so the previous pointer is kept here for TearDown.
        mSavedDatabase = gGlobalContext.mDatabase;
        gGlobalContext.mDatabase = &mDatabase;
        mBody = Add<RegularSkinnedMeshResource>("Body");
        mHead = Add<RegularSkinnedMeshResource>("Head");
        mBodySkeleton.Reset(new Skeleton());
        mHeadSkeleton.Reset(new Skeleton());
        mBody->SetSkeleton(mBodySkeleton.Get());
        mHead->SetSkeleton(mHeadSkeleton.Get());
        mWalker = Add<AnimationStateManager>("Walker");
        mBox = Add<CollisionResourceBox>("Box");
        mStep = Add<SoundResource>("Step");
        mShout = Add<SoundResource>("Shout");
    }
    void TearDown() override
    {
        // The objects are removed while this database is still the current one; then the global
        // pointer goes back.
        mDatabase.RemoveAllObjects();
        gGlobalContext.mDatabase = mSavedDatabase;
    }

    // Makes an object, names it and gives it to the database. The name is what the attribute texts
    // of the tests, such as "Body" or "Walker", are resolved by. The raw pointer returned is for
    // use until TearDown empties the database. A name that is refused fails the test but doesn't
    // stop it.
    template <typename T>
    T* Add(const char* name)
    {
        T* object = new T();
        EXPECT_TRUE(object->SetName(String(name)));
        mDatabase.AddObject(object);
        return object;
    }

    static int CountOf(CoreObject* object) { return object->GetReferenceCount(); }

    // Declared first, so it is constructed before the database and the skeletons and destroyed
    // after them.
    RenderHooksGuard mHooks;
    ObjectDatabase mDatabase;
    ObjectDatabase* mSavedDatabase = nullptr;
    RegularSkinnedMeshResource* mBody = nullptr;
    RegularSkinnedMeshResource* mHead = nullptr;
    Counted<Skeleton> mBodySkeleton;
    Counted<Skeleton> mHeadSkeleton;
    AnimationStateManager* mWalker = nullptr;
    CollisionResourceBox* mBox = nullptr;
    SoundResource* mStep = nullptr;
    SoundResource* mShout = nullptr;
};

// Writes the flags as letters, flag 0 first, so that a comparison shows all of them at once:
// "FTFF" means that flag 1 alone is set.
std::string Flags(const ModelSet& set)
{
    std::string text;
    for (bool flag : set.mFlags)
    {
        text += flag ? 'T' : 'F';
    }
    return text;
}

} // namespace

TEST(ModelSet, ModesSetTheFourFlagsAndOtherModesLeaveThem)
{
    struct Case
    {
        int mode;
        bool flag;
        const char* expected;
    };
    // Rows start from "TFTF". Mode 1 turns that into "FFTT": flag 0 is cleared and flag 3 set. In
    // mode 4 the bool decides flag 0, which ends false for true and true for false. Modes 7, 0 and
    // -1 leave the start as it was.
    const Case cases[] = {
        {1, false, "FFTT"}, {2, false, "FTTT"}, {3, true, "FFTT"},  {4, true, "FTTT"},
        {4, false, "TTTT"}, {7, true, "TFTF"},  {0, false, "TFTF"}, {-1, true, "TFTF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // A new set for each row, with flags 0 and 2 on, so that both a flag wrongly cleared and
        // one wrongly set can be told from one left alone.
        ModelSet set;
        set.mFlags[0] = true;
        set.mFlags[2] = true;
        set.SetModelSetMode(c.mode, c.flag);
        EXPECT_EQ(Flags(set), c.expected);
    }
}

TEST(ModelSet, KindNamesArePrefixesOnlyForTheFourInteractionKinds)
{
    // Indexed by kind: 1 to 4 have a prefix ending in a dot, ready to go before a set's name; 0
    // and 5 are the neighbours just outside that range.
    const char* expected[] = {"", "Ladder.", "Rope.", "Peek.", "Crawl.", ""};
    for (int kind = 0; kind <= 5; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(LookupKindName(kind).GetText(), expected[kind]);
    }
    EXPECT_STREQ(LookupKindName(-3).GetText(), "");
}

TEST(AnimationMsgHandler, CastsToTheAnimationInterfaceAtTheSameAddress)
{
    RttiNode* node = &AnimationMsgHandler::StaticRttiNode;
    // A handler with empty answers, there to give the test an object whose address can be
    // compared.
    struct Handler : AnimationMsgHandler
    {
        bool TestCondition(CoreObject*, const String&, int) override { return false; }
        int OnAnimationEvent(CoreObject*, const String&) override { return 0; }
        void OnSound(Resource*) override {}
    } handler;
    AnimationMsgHandler* part = &handler;
    EXPECT_EQ(part->GetRttiNode(), node);
    // Cast hands back an untyped address, so the interface has to lie at the start of the handler.
    // If another base came before it, the two addresses would differ and code that reinterprets
    // the result would read the wrong part.
    EXPECT_EQ(part->Cast(&AnimationStateInterface::StaticRttiNode), static_cast<void*>(part));
    EXPECT_EQ(static_cast<AnimationStateInterface*>(part), static_cast<void*>(part));
    EXPECT_STREQ(node->GetName(), "AnimationMsgHandler");
}

TEST_F(EntityResourceTest, CopyingAModelSetCountsEveryReferenceAgainAndSelfAssignmentChangesNoCount)
{
    ModelSet set;
    set.mName = "Walk";
    set.mModel.Reset(mBody);
    set.mExtraModels.Add(Counted<SkinnedMeshResource>(mHead));
    // A null entry among the extra models: a copy has to keep its place in the list and must not
    // touch a count for it.
    set.mExtraModels.Add(Counted<SkinnedMeshResource>());
    set.mSkeleton.Reset(mBodySkeleton.Get());
    set.mAnimationManager.Reset(mWalker);
    set.mBoneValues.Add(7u);
    set.mFlags[1] = true;
    // The counts are taken after the set has been filled, so the differences below are the copy's
    // references alone.
    const int body = CountOf(mBody);
    const int head = CountOf(mHead);
    const int walker = CountOf(mWalker);
    {
        // The copy lives in an inner block, so that its end gives the references back before the
        // next check: body goes from n to n + 1 and returns to n.
        ModelSet copy(set);
        EXPECT_EQ(CountOf(mBody), body + 1);
        EXPECT_EQ(CountOf(mHead), head + 1);
        EXPECT_EQ(CountOf(mWalker), walker + 1);
        ASSERT_EQ(copy.mExtraModels.GetCount(), 2);
        EXPECT_EQ(copy.mExtraModels[1].Get(), nullptr);
        EXPECT_EQ(copy.mBoneValues.GetCount(), 1);
        EXPECT_EQ(Flags(copy), "FTFF");
        EXPECT_TRUE(copy == set);
    }
    EXPECT_EQ(CountOf(mBody), body);
    // With the alias both sides of the assignment are the same object. An assignment that emptied
    // its target before reading the source would lose the two extra models here, or release
    // references it still needs.
    ModelSet& self = set;
    set = self;
    EXPECT_EQ(CountOf(mBody), body);
    EXPECT_EQ(CountOf(mHead), head);
    EXPECT_EQ(CountOf(mWalker), walker);
    EXPECT_EQ(set.mExtraModels.GetCount(), 2);
}

TEST_F(EntityResourceTest, AddedModelSetsStartFromTheBaseModel)
{
    ModelSet source;
    source.mName = "Look";
    source.mModel.Reset(mHead);
    source.mAnimationManager.Reset(mWalker);

    // Without a base model the set is kept as it came: the head stays the primary model, there are
    // no extra ones, and the skeleton is filled in from the head's mesh although the source had
    // none.
    Counted<EntityResource> plain(new EntityResource());
    EXPECT_TRUE(plain->AddModelSet(source));
    const ModelSet& kept = plain->GetModelSets()[0];
    EXPECT_EQ(kept.mModel.Get(), mHead);
    EXPECT_EQ(kept.mExtraModels.GetCount(), 0);
    EXPECT_EQ(kept.mSkeleton.Get(), mHeadSkeleton.Get());

    Counted<EntityResource> based(new EntityResource());
    // "Body" is looked up by name among the resources of the current database, which is why the
    // fixture names them.
    ASSERT_TRUE(based->SetAttributeText("General.BaseModel", String("Body")));
    EXPECT_TRUE(based->AddModelSet(source));
    const ModelSet& added = based->GetModelSets()[0];
    // With a base model the body takes the primary place and the set's own head moves to the extra
    // models. The skeleton still comes from the head, not from the body that is now in front.
    EXPECT_EQ(added.mModel.Get(), mBody);
    ASSERT_EQ(added.mExtraModels.GetCount(), 1);
    EXPECT_EQ(added.mExtraModels[0].Get(), mHead);
    EXPECT_EQ(added.mSkeleton.Get(), mHeadSkeleton.Get());
    EXPECT_EQ(added.mAnimationManager.Get(), mWalker);
}

TEST_F(EntityResourceTest, MemorySizeCountsTheCapacitiesOfTheThreeLists)
{
    Counted<EntityResource> resource(new EntityResource());
    AttributeRecord* sets = resource->FindAttribute("General.Model Sets");
    AttributeRecord* parts = resource->FindAttribute("General.HitModel");
    AttributeRecord* sounds = resource->FindAttribute("General.Sounds");
    ASSERT_NE(sets, nullptr);
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(sounds, nullptr);
    // Resizing the empty lists is expected to reserve just what is asked; the assertions below
    // hold the capacities to 2, 1 and 3, since the expected size is worked out from them.
    sets->ResizeList(resource.Get(), 2);
    parts->ResizeList(resource.Get(), 1);
    sounds->ResizeList(resource.Get(), 3);
    ASSERT_EQ(resource->GetModelSets().GetCapacity(), 2);
    ASSERT_EQ(resource->GetHitModel().GetCapacity(), 1);
    ASSERT_EQ(resource->GetSounds().GetCapacity(), 3);
    // The sum goes by capacity, the room reserved, and not by the entries in use. A sound counts
    // as one pointer, for the list refers to sounds owned elsewhere.
    EXPECT_EQ(resource->GetMemorySize(), sizeof(EntityResource) + 2 * sizeof(ModelSet) +
                                             sizeof(SimplifiedHitModelPart) + 3 * sizeof(SoundResource*));
}

TEST_F(EntityResourceTest, DrawDistanceIsTheLargestScaledDistanceOrNoLimit)
{
    struct Case
    {
        float primary;
        float extra;
        float expected;
    };
    // The expected values take the scale from the draw list, so the test holds whatever the scale
    // is set to.
    const float scale = DrawList::GetDistanceScale();
    // With 10 and 20 the larger distance counts, 20 times the scale. A primary distance of -1
    // means no limit and wins over an extra one of 20. FLT_MAX comes back as it is: scaling it
    // could overflow to infinity.
    const Case cases[] = {
        {-1.0f, 20.0f, -1.0f},     {10.0f, 20.0f, 20.0f * scale}, {30.0f, 20.0f, 30.0f * scale},
        {10.0f, FLT_MAX, FLT_MAX}, {-1.0f, -1.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.primary);
        // The two meshes are shared by all rows, so each row writes both distances anew.
        ASSERT_TRUE(mBody->SetAttributeText("Visibility.Maximum visible distance", String(c.primary)));
        ASSERT_TRUE(mHead->SetAttributeText("Visibility.Maximum visible distance", String(c.extra)));
        ModelSet set;
        set.mModel.Reset(mBody);
        set.mExtraModels.Add(Counted<SkinnedMeshResource>(mHead));
        EXPECT_EQ(set.GetDrawDistance(), c.expected);
    }
}

TEST_F(EntityResourceTest, ModelSetListTextIsOneLinePerSetAndEmptyLinesMakeNoSet)
{
    Counted<EntityResource> resource(new EntityResource());
    struct Case
    {
        const char* text;
        bool accepted;
        // Read for accepted rows only; a refused row is held to the count before it.
        int count;
    };
    // A line is name, model, state machine and four flag digits, parted by bars. Names may be
    // empty, as "|||0000" shows, but the line needs its four fields and four digits: "01" and a
    // fifth field are refused. So are an unknown name and one of the wrong class, such as "Walker"
    // for a model. One bad line refuses the whole text, even when the line before it was good.
    const Case cases[] = {
        {"", true, 0},
        {"Walk|Body|Walker|0011\n\nRun|Head||1000\n", true, 2},
        {"Walk|Body|Walker|0011", true, 1},
        {"\n\n", true, 0},
        {"|||0000\n", true, 1},
        {"Walk|Body|Walker|0011\nRun|Nobody||0000\n", false, 1},
        {"Walk|Body|Walker|01\n", false, 1},
        {"Walk|Walker|Walker|0011\n", false, 1},
        {"Walk|Body|Walker|0011|extra\n", false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A refused text leaves the list of the case before it.
        int before = resource->GetModelSets().GetCount();
        EXPECT_EQ(resource->SetAttributeText("General.Model Sets", String(c.text)), c.accepted);
        EXPECT_EQ(resource->GetModelSets().GetCount(), c.accepted ? c.count : before);
    }

    // The rows above leave the one set of "|||0000" in the list, so the check of the contents
    // starts from a text of its own.
    ASSERT_TRUE(resource->SetAttributeText("General.Model Sets", String("Walk|Body|Walker|0011\nRun|Head||1000\n")));
    const ModelSet& run = resource->GetModelSets()[1];
    EXPECT_STREQ(run.mName.GetText(), "Run");
    EXPECT_EQ(run.mModel.Get(), mHead);
    EXPECT_EQ(run.mAnimationManager.Get(), nullptr);
    EXPECT_EQ(Flags(run), "TFFF");
    String text;
    ASSERT_TRUE(resource->GetAttributeText("General.Model Sets", text));
    // Written back, an absent state machine is an empty field and the last line ends with a
    // newline too.
    EXPECT_STREQ(text.GetText(), "Walk|Body|Walker|0011\nRun|Head||1000\n");
}

TEST_F(EntityResourceTest, HitModelTextRoundTripsAndItsCopiesShareTheShapes)
{
    Counted<EntityResource> resource(new EntityResource());
    // A part is zone, shape name and twelve numbers: here the nine of an identity matrix and then
    // three for the offset. The text has to be in just the form the writer uses, such as "1.0" and
    // not "1", because it is compared letter by letter below. The second part has no shape.
    const char* text = "4|Box|1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 0.5 -2.0 3.25\n9||1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 "
                       "1.0 0.0 0.0 0.0\n";
    const int box = CountOf(mBox);
    ASSERT_TRUE(resource->SetAttributeText("General.HitModel", String(text)));
    ASSERT_EQ(resource->GetHitModel().GetCount(), 2);
    EXPECT_EQ(resource->GetHitModel()[0].mZone, 4);
    EXPECT_EQ(resource->GetHitModel()[0].mShape.Get(), mBox);
    EXPECT_EQ(resource->GetHitModel()[0].mPlacement[11], 3.25f);
    // The two parts add one reference, for the shape of the second is null.
    EXPECT_EQ(CountOf(mBox), box + 1);
    String written;
    ASSERT_TRUE(resource->GetAttributeText("General.HitModel", written));
    EXPECT_STREQ(written.GetText(), text);

    Counted<EntityResource> other(new EntityResource());
    // One record serves both resources: it describes the attribute, and the object is passed with
    // each call.
    AttributeRecord* parts = resource->FindAttribute("General.HitModel");
    parts->CopyValue(resource.Get(), other.Get(), 0);
    // The copied part refers to the same box and counts it once more, so the shape itself isn't
    // duplicated.
    EXPECT_EQ(CountOf(mBox), box + 2);
    EXPECT_TRUE(parts->ValuesEqual(resource.Get(), other.Get()));
    // Two numbers in place of twelve: the text is refused and the two parts from before stay.
    EXPECT_FALSE(resource->SetAttributeText("General.HitModel", String("4|Box|1.0 2.0\n")));
    EXPECT_EQ(resource->GetHitModel().GetCount(), 2);
    other.Reset();
    EXPECT_EQ(CountOf(mBox), box + 1);
}

TEST_F(EntityResourceTest, ListElementsGrowTheListAndResizingDestroysAndMakesSets)
{
    Counted<EntityResource> resource(new EntityResource());
    AttributeRecord* sets = resource->FindAttribute("General.Model Sets");
    ModelSet walk;
    walk.mName = "Walk";
    walk.mModel.Reset(mBody);
    // Taken after walk holds the body, so the differences below count the list's references alone.
    const int body = CountOf(mBody);
    // Setting element 5 of an empty list makes six: 0 to 4 are filled with default sets, which
    // have no name. The body's count then rises by exactly one, so growing the list leaves no
    // stray reference behind.
    sets->SetElement(resource.Get(), 5, &walk);
    ASSERT_EQ(resource->GetModelSets().GetCount(), 6);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(resource->GetModelSets()[i].HasName());
    }
    EXPECT_EQ(resource->GetModelSets()[5].mModel.Get(), mBody);
    EXPECT_EQ(CountOf(mBody), body + 1);
    // The text of one element has the form of one line of the whole list, without the newline.
    // Index 7 lies past the end of the six sets, so an unnamed set 6 appears as well.
    EXPECT_TRUE(sets->SetElementFromText(resource.Get(), 7, String("Run|Head||0000")));
    ASSERT_EQ(resource->GetModelSets().GetCount(), 8);
    EXPECT_EQ(resource->GetModelSets()[7].mModel.Get(), mHead);

    // Shrinking to one must destroy sets 1 to 7 and not just hide them: set 5 held the body, and
    // its reference has to come back.
    sets->ResizeList(resource.Get(), 1);
    EXPECT_EQ(resource->GetModelSets().GetCount(), 1);
    EXPECT_EQ(CountOf(mBody), body);
    // Growing again gives new default sets, not what was left in the memory: set 2 has no name,
    // which is also why not all sets count as named.
    sets->ResizeList(resource.Get(), 3);
    ASSERT_EQ(resource->GetModelSets().GetCount(), 3);
    EXPECT_FALSE(resource->GetModelSets()[2].HasName());
    EXPECT_FALSE(resource->AllModelSetsNamed());
}

TEST_F(EntityResourceTest, InitialisationGivesEachSetItsMeshSkeletonAndSoundsAreFoundWithoutCase)
{
    Counted<EntityResource> resource(new EntityResource());
    // The second set has a name but no model, so initialisation has to get past a null mesh and
    // leave the skeleton empty. For AllModelSetsNamed the name is enough.
    ASSERT_TRUE(resource->SetAttributeText("General.Model Sets", String("Walk|Body|Walker|0000\nNone|||0000\n")));
    ASSERT_TRUE(resource->SetAttributeText("General.Sounds", String("Step\nShout\n")));
    MsgInit init;
    resource->SendMessage(init);
    EXPECT_EQ(resource->GetModelSets()[0].mSkeleton.Get(), mBodySkeleton.Get());
    EXPECT_EQ(resource->GetModelSets()[1].mSkeleton.Get(), nullptr);
    EXPECT_TRUE(resource->AllModelSetsNamed());
    EXPECT_EQ(resource->FindSound(String("sHoUt")), mShout);
    EXPECT_EQ(resource->FindSound(String("Whisper")), nullptr);
}

TEST_F(EntityResourceTest, ReplacingAReferenceReachesTheBaseModelTheSoundsAndTheSets)
{
    Counted<EntityResource> resource(new EntityResource());
    ASSERT_TRUE(resource->SetAttributeText("General.BaseModel", String("Body")));
    ASSERT_TRUE(resource->SetAttributeText("General.Model Sets", String("Walk|Body|Walker|0000\n")));
    ASSERT_TRUE(resource->SetAttributeText("General.Sounds", String("Step\n")));
    // Step is already in the list at this point and Shout isn't, so the replacement has to take
    // one from the first count and add one to the second.
    const int step = CountOf(mStep);
    const int shout = CountOf(mShout);
    resource->ReplaceReferences(mBody, mHead);
    resource->ReplaceReferences(mStep, mShout);
    EXPECT_EQ(resource->GetBaseModel(), mHead);
    EXPECT_EQ(resource->GetModelSets()[0].mModel.Get(), mHead);
    ASSERT_EQ(resource->GetSounds().GetCount(), 1);
    EXPECT_EQ(resource->GetSounds()[0], mShout);
    EXPECT_EQ(CountOf(mStep), step - 1);
    EXPECT_EQ(CountOf(mShout), shout + 1);
    // Replacing by null empties the reference: the set stays in the list without a state machine.
    resource->ReplaceReferences(mWalker, nullptr);
    EXPECT_EQ(resource->GetModelSets()[0].mAnimationManager.Get(), nullptr);
}

// The sounds (every entity resource's list) and a vehicle's attached objects hold one reference per entry, a repeated
// entry and a null one included: a replacement moves each entry's reference to the new object, and the resource's end
// gives every one back exactly once.
TEST_F(EntityResourceTest, EveryListEntryHoldsOneReferenceUntilTheResourceGoes)
{
    CoreObject* watched[] = {mStep, mShout, mBox, mWalker};
    int base[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        // Taken before the resource exists, so that a difference of 0 at the end means that
        // everything it held has been given back.
        base[i] = CountOf(watched[i]);
    }
    // The references held beyond the ones before the resource, for step, shout, box and walker.
    auto expectHeld = [&](const char* stage, const std::array<int, 4>& held)
    {
        SCOPED_TRACE(stage);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(CountOf(watched[i]) - base[i], held[i]) << watched[i]->GetName().GetText();
        }
    };

    Counted<VehicleBaseResource> resource(new VehicleBaseResource());
    // Step twice and Shout once give 2 and 1; Box twice and Walker once, added by call, give 2 and
    // 1 again. The null entry lengthens the attached list to four but holds nothing.
    ASSERT_TRUE(resource->SetAttributeText("General.Sounds", String("Step\nStep\nShout\n")));
    ASSERT_TRUE(resource->SetAttributeText("General.AttachedObjects", String("Box\nBox\n")));
    resource->AddAttachedObject(mWalker);
    resource->AddAttachedObject(nullptr);
    expectHeld("listed", {2, 1, 2, 1});

    // Each of the two Step entries moves its reference to Shout, 1 + 2 = 3, and the two Box
    // entries do the same to Walker. A replacement that stopped at the first match would leave 1
    // and 2.
    resource->ReplaceReferences(mStep, mShout);
    resource->ReplaceReferences(mBox, mWalker);
    ASSERT_EQ(resource->GetSounds().GetCount(), 3);
    EXPECT_EQ(resource->GetSounds()[1], mShout);
    ASSERT_EQ(resource->GetAttachedObjects().GetCount(), 4);
    EXPECT_EQ(resource->GetAttachedObjects()[1], mWalker);
    EXPECT_EQ(resource->GetAttachedObjects()[3], nullptr);
    expectHeld("replaced", {0, 3, 0, 3});

    // The last holder lets go, which destroys the resource and with it both lists.
    resource = nullptr;
    expectHeld("destroyed", {0, 0, 0, 0});
}

namespace
{

// The sample entity resource of the object-file seeds, made from its text description and read through the
// object-file reader from an in-memory device.
class EntityResourceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEntity();
        mSavedDatabase = gGlobalContext.mDatabase;
        gGlobalContext.mDatabase = &mDatabase;
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("enttest:");
        // The device is mounted under a name of its own, and the cache root is then pointed at it,
        // so that the reader finds its files in memory.
        ASSERT_TRUE(FileSystem::Mount("enttest:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("enttest:");
    }
    void TearDown() override
    {
        // The loaded objects are released and the database emptied before the cache root and the
        // previous database are put back.
        ReleaseAll(mLoaded);
        mDatabase.RemoveAllObjects();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        gGlobalContext.mDatabase = mSavedDatabase;
    }

    // Reads a description from the test data folder. The macro has to be a string literal, for it
    // is joined with the next one at compile time. A file that can't be opened gives an empty
    // text.
    static std::string Description(const char* name = "entity-resource.txt")
    {
        std::ifstream file(std::string(DROVMARK_TEST_DATA "/entity/") + name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Turns a text description into the bytes of an object file. A failure is noted with the
    // writer's message and the function goes on, so the caller gets whatever bytes there are.
    static std::string Build(const std::string& description)
    {
        CoreFileWriter writer;
        std::string error;
        EXPECT_TRUE(ParseCoreFileText(description, writer, error)) << error;
        std::string bytes;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        return bytes;
    }
    // Puts the bytes into the device as "soldier.core" and loads them by the name "soldier",
    // without the extension. The objects read are collected in mLoaded, which Find searches; a
    // later call replaces the file.
    bool Load(const std::string& bytes)
    {
        mDevice->SetFile("soldier.core", bytes);
        return LoadBinaryFile("soldier", &mDatabase, nullptr, &mLoaded, nullptr, nullptr);
    }
    // Gives the first entity resource among the loaded objects, or null when there is none, as
    // after a refused load.
    EntityResource* Find()
    {
        for (CoreObject* object : mLoaded)
        {
            if (EntityResource* resource = RttiCast<EntityResource>(object))
            {
                return resource;
            }
        }
        return nullptr;
    }

    MountTableGuard mMounts;
    SystemReportCapture mReports;
    RenderHooksGuard mHooks;
    ObjectDatabase mDatabase;
    ObjectDatabase* mSavedDatabase = nullptr;
    PathString mSavedRoot;
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};

} // namespace

TEST_F(EntityResourceFileTest, ReadsModelSetsHitModelPartsAndSoundsFromAnObjectFile)
{
    ASSERT_TRUE(Load(Build(Description())));
    EntityResource* resource = Find();
    ASSERT_NE(resource, nullptr);
    EXPECT_STREQ(resource->GetName().GetText(), "Soldier");
    ASSERT_NE(resource->GetBaseModel(), nullptr);
    EXPECT_STREQ(resource->GetBaseModel()->GetName().GetText(), "Body");
    ASSERT_EQ(resource->GetModelSets().GetCount(), 2);
    const ModelSet& walk = resource->GetModelSets()[0];
    EXPECT_STREQ(walk.mName.GetText(), "Walk");
    ASSERT_NE(walk.mModel.Get(), nullptr);
    // The set's model is the head although the resource has the body as its base model: sets read
    // from a file are taken as stored, and not rebuilt around the base model as AddModelSet does.
    EXPECT_STREQ(walk.mModel->GetName().GetText(), "Head");
    ASSERT_NE(walk.mAnimationManager.Get(), nullptr);
    EXPECT_STREQ(walk.mAnimationManager->GetName().GetText(), "Walker");
    EXPECT_EQ(Flags(walk), "FTFT");
    EXPECT_FALSE(resource->GetModelSets()[1].HasName());
    EXPECT_FALSE(resource->AllModelSetsNamed());
    ASSERT_EQ(resource->GetHitModel().GetCount(), 2);
    EXPECT_EQ(resource->GetHitModel()[0].mZone, 4);
    ASSERT_NE(resource->GetHitModel()[0].mShape.Get(), nullptr);
    EXPECT_STREQ(resource->GetHitModel()[0].mShape->GetName().GetText(), "Box");
    EXPECT_EQ(resource->GetHitModel()[0].mPlacement[10], 1.5f);
    EXPECT_EQ(resource->GetHitModel()[1].mShape.Get(), nullptr);
    EXPECT_EQ(resource->GetHitModel()[1].mPlacement[11], 2.0f);
    ASSERT_EQ(resource->GetSounds().GetCount(), 2);
    EXPECT_EQ(resource->FindSound(String("shout")), resource->GetSounds()[1]);
}

TEST_F(EntityResourceFileTest, ReadsListsStoredAsText)
{
    ASSERT_TRUE(Load(Build(Description("entity-resource-text.txt"))));
    EntityResource* resource = Find();
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->GetModelSets().GetCount(), 2);
    EXPECT_STREQ(resource->GetModelSets()[1].mName.GetText(), "Open");
    EXPECT_EQ(Flags(resource->GetModelSets()[1]), "FTFF");
    ASSERT_EQ(resource->GetHitModel().GetCount(), 1);
    EXPECT_EQ(resource->GetHitModel()[0].mZone, 2);
    EXPECT_EQ(resource->GetHitModel()[0].mPlacement[11], 0.5f);
}

// A spoilt file is refused with the reader's report and leaves nothing of it in the database; a reference to an object
// of the wrong class is reported and stays empty, so no record ever holds an object of another class.
TEST_F(EntityResourceFileTest, RefusesSpoiltRecordsWithAReport)
{
    const std::string description = Description();
    // Makes a spoilt description by changing the first occurrence of a piece of text; the original
    // stays as it is for the next case. A piece that isn't found fails the test, as otherwise
    // nothing would have been spoilt.
    auto replaced = [&](const std::string& what, const std::string& with)
    {
        std::string text = description;
        size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        text.replace(at, what.size(), with);
        return text;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::string whole = Build(description);
    // The first file loses its last 60 bytes. The second refers to an object number the file
    // doesn't have. The third puts the bare number 5000 where the name "Walk" was, so the reader
    // takes it for an index into the string table.
    const Case refused[] = {
        {"truncated", whole.substr(0, whole.size() - 60)},
        {"a reference to no object of the file", Build(replaced("ref 2 ref 3", "ref 2 ref 40"))},
        {"a string index past the table", Build(replaced("{ str \"Walk\"", "{ u32 5000"))},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a report found below belongs to this load.
        SystemReportCapture::Clear();
        EXPECT_FALSE(Load(c.bytes));
        EXPECT_FALSE(SystemReportCapture::Reports().empty());
        EXPECT_EQ(Find(), nullptr);
        EXPECT_EQ(mDatabase.FindObject(&EntityResource::StaticClassDescriptor, String("Soldier"), String(), true),
                  nullptr);
    }

    SystemReportCapture::Clear();
    // Here the reference leads to an existing object of another class. That doesn't refuse the
    // file: the load succeeds with a report, and the part is kept with an empty shape.
    ASSERT_TRUE(Load(Build(replaced("{ i32 4 ref 4", "{ i32 4 ref 5"))));
    EXPECT_TRUE(SystemReportCapture::Contains("is not of class CollisionResource"));
    ASSERT_NE(Find(), nullptr);
    EXPECT_EQ(Find()->GetHitModel()[0].mShape.Get(), nullptr);
    // Find returns the first resource in the list, so the one from this load has to go before the
    // next, or the check below would look at the old one.
    ReleaseAll(mLoaded);
    mDatabase.RemoveAllObjects();

    SystemReportCapture::Clear();
    ASSERT_TRUE(Load(Build(replaced("{ str \"Walk\" ref 2", "{ str \"Walk\" ref 3"))));
    EXPECT_TRUE(SystemReportCapture::Contains("is not of class SkinnedMeshResource"));
    ASSERT_NE(Find(), nullptr);
    EXPECT_EQ(Find()->GetModelSets()[0].mModel.Get(), nullptr);
}
