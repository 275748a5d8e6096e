/*
 * Checks what a material info says about bullets, walkers and ammunition, on infos built in memory
 * and on infos loaded from object files. The file tests describe a file as text, turn it into
 * bytes, hand those to a memory device and load them through the ordinary binary loader, so
 * parsing, name lookup and reference resolving are all exercised together. The other tests fill an
 * info or an ammo table directly and ask it questions. The file fixture changes the global
 * resource root and puts it back at the end.
 */
#include "weapons/damage/MaterialInfo.h"

#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/core/EntityFlags.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/weapons/damage/ImpactTestWorld.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <string>

namespace
{

class MaterialInfoTest : public ImpactTestWorld
{
};

// Material infos read from object files of the test's own, kept in a memory device.
class MaterialInfoFileTest : public ImpactTestWorld
{
protected:
    // Points the global resource root at the memory device, so that the plain name "materials"
    // given to the loader leads to the "materials.core" the test stored there. The old root is
    // read first, because setting the new one overwrites it.
    MaterialInfoFileTest()
    {
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("materials:");
        EXPECT_TRUE(FileSystem::Mount("materials:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("materials:");
    }
    ~MaterialInfoFileTest() override
    {
        // The loaded list gives up its references before the database drops its objects, and the
        // root goes back last, once nothing of this test is left to load.
        ReleaseAll(mLoaded);
        mDatabase->RemoveAllObjects();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    // The file's first material info, or null when the load was refused.
    ZorMaterialInfoResource* Load(const std::string& description)
    {
        // Runs in two steps that report through the same error string: the text fills the writer,
        // then the writer builds the bytes. A mistake in a description therefore shows as a failed
        // expectation here, not only as a load that was refused.
        CoreFileWriter writer;
        std::string error;
        EXPECT_TRUE(ParseCoreFileText(description, writer, error)) << error;
        std::string bytes;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        // Storing under the same name replaces the bytes of an earlier call, so a test may load
        // several descriptions one after another.
        mDevice->SetFile("materials.core", bytes);
        if (!LoadBinaryFile("materials", mDatabase, nullptr, &mLoaded, nullptr, nullptr))
        {
            return nullptr;
        }
        // The effect resources of the description are in the list too, so the info is picked out
        // by class and not by position.
        for (CoreObject* object : mLoaded)
        {
            if (auto* info = RttiCast<ZorMaterialInfoResource>(object))
            {
                return info;
            }
        }
        // A file that loads but holds no material info gives null as well, so a test that expects
        // a refusal needs a second sign of it, such as the report.
        return nullptr;
    }

    // Effect resources at file indexes 1 to 3, and a material info at 4 with the given "Ammo" fields.
    static std::string Describe(const std::string& ammo)
    {
        // The bullet flag is declared in the record but given no value for object 4, which lets a
        // test see what an entry left unset reads as. The ammo text must start with its count,
        // followed for each entry by a name and the references to particles, sound and decal, in
        // that order.
        return "record \"ParticleSystemResource\"\n"
               "entry \"General.Name\" string\n"
               "object 1\n"
               "set \"General.Name\" \"Chips\"\n"
               "record \"SoundResource\"\n"
               "entry \"General.Name\" string\n"
               "object 2\n"
               "set \"General.Name\" \"Ping\"\n"
               "record \"DecalResource\"\n"
               "entry \"General.Name\" string\n"
               "object 3\n"
               "set \"General.Name\" \"Hole\"\n"
               "record \"ZorMaterialInfoResource\"\n"
               "entry \"General.Name\" string\n"
               "entry \"General.MaterialType\" u16\n"
               "entry \"Characteristics.Blocks bullets\" flag\n"
               "entry \"Characteristics.Deviation angle\" float\n"
               "entry \"Weapons.Ammo\" struct 4\n"
               "object 4\n"
               "set \"General.Name\" \"Planks\"\n"
               "set \"General.MaterialType\" 12\n"
               "set \"Characteristics.Deviation angle\" 10\n"
               "set \"Weapons.Ammo\" { " +
               ammo + " }\n";
    }

    // Declared before the other members, so it is destroyed after them and after the destructor's
    // body has put the root back.
    MountTableGuard mMounts;
    PathString mSavedRoot;
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};

// These are the values an info has before anything is set, so a field the level's data leaves
// alone in memory means solid, dry ground at full speed.
TEST_F(MaterialInfoTest, ANewInfoBlocksBulletsAndProjectilesAndIsNotWater)
{
    ZorMaterialInfoResource* info = MakeInfo(0);
    EXPECT_FALSE(info->IsWater());
    EXPECT_TRUE(info->BlocksBullets());
    EXPECT_TRUE(info->BlocksProjectiles());
    EXPECT_EQ(info->GetDeviationAngle(), 0.0f);
    EXPECT_EQ(info->GetSpeedModifierStanding(), 1.0f);
    EXPECT_EQ(info->GetSpeedModifierCrouched(), 1.0f);
    EXPECT_EQ(info->GetSpeedModifierProne(), 1.0f);
    EXPECT_EQ(info->GetAmmo().GetCount(), 0);
}

TEST_F(MaterialInfoFileTest, TheAmmoTableTurnsNamesIntoCodesAndKeepsTheReferencesInFileOrder)
{
    // Three entries: one complete, one with an unknown name and only a sound, one without a sound.
    // The gaps show that an absent reference keeps its place as null and does not shift the later
    // ones.
    ZorMaterialInfoResource* info = Load(Describe("u32 3 "
                                                  "str \"Bullet\" ref 1 ref 2 ref 3 "
                                                  "str \"NoSuchAmmo\" ref none ref 2 ref none "
                                                  "str \"Grenade\" ref 1 ref none ref 3"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetMaterialType(), 12);
    // The record declares this entry without setting it, and it reads as false, although a newly
    // made info blocks bullets.
    EXPECT_FALSE(info->BlocksBullets());
    EXPECT_EQ(info->GetDeviationAngle(), 10.0f);
    const ZorAmmoMaterialResource& table = info->GetAmmo();
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.mAmmoTypes[0], 1);
    // A name the ammunition table does not know serves the default type.
    EXPECT_EQ(table.mAmmoTypes[1], 0);
    EXPECT_EQ(table.mAmmoTypes[2], 3);
    EXPECT_EQ(table.mParticles[0]->GetName(), String("Chips"));
    EXPECT_EQ(table.mSounds[0]->GetName(), String("Ping"));
    EXPECT_EQ(table.mDecals[0]->GetName(), String("Hole"));
    EXPECT_EQ(table.mParticles[1], nullptr);
    EXPECT_EQ(table.mDecals[1], nullptr);
    // Type 0 is found through the unknown name, which became 0, so the sound of the middle entry
    // answers. Type 3 is the grenade, whose decal stands at index 2: the search goes by type code,
    // not by index.
    SoundResource* sound = nullptr;
    EXPECT_TRUE(table.FindSound(0, sound));
    EXPECT_EQ(sound, table.mSounds[1].Get());
    DecalResource* decal = nullptr;
    EXPECT_TRUE(table.FindDecal(3, decal));
    EXPECT_EQ(decal, table.mDecals[2].Get());
}

TEST_F(MaterialInfoFileTest, AnAmmoCountTheBlockCannotHoldIsRefusedWithAReport)
{
    struct Case
    {
        const char* mName;
        const char* mAmmo;
    };
    // An entry takes a name and three references, and both blocks hold the bytes of just one. A
    // count of 2 is the nearest wrong value; 0x40000000 is 1,073,741,824 entries.
    const Case cases[] = {
        {"one entry more than the bytes", "u32 2 str \"Bullet\" ref none ref none ref none"},
        // Sizing the lists for this many entries would take gigabytes before the first read failed.
        {"a count near the top of the word", "u32 0x40000000 str \"Bullet\" ref none ref none ref none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Made inside the loop, so each case has its own capture and must produce its own report.
        SystemReportCapture reports;
        EXPECT_EQ(Load(Describe(c.mAmmo)), nullptr);
        EXPECT_TRUE(SystemReportCapture::Contains("Weapons.Ammo"));
        Array<CoreObject*> infos;
        // A refused load must also leave no half-read info in the database, where a later search
        // by class would find it.
        mDatabase->FindAllObjectsOfClass(&ZorMaterialInfoResource::StaticClassDescriptor, infos);
        EXPECT_EQ(infos.GetCount(), 0);
    }
}

TEST_F(MaterialInfoTest, TheFirstEntryOfTheTypeWithThatKindOfResourceAnswers)
{
    ParticleSystemResource* chips = MakeParticles(true);
    SoundResource* ping = MakeSound("Ping");
    DecalResource* hole = MakeDecal();
    ZorAmmoMaterialResource table;
    // Type 1 is split over two entries, the first with particles only, the second with sound and
    // decal. A search that stopped at the first entry of the type would miss the sound.
    table.AddEntry(1, chips, nullptr, nullptr);
    table.AddEntry(1, nullptr, ping, hole);
    table.AddEntry(2, nullptr, nullptr, nullptr);

    ParticleSystemResource* particles = nullptr;
    SoundResource* sound = nullptr;
    DecalResource* decal = nullptr;
    EXPECT_TRUE(table.FindParticles(1, particles));
    EXPECT_EQ(particles, chips);
    EXPECT_TRUE(table.FindSound(1, sound));
    EXPECT_EQ(sound, ping);
    EXPECT_TRUE(table.FindDecal(1, decal));
    EXPECT_EQ(decal, hole);
    // An entry with nothing of the kind, or no entry at all, gives nothing.
    for (int32_t type : {2, 9})
    {
        SCOPED_TRACE(type);
        // The variable starts out as ping, so finding null afterwards proves that a failed search
        // clears it and does not merely leave it alone. Type 2 has an entry without a sound; type
        // 9 has no entry.
        sound = ping;
        EXPECT_FALSE(table.FindSound(type, sound));
        EXPECT_EQ(sound, nullptr);
    }
}

TEST_F(MaterialInfoTest, ACopiedTableHoldsItsOwnReferencesAndEqualsTheOriginal)
{
    SoundResource* ping = MakeSound("Ping");
    // The count is taken before the table exists, so the later checks measure only what the tables
    // add, whatever the maker of the sound already holds.
    const int before = ping->GetReferenceCount();
    ZorAmmoMaterialResource table;
    table.AddEntry(1, nullptr, ping, nullptr);
    {
        ZorAmmoMaterialResource copy(table);
        EXPECT_TRUE(copy == table);
        // One reference for the table and one for the copy. With a copy that shared or merely
        // repeated the pointer the count would be before + 1, and the copy's end would take away
        // the table's reference.
        EXPECT_EQ(ping->GetReferenceCount(), before + 2);
        // Changing one code is enough to make the tables differ, though their resources are still
        // the same.
        copy.mAmmoTypes[0] = 2;
        EXPECT_FALSE(copy == table);
    }
    EXPECT_EQ(ping->GetReferenceCount(), before + 1);
}

TEST_F(MaterialInfoTest, TheAmmoTablesReferencesAreCollectedAndReplacedWithTheInfos)
{
    ZorMaterialInfoResource* info = MakeInfo(3);
    SoundResource* ping = MakeSound("Ping");
    SoundResource* pong = MakeSound("Pong");
    ParticleSystemResource* dust = MakeParticles(false);
    info->mPlayerMovementParticles = Counted<ParticleSystemResource>(dust);
    info->GetAmmo().AddEntry(1, nullptr, ping, nullptr);

    Array<CoreObject*> references;
    // Both kinds of reference must be reported: those held by the info's own fields and those
    // inside its ammo table.
    info->CollectReferences(references);
    EXPECT_TRUE(references.Contains(dust));
    EXPECT_TRUE(references.Contains(ping));

    info->ReplaceReferences(ping, pong);
    // The ammo slot now holds pong, and pong is what the next replacement looks for, so the order
    // of the two calls matters.
    EXPECT_EQ(info->GetAmmo().mSounds[0].Get(), pong);
    // An object of another class does not take a sound's place.
    info->ReplaceReferences(pong, dust);
    EXPECT_EQ(info->GetAmmo().mSounds[0], nullptr);
}

TEST_F(MaterialInfoTest, AWalkingActorGetsTheResourcesOfItsFaction)
{
    ZorMaterialInfoResource* info = MakeInfo(1);
    ParticleSystemResource* ucfDust = MakeParticles(false);
    ParticleSystemResource* draskariDust = MakeParticles(false);
    SoundResource* ucfStep = MakeSound("UCF step");
    SoundResource* draskariStep = MakeSound("Draskari step");
    info->mPlayerMovementParticles = Counted<ParticleSystemResource>(ucfDust);
    info->mEnemyMovementParticles = Counted<ParticleSystemResource>(draskariDust);
    info->mPlayerContactParticles = Counted<ParticleSystemResource>(ucfDust);
    info->mEnemyContactParticles = Counted<ParticleSystemResource>(draskariDust);
    info->mPlayerMovementSound = Counted<SoundResource>(ucfStep);
    info->mEnemyMovementSound = Counted<SoundResource>(draskariStep);
    struct Case
    {
        uint32_t mFlags;
        ParticleSystemResource* mParticles;
        SoundResource* mSound;
    };
    // An actor with both faction flags gets the UCF resources, so that flag decides first. One
    // with neither, such as 0x400, gets nothing, not a default.
    const Case cases[] = {
        {kEntityUCF, ucfDust, ucfStep},
        {kEntityDraskari, draskariDust, draskariStep},
        {kEntityUCF | kEntityDraskari, ucfDust, ucfStep},
        {0x400, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFlags);
        EXPECT_EQ(info->GetMovementParticles(c.mFlags), c.mParticles);
        // Contact and movement particles were set to the same pair above, so one expected column
        // serves both.
        EXPECT_EQ(info->GetContactParticles(c.mFlags), c.mParticles);
        EXPECT_EQ(info->GetMovementSound(c.mFlags), c.mSound);
    }
}

} // namespace
