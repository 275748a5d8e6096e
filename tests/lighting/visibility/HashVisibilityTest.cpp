/*
 * Fills a hash-based set of drawables and checks what it hands to a queue, what its queries return
 * and how its table grows. Drawables are registered by pointer through Add, then Draw or a query
 * reads the set against a volume. The tests own the drawables, in a deque where more than one is
 * needed, so the registered pointers stay valid.
 */
#include "lighting/visibility/HashVisibility.h"

#include "tests/lighting/visibility/VisibilityTestSupport.h"

#include <deque>
#include <set>

namespace
{
TEST(HashVisibility, DrawQueuesInsideDrawablesUnclippedAndCrossingOnesClipped)
{
    DrawLog log;
    std::deque<LoggedDrawable> drawables;
    HashVisibility system;
    const struct
    {
        const char* name;
        Vector3 at;
    } placed[] = {{"inside", {0, 0, 0}}, {"crossing", {0, 9.8f, 0}}, {"outside", {0, 0, -12}}};
    for (const auto& p : placed)
    {
        system.Add(&drawables.emplace_back(p.name, &log, CubeAt(p.at)));
    }
    RenderView view;
    ConvexVolume volume = BoxVolume(10);
    view.mViewVolume = &volume;
    RecordingQueue queue;
    system.Draw(view, queue);

    ASSERT_EQ(queue.mCalls.size(), 4u);
    // The first and last calls are not additions and are cut off. A set compares the rest, so the
    // drawing order is left open.
    std::set<std::string> added(queue.mCalls.begin() + 1, queue.mCalls.end() - 1);
    EXPECT_EQ(added, (std::set<std::string>{"inside/0", "crossing/63"}));
}

TEST(HashVisibility, QueriesOfAnEmptySetLeaveTheListEmptyWithoutABuffer)
{
    HashVisibility system;
    DrawLog log;
    LoggedDrawable stale("stale", &log);
    Array<DrawableObject*> found;
    const Box everything(Vector3(-100, -100, -100), Vector3(100, 100, 100));
    for (int query = 0; query < 3; ++query)
    {
        SCOPED_TRACE(query);
        // Gives the list an entry and a buffer before each query, so the query must drop both.
        found.Add(&stale);
        switch (query)
        {
            case 0:
                system.QueryBox(everything, found);
                break;
            case 1:
                system.QuerySphere(Sphere(Vector3(0, 0, 0), 100), found);
                break;
            default:
                system.QueryVolume(BoxVolume(100), found);
                break;
        }
        EXPECT_EQ(found.GetCount(), 0);
        EXPECT_EQ(found.GetCapacity(), 0);
    }
}

TEST(HashVisibility, KeepsEachDrawableOnceAndNeverShrinks)
{
    DrawLog log;
    std::deque<LoggedDrawable> drawables;
    HashVisibility system;
    EXPECT_EQ(system.GetCapacity(), HashVisibility::kInitialSlots);
    for (int i = 0; i < 6; ++i)
    {
        LoggedDrawable& drawable = drawables.emplace_back("d", &log, CubeAt(Vector3(float(i), 0, 0)));
        system.Add(&drawable);
        // The second Add of the same pointer must change nothing.
        system.Add(&drawable);
    }
    EXPECT_EQ(system.GetCount(), 6);
    int grown = system.GetCapacity();
    // Load limit without division: 6 entries in 12 slots would be 50 percent.
    EXPECT_GE(grown * HashVisibility::kMaxLoadPercent, 6 * 100);
    for (LoggedDrawable& drawable : drawables)
    {
        system.Remove(&drawable);
    }
    EXPECT_EQ(system.GetCount(), 0);
    EXPECT_EQ(system.GetCapacity(), grown);
}
} // namespace
