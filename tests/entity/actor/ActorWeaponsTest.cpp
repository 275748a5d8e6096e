/*
 * Exercises the list of weapons an Actor carries: adding by resource name, selection, dropping,
 * ammunition, saved state, death and removal from the database. The fixture makes four weapon
 * resources and one actor without weapons, and the tests add what they need by name. Ammunition
 * handed over goes into a fire mode's clip first and the rest into its spare count, within the
 * limits of the FireModeSpec. Dropping only queues an index; ProcessDroppedWeapons, or the actor's
 * Update, takes the weapon out and adjusts the current index.
 */
#include "entity/actor/Actor.h"

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/control/ControlState.h"
#include "tests/entity/ActorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using actor_test::FireModeSpec;

namespace
{

class ActorWeapons : public ActorWorld
{
protected:
    ActorWeapons()
    {
        // The spec's second number is the clip size and the third the most spare rounds, held
        // besides the clip. The last flag marks a mode that draws on the first mode's ammunition,
        // as the shotgun's second one does.
        MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 120, false}, FireModeSpec{4, 1, 5, false}});
        MakeWeaponResource("Pistol", {FireModeSpec{2, 12, 48, false}});
        MakeWeaponResource("Shotgun", {FireModeSpec{1, 8, 32, false}, FireModeSpec{1, 8, 32, true}});
        MakeWeaponResource("Grenade", {FireModeSpec{13, 1, 5, false}});
        mActor = MakeActor("Soldier");
    }

    // The weapons' names in list order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < mActor->GetWeaponCount(); ++i)
        {
            names.push_back(mActor->GetWeapon(i)->GetResource()->GetName().GetText());
        }
        return names;
    }

    // Holds no reference, so a test that removes the actor from the database and still reads it
    // needs a Counted of its own.
    Actor* mActor = nullptr;
};

} // namespace

// A name with no resource behind it is refused and leaves the list empty, so the rifle takes index
// 0. Its first mode gets 50 rounds, 30 in the clip and 20 spare; its second gets 3, 1 in the clip
// and 2 spare.
TEST_F(ActorWeapons, AddingGivesTheAmmunitionAndMakesTheFirstWeaponCurrent)
{
    EXPECT_FALSE(mActor->AddWeapon(String("Railgun"), 10, 10));
    EXPECT_EQ(mActor->GetWeaponCount(), 0);
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 50, 3));
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 0);
    actor_test::ActorWeaponInstance* rifle = Weapon(*mActor, 0);
    EXPECT_EQ(rifle->mHolder, mActor);
    EXPECT_EQ(rifle->Mode(0)->mClip, 30);
    EXPECT_EQ(rifle->Mode(0)->mSpare, 20);
    EXPECT_EQ(rifle->Mode(1)->mClip, 1);
    EXPECT_EQ(rifle->Mode(1)->mSpare, 2);
    EXPECT_EQ(rifle->Mode(1)->mOwner, mActor);
    EXPECT_EQ(rifle->Mode(1)->mResets, 1);
    EXPECT_TRUE(mDatabase->Contains(rifle));
    EXPECT_TRUE(mActor->HasWeapon(String("Rifle")));
    // Lookup by weapon name is case-sensitive.
    EXPECT_FALSE(mActor->HasWeapon(String("rifle")));
}

// The current weapon is tracked by position, so an insertion ahead of it has to move the index
// along: Shotgun is selected at 2 and stands at 3 once the knife takes index 0.
TEST_F(ActorWeapons, InsertingBeforeTheCurrentWeaponKeepsItCurrent)
{
    for (const char* name : {"Rifle", "Pistol", "Shotgun"})
    {
        ASSERT_TRUE(mActor->AddWeapon(String(name), 0, 0));
    }
    mActor->SelectWeapon(2);
    WeaponInstanceService* current = mActor->GetCurrentWeapon();
    AddToDatabaseInitCallback callback(mDatabase);
    // InsertWeapon takes a finished instance and not a resource name, so the knife is created and
    // set up by hand.
    Counted<WeaponInstanceService> knife(RttiCast<WeaponInstanceService>(
        ClassRegistry::CreateObject(&actor_test::ActorWeaponInstance::StaticClassDescriptor, callback)));
    knife->Setup(MakeWeaponResource("Knife", {FireModeSpec{1, 1, 0, false}}), nullptr, mDatabase);
    EXPECT_EQ(mActor->InsertWeapon(knife.Get(), 0), 3);
    EXPECT_EQ(mActor->GetWeapon(0), knife.Get());
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 3);
    EXPECT_EQ(mActor->GetCurrentWeapon(), current);
}

// Requests outside the list go to its nearer end and are not refused: with three weapons, -5
// selects 0 and 9 selects 2.
TEST_F(ActorWeapons, SelectionClampsToTheList)
{
    for (const char* name : {"Rifle", "Pistol", "Shotgun"})
    {
        ASSERT_TRUE(mActor->AddWeapon(String(name), 0, 0));
    }
    struct Case
    {
        int mFrom;
        int mRequest;
        int mSelected;
    };
    for (const Case& c : {Case{2, -5, 0}, Case{0, 9, 2}, Case{1, 1, 1}, Case{0, 2, 2}})
    {
        SCOPED_TRACE(c.mRequest);
        mActor->SelectWeapon(c.mFrom);
        mActor->SelectWeapon(c.mRequest);
        EXPECT_EQ(mActor->GetCurrentWeaponIndex(), c.mSelected);
    }
}

// Switching away completes a running reload at once from the spare rounds. Of the 40 given, 30
// went to the clip and 10 are spare; with the clip set to 5 there is room for 25, but only 10 to
// put in, so it ends at 15.
TEST_F(ActorWeapons, SwitchingAwayFinishesTheOldWeaponsReloads)
{
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 40, 3));
    ASSERT_TRUE(mActor->AddWeapon(String("Pistol"), 0, 0));
    actor_test::ActorWeaponInstance* rifle = Weapon(*mActor, 0);
    rifle->Mode(0)->mClip = 5;
    rifle->Mode(0)->mReloading = true;
    rifle->Mode(1)->mFiring = true;
    mActor->SelectWeapon(1);
    EXPECT_FALSE(rifle->Mode(0)->mReloading);
    EXPECT_EQ(rifle->Mode(0)->mClip, 15);
    EXPECT_FALSE(rifle->Mode(1)->mFiring);
}

// Index 1 is queued twice, so two drops are pending, yet only Pistol may leave: the second entry
// must not hit Shotgun, which moves into index 1 when Pistol goes.
TEST_F(ActorWeapons, DroppingTakesTheWeaponOutOnlyWhenProcessed)
{
    for (const char* name : {"Rifle", "Pistol", "Shotgun"})
    {
        ASSERT_TRUE(mActor->AddWeapon(String(name), 0, 0));
    }
    mActor->SelectWeapon(1);
    // Keeps the weapon alive past its removal, so that its pointer can still be passed to
    // Contains.
    Counted<WeaponInstanceService> pistol(mActor->GetWeapon(1));
    mActor->DropWeapon(1);
    mActor->DropWeapon(1);
    // Outside the list: ignored.
    for (int index : {-1, 3, 1000})
    {
        mActor->DropWeapon(index);
    }
    EXPECT_EQ(mActor->GetWeaponCount(), 3);
    EXPECT_EQ(mActor->GetDroppedWeaponCount(), 2);
    mActor->ProcessDroppedWeapons();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Rifle", "Shotgun"}));
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 1);
    EXPECT_FALSE(mDatabase->Contains(pistol.Get()));
    // Unlike DropWeapon, this empties the list with no processing step after it. An index of -1
    // stands for no current weapon.
    mActor->DropAllWeapons();
    EXPECT_EQ(mActor->GetWeaponCount(), 0);
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), -1);
    EXPECT_EQ(mActor->GetCurrentWeapon(), nullptr);
}

// AddAmmo fails for a weapon the actor does not carry. FirstWeaponAmmo looks at index 0 and adds
// clip and spare: 3 grenades are 1 in the clip and 2 spare.
TEST_F(ActorWeapons, AmmunitionGoesByNameAndTheFirstGrenadeCounts)
{
    EXPECT_FALSE(mActor->AddAmmo("Rifle", 5, 5));
    EXPECT_EQ(mActor->FirstWeaponAmmo(), 0);
    ASSERT_TRUE(mActor->AddWeapon(String("Grenade"), 3, 0));
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 0, 0));
    EXPECT_TRUE(mActor->FirstWeaponIsType13());
    EXPECT_EQ(mActor->FirstWeaponAmmo(), 3);
    // The rifle is empty, so 35 rounds fill the clip with 30 and leave 5 spare. The second mode
    // gets 9, more than its clip of 1 and spare limit of 5 can hold, and the surplus is lost.
    EXPECT_TRUE(mActor->AddAmmo("Rifle", 35, 9));
    EXPECT_EQ(Weapon(*mActor, 1)->Mode(0)->mClip, 30);
    EXPECT_EQ(Weapon(*mActor, 1)->Mode(0)->mSpare, 5);
    EXPECT_EQ(Weapon(*mActor, 1)->Mode(1)->mSpare, 5);
}

// The state has one list per weapon and two numbers per fire mode, the spare count before the
// clip. The shotgun's 20 rounds become 12, 8 and the rifle's 45 and 2 become 15, 30, 1, 1.
TEST_F(ActorWeapons, TheWeaponStateCarriesWeaponsAndAmmunitionToAnotherActor)
{
    ASSERT_TRUE(mActor->AddWeapon(String("Shotgun"), 20, 0));
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 45, 2));
    Array<String> names;
    Array<Array<int32_t>> ammunition;
    mActor->GetWeaponState(names, ammunition);
    ASSERT_EQ(names.GetCount(), 2);
    ASSERT_EQ(ammunition.GetCount(), 2);
    // The shotgun's secondary shares the primary's ammunition: 0, 0.
    EXPECT_EQ(ammunition[0].GetCount(), 4);
    EXPECT_EQ(ammunition[0][0], 12);
    EXPECT_EQ(ammunition[0][1], 8);
    EXPECT_EQ(ammunition[0][2], 0);
    EXPECT_EQ(ammunition[0][3], 0);

    Actor* other = MakeActor("Other");
    ASSERT_TRUE(other->SetWeaponState(names, ammunition));
    ASSERT_EQ(other->GetWeaponCount(), 2);
    EXPECT_EQ(Weapon(*other, 0)->mName, String("Shotgun"));
    EXPECT_EQ(Weapon(*other, 1)->mName, String("Rifle"));
    EXPECT_EQ(Weapon(*other, 0)->Mode(0)->mSpare, 12);
    EXPECT_EQ(Weapon(*other, 0)->Mode(0)->mClip, 8);
    EXPECT_EQ(Weapon(*other, 1)->Mode(0)->mSpare, 15);
    EXPECT_EQ(Weapon(*other, 1)->Mode(0)->mClip, 30);
    EXPECT_EQ(Weapon(*other, 1)->Mode(1)->mSpare, 1);
    EXPECT_EQ(Weapon(*other, 1)->Mode(1)->mClip, 1);
}

// Such a state is still accepted: Pistol's spare count of 500 is cut to the 48 of its spec and the
// clip's -4 is raised to 0.
TEST_F(ActorWeapons, AWeaponStateBeyondTheLimitsIsCutOffAndUnknownNamesAreSkipped)
{
    Array<String> names;
    names.Add(String("Railgun"));
    names.Add(String("Pistol"));
    Array<Array<int32_t>> ammunition;
    ammunition.Resize(2);
    // A single number does not make up a fire mode's pair, but since Railgun is unknown its list
    // is not held against the state.
    ammunition[0].Add(1);
    ammunition[1].Add(500);
    ammunition[1].Add(-4);
    ASSERT_TRUE(mActor->SetWeaponState(names, ammunition));
    ASSERT_EQ(Names(), (std::vector<std::string>{"Pistol"}));
    EXPECT_EQ(Weapon(*mActor, 0)->Mode(0)->mSpare, 48);
    EXPECT_EQ(Weapon(*mActor, 0)->Mode(0)->mClip, 0);
}

// The whole state has to be checked before any of it is applied. In the third case Shotgun's list
// fits and Rifle's, two numbers for two modes, does not; working weapon by weapon would already
// have added Shotgun.
TEST_F(ActorWeapons, ACorruptWeaponStateAppliesNothing)
{
    ASSERT_TRUE(mActor->AddWeapon(String("Pistol"), 0, 0));
    struct Case
    {
        const char* mName;
        std::vector<std::string> mNames;
        std::vector<std::vector<int32_t>> mAmmunition;
    };
    const Case cases[] = {
        {"fewer ammunition lists than names", {"Rifle", "Shotgun"}, {{1, 2, 3, 4}}},
        {"more ammunition lists than names", {"Rifle"}, {{1, 2, 3, 4}, {1, 2}}},
        {"a list too short for the fire modes", {"Shotgun", "Rifle"}, {{1, 2, 0, 0}, {1, 2}}},
        {"a list too long for the fire modes", {"Pistol"}, {{1, 2, 3, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Array<String> names;
        for (const std::string& name : c.mNames)
        {
            names.Add(String(name.c_str()));
        }
        Array<Array<int32_t>> ammunition;
        ammunition.Resize(int(c.mAmmunition.size()));
        for (size_t i = 0; i < c.mAmmunition.size(); ++i)
        {
            for (int32_t count : c.mAmmunition[i])
            {
                ammunition[int(i)].Add(count);
            }
        }
        EXPECT_FALSE(mActor->SetWeaponState(names, ammunition));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Pistol"}));
        EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 0);
        // The last case names the pistol the actor already carries, with a spare count of 1, so 0
        // here shows that its ammunition was left alone too.
        EXPECT_EQ(Weapon(*mActor, 0)->Mode(0)->mSpare, 0);
    }
}

// The record's angles go by position: the first is the maximum heading speed, the third the
// minimum aim speed and the sixth mPitchRange[0]. The comparison is exact, so the conversion has
// to give the same float as one multiplication by kDegreesToRadians.
TEST_F(ActorWeapons, AWeaponsBodyRecordSetsItsAimLimitsInRadians)
{
    actor_test::WeaponResource* launcher = MakeWeaponResource("Launcher", {FireModeSpec{5, 1, 4, false}});
    launcher->mBodyRecord = std::make_unique<WeaponAnimationRecord>();
    const float degrees[] = {90, 45, 10, -60, 60, -30, 20};
    std::copy(std::begin(degrees), std::end(degrees), launcher->mBodyRecord->mAnglesDegrees);
    ASSERT_TRUE(mActor->AddWeapon(String("Launcher"), 1, 0));
    const WeaponAimLimits& limits = Weapon(*mActor, 0)->mAimLimits;
    EXPECT_EQ(limits.mMaxHeadingSpeed, 90 * Actor::kDegreesToRadians);
    EXPECT_EQ(limits.mPitchRange[0], -30 * Actor::kDegreesToRadians);
    // The current weapon's limits hold over the actor's own.
    EXPECT_EQ(mActor->GetMaxAimHeadingSpeed(), 90 * Actor::kDegreesToRadians);
    EXPECT_EQ(mActor->GetMinAimSpeed(), 10 * Actor::kDegreesToRadians);
}

// Leaving the database clears both lists, including the drop of index 1 that was queued and never
// processed.
TEST_F(ActorWeapons, RemovingTheActorFromTheLevelTakesItsWeaponsWithIt)
{
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 0, 0));
    ASSERT_TRUE(mActor->AddWeapon(String("Pistol"), 0, 0));
    Counted<WeaponInstanceService> rifle(mActor->GetWeapon(0));
    mActor->DropWeapon(1);
    // Without this reference the removal could free the actor that the checks below still read.
    Counted<Actor> held(mActor);
    mDatabase->RemoveObject(mActor);
    EXPECT_EQ(mActor->GetWeaponCount(), 0);
    EXPECT_EQ(mActor->GetDroppedWeaponCount(), 0);
    EXPECT_FALSE(mDatabase->Contains(rifle.Get()));
}

// The flags are set straight on the mode, so it is the actor's death that has to clear them.
TEST_F(ActorWeapons, DeathStopsEveryFireMode)
{
    ASSERT_TRUE(mActor->AddWeapon(String("Rifle"), 40, 0));
    actor_test::ActorWeaponInstance* rifle = Weapon(*mActor, 0);
    rifle->Mode(0)->mFiring = true;
    rifle->Mode(0)->mReloading = true;
    mActor->ApplyDamage(true, 1);
    EXPECT_FALSE(rifle->Mode(0)->mFiring);
    EXPECT_FALSE(rifle->Mode(0)->mReloading);
}

// Update carries out queued drops as well as taking the wanted index. With Rifle dropped and 7
// requested, the index ends at 1, the last of the two weapons left.
TEST_F(ActorWeapons, EachFrameTheLivingActorTakesTheWeaponItsControllerWants)
{
    for (const char* name : {"Rifle", "Pistol", "Shotgun"})
    {
        ASSERT_TRUE(mActor->AddWeapon(String(name), 0, 0));
    }
    actor_test::ActorTestController* controller = PutTestController(*mActor);
    ASSERT_NE(controller, nullptr);
    ControlState& control = controller->GetControlState();
    control.mWeaponIndex = 2;
    mActor->Update(0.1f);
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 2);
    mActor->DropWeapon(0);
    control.mWeaponIndex = 7;
    mActor->Update(0.1f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Pistol", "Shotgun"}));
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 1);
    // A dead actor reads no controller.
    mActor->ApplyDamage(true, 1);
    control.mWeaponIndex = 0;
    mActor->Update(0.1f);
    EXPECT_EQ(mActor->GetCurrentWeaponIndex(), 1);
    control.Reset();
}

// The sets go into the EntityResource, which both actors share, so the second launcher must not
// add them again: Body plus two makes 3, where adding twice would make 5.
TEST_F(ActorWeapons, AWeaponsBodyRecordAddsItsAnimationSetsToTheResourceOnce)
{
    AddToDatabaseInitCallback callback(mDatabase);
    Counted<EntityResource> resource(
        RttiCast<EntityResource>(ClassRegistry::CreateObject(&EntityResource::StaticClassDescriptor, callback)));
    ModelSet body;
    body.mName = "Body";
    resource->GetModelSets().Add(body);
    mActor->SetResource(resource.Get());
    Actor* other = MakeActor("Other");
    other->SetResource(resource.Get());

    actor_test::WeaponResource* launcher = MakeWeaponResource("Launcher", {FireModeSpec{5, 1, 4, false}});
    launcher->mBodyRecord = std::make_unique<WeaponAnimationRecord>();
    Counted<AnimationStateManager> plain = MakeCounted(new AnimationStateManager());
    Counted<AnimationStateManager> rope = MakeCounted(new AnimationStateManager());
    // Slot 0 gives the set named after the weapon and slot 2 the one with the Rope prefix; slots
    // left empty add none.
    launcher->mBodyRecord->mManagers[0] = plain;
    launcher->mBodyRecord->mManagers[2] = rope;
    const bool flags[4] = {true, false, true, false};
    std::copy(std::begin(flags), std::end(flags), launcher->mBodyRecord->mFlags);

    ASSERT_TRUE(mActor->AddWeapon(String("Launcher"), 1, 0));
    ASSERT_TRUE(other->AddWeapon(String("Launcher"), 1, 0));
    const Array<ModelSet>& sets = resource->GetModelSets();
    ASSERT_EQ(sets.GetCount(), 3);
    EXPECT_EQ(sets[1].mName, String("Launcher"));
    EXPECT_EQ(sets[1].mAnimationManager.Get(), plain.Get());
    EXPECT_EQ(std::vector<bool>(sets[1].mFlags, sets[1].mFlags + 4), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(sets[2].mName, String("Rope.Launcher"));
    EXPECT_EQ(sets[2].mAnimationManager.Get(), rope.Get());
    // The record's mFlags apply to the plain set alone; the rope set's flags differ from them.
    EXPECT_EQ(std::vector<bool>(sets[2].mFlags, sets[2].mFlags + 4), (std::vector<bool>{false, true, true, true}));
}
