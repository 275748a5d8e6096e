// The sample disc's weapons as a level finds them: the object file "weapons/weapons" in the disc's archive, its fire
// modes, sounds and tracer material, and its model sets on the soldier's mesh and state machine in the files beside
// the soldier, linked to their weapons as at a level's start.

#include "anim/skeletal/Skeleton.h"
#include "anim/statemachine/AnimationStateManager.h"
#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/EntityFlags.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "host/adapters/HostFolderDevice.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/material/Material.h"
#include "sound/SoundResource.h"
#include "tests/weapons/WeaponTestWorld.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/WeaponInstance.h"
#include "weapons/WeaponModelSetResource.h"
#include "weapons/WeaponResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The constructor only mounts the disc. Loading is a separate step that each test calls first,
// because it uses ASSERT, which needs a function returning void.
class SampleWeaponsTest : public WeaponTestWorld
{
protected:
    SampleWeaponsTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    // The cache of bone values is static and would otherwise carry over from one test's skeletons
    // to the next.
    ~SampleWeaponsTest() override { ModelSetBinding::ClearBoneValueCache(); }

    // The disc's weapons loaded, every object initialised and the model sets linked.
    void LoadWeapons()
    {
        // Three steps in a fixed order: load the whole file, initialise every object, then link.
        // The model sets are linked last because linking ties together objects that must all be
        // present and initialised.
        Array<CoreObject*> loaded;
        ASSERT_TRUE(LoadBinaryFile(PathString("weapons/weapons"), mDatabase, nullptr, &loaded, nullptr, nullptr));
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
            mLoaded.Add(object);
        }
        LinkWeaponModelSets();
    }

    // The name must match the one in the object file exactly as the tests write it, such as
    // "ChainGun" with a capital G.
    WeaponResource* FindWeapon(const char* name)
    {
        return RttiCast<WeaponResource>(
            mDatabase->FindObject(&WeaponResource::StaticClassDescriptor, String(name), String(), true));
    }

    // A null entry becomes the text "null", so a fire mode that did not resolve shows up as a
    // readable difference in the comparison instead of a crash.
    static std::vector<std::string> FunctionNames(const Array<WeaponFunctionResource*>& list)
    {
        std::vector<std::string> names;
        for (WeaponFunctionResource* function : list)
        {
            names.push_back(function != nullptr ? function->GetName().GetText() : "null");
        }
        return names;
    }
};

// The lists are compared as whole vectors, so a missing, extra or reordered fire mode fails too.
// The order counts, because the other tests reach fire modes by index.
TEST_F(SampleWeaponsTest, EveryWeaponResolvesItsFireModesAndBothModelSets)
{
    LoadWeapons();
    struct Case
    {
        // Serves three times: to find the weapon, to label a failure, and as the name both of its
        // model sets must have.
        const char* mName;
        int32_t mType;
        std::vector<std::string> mFunctions;
        // Empty for each weapon but the rifle, the only one with a fire mode just for Kovra.
        std::vector<std::string> mKovraFunctions;
    };
    const Case cases[] = {
        {"Pistol", 4, {"Pistol Single"}, {}},   {"Rifle", 2, {"Rifle Auto", "Rifle Burst"}, {"Rifle Kovra Scope"}},
        {"Shotgun", 8, {"Shotgun Pump"}, {}},   {"Knife", 1, {"Knife Slash"}, {}},
        {"ChainGun", 9, {"ChainGun Spin"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        WeaponResource* weapon = FindWeapon(c.mName);
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->GetWeaponType(), c.mType);
        EXPECT_EQ(FunctionNames(weapon->GetFunctions()), c.mFunctions);
        EXPECT_EQ(FunctionNames(weapon->GetKovraFunctions()), c.mKovraFunctions);
        // The body on the soldier, the hands on their own figure.
        const WeaponModelSetResource* sets[] = {weapon->GetThirdPersonModelSet(), weapon->GetFirstPersonModelSet()};
        // Runs parallel to the sets above: index 0 is the third-person set with the soldier's
        // states, index 1 the first-person set with the hands' states.
        const char* const managers[] = {"SoldierStates", "HandsStates"};
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(managers[i]);
            ASSERT_NE(sets[i], nullptr);
            EXPECT_EQ(sets[i]->GetName(), c.mName);
            EXPECT_NE(sets[i]->mModel.Get(), nullptr);
            ASSERT_NE(sets[i]->GetAnimationManager(0), nullptr);
            EXPECT_EQ(sets[i]->GetAnimationManager(0)->GetName(), managers[i]);
        }
        // Both sets carry the weapon's name, so this flag, together with the manager's name, shows
        // that they were not swapped.
        EXPECT_TRUE(weapon->GetFirstPersonModelSet()->IsFirstPerson());
        EXPECT_FALSE(weapon->GetThirdPersonModelSet()->IsFirstPerson());
    }
}

TEST_F(SampleWeaponsTest, TheFireModesCarryTheirAmmunitionPatternsSoundsAndTracer)
{
    LoadWeapons();
    const WeaponFunctionResource* pistol = FindWeapon("Pistol")->GetFunctions()[0];
    ASSERT_NE(pistol->mTracerMaterial.Get(), nullptr);
    EXPECT_EQ(pistol->mTracerMaterial->GetName(), "Tracer");
    ASSERT_NE(pistol->mFiringSound.Get(), nullptr);
    EXPECT_EQ(pistol->mFiringSound->GetName(), "Gunshot");
    // Kovra holds more clips; a Draskari holder in a story game hits for half.
    EXPECT_EQ(pistol->GetMaxClips(kEntityKovra), 10);
    // Flags of 0 fit no special holder and give the general limit, against the 10 of Kovra just
    // above.
    EXPECT_EQ(pistol->GetMaxClips(0), 6);
    // Half of 35. The value 17.5 is exact in binary, so a plain comparison is enough.
    EXPECT_EQ(pistol->GetDamage(kEntityDraskari), 17.5f);

    // Index 1 is "Rifle Burst", after "Rifle Auto" at 0. It shares the primary's ammunition and
    // fires three rounds a burst.
    const WeaponFunctionResource* burst = FindWeapon("Rifle")->GetFunctions()[1];
    EXPECT_TRUE(burst->mShareWithPrimary);
    EXPECT_EQ(burst->mBurstLength, 3);
    const WeaponFunctionResource* shotgun = FindWeapon("Shotgun")->GetFunctions()[0];
    // Eight bullets leave with each shot, and the flag below has them treated as one.
    EXPECT_EQ(shotgun->mMultiShotBullets, 8);
    EXPECT_TRUE(shotgun->mMultiShotAsOne);
    EXPECT_FALSE(shotgun->mClipBasedReload);
    // The knife uses up no ammunition, and its reach is set on the weapon rather than on the fire
    // mode.
    EXPECT_TRUE(FindWeapon("Knife")->GetFunctions()[0]->mUnlimited);
    EXPECT_EQ(FindWeapon("Knife")->GetCloseCombatRange(), 1.5f);
}

// Kovra, the sample level's player, keeps her pace with every fire mode (her block's own default is 1.7) and sees the
// same crosshairs as Velnir: a fire mode without hers would leave her HUD without a crosshair.
TEST_F(SampleWeaponsTest, KovraKeepsHerPaceAndSeesTheCrosshairsOfEveryGunsFireModes)
{
    LoadWeapons();
    struct Case
    {
        const char* mWeapon;
        // Selects Kovra's own list instead of the common one; the index then counts within that
        // list, so the scope is entry 0 there.
        bool mKovraList;
        int mIndex;
        // Null says that the fire mode shows no crosshair at all, neither spread nor centre.
        const char* mSpread;
        const char* mCentre;
    };
    const Case cases[] = {
        {"Pistol", false, 0, "Crosshair spread", "Crosshair centre"},
        {"Rifle", false, 0, "Crosshair spread", "Crosshair centre"},
        {"Rifle", false, 1, nullptr, nullptr},
        {"Rifle", true, 0, nullptr, nullptr},
        {"Shotgun", false, 0, "Crosshair spread", "Crosshair lock"},
        {"Knife", false, 0, nullptr, nullptr},
        {"ChainGun", false, 0, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mWeapon) + (c.mKovraList ? " Kovra's " : " ") + std::to_string(c.mIndex));
        WeaponResource* weapon = FindWeapon(c.mWeapon);
        ASSERT_NE(weapon, nullptr);
        const Array<WeaponFunctionResource*>& list =
            c.mKovraList ? weapon->GetKovraFunctions() : weapon->GetFunctions();
        // Stops the test before the list is read past its end, should the file hold fewer fire
        // modes than the table expects.
        ASSERT_GT(list.GetCount(), c.mIndex);
        const WeaponFunctionResource* mode = list[c.mIndex];
        // A modifier of 1 leaves the pace unchanged.
        EXPECT_EQ(mode->GetSpeedModifier(kEntityKovra), 1.0f);
        // Both outputs start as null, so a call that finds no crosshair and leaves them alone
        // still reads as "none".
        Material* spread = nullptr;
        Material* centre = nullptr;
        mode->GetCrosshairs(kEntityKovra, spread, centre);
        Material* velnirSpread = nullptr;
        Material* velnirCentre = nullptr;
        mode->GetCrosshairs(kEntityVelnir, velnirSpread, velnirCentre);
        // Compares the materials themselves. Two nulls also count as equal, which is why the names
        // or the expected nulls are checked separately below.
        EXPECT_EQ(spread, velnirSpread);
        EXPECT_EQ(centre, velnirCentre);
        if (c.mSpread == nullptr)
        {
            EXPECT_EQ(spread, nullptr);
            EXPECT_EQ(centre, nullptr);
            // There are no names to compare in a row without crosshairs.
            continue;
        }
        ASSERT_NE(spread, nullptr);
        ASSERT_NE(centre, nullptr);
        EXPECT_EQ(spread->GetName(), c.mSpread);
        EXPECT_EQ(centre->GetName(), c.mCentre);
    }
}

// Kovra's rifle has the scoped fire mode as well; every secondary shares the automatic's clip and pool.
TEST_F(SampleWeaponsTest, AKovraHoldersRifleSharesOneClipAcrossItsThreeFireModes)
{
    LoadWeapons();
    SendCreateCallback callback(mDatabase);
    // The counted pointer keeps the holder alive to the end of the test, past the removal of the
    // database's objects.
    Counted<ThirdPersonHumanoidActor> kovra(RttiCast<ThirdPersonHumanoidActor>(
        ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback)));
    ASSERT_NE(kovra, nullptr);
    // The flags come before Setup, which is given the holder: it is the Kovra flag that adds the
    // scope to the rifle's two common fire modes and makes three.
    kovra->SetFlags(kEntityActor | kEntityKovra);
    ActorWeaponInstance* rifle = Make<ActorWeaponInstance>(nullptr);
    rifle->Setup(FindWeapon("Rifle"), kovra.Get(), mDatabase);
    EXPECT_EQ(rifle->GetName(), "Rifle");
    ASSERT_EQ(rifle->GetFireModeCount(), 3);
    // Only the primary is given ammunition. Of the 45 rounds, 30 fill the clip and 15 go to the
    // pool, and the loop then expects the same two numbers from the other fire modes, which hold
    // none of their own.
    WeaponFunctionInstance* primary = rifle->GetFireModeInstance(0);
    (void)primary->AddAmmo(45);
    // Starts at 1, because fire mode 0 is the one that owns the clip and the pool.
    for (int i = 1; i < rifle->GetFireModeCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rifle->GetFireModeInstance(i)->SharesAmmo());
        EXPECT_EQ(rifle->GetFireModeInstance(i)->GetClip(), 30);
        EXPECT_EQ(rifle->GetFireModeInstance(i)->GetPool(), 15);
    }
    // The argument selects the record for the body, as seen in third person.
    const WeaponAnimationRecord* body = rifle->GetAnimationRecord(true);
    ASSERT_NE(body, nullptr);
    // The first and the last checked angle differ in size and sign, so a shifted or reversed
    // reading of the values would show.
    EXPECT_EQ(body->mAnglesDegrees[0], 160.0f);
    EXPECT_EQ(body->mAnglesDegrees[5], -70.0f);
    EXPECT_NE(body->mModel.Get(), nullptr);
    // The weapon goes before its holder.
    mDatabase->RemoveAllObjects();
}

} // namespace

namespace
{

// The hands' weapon carries the bones of the rifle's prefix and the plain ones: the rifle's fire modes find theirs,
// the pistol's (prefix "pistol", which no bone has) the plain ones.
TEST_F(SampleWeaponsTest, TheHandsCarryTheBonesTheFireModesLookUp)
{
    // A fire mode first looks for a bone with its own prefix and falls back to the plain name, for
    // each bone on its own.
    LoadWeapons();
    SendCreateCallback callback(mDatabase);
    Counted<ThirdPersonHumanoidActor> holder(RttiCast<ThirdPersonHumanoidActor>(
        ClassRegistry::CreateObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, callback)));
    ASSERT_NE(holder, nullptr);
    // No Kovra flag here, so the rifle is set up for an ordinary holder.
    holder->SetFlags(kEntityActor);
    struct Case
    {
        const char* mWeapon;
        const char* mBulletEject;
        const char* mMuzzleFlash;
    };
    const Case cases[] = {
        {"Rifle", "rifle_bullet_eject", "rifle_muzzle_flash"},
        {"Pistol", "bullet_eject", "muzzle_flash"},
    };
    // One binding serves both weapons. It is declared outside the loop because the weapons stay
    // attached to it until they are removed at the end.
    ModelSetBinding binding(nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWeapon);
        WeaponResource* resource = FindWeapon(c.mWeapon);
        ASSERT_NE(resource, nullptr);
        ASSERT_NE(resource->GetFirstPersonModelSet(), nullptr);
        // Taken from the first-person set, whose model is the hands' figure; the bones are looked
        // up in its skeleton.
        SkinnedMeshResource* hands = resource->GetFirstPersonModelSet()->mModel.Get();
        ASSERT_NE(hands, nullptr);
        Skeleton* skeleton = hands->GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        ActorWeaponInstance* weapon = Make<ActorWeaponInstance>(nullptr);
        weapon->Setup(resource, holder.Get(), mDatabase);
        // Fills the bone records, so it has to succeed before they are read. There is one record
        // for each fire mode, and the first one is examined.
        ASSERT_TRUE(weapon->AttachToModel(skeleton, &binding));
        ASSERT_EQ(weapon->GetBoneRecords().GetCount(), weapon->GetFireModeCount());
        const ActorWeaponInstance::BoneFrameRecord& record = weapon->GetBoneRecords()[0];
        const Array<StaticBone>& bones = skeleton->GetBones();
        // A negative index would mean that no bone was found, so the three are checked before they
        // are used to index the skeleton's bones.
        ASSERT_GE(record.mBulletEjectBone, 0);
        ASSERT_GE(record.mMuzzleFlashBone, 0);
        ASSERT_GE(record.mCaseEjectBone, 0);
        EXPECT_EQ(bones[record.mBulletEjectBone].mName, c.mBulletEject);
        EXPECT_EQ(bones[record.mMuzzleFlashBone].mName, c.mMuzzleFlash);
        // The plain name is expected for both weapons: even the rifle, whose other two bones carry
        // its prefix, takes the common bone for its cases.
        EXPECT_EQ(bones[record.mCaseEjectBone].mName, "case_eject");
    }
    // The weapons refer to the holder and to the binding, both local, so they are removed before
    // those two go out of scope.
    mDatabase->RemoveAllObjects();
}

} // namespace
