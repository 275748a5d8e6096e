// The sample disc's playable character as a level finds it: Velnir with its sounds and stamina rates, read from the
// disc's archive.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/core/EntityFlags.h"
#include "entity/view/Velnir.h"
#include "host/adapters/HostFolderDevice.h"
#include "sound/SoundResource.h"
#include "tests/entity/view/ViewTestSupport.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

namespace
{

class CharactersOnDiscTest : public ViewWorld
{
protected:
    CharactersOnDiscTest()
    {
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    }
    ~CharactersOnDiscTest() override
    {
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    MountTableGuard mMounts;
    PathString mSavedRoot;
    Array<CoreObject*> mLoaded;
};

TEST_F(CharactersOnDiscTest, VelnirComesWithItsSoundsAndStaminaAndServesItsPlayer)
{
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

    FirstPerson* view = MakeView(MakePlayerActor("velnir_player", kEntityVelnir));
    EXPECT_EQ(view->GetPlayableCharacter(), velnir);
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("GameSoundPlayer.RegisterOwnerSound"),
              (std::vector<std::string>{
                  "GameSoundPlayer.RegisterOwnerSound velnir_player Ladder down group 3 scale 1.250000",
                  "GameSoundPlayer.RegisterOwnerSound velnir_player Bullet whizzes group 3 scale 1.250000"}));
}

} // namespace
