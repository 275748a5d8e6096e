#include "tools/sceneview/SceneDisc.h"

#include "base/files/AliasDevice.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/sceneview/SceneProgram.h"
#include "tools/sceneview/SceneRunner.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace
{
// The scene read as sceneview reads it: a disc in the drive, its archive through the file module, the scene's object
// file from the archive's scene folder. The clock, the mount table, the reports, the locator's root and the current
// world are put back afterwards; the disc puts back the I/O processor and the file module.
class SceneDiscTest : public testing::Test
{
protected:
    SceneDiscTest() : mSavedContext(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~SceneDiscTest() override
    {
        ClassRegistry::Destroy();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        gGlobalContext.Assign(mSavedContext);
    }

    // Whether the scene on the open disc loads.
    static bool LoadScene()
    {
        bool loaded = false;
        const int status = RunWithSceneDevice("test", new AliasDevice(SceneDisc::kSceneFolder, "scene:", false),
                                              SceneDisc::kSceneFolder,
                                              [&](ObjectDatabase* database)
                                              {
                                                  SceneRunner scene;
                                                  loaded = scene.Load("scene", database);
                                                  return 0;
                                              });
        EXPECT_EQ(status, 0);
        return loaded;
    }

    static std::string BuiltScene()
    {
        std::ifstream file(std::string(DROVMARK_SCENE_DIR) + "/scene.Core", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    TimeGuard mTime;
    MountTableGuard mMounts;
    SystemReportCapture mReports;
    GlobalContext mSavedContext;
    PathString mSavedRoot;
    HostTemporaryFolder mFolder;
};

TEST_F(SceneDiscTest, TheSampleDiscsSceneLoadsThroughItsArchive)
{
    SceneDisc disc;
    ASSERT_TRUE(disc.Open(DROVMARK_DISC_DIR));
    EXPECT_TRUE(LoadScene());
}

// An archive whose scene is missing, spoilt or cut short is refused with a report, and the program goes on.
TEST_F(SceneDiscTest, AnArchiveWithoutAUsableSceneIsReported)
{
    const std::string scene = BuiltScene();
    ASSERT_FALSE(scene.empty());
    struct Case
    {
        const char* mName;
        const char* mMember;
        std::string mBytes;
    };
    const Case cases[] = {
        {"no scene", "readme.txt", "no scene here"},
        {"not an object file", "scene/scene.Core", std::string(scene.size(), 'x')},
        {"cut short", "scene/scene.Core", scene.substr(0, scene.size() / 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ArchiveWriter writer;
        writer.AddFile(c.mMember, c.mBytes);
        std::string error;
        ASSERT_TRUE(writer.Write(mFolder.GetPath() + "/FILES.DAT", error)) << error;
        SystemReportCapture::Clear();
        SceneDisc disc;
        ASSERT_TRUE(disc.Open(mFolder.GetPath()));
        EXPECT_FALSE(LoadScene());
        EXPECT_TRUE(SystemReportCapture::Contains("The scene \"scene\" cannot be read"));
    }
}

TEST_F(SceneDiscTest, AFolderWithoutADiscOrAnArchiveIsRefused)
{
    SceneDisc disc;
    EXPECT_FALSE(disc.Open(mFolder.GetPath() + "/none"));
    std::ofstream(mFolder.GetPath() + "/SYSTEM.CNF") << "BOOT2 = cdrom0:\\ABCD_123.45;1\n";
    EXPECT_FALSE(disc.Open(mFolder.GetPath())) << "a disc without FILES.DAT";
}
} // namespace
