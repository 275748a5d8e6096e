// The sample disc's playable characters as a level finds them: Velnir with its sounds and stamina rates, and Kovra,
// the sample level's player, with the HUD's pictures, read from the disc's archive.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/Kovra.h"
#include "entity/view/Velnir.h"
#include "host/adapters/HostFolderDevice.h"
#include "render/texture/Texture.h"
#include "sound/SoundResource.h"
#include "tests/entity/view/ViewTestSupport.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

namespace
{

// Fixture with two mounts stacked on each other: a host folder serves as the disc, and the archive
// inside it serves "appdir:". The tests load through that chain, so they read the packed records
// and not values set up in code.
class CharactersOnDiscTest : public ViewWorld
{
protected:
    CharactersOnDiscTest()
    {
        // The archive is opened through a "cdrom0:" path, so the folder has to be mounted first.
        // The ASSERT macros cannot be used in a constructor, so a failed mount is reported here
        // and the test body still runs.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        // The locator is global and outlives the test, so its root is kept before it is
        // overwritten and put back by the destructor.
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~CharactersOnDiscTest() override
    {
        // The database gives up the objects before the references gathered in mLoaded are
        // released. Members are destroyed after this body, so mMounts is still alive while the
        // objects go.
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    // Declared first, so it exists before the constructor body mounts anything and is destroyed
    // after the other two members.
    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

TEST_F(CharactersOnDiscTest, VelnirComesWithItsSoundsAndStaminaAndServesItsPlayer)
{
    // The path names no device; the constructor has already set the cache root to "appdir:". A
    // failed load ends the test, since all the later checks need the loaded objects.
    ASSERT_TRUE(
        LoadBinaryFile(PathString("chars/characters/characters"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    auto* velnir =
        RttiCast<Velnir>(mDatabase->FindObject(&Velnir::StaticClassDescriptor, String("Velnir"), String(), true));
    ASSERT_NE(velnir, nullptr);
    ASSERT_NE(velnir->GetBulletWhizzesSound(), nullptr);
    EXPECT_EQ(velnir->GetBulletWhizzesSound()->GetName(), String("Bullet whizzes"));
    ASSERT_NE(velnir->GetLadderDownSound(), nullptr);
    EXPECT_EQ(velnir->GetLadderDownSound()->GetName(), String("Ladder down"));
    EXPECT_FLOAT_EQ(velnir->GetStaminaDecrease(), 12.5f);
    EXPECT_FLOAT_EQ(velnir->GetStaminaIncrease(), 8.0f);

    // The view is made after the load because it is expected to point at the very object found in
    // the database. The actor is tied to that character by its entity flag.
    FirstPerson* view = MakeView(MakePlayerActor("velnir_player", kEntityVelnir));
    EXPECT_EQ(view->GetPlayableCharacter(), velnir);
    // Comparing whole vectors checks the order and the number of registrations too: a third sound
    // or a swapped pair fails.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound"),
              (std::vector<std::string>{
                  "GameSoundPlayer.RegisterOwnerSound velnir_player Ladder down group 3 scale 1.250000",
                  "GameSoundPlayer.RegisterOwnerSound velnir_player Bullet whizzes group 3 scale 1.250000"}));
}

// Her view takes her record's HUD pictures, the same Velnir's carries, and her two sounds; she keeps the view's own
// stamina rates, and her knife and three heat-vision sounds, not on this disc, are offered as none.
TEST_F(CharactersOnDiscTest, KovraCarriesTheHudsPicturesAndServesHerPlayer)
{
    ASSERT_TRUE(
        LoadBinaryFile(PathString("chars/characters/characters"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
    auto* kovra =
        RttiCast<Kovra>(mDatabase->FindObject(&Kovra::StaticClassDescriptor, String("Kovra"), String(), true));
    auto* velnir =
        RttiCast<Velnir>(mDatabase->FindObject(&Velnir::StaticClassDescriptor, String("Velnir"), String(), true));
    ASSERT_NE(kovra, nullptr);
    ASSERT_NE(velnir, nullptr);
    // One row for each picture: the name it must have in the archive, then the pointer each of the
    // two characters holds.
    const struct
    {
        const char* mName;
        Texture* mKovra;
        Texture* mVelnir;
    } pictures[] = {{"hud_parts", kovra->GetHudParts(), velnir->GetHudParts()},
                    {"hud_icons", kovra->GetHudIcons(), velnir->GetHudIcons()},
                    {"hud_ammo", kovra->GetAmmoIcons(), velnir->GetAmmoIcons()},
                    {"hud_hit", kovra->GetHitOverlay(), velnir->GetHitOverlay()}};
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE(picture.mName);
        ASSERT_NE(picture.mKovra, nullptr);
        EXPECT_EQ(picture.mKovra->GetName(), String(picture.mName));
        // Compares pointers, not names, so both characters must share one loaded texture. As
        // Kovra's is known not to be null, this also shows that Velnir's is there.
        EXPECT_EQ(picture.mKovra, picture.mVelnir);
    }
    EXPECT_FLOAT_EQ(kovra->GetStaminaDecrease(), FirstPerson::kDefaultStaminaRate);
    EXPECT_FLOAT_EQ(kovra->GetStaminaIncrease(), FirstPerson::kDefaultStaminaRate);

    FirstPerson* view = MakeView(MakePlayerActor("kovra_player", kEntityKovra));
    EXPECT_EQ(view->GetPlayableCharacter(), kovra);
    // A missing sound is not skipped: it still reaches the sound player, as null. Two real sounds
    // and four nulls make six lines, against two for Velnir.
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound"),
              (std::vector<std::string>{
                  "GameSoundPlayer.RegisterOwnerSound kovra_player Ladder down group 3 scale 1.250000",
                  "GameSoundPlayer.RegisterOwnerSound kovra_player Bullet whizzes group 3 scale 1.250000",
                  "GameSoundPlayer.RegisterOwnerSound kovra_player null group 3 scale 1.250000",
                  "GameSoundPlayer.RegisterOwnerSound kovra_player null group 3 scale 1.250000",
                  "GameSoundPlayer.RegisterOwnerSound kovra_player null group 3 scale 1.250000",
                  "GameSoundPlayer.RegisterOwnerSound kovra_player null group 3 scale 1.250000"}));
}

} // namespace
