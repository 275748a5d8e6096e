#include "weapons/WeaponModelSetResource.h"

#include "anim/ragdoll/RagdollResource.h"
#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "entity/animated/ModelSet.h"
#include "entity/services/WeaponInstanceService.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/WeaponResource.h"

#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

class WeaponModelSetResourceTest : public WeaponTestWorld
{
protected:
    AnimationStateManager* MakeManager(const char* name) { return Make<AnimationStateManager>(name); }
};

TEST_F(WeaponModelSetResourceTest, ANewSetCarriesTheDesignerDefaults)
{
    WeaponModelSetResource* set = Make<WeaponModelSetResource>("Rifle");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetName(), "Rifle");
    EXPECT_NE(set->GetReferenceWord() & CoreObject::kNameIsIdentifierBit, 0u);
    EXPECT_FALSE(set->IsFirstPerson());
    EXPECT_TRUE(set->mLinkToAimPitch);
    EXPECT_TRUE(set->mEnableHeading);
    EXPECT_FALSE(set->mSetAimHeading);
    EXPECT_FALSE(set->mSetAimPitch);
    EXPECT_TRUE(set->mUsePrimaryReloadAnimation);
    EXPECT_TRUE(set->mUseSecondaryReloadAnimation);

    // The actor's record holds the aim angles in degrees, in the order speeds, then heading and pitch ranges.
    WeaponAnimationRecord record;
    set->FillAnimationRecord(record);
    const float expected[] = {180.0f, 90.0f, 0.0f, -90.0f, 90.0f, -80.0f, 80.0f};
    for (int i = 0; i < WeaponAnimationRecord::kAngleCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.mAnglesDegrees[i], expected[i]);
    }
    EXPECT_TRUE(record.mFlags[0]);
    EXPECT_TRUE(record.mFlags[1]);
    EXPECT_FALSE(record.mFlags[2]);
    EXPECT_TRUE(record.mReloadAnimated[0]);
    EXPECT_TRUE(record.mReloadAnimated[1]);
}

// A set with a normal and a ladder manager only: the kinds with a manager fill the entry under their prefix, the
// others leave it as it was, and a kind outside 0 to 4 is served as the normal one.
TEST_F(WeaponModelSetResourceTest, ApplyToFillsTheEntryOfEachKindThatHasAManager)
{
    WeaponModelSetResource* set = Make<WeaponModelSetResource>("Rifle");
    AnimationStateManager* normal = MakeManager("Normal");
    AnimationStateManager* ladder = MakeManager("Ladder");
    Counted<RagdollResource> ragdoll(new RagdollResource());
    set->mAnimationManager.Reset(normal);
    set->mLadderAnimationManager.Reset(ladder);
    set->mRagdoll = ragdoll;
    set->mLinkToAimPitch = false;
    set->mEnableHeading = true;
    set->mSetAimHeading = true;
    set->mSetAimPitch = false;

    struct Case
    {
        int mKind;
        bool mApplied;
        const char* mName;
        AnimationStateManager* mManager;
    };
    const Case cases[] = {
        {0, true, "x", normal},     {1, true, "Ladder.x", ladder}, {2, false, "old", nullptr},
        {3, false, "old", nullptr}, {4, false, "old", nullptr},    {7, true, "x", normal},
        {-1, true, "x", normal},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mKind);
        ModelSet entry;
        entry.mName = "old";
        entry.mFlags[0] = true;
        EXPECT_EQ(set->ApplyTo(c.mKind, String("x"), entry), c.mApplied);
        EXPECT_EQ(entry.mName, c.mName);
        EXPECT_EQ(entry.mAnimationManager.Get(), c.mManager);
        if (c.mApplied)
        {
            EXPECT_EQ(entry.mAuxiliary.Get(), ragdoll.Get());
            EXPECT_FALSE(entry.mFlags[0]);
            EXPECT_TRUE(entry.mFlags[1]);
            EXPECT_TRUE(entry.mFlags[2]);
            EXPECT_FALSE(entry.mFlags[3]);
        }
        else
        {
            EXPECT_EQ(entry.mAuxiliary.Get(), nullptr);
            EXPECT_TRUE(entry.mFlags[0]);
        }
    }
}

TEST_F(WeaponModelSetResourceTest, KindZeroIsFilledEvenWithoutANormalManager)
{
    WeaponModelSetResource* set = Make<WeaponModelSetResource>("Rifle");
    set->mLadderAnimationManager.Reset(MakeManager("Ladder"));
    ModelSet entry;
    entry.mAnimationManager.Reset(MakeManager("Old"));
    EXPECT_TRUE(set->ApplyTo(0, String("Rifle"), entry));
    EXPECT_EQ(entry.mName, "Rifle");
    EXPECT_EQ(entry.mAnimationManager.Get(), nullptr);
    // A kind beyond the table behaves as kind 0 for the lookup but still needs a manager of its own to exist.
    entry.mName = "kept";
    EXPECT_FALSE(set->ApplyTo(9, String("Rifle"), entry));
    EXPECT_EQ(entry.mName, "kept");
}

TEST_F(WeaponModelSetResourceTest, LinkingAttachesSetsToTheWeaponOfTheirNameByTheirFlag)
{
    WeaponResource* rifle = Make<WeaponResource>("Rifle");
    WeaponModelSetResource* hands = Make<WeaponModelSetResource>("Rifle");
    hands->mFirstPerson = true;
    WeaponModelSetResource* body = Make<WeaponModelSetResource>("Rifle");
    WeaponModelSetResource* orphan = Make<WeaponModelSetResource>("Nothing");
    orphan->mFirstPerson = true;

    // The database holds one reference of each; the weapon one more of each set it took.
    LinkWeaponModelSets();
    EXPECT_EQ(rifle->GetFirstPersonModelSet(), hands);
    EXPECT_EQ(rifle->GetThirdPersonModelSet(), body);
    EXPECT_EQ(hands->GetReferenceCount(), 2);
    EXPECT_EQ(orphan->GetReferenceCount(), 1);

    // Linking again changes nothing; a later set of the same name and flag takes the place of the earlier one.
    LinkWeaponModelSets();
    EXPECT_EQ(hands->GetReferenceCount(), 2);
    WeaponModelSetResource* later = Make<WeaponModelSetResource>("Rifle");
    LinkWeaponModelSets();
    EXPECT_EQ(rifle->GetThirdPersonModelSet(), later);
    EXPECT_EQ(body->GetReferenceCount(), 1);
    EXPECT_EQ(rifle->GetFirstPersonModelSet(), hands);

    // The weapon's references name its two sets, so that the level's object graph keeps them with it.
    Array<CoreObject*> references;
    rifle->CollectReferences(references);
    EXPECT_NE(references.Find(hands), -1);
    EXPECT_NE(references.Find(later), -1);
}

// The designer's file: the movement mappings and the gesture durations are the list types with the top bit set
// ("FVC2" and "FLOA"), the ranges "FRNG".
TEST_F(WeaponModelSetResourceTest, ASetReadsItsListsAndRangesFromAnObjectFile)
{
    ASSERT_TRUE(LoadDescription("sets", "record \"WeaponModelSetResource\"\n"
                                        "entry \"General.Name\" string\n"
                                        "entry \"General.First person\" bool\n"
                                        "entry \"Aim Settings.AimPitchRange\" range\n"
                                        "entry \"Movement Speed Mapping.StandingAlert\" vec2list\n"
                                        "entry \"Gestures.Durations\" floatlist\n"
                                        "object 1\n"
                                        "set \"General.Name\" \"Pistol\"\n"
                                        "set \"General.First person\" 1\n"
                                        "set \"Aim Settings.AimPitchRange\" -60 70\n"
                                        "set \"Movement Speed Mapping.StandingAlert\" 0 0 1.5 0.5 4 1\n"
                                        "set \"Gestures.Durations\" 1.25 2 0.5\n"));
    auto* set = RttiCast<WeaponModelSetResource>(
        mDatabase->FindObject(&WeaponModelSetResource::StaticClassDescriptor, String("Pistol"), String(), true));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->IsFirstPerson());
    EXPECT_EQ(set->mAimPitchRange, FloatRange(-60.0f, 70.0f));
    // Left out of the file: the designer default.
    EXPECT_EQ(set->mAimHeadingRange, FloatRange(-90.0f, 90.0f));
    ASSERT_EQ(set->mSpeedStandingAlert.GetCount(), 3);
    EXPECT_EQ(set->mSpeedStandingAlert[1], Vector2(1.5f, 0.5f));
    EXPECT_EQ(set->mSpeedStandingAlert[2], Vector2(4.0f, 1.0f));
    ASSERT_EQ(set->mGestureDurations.GetCount(), 3);
    EXPECT_EQ(set->mGestureDurations[0], 1.25f);
    EXPECT_TRUE(set->mSpeedSidestep.IsEmpty());
}

// Malformed values never reach the set: a reference to an object of another class stays empty, and a list whose
// count runs past the object's data refuses the file; each is reported.
TEST_F(WeaponModelSetResourceTest, MalformedValuesAreRefusedWithAReport)
{
    SystemReportCapture reports;
    ASSERT_TRUE(LoadDescription("wrongclass", "record \"RagdollResource\"\n"
                                              "entry \"General.Name\" string\n"
                                              "object 1\n"
                                              "set \"General.Name\" \"NotAManager\"\n"
                                              "record \"WeaponModelSetResource\"\n"
                                              "entry \"General.Name\" string\n"
                                              "entry \"General.AnimationManager\" resref\n"
                                              "object 2\n"
                                              "set \"General.Name\" \"Knife\"\n"
                                              "set \"General.AnimationManager\" 1\n"));
    auto* knife = RttiCast<WeaponModelSetResource>(
        mDatabase->FindObject(&WeaponModelSetResource::StaticClassDescriptor, String("Knife"), String(), true));
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife->GetAnimationManager(0), nullptr);
    EXPECT_TRUE(SystemReportCapture::Contains("RagdollResource is not a AnimationStateManager"))
        << "no report of the wrong reference";

    SystemReportCapture::Clear();
    // A list whose count word claims far more pairs than the object's data holds.
    const auto spoilCount = [](std::string& bytes, const CoreFileMap& map)
    {
        const uint32_t count = 0x00100000u;
        std::memcpy(&bytes[map.mRecords[0].mDataBlocks[0]], &count, sizeof count);
    };
    EXPECT_FALSE(LoadDescription("badlist",
                                 "record \"WeaponModelSetResource\"\n"
                                 "entry \"General.Name\" string\n"
                                 "entry \"Movement Speed Mapping.Backward\" vec2list\n"
                                 "object 1\n"
                                 "set \"General.Name\" \"Broken\"\n"
                                 "set \"Movement Speed Mapping.Backward\" 1 2 3 4\n",
                                 spoilCount));
    EXPECT_EQ(mDatabase->FindObject(&WeaponModelSetResource::StaticClassDescriptor, String("Broken"), String(), true),
              nullptr);
    EXPECT_FALSE(SystemReportCapture::Reports().empty());
}

} // namespace
