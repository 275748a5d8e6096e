/*
 * Checks how the kd-tree system files, moves, drops and draws drawables, above all around a level
 * load. Between BeginRebuild and Rebuild an added drawable only counts as pending; outside that
 * span Add files it in the tree at once. The tests make drawables through the fixture, hand their
 * addresses to the system and read back the tree, a query or a recorded queue.
 */
#include "lighting/visibility/KdTreeVisibility.h"

#include "core/object/ObjectDatabase.h"
#include "tests/lighting/visibility/VisibilityTestSupport.h"

#include <deque>

namespace
{
class KdTreeVisibilityTest : public ::testing::Test
{
protected:
    LoggedDrawable& Make(const char* name, const Vector3& at)
    {
        return mDrawables.emplace_back(name, &mLog, CubeAt(at));
    }

    DrawLog mLog;
    // A deque leaves its elements in place when it grows at the end, so the references from Make
    // and the addresses given to the system stay valid; a vector could move them.
    std::deque<LoggedDrawable> mDrawables;
    ObjectDatabase mDatabase;
    KdTreeVisibility mSystem;
};

TEST_F(KdTreeVisibilityTest, DrawablesAddedWhileLoadingReachTheTreeAtRebuild)
{
    LoggedDrawable& a = Make("a", Vector3(0, 0, 0));
    LoggedDrawable& b = Make("b", Vector3(4, 0, 0));
    mSystem.BeginRebuild(mDatabase);
    mSystem.Add(&a);
    mSystem.Add(&b);
    EXPECT_FALSE(mSystem.IsInTree(&a));
    EXPECT_EQ(mSystem.GetPendingCount(), 2);

    mSystem.Rebuild(mDatabase);
    EXPECT_TRUE(mSystem.IsInTree(&a));
    EXPECT_TRUE(mSystem.IsInTree(&b));
    EXPECT_EQ(mSystem.GetPendingCount(), 0);
    EXPECT_EQ(mSystem.GetTree().CountObjects(), 2);
}

TEST_F(KdTreeVisibilityTest, DrawableRemovedBeforeRebuildNeverReachesTheTree)
{
    LoggedDrawable& kept = Make("kept", Vector3(0, 0, 0));
    LoggedDrawable& gone = Make("gone", Vector3(1, 0, 0));
    mSystem.BeginRebuild(mDatabase);
    mSystem.Add(&gone);
    mSystem.Add(&kept);
    mSystem.Remove(&gone);
    mSystem.Rebuild(mDatabase);

    EXPECT_FALSE(mSystem.IsInTree(&gone));
    EXPECT_TRUE(mSystem.IsInTree(&kept));
    EXPECT_EQ(mSystem.GetTree().CountObjects(), 1);
}

// A drawable filed before a level load starts that leaves during the load must leave the tree, or the tree would keep
// a drawable that no longer exists.
TEST_F(KdTreeVisibilityTest, DrawableRemovedWhileLoadingLeavesTheTree)
{
    LoggedDrawable& early = Make("early", Vector3(0, 0, 0));
    mSystem.Add(&early);
    mSystem.BeginRebuild(mDatabase);
    mSystem.Remove(&early);
    EXPECT_FALSE(mSystem.IsInTree(&early));
    mSystem.Rebuild(mDatabase);
    EXPECT_EQ(mSystem.GetTree().CountObjects(), 0);
}

TEST_F(KdTreeVisibilityTest, UpdateLeavesDrawablesOutsideTheTreeAlone)
{
    LoggedDrawable& never = Make("never", Vector3(0, 0, 0));
    LoggedDrawable& pending = Make("pending", Vector3(2, 0, 0));
    mSystem.Update(&never);
    EXPECT_FALSE(mSystem.IsInTree(&never));

    mSystem.BeginRebuild(mDatabase);
    mSystem.Add(&pending);
    // Updating a pending drawable must neither file it early nor count it twice.
    mSystem.Update(&pending);
    EXPECT_FALSE(mSystem.IsInTree(&pending));
    EXPECT_EQ(mSystem.GetPendingCount(), 1);
    mSystem.Rebuild(mDatabase);
    EXPECT_EQ(mSystem.GetTree().CountObjects(), 1);
}

TEST_F(KdTreeVisibilityTest, UpdateRefilesAMovedDrawable)
{
    // Enough drawables that the tree splits, so that the move crosses into another node.
    for (int i = 0; i < 20; ++i)
    {
        mSystem.Add(&Make("d", Vector3(float(i) * 3.0f, 0, 0)));
    }
    mSystem.Rebuild(mDatabase);
    LoggedDrawable& mover = mDrawables.front();
    mover.mBounds = CubeAt(Vector3(57, 10, 0));
    mSystem.Update(&mover);

    Array<DrawableObject*> found;
    // The last cube made stands at (57, 0, 0) and ends at y = 0.5, so only the mover, now around y
    // = 10, touches this box.
    mSystem.QueryBox(CubeAt(Vector3(57, 10, 0), 0.1f), found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found[0], &mover);
    // The array still holds the mover, so a count of 0 also shows that a query replaces old
    // contents. The next cube, at x = 3, begins at 2.5.
    mSystem.QueryBox(CubeAt(Vector3(0, 0, 0), 0.1f), found);
    EXPECT_EQ(found.GetCount(), 0);
    EXPECT_EQ(mSystem.GetTree().CountObjects(), 20);
}

TEST_F(KdTreeVisibilityTest, AddingAFiledDrawableAgainKeepsOneEntry)
{
    LoggedDrawable& twice = Make("twice", Vector3(0, 0, 0));
    mSystem.Add(&twice);
    // The old box ended at x = 0.5 and the query below looks around x = 6, so it succeeds only if
    // the second Add refiles the entry with the new box.
    twice.mBounds = CubeAt(Vector3(6, 0, 0));
    mSystem.Add(&twice);
    EXPECT_EQ(mSystem.GetTree().CountObjects(), 1);
    Array<DrawableObject*> found;
    mSystem.QueryBox(CubeAt(Vector3(6, 0, 0), 0.1f), found);
    EXPECT_EQ(found.GetCount(), 1);
}

TEST_F(KdTreeVisibilityTest, DrawQueuesWhatTheViewVolumeTouchesWithEveryClipPlane)
{
    mSystem.Add(&Make("inside", Vector3(0, 0, 0)));
    mSystem.Add(&Make("crossing", Vector3(10, 0, 0)));
    mSystem.Add(&Make("outside", Vector3(30, 0, 0)));
    RenderView view;
    // The volume reaches to 10 on each axis: the cube at 10 spans 9.5 to 10.5 and crosses it, the
    // one at 30 begins at 29.5. The inside cube crosses no plane, yet is queued with 63, all six
    // low bits set, too.
    ConvexVolume volume = BoxVolume(10);
    view.mViewVolume = &volume;
    RecordingQueue queue;
    mSystem.Draw(view, queue);

    std::set<std::string> added(queue.mCalls.begin() + 1, queue.mCalls.end() - 1);
    EXPECT_EQ(added, (std::set<std::string>{"inside/63", "crossing/63"}));
    EXPECT_EQ(queue.mCalls.front(), "begin");
    EXPECT_EQ(queue.mCalls.back(), "end");
}
} // namespace
