/*
 * Tests the data side of a fire mode: which holder block a set of entity flags selects, how
 * limits, damage, spread and speed are derived from it, and how attributes take or refuse values.
 * The first fixture fills a resource with a different number in each block, so an expected value
 * also names the block it came from. The second fixture builds an object file in memory from text,
 * loads it through the resource locator and looks the resulting resources up by name, which puts
 * the same attribute rules under test on the path that real files take.
 */
#include "weapons/WeaponFunctionResource.h"

#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/core/EntityFlags.h"
#include "render/material/Material.h"
#include "sound/SoundResource.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/FireModeTestSupport.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

#include <string>
#include <vector>

namespace
{

// The resource stores spread angles in degrees and hands them out in radians, so expected values
// are multiplied by this.
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.0f;

class WeaponFunctionResourceTest : public FireModeWorld
{
protected:
    WeaponFunctionResourceTest()
    {
        mResource = MakeResource();
        // Distinct values per block, so that a wrong block shows.
        mResource->mMaxClips = 5;
        // A base of 10 and an armor-piercing base of 2 keep the two damages apart under the same
        // multiplier.
        mResource->mDamage = 10.0f;
        mResource->mArmorPiercingDamage = 2.0f;
        for (int i = 0; i < WeaponFunctionResource::kBlockCount; ++i)
        {
            // Block i gets i added to 20, 2 and 3, so block 1 has 21 clips, a spread factor of 3
            // and a damage multiplier of 4. The resource's own 5 clips lie outside the blocks'
            // range, which makes a fallback to them visible.
            WeaponHolderBlock& block = mResource->GetBlock(i);
            block.mMaxClips = 20 + i;
            block.mMaxSpreadFactor = 2.0f + float(i);
            block.mDamageMultiplier = 3.0f + float(i);
        }
    }

    // Looks an attribute up by its group and name joined with a dot, such as "Kovra.Max Clips";
    // the result is null when the class has no such attribute. Tests that do not create an object
    // through the registry call EnsureRegistered first.
    AttributeRecord* Attribute(const char* qualifiedName)
    {
        return WeaponFunctionResource::StaticClassDescriptor.FindAttribute(qualifiedName);
    }

    Counted<WeaponFunctionResource> mResource;
};

// In the story game (type 0) the character bit decides, and a soldier who is none of the four
// characters gets no block, whatever the side. Online the side decides and the character bit is
// ignored: Corwell with the Draskari bit gets the Draskari block. A holder hostile to everyone
// counts as UCF, a friend has no block.
TEST_F(WeaponFunctionResourceTest, HolderFlagsSelectTheBlockByCharacterOrBySide)
{
    struct Case
    {
        const char* name;
        int gameType;
        uint32_t flags;
        int block;
    };
    const Case cases[] = {
        {"story Corwell", 0, kEntityPlayer | kEntityCorwell | kEntityUCF, WeaponFunctionResource::kBlockCorwell},
        {"story Kovra", 0, kEntityKovra, WeaponFunctionResource::kBlockKovra},
        {"story Yrsel", 0, kEntityYrsel, WeaponFunctionResource::kBlockYrsel},
        {"story Velnir", 0, kEntityVelnir, WeaponFunctionResource::kBlockVelnir},
        {"story Draskari soldier", 0, kEntityAI | kEntityDraskari, WeaponFunctionResource::kNoBlock},
        {"story UCF soldier", 0, kEntityAI | kEntityUCF, WeaponFunctionResource::kNoBlock},
        {"online UCF", 1, kEntityCorwell | kEntityUCF, WeaponFunctionResource::kBlockOnlineUCF},
        {"online hostile to all", 1, kEntityEnemy, WeaponFunctionResource::kBlockOnlineUCF},
        {"online Draskari", 1, kEntityCorwell | kEntityDraskari, WeaponFunctionResource::kBlockOnlineDraskari},
        {"online friend", 1, kEntityFriend, WeaponFunctionResource::kNoBlock},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mServices.mGameSystem.mGameType = c.gameType;
        EXPECT_EQ(WeaponFunctionResource::SelectBlock(c.flags), c.block);
        // Without a block the resource's own 5 clips apply; otherwise the fixture's 20 plus the
        // block index.
        const int32_t clips = c.block == WeaponFunctionResource::kNoBlock ? 5 : 20 + c.block;
        EXPECT_EQ(mResource->GetMaxClips(c.flags), clips);
    }
}

// Damage goes by side in both kinds of game, so it does not follow SelectBlock: a Draskari soldier
// in the story game selects no block but still takes the Draskari multiplier. Where no side block
// applies the factor is 1, and the base values of 10 and 2 come through unchanged.
TEST_F(WeaponFunctionResourceTest, DamageTakesTheSideMultiplier)
{
    struct Case
    {
        const char* name;
        int gameType;
        uint32_t flags;
        float multiplier;
    };
    const float draskari = 3.0f + float(WeaponFunctionResource::kBlockDraskari);
    const Case cases[] = {
        {"story Draskari soldier", 0, kEntityAI | kEntityDraskari, draskari},
        {"story UCF soldier", 0, kEntityAI | kEntityUCF, 1.0f},
        // A character block does not decide the story game's damage.
        {"story Kovra on the Draskari side", 0, kEntityKovra | kEntityDraskari, draskari},
        {"online hostile to all", 1, kEntityEnemy, 3.0f + float(WeaponFunctionResource::kBlockOnlineUCF)},
        {"online Draskari", 1, kEntityDraskari, 3.0f + float(WeaponFunctionResource::kBlockOnlineDraskari)},
        {"online without a side", 1, kEntityFriend, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mServices.mGameSystem.mGameType = c.gameType;
        EXPECT_FLOAT_EQ(mResource->GetDamage(c.flags), 10.0f * c.multiplier);
        EXPECT_FLOAT_EQ(mResource->GetArmorPiercingDamage(c.flags), 2.0f * c.multiplier);
    }
}

// Spread looks for a character block first and falls back to the Draskari block by side, unlike
// the clip limit, which has no such fallback. Increase and maximum are scaled by the same factor.
TEST_F(WeaponFunctionResourceTest, SpreadLimitsAreScaledRadians)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        float factor;
    };
    const Case cases[] = {
        {"Kovra", kEntityKovra, 2.0f + float(WeaponFunctionResource::kBlockKovra)},
        // The character block wins over the Draskari bit for the spread.
        {"Kovra on the Draskari side", kEntityKovra | kEntityDraskari,
         2.0f + float(WeaponFunctionResource::kBlockKovra)},
        {"Draskari soldier", kEntityAI | kEntityDraskari, 2.0f + float(WeaponFunctionResource::kBlockDraskari)},
        {"UCF soldier", kEntityAI | kEntityUCF, 1.0f},
    };
    mResource->mIncreaseHorizontal = 1.5f;
    mResource->mIncreaseVertical = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector2 increase;
        Vector2 maximum;
        mResource->GetSpreadLimits(c.flags, increase, maximum);
        // For the UCF soldier the factor is 1, so an increase of 1.5 degrees comes out as about
        // 0.0262 radians and the maximum of 90 degrees as about 1.5708.
        const float f = c.factor * kRadiansPerDegree;
        EXPECT_FLOAT_EQ(increase.x, 1.5f * f);
        EXPECT_FLOAT_EQ(increase.y, 0.5f * f);
        EXPECT_FLOAT_EQ(maximum.x, 90.0f * f);
        EXPECT_FLOAT_EQ(maximum.y, 45.0f * f);
    }
}

// Crosshairs and speed follow SelectBlock without a fallback by side. A Draskari soldier in the
// story game therefore gets no crosshairs and a neutral speed of 1, although Draskari blocks
// exist.
TEST_F(WeaponFunctionResourceTest, CrosshairsAndSpeedComeOnlyFromASelectedBlock)
{
    Counted<Material> spread(new Material());
    Counted<Material> centre(new Material());
    mResource->GetBlock(WeaponFunctionResource::kBlockYrsel).mSpreadCrosshair = spread;
    mResource->GetBlock(WeaponFunctionResource::kBlockYrsel).mCenterCrosshair = centre;
    Material* a = spread.Get();
    Material* b = centre.Get();
    mResource->GetCrosshairs(kEntityYrsel, a, b);
    EXPECT_EQ(a, spread.Get());
    EXPECT_EQ(b, centre.Get());
    // Both variables still hold the materials from the call before, so null here proves that the
    // call clears them and does not merely leave them alone.
    mResource->GetCrosshairs(kEntityAI | kEntityDraskari, a, b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);

    EXPECT_FLOAT_EQ(mResource->GetSpeedModifier(kEntityVelnir), 0.9f);
    EXPECT_FLOAT_EQ(mResource->GetSpeedModifier(kEntityCorwell), 1.2f);
    EXPECT_FLOAT_EQ(mResource->GetSpeedModifier(kEntityAI | kEntityDraskari), 1.0f);
    // Game type 2 counts as online just as 1 does: the Draskari bit now selects a block and gives
    // 1.7 where the story game gave 1.
    mServices.mGameSystem.mGameType = 2;
    EXPECT_FLOAT_EQ(mResource->GetSpeedModifier(kEntityDraskari), 1.7f);
}

// The attributes offered match what the getters read. Damage goes by side, so Kovra has no damage
// multiplier, while the story game's Draskari block serves damage and spread but is not selected
// for clips, speed or crosshairs and has no attributes for them.
TEST_F(WeaponFunctionResourceTest, BlocksHaveOnlyTheirOwnAttributesWithTheirDefaults)
{
    WeaponFunctionResource::StaticClassDescriptor.EnsureRegistered();
    struct Case
    {
        const char* name;
        bool present;
    };
    const Case cases[] = {
        {"Kovra.Max Clips", true},
        {"Draskari.Max Clips", false},
        {"Draskari.Max spread factor", true},
        {"Draskari.Speed modifier", false},
        {"Draskari.Damage multiplier", true},
        {"Kovra.Damage multiplier", false},
        {"OnlineUCF.Damage multiplier", true},
        {"Draskari.Spread crosshair", false},
        {"OnlineDraskari.Center crosshair", true},
        {"Yrsel.Multi-shot deviation", true},
        {"Velnir.Spread speed factor", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Attribute(c.name) != nullptr, c.present);
    }
}

TEST_F(WeaponFunctionResourceTest, ACreatedResourceTakesTheDeclaredDefaults)
{
    // Creation goes through the class registry, the way that applies the defaults declared with
    // the attributes.
    SendCreateCallback callback(mDatabase);
    Counted<WeaponFunctionResource> created(RttiCast<WeaponFunctionResource>(
        ClassRegistry::CreateObject(&WeaponFunctionResource::StaticClassDescriptor, callback)));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->mWeaponType, 4);
    EXPECT_EQ(created->mAmmoType, 0);
    EXPECT_EQ(created->mClipSize, 30);
    EXPECT_EQ(created->mMaxClips, 16);
    EXPECT_EQ(created->mSpreadType, 'O');
    EXPECT_EQ(created->mTracerFrequency, 3);
    EXPECT_EQ(created->mTracerColour, Colour(0xFFFFFFFFu));
    EXPECT_FLOAT_EQ(created->mTracerScale, 0.06f);
    EXPECT_TRUE(created->mMultiShotAsOne);
    EXPECT_TRUE(created->mFireFromCamera);
    // In block order, so a block added or moved in the enumeration needs its speed changed here as
    // well.
    const float speeds[] = {1.7f, 0.9f, 1.2f, 1.2f, 1.0f, 1.7f, 1.7f};
    for (int i = 0; i < WeaponFunctionResource::kBlockCount; ++i)
    {
        SCOPED_TRACE(i);
        const WeaponHolderBlock& block = created->GetBlock(i);
        EXPECT_EQ(block.mMaxClips, 16);
        EXPECT_FLOAT_EQ(block.mSpeedModifier, speeds[i]);
        // The Draskari block is the one exception, with a deviation of 1 where the others have 0.
        EXPECT_FLOAT_EQ(block.mMultiShotDeviation, i == WeaponFunctionResource::kBlockDraskari ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(block.mDamageMultiplier, 1.0f);
        EXPECT_FALSE(block.mSpreadCrosshair);
    }
}

TEST_F(WeaponFunctionResourceTest, MalformedAttributeTextsAreRefusedAndKeepTheOldValue)
{
    WeaponFunctionResource::StaticClassDescriptor.EnsureRegistered();
    // These values differ from the declared defaults (type 'O', 30 rounds, weapon type 4, ammo
    // type 0, rate 10), so a refused text that reset a field to its default would show just as one
    // that overwrote it.
    mResource->mSpreadType = 'V';
    mResource->mClipSize = 12;
    mResource->mWeaponType = 9;
    mResource->mAmmoType = 4;
    mResource->mRateOfFire = 7.5f;
    struct Case
    {
        const char* name;
        const char* text;
    };
    // A text has to be read to its end: "30x" and "1.5 2" begin with a number but are refused
    // whole, not cut short. An unknown enumeration name, an empty text and a second character for
    // a single-character attribute are refused too.
    const Case refused[] = {
        {"Spread.Type", "OV"},         {"Spread.Type", ""},
        {"Ammo.Clip size", "30x"},     {"Ammo.Clip size", ""},
        {"Template.Type", "Sword"},    {"Ammo.Type", "Default"},
        {"Ammo.Rate of fire", "fast"}, {"Ammo.Rate of fire", "1.5 2"},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(std::string(c.name) + " \"" + c.text + "\"");
        AttributeRecord* record = Attribute(c.name);
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->FromText(mResource.Get(), String(c.text), 0));
    }
    EXPECT_EQ(mResource->mSpreadType, 'V');
    EXPECT_EQ(mResource->mClipSize, 12);
    EXPECT_EQ(mResource->mWeaponType, 9);
    EXPECT_EQ(mResource->mAmmoType, 4);
    EXPECT_EQ(mResource->mRateOfFire, 7.5f);

    // Well-formed texts of the same attributes are taken.
    EXPECT_TRUE(Attribute("Spread.Type")->FromText(mResource.Get(), String("o"), 0));
    EXPECT_EQ(mResource->mSpreadType, 'o');
    EXPECT_TRUE(Attribute("Kovra.Max Clips")->FromText(mResource.Get(), String("7"), 0));
    EXPECT_EQ(mResource->GetBlock(WeaponFunctionResource::kBlockKovra).mMaxClips, 7);
    // Velnir is block 1 and keeps its 21, so a text for one block does not reach its neighbour.
    EXPECT_EQ(mResource->GetBlock(WeaponFunctionResource::kBlockVelnir).mMaxClips, 20 + 1);
}

// CollectSounds has two modes. With all set it lists the sounds that are present, whether or not
// the fire mode is primary. Without it the list is a fixed subset, and the reload sound joins that
// subset for a primary mode alone.
TEST_F(WeaponFunctionResourceTest, CollectSoundsListsWhatIsSetInItsOrder)
{
    const char* names[] = {"Grab",       "Stow",        "Firing",  "CockGun",  "Empty",     "Reload",
                           "Case eject", "Sniper Zoom", "AddAmmo", "Overheat", "No Target", "No Line Of Fire"};
    // Paired with the names above by index, so the two arrays have to stay in step. Their order
    // differs from the order CollectSounds lists in, so a list that merely followed the fields
    // would fail.
    Counted<SoundResource>* slots[] = {
        &mResource->mGrabSound,      &mResource->mStowSound,       &mResource->mFiringSound,
        &mResource->mCockGunSound,   &mResource->mEmptySound,      &mResource->mReloadSound,
        &mResource->mCaseEjectSound, &mResource->mSniperZoomSound, &mResource->mAddAmmoSound,
        &mResource->mOverheatSound,  &mResource->mNoTargetSound,   &mResource->mNoLineOfFireSound};
    for (size_t i = 0; i < std::size(names); ++i)
    {
        *slots[i] = MakeSound(names[i]);
    }
    // One slot is emptied after the loop: "CockGun" must be missing from the full list, with no
    // null entry in its place.
    mResource->mCockGunSound = nullptr;
    struct Case
    {
        const char* name;
        bool all;
        bool primary;
        const char* expected;
    };
    const Case cases[] = {
        {"secondary, some", false, false, "Firing,Case eject,AddAmmo,No Target,No Line Of Fire,"},
        {"primary, some", false, true, "Firing,Case eject,Reload,AddAmmo,No Target,No Line Of Fire,"},
        {"all", true, false,
         "Firing,Case eject,Grab,Stow,Empty,Overheat,Sniper Zoom,Reload,AddAmmo,No Target,No Line Of Fire,"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mResource->mIsPrimary = c.primary;
        Array<SoundResource*> sounds;
        mResource->CollectSounds(sounds, c.all);
        std::string listed;
        for (SoundResource* sound : sounds)
        {
            // The name is copied into the string, so the list can be released before the
            // comparison. A comma follows every name, which is why the expected texts end in one.
            listed += std::string(sound->GetName().GetText()) + ",";
        }
        // The list's references, taken by CollectSounds.
        ReleaseAll(sounds);
        EXPECT_EQ(listed, c.expected);
    }
}

// The generic way to instantiate a resource yields null here, because fire modes are made with
// WeaponFunctionInstance::Create, which also needs a holder.
TEST_F(WeaponFunctionResourceTest, MakesNoInstanceOfItsOwn)
{
    EXPECT_EQ(mResource->CreateInstance(mDatabase, true), nullptr);
    EXPECT_EQ(mResource->GetMemorySize(), sizeof(WeaponFunctionResource));
}

// Two fire modes read through the object-file reader: one whose texts are well formed, one whose texts are not.
// Numbers given as texts go through the attributes' text reading, as an object file may store them.
constexpr const char* kFireModeFile = R"(
record "WeaponFunctionResource"
entry "General.Name" string
entry "Template.Type" textenum EWPT
entry "Ammo.Clip size" code "INT " text
entry "Ammo.Rate of fire" code FLOA text
entry "Spread.Type" char
entry "Kovra.Max Clips" int
entry "Draskari.Damage multiplier" float
object 1
set "General.Name" "Rifle"
set "Template.Type" "ChainGun"
set "Ammo.Clip size" "12"
set "Ammo.Rate of fire" "7.5"
set "Spread.Type" "V"
set "Kovra.Max Clips" 7
set "Draskari.Damage multiplier" 0.25
object 2
set "General.Name" "Broken"
set "Template.Type" "Sword"
set "Ammo.Clip size" "12 rounds"
set "Ammo.Rate of fire" "fast"
set "Spread.Type" "VV"
set "Kovra.Max Clips" 7
set "Draskari.Damage multiplier" 0.25
)";

// The values the AI's weapons read from the resource: a negative or non-number range or speed, and a negative clip
// size, are refused with a report whether a text or a file's binary value brings them, and the old value stays.
TEST_F(WeaponFunctionResourceTest, NegativeAndNonNumberAIValuesAreRefusedWithAReport)
{
    // Captures the reports of this test, since a value refused by SetValue shows in a report and
    // in the unchanged field, not in a result.
    SystemReportCapture reports;
    WeaponFunctionResource::StaticClassDescriptor.EnsureRegistered();
    mResource->mRange = 80.0f;
    mResource->mSpeed = 40.0f;
    mResource->mClipSize = 12;
    struct Case
    {
        const char* name;
        float value;
    };
    const Case refused[] = {
        {"Ammo.Range", -1.0f},
        {"Ammo.Range", std::numeric_limits<float>::quiet_NaN()},
        {"Ammo.Range", std::numeric_limits<float>::infinity()},
        {"Ammo.Speed", -0.5f},
        {"Ammo.Speed", std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        // Cleared for each case, or the report of an earlier refusal would satisfy the check for
        // this one.
        SystemReportCapture::Clear();
        Attribute(c.name)->SetValue(mResource.Get(), &c.value, 0);
        EXPECT_TRUE(SystemReportCapture::Contains("is refused"));
    }
    const int32_t negativeClip = -3;
    Attribute("Ammo.Clip size")->SetValue(mResource.Get(), &negativeClip, 0);
    // The two results differ in meaning. "nan" is not read as a number, so FromText returns false.
    // "-7" is read and the result is true, yet the speed stays at 40: the result tells whether the
    // text could be read, not whether the value was kept.
    EXPECT_FALSE(Attribute("Ammo.Range")->FromText(mResource.Get(), String("nan"), 0));
    EXPECT_TRUE(Attribute("Ammo.Speed")->FromText(mResource.Get(), String("-7"), 0));
    EXPECT_EQ(mResource->mRange, 80.0f);
    EXPECT_EQ(mResource->mSpeed, 40.0f);
    EXPECT_EQ(mResource->mClipSize, 12);

    // Zero and positive values are taken.
    const float zero = 0.0f;
    // Zero is the lowest value taken, for the floats as for the clip size, so the check is for
    // below zero and not for zero or less.
    Attribute("Ammo.Speed")->SetValue(mResource.Get(), &zero, 0);
    EXPECT_TRUE(Attribute("Ammo.Range")->FromText(mResource.Get(), String("35.5"), 0));
    EXPECT_TRUE(Attribute("Ammo.Clip size")->FromText(mResource.Get(), String("0"), 0));
    EXPECT_EQ(mResource->mSpeed, 0.0f);
    EXPECT_EQ(mResource->mRange, 35.5f);
    EXPECT_EQ(mResource->mClipSize, 0);
}

// Gives the file tests a file system of their own. The members are built before the constructor
// body runs, so the mount guard and the report capture are in place before anything is mounted or
// loaded. The guard is declared first and is therefore the last of them to be destroyed.
class WeaponFunctionResourceFileTest : public FireModeWorld
{
protected:
    WeaponFunctionResourceFileTest()
    {
        // The cache root is global state, so it is saved before it is redirected and put back in
        // the destructor; otherwise later tests would look for their files on this device.
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("firemodes:");
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(FileSystem::Mount("firemodes:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("firemodes:");
    }
    ~WeaponFunctionResourceFileTest() override
    {
        // Order of teardown: the references in mLoaded go first, then the database lets go of its
        // objects, and the global root is restored last.
        ReleaseAll(mLoaded);
        mDatabase->RemoveAllObjects();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    // Turns the text into the bytes of a binary object file, stores them as "level.core" and loads
    // that file by the name "level", which the locator resolves against the redirected cache root.
    // The result is the loader's own; failures to parse or build are recorded with their error
    // text, and the function goes on.
    bool Load(const char* text)
    {
        CoreFileWriter writer;
        std::string error;
        EXPECT_TRUE(ParseCoreFileText(text, writer, error)) << error;
        std::string bytes;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("level.core", bytes);
        return LoadBinaryFile("level", mDatabase, nullptr, &mLoaded, nullptr, nullptr);
    }
    // Returns the first loaded fire mode of that name, or null if there is none. Objects of other
    // classes fail the cast and are skipped. The pointer is borrowed: the reference belongs to
    // mLoaded and ends with the fixture.
    WeaponFunctionResource* Find(const char* name)
    {
        for (CoreObject* object : mLoaded)
        {
            auto* found = RttiCast<WeaponFunctionResource>(object);
            if (found != nullptr && found->GetName() == String(name))
            {
                return found;
            }
        }
        return nullptr;
    }

    MountTableGuard mMounts;
    SystemReportCapture mReports;
    PathString mSavedRoot;
    MemoryFileDevice* mDevice = nullptr;
    // Filled by the loader with the objects it read; the destructor gives their references back.
    Array<CoreObject*> mLoaded;
};

TEST_F(WeaponFunctionResourceFileTest, AFileSetsTheValuesItsTextsGiveAndRefusesTheMalformedOnes)
{
    ASSERT_TRUE(Load(kFireModeFile));
    WeaponFunctionResource* rifle = Find("Rifle");
    WeaponFunctionResource* broken = Find("Broken");
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(broken, nullptr);
    // The file names the type "ChainGun", which the attribute's text reading turns into 9.
    EXPECT_EQ(rifle->mWeaponType, 9);
    EXPECT_EQ(rifle->mClipSize, 12);
    EXPECT_EQ(rifle->mRateOfFire, 7.5f);
    EXPECT_EQ(rifle->mSpreadType, 'V');
    // A block's values land in that block only.
    EXPECT_EQ(rifle->GetBlock(WeaponFunctionResource::kBlockKovra).mMaxClips, 7);
    EXPECT_EQ(rifle->GetBlock(WeaponFunctionResource::kBlockVelnir).mMaxClips, 16);
    EXPECT_EQ(rifle->GetBlock(WeaponFunctionResource::kBlockDraskari).mDamageMultiplier, 0.25f);
    EXPECT_EQ(rifle->GetBlock(WeaponFunctionResource::kBlockOnlineDraskari).mDamageMultiplier, 1.0f);
    // The file sets no damage, so the default of 100 applies, and the Draskari multiplier of 0.25
    // makes it 25.
    EXPECT_FLOAT_EQ(rifle->GetDamage(kEntityAI | kEntityDraskari), 25.0f);

    // The malformed texts leave the defaults; the well-formed values of the same object are taken.
    EXPECT_EQ(broken->mWeaponType, 4);
    EXPECT_EQ(broken->mClipSize, 30);
    EXPECT_EQ(broken->mRateOfFire, 10.0f);
    EXPECT_EQ(broken->mSpreadType, 'O');
    EXPECT_EQ(broken->GetBlock(WeaponFunctionResource::kBlockKovra).mMaxClips, 7);
}

// The fuzzer's seed of fire modes with bad AI values: read from the file's binary values, each refused value keeps
// the default with a report, and the sound ones are taken.
TEST_F(WeaponFunctionResourceFileTest, BadAIValuesOfAFileKeepTheDefaults)
{
    // The path is put together at compile time from the test data macro and the literal. The check
    // for a good stream keeps a missing file from passing as an empty text.
    std::ifstream seed(DROVMARK_TEST_DATA "/ai/corefile/ai-weapons.txt");
    ASSERT_TRUE(seed.good());
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function named text instead of a string.
    const std::string text((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Load(text.c_str()));
    WeaponFunctionResource* launcher = Find("V36 Launcher");
    WeaponFunctionResource* broken = Find("Broken Launcher");
    WeaponFunctionResource* endless = Find("Endless");
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(endless, nullptr);
    EXPECT_EQ(launcher->mRange, 40.0f);
    EXPECT_EQ(launcher->mSpeed, 20.0f);
    EXPECT_EQ(launcher->mClipSize, 1);
    // 150, 100 and 30 are the defaults for range, speed and clip size, so the three refused values
    // left no trace in the object.
    EXPECT_EQ(broken->mRange, 150.0f);
    EXPECT_EQ(broken->mSpeed, 100.0f);
    EXPECT_EQ(broken->mClipSize, 30);
    EXPECT_EQ(endless->mRange, 150.0f);
    EXPECT_EQ(endless->mSpeed, 100.0f);
    // The largest 32-bit signed number is not negative and is taken as it stands; the rule sets no
    // upper limit. Code that multiplies the clip size has to allow for a value like this.
    EXPECT_EQ(endless->mClipSize, 2147483647);
    EXPECT_TRUE(SystemReportCapture::Contains("\"Clip size\" of -5 is refused"));
}

} // namespace
