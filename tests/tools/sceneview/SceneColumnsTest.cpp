#include "tools/sceneview/SceneColumns.h"

#include "base/files/FileSystem.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/streaming/Resource.h"
#include "core/world/RendererFrameCounter.h"
#include "mesh/MeshLibrary.h"
#include "mesh/static/RegularStaticMeshResourcePS2.h"
#include "mesh/static/StaticMeshResources.h"
#include "render/core/HwRenderer.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/meshpack/LodMeshObjectFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kFrameMs = 16;
constexpr int kFrameLimit = 200;
constexpr int kLevels = 3;

// A level of `count` separate triangles in the unit cube at the origin: the finer levels have more of them.
LodLevelSource Level(int count)
{
    std::vector<PackTriangle> triangles(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t)
    {
        const float z = float(t) / float(count);
        triangles[size_t(t)].mCorners = {{{0.0f, 0.0f, z}, {1.0f, 0.0f, z}, {0.0f, 1.0f, z}}};
    }
    LodLevelSource level;
    level.mMesh = PackStaticMesh(triangles);
    level.mBounds = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    return level;
}

// The scene's classes on an empty registry, a memory disc as the locator's root; all put back afterwards (the console
// mesh's create function too, which the columns install).
class SceneColumnsTest : public testing::Test
{
protected:
    SceneColumnsTest() : mSavedContext(gGlobalContext), mSavedRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        mSavedFrameCounter = gRendererFrameCounter;
        ScratchpadStack::Reset();
        HwRenderer::Create();
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegularStaticMeshResource::StaticClassDescriptor.EnsureRegistered();
        mSavedCreate = RegularStaticMeshResource::StaticClassDescriptor.GetCreateFunction();
        RegisterMesh();
        mDevice = new MemoryFileDevice("mem:");
        EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("mem:");
        mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
        gGlobalContext.mDatabase = mDatabase;
        // Switch distances 0, 4 and 9 m, the column's blocks in its stream.
        std::vector<LodLevelSource> levels = {Level(12), Level(6), Level(2)};
        std::string textures;
        std::string error;
        EXPECT_TRUE(BuildLodStaticMeshObjectFile("column", levels, {0.0f, 4.0f, 9.0f}, 64, true,
                                                 "meshes/column_textures", mFile, mStream, textures, error))
            << error;
        mDevice->SetFile("meshes/column.Core", mFile);
        mDevice->SetFile("meshes/column.CoreStream", mStream);
    }
    ~SceneColumnsTest() override
    {
        mColumns.Destroy();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        ObjectReferenceTracker::Destroy();
        ClassDescriptor& regular = RegularStaticMeshResource::StaticClassDescriptor;
        regular.SetCreateFunction(mSavedCreate, regular.GetRttiNode());
        ClassRegistry::Destroy();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        gGlobalContext.Assign(mSavedContext);
        ScratchpadStack::Reset();
        gRendererFrameCounter = mSavedFrameCounter;
    }

    void Create(bool settled)
    {
        const Vector3 place(0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(mColumns.Create(SceneColumns::kFile, mDatabase, &place, 1));
        mColumns.SetSettled(settled);
    }
    Resource* LevelMesh(int level) const { return mColumns.GetMesh()->GetLodMeshes()[level]; }
    bool IsResident(int level) { return mColumns.GetManager().IsResident(LevelMesh(level)); }
    // An eye on the x axis, `distance` from the column's box.
    static Vector3 Eye(float distance) { return Vector3(1.0f + distance, 0.5f, 0.5f); }
    // Streams frames for the eye until the level is resident, appending each level that arrives on the way.
    void StreamUntilResident(float distance, int level, std::vector<int>& arrivals)
    {
        for (int frame = 0; frame < kFrameLimit && !IsResident(level); ++frame)
        {
            std::vector<bool> before;
            for (int i = 0; i < kLevels; ++i)
            {
                before.push_back(IsResident(i));
            }
            mColumns.Stream(Eye(distance), kFrameMs);
            ++gRendererFrameCounter;
            for (int i = 0; i < kLevels; ++i)
            {
                if (!before[size_t(i)] && IsResident(i))
                {
                    arrivals.push_back(i);
                }
            }
        }
    }

    TimeGuard mTime;
    MountTableGuard mMounts;
    RenderHooksGuard mHooks;
    GlobalContext mSavedContext;
    PathString mSavedRoot;
    uint32_t mSavedFrameCounter = 0;
    ClassDescriptor::CreateFunction mSavedCreate = nullptr;
    ObjectDatabase* mDatabase = new ObjectDatabase;
    MemoryFileDevice* mDevice = nullptr;
    std::string mFile;
    std::string mStream;
    SceneColumns mColumns;
};

TEST_F(SceneColumnsTest, TheLevelsStayOnTheDiscUntilStreamedEachFromItsPlaceInTheStream)
{
    Create(false);
    uint32_t total = 0;
    for (int level = 0; level < kLevels; ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_FALSE(IsResident(level));
        const StreamLocation* location = mColumns.GetManager().FindLocation(LevelMesh(level));
        ASSERT_NE(location, nullptr);
        ASSERT_EQ(location->mOffsetCount, 1);
        EXPECT_EQ(location->mOffsets[0] % StreamingManager::kAlignment, 0u);
        auto* mesh = RttiCast<RegularStaticMeshResourcePS2>(LevelMesh(level));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(location->mSize, mesh->GetData().GetMemorySize()) << "the record's blocks, all of them streamed";
        total = location->mOffsets[0] + location->mSize;
    }
    EXPECT_LE(total, mStream.size());
    EXPECT_EQ(mColumns.SelectLevel(0, Eye(1.0f)), -1) << "nothing resident draws nothing";
}

// Each level is read when the eye comes to want it: the wanted level first, the others held back while the eye is
// still metres from their switch distances; until the wanted one is in, the nearest resident one (coarser first)
// stands in.
TEST_F(SceneColumnsTest, LevelsArriveInPriorityOrderAndACoarserResidentLevelStandsInMeanwhile)
{
    Create(false);
    struct Stage
    {
        float mDistance;
        int mWanted;
        int mStandIn;
    };
    const Stage stages[] = {{12.0f, 2, -1}, {6.0f, 1, 2}, {1.0f, 0, 1}};
    std::vector<int> arrivals;
    for (const Stage& stage : stages)
    {
        SCOPED_TRACE(stage.mDistance);
        EXPECT_EQ(mColumns.SelectLevel(0, Eye(stage.mDistance)), stage.mStandIn);
        mColumns.Stream(Eye(stage.mDistance), kFrameMs);
        if (!IsResident(stage.mWanted))
        {
            EXPECT_EQ(mColumns.SelectLevel(0, Eye(stage.mDistance)), stage.mStandIn) << "while it streams";
        }
        StreamUntilResident(stage.mDistance, stage.mWanted, arrivals);
        ASSERT_TRUE(IsResident(stage.mWanted));
        EXPECT_EQ(mColumns.SelectLevel(0, Eye(stage.mDistance)), stage.mWanted);
        for (int finer = 0; finer < stage.mWanted; ++finer)
        {
            EXPECT_FALSE(IsResident(finer)) << "level " << finer << " read before it was wanted";
        }
    }
    EXPECT_EQ(arrivals, (std::vector<int>{2, 1, 0}));
}

TEST_F(SceneColumnsTest, ASettledFrameFinishesItsReadsBeforeItIsDrawn)
{
    Create(true);
    mColumns.Stream(Eye(6.0f), kFrameMs);
    EXPECT_TRUE(IsResident(1));
    EXPECT_EQ(mColumns.SelectLevel(0, Eye(6.0f)), 1);
}

// A level whose data cannot be read or used is reported and stays unloaded; the column keeps drawing the level it has.
TEST_F(SceneColumnsTest, ABadStreamIsReportedAndTheColumnKeepsDrawingWhatItHas)
{
    Create(true);
    mColumns.Stream(Eye(1.0f), kFrameMs);
    ASSERT_TRUE(IsResident(0));
    const StreamLocation& coarsest = *mColumns.GetManager().FindLocation(LevelMesh(2));
    struct Case
    {
        const char* mName;
        std::string mStream;
        const char* mReported;
    };
    std::string corrupt = mStream;
    // The first packet's offset points far past its block.
    const uint32_t outside = 0x10000;
    std::memcpy(&corrupt[coarsest.mOffsets[0]], &outside, sizeof(outside));
    const Case cases[] = {
        {"truncated inside the coarsest level", mStream.substr(0, coarsest.mOffsets[0] + 16), "Input past end of file"},
        {"a packet outside its block", corrupt, "does not fit its packet tables"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mDevice->SetFile("meshes/column.CoreStream", c.mStream);
        SystemReportCapture reports;
        for (int frame = 0; frame < 4; ++frame)
        {
            mColumns.Stream(Eye(12.0f), kFrameMs);
            ++gRendererFrameCounter;
        }
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReported));
        EXPECT_FALSE(IsResident(2));
        EXPECT_EQ(mColumns.SelectLevel(0, Eye(12.0f)), 0) << "the finer level it has stands in";
    }
}

// Destroy puts back the streaming manager the columns found, but never takes down one installed over their own.
TEST_F(SceneColumnsTest, DestroyPutsBackTheManagerItFoundOnlyOverItsOwn)
{
    StreamingManager found;
    StreamingManager later;
    struct Case
    {
        const char* mName;
        StreamingManager* mInstalledOver;
        StreamingManager* mAfter;
    };
    const Case cases[] = {
        {"its own still installed", nullptr, &found},
        {"another installed over its own", &later, &later},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        gGlobalContext.mStreamingManager = &found;
        Create(true);
        EXPECT_EQ(gGlobalContext.mStreamingManager, &mColumns.GetManager());
        if (c.mInstalledOver != nullptr)
        {
            gGlobalContext.mStreamingManager = c.mInstalledOver;
        }
        SystemReportCapture reports;
        mColumns.Destroy();
        EXPECT_EQ(gGlobalContext.mStreamingManager, c.mAfter);
        EXPECT_EQ(SystemReportCapture::Contains("was replaced"), c.mInstalledOver != nullptr);
    }
}

// Only the columns that stand have a drawn level; any other index answers none rather than reading past them.
TEST_F(SceneColumnsTest, AColumnThatDoesNotStandHasNoDrawnLevel)
{
    Create(true);
    ASSERT_EQ(mColumns.GetCount(), 1);
    for (int column : {-1, 1, SceneColumns::kMaxColumns, SceneColumns::kMaxColumns + 1})
    {
        SCOPED_TRACE(column);
        EXPECT_EQ(mColumns.GetDrawnLevel(column), -1);
    }
}
} // namespace
