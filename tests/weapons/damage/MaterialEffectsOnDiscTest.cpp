// The sample disc's material infos as every level loads them (the lump "Custom.MaterialEffects" of the local cache),
// read from the disc's archive with the particles and decals of other files they name.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "collision/resources/CollisionResourceBox.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/weapons/damage/ImpactTestWorld.h"

#include <string>

namespace
{

// Sets up the disc's files on top of the base fixture's empty level, so the infos under test are
// loaded ones and not made by hand.
class MaterialEffectsOnDiscTest : public ImpactTestWorld
{
protected:
    MaterialEffectsOnDiscTest()
    {
        // The folder comes first because the archive is opened through its cdrom0: path. Failures
        // are reported with EXPECT, as the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        // The game's local cache, where levels find their lumps and what the lumps name.
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:LocalCache.PS2/");
    }
    ~MaterialEffectsOnDiscTest() override
    {
        // The effects let go of their infos and instances before the database is emptied, and the
        // references in mLoaded go last. The base destructor repeats the first two steps later, on
        // a level that is already empty.
        ImpactEffects::Instance().Reset();
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    // Gives null the text none, so the table below can state a missing effect like a name.
    static std::string NameOf(CoreObject* object) { return object != nullptr ? object->GetName().GetText() : "none"; }

    // The first member, so it exists before the constructor body mounts anything and outlives the
    // other members here.
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

TEST_F(MaterialEffectsOnDiscTest, TheSampleRoomsMaterialsChooseTheirImpactEffectsByAmmunition)
{
    // A level's lump, as the game names it: the rest of its path is the cache's.
    ASSERT_TRUE(LoadBinaryFile(PathString("appdir:LocalCache.PS2/Lumps/Custom.MaterialEffects"), mDatabase, nullptr,
                               &mLoaded, nullptr, nullptr));
    // The sample room's collision: floor 1, wall 2, ceiling 3, ramp 4, pillar 5.
    for (uint16_t type = 1; type <= 5; ++type)
    {
        Create<CollisionResourceBox>()->SetMaterialType(type);
    }
    ImpactEffects::Instance().PrepareLevel(mDatabase);
    std::vector<std::string> kept;
    for (const Counted<ZorMaterialInfoResource>& info : ImpactEffects::Instance().GetUsedMaterials())
    {
        kept.push_back(NameOf(info.Get()));
    }
    // Types 1 to 5 come from the boxes; Actor and Player, types 60 and 61, follow without any box
    // using them.
    EXPECT_EQ(kept, (std::vector<std::string>{"Floor", "Wall", "Ceiling", "Ramp", "Pillar", "Actor", "Player"}));

    struct Case
    {
        uint16_t mType;
        int32_t mAmmo;
        const char* mParticles;
        const char* mSound;
        const char* mDecal;
    };
    // Ammunition is looked up separately for each material, with no fallback: the ramp has effects
    // for ammunition 0 and none for 1, while the floor has them for 1.
    const Case cases[] = {
        {1, 1, "burst", "Impact crack", "bullet_hole"},
        {1, 3, "burst", "Impact blast", "scorch"},
        {2, 2, "none", "none", "none"},
        {4, 0, "burst", "Impact crack", "bullet_hole"},
        {60, 1, "none", "Impact crack", "none"},
        {61, 3, "none", "none", "none"},
        {4, 1, "none", "none", "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.mType << ", ammunition " << c.mAmmo);
        const ZorAmmoMaterialResource& table = ImpactEffects::Instance().FindByType(c.mType)->GetAmmo();
        // Null again for each row, so a lookup that finds nothing leaves null and reads as none.
        ParticleSystemResource* particles = nullptr;
        SoundResource* sound = nullptr;
        DecalResource* decal = nullptr;
        (void)table.FindParticles(c.mAmmo, particles);
        (void)table.FindSound(c.mAmmo, sound);
        (void)table.FindDecal(c.mAmmo, decal);
        EXPECT_EQ(NameOf(particles), c.mParticles);
        EXPECT_EQ(NameOf(sound), c.mSound);
        EXPECT_EQ(NameOf(decal), c.mDecal);
    }
    // The info is named Floor; the lookup ignores case.
    ZorMaterialInfoResource* floor = ZorMaterialInfoResource::FindByName(String("floor"));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(NameOf(floor->GetMovementParticles(0x100)), "footstep_dust");
    EXPECT_EQ(NameOf(floor->GetMovementSound(0x200)), "Footstep");
    // The slot count of the mute group caps how many impact sounds of this resource are kept at
    // once, here 4.
    EXPECT_EQ(floor->GetAmmo().mSounds[0]->mMuteGroup->mSlots, 4);
    EXPECT_TRUE(floor->BlocksBullets());
    EXPECT_FLOAT_EQ(ImpactEffects::Instance().FindByType(4)->GetSpeedModifierProne(), 0.8f);
}

} // namespace
