/*
 * Holds the kd-tree and the hash system to the same expectations through their common base class.
 * Most tests loop over a table of systems, make a fresh one for each pass, fill it with drawables
 * and compare the names that queries or a recording queue give back. Where the two differ on
 * purpose, the table says so. The last test instead installs the global registry hooks and follows
 * one drawable through them.
 */
#include "lighting/visibility/VisibilitySystem.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "lighting/LightingManager.h"
#include "lighting/visibility/HashVisibility.h"
#include "lighting/visibility/KdTreeVisibility.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "tests/lighting/visibility/VisibilityTestSupport.h"
#include "tests/support/PlacedObjects.h"

#include <deque>
#include <memory>
#include <set>
#include <vector>

namespace
{
using Names = std::set<std::string>;

struct System
{
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    std::unique_ptr<VisibilitySystem> (*make)();
    // The hash system lights every visible drawable, the kd-tree only those within their draw distance.
    bool lightsOutOfRange;
};

// A further system needs only a row here to run through all the looping tests.
const System kSystems[] = {
    {"kd-tree", [] { return std::unique_ptr<VisibilitySystem>(new KdTreeVisibility); }, false},
    {"hash", [] { return std::unique_ptr<VisibilitySystem>(new HashVisibility); }, true},
};

// A slot value no lighting writes; lighting with no lights empties the slots.
constexpr uint8_t kUnlitMark = 7;

// Collects names in a set, so a comparison ignores the order of the answer. The cast holds because
// the tests add nothing but LoggedDrawable objects to a system.
Names NamesOf(const Array<DrawableObject*>& found)
{
    Names names;
    for (DrawableObject* drawable : found)
    {
        names.insert(static_cast<LoggedDrawable*>(drawable)->mName);
    }
    return names;
}

class VisibilitySystemTest : public ::testing::Test
{
protected:
    // Unit cubes at x = 0, 5 and 20, added to the system.
    void Fill(VisibilitySystem& system)
    {
        // The names come from the whole part of x: "x0", "x5" and "x20", at indices 0, 1 and 2 of
        // mDrawables if it was empty before.
        for (float x : {0.0f, 5.0f, 20.0f})
        {
            LoggedDrawable& drawable =
                mDrawables.emplace_back("x" + std::to_string(int(x)), &mLog, CubeAt(Vector3(x, 0, 0)));
            system.Add(&drawable);
        }
    }

    DrawLog mLog;
    // Belongs to the fixture and so outlives the systems, which are locals of the tests. A deque,
    // because growing it must not move drawables whose addresses a system already has.
    std::deque<LoggedDrawable> mDrawables;
};

TEST_F(VisibilitySystemTest, QueriesFindTheDrawablesTheirShapeTouches)
{
    for (const System& kind : kSystems)
    {
        SCOPED_TRACE(kind.name);
        // The system of the pass before was destroyed at the end of the loop body, so nothing that
        // pointed at these drawables is left when they go.
        mDrawables.clear();
        std::unique_ptr<VisibilitySystem> system = kind.make();
        Fill(*system);
        Array<DrawableObject*> found;

        // Touching counts: the query box ends where x0's cube begins.
        system->QueryBox(Box(Vector3(-3, -3, -3), Vector3(-0.5f, 3, 3)), found);
        EXPECT_EQ(NamesOf(found), Names{"x0"});
        // Lies in the gap between x0, which ends at 0.5, and x5, which begins at 4.5. The array
        // still holds x0 from the query before, so the query has to empty it.
        system->QueryBox(Box(Vector3(1, -1, -1), Vector3(4, 1, 1)), found);
        EXPECT_EQ(NamesOf(found), Names{});
        // The top of x5's cube is at y = 0.5, 1.5 below the centre, just within the radius of 1.6.
        system->QuerySphere(Sphere(Vector3(5, 2, 0), 1.6f), found);
        EXPECT_EQ(NamesOf(found), (Names{"x5"}));
        system->QueryVolume(BoxVolume(10), found);
        EXPECT_EQ(NamesOf(found), (Names{"x0", "x5"}));

        Names called;
        // The callback captures nothing; the set to fill reaches it through the context pointer.
        system->QueryBoxCallback(
            Box(Vector3(4, -1, -1), Vector3(30, 1, 1)),
            [](void* context, DrawableObject* drawable)
            { static_cast<Names*>(context)->insert(static_cast<LoggedDrawable*>(drawable)->mName); },
            &called);
        EXPECT_EQ(called, (Names{"x5", "x20"}));
    }
}

TEST_F(VisibilitySystemTest, RemovedDrawablesAreNoLongerFound)
{
    for (const System& kind : kSystems)
    {
        SCOPED_TRACE(kind.name);
        mDrawables.clear();
        std::unique_ptr<VisibilitySystem> system = kind.make();
        Fill(*system);
        system->Remove(&mDrawables[1]);
        Array<DrawableObject*> found;
        // The box takes in all three cubes, so only the removal can explain that x5 is missing.
        system->QueryBox(Box(Vector3(-100, -100, -100), Vector3(100, 100, 100)), found);
        EXPECT_EQ(NamesOf(found), (Names{"x0", "x20"}));
    }
}

TEST_F(VisibilitySystemTest, DrawLightsAndQueuesNeitherInvisibleNorOutOfRangeDrawables)
{
    LightingManager lighting;
    for (const System& kind : kSystems)
    {
        SCOPED_TRACE(kind.name);
        mDrawables.clear();
        std::unique_ptr<VisibilitySystem> system = kind.make();
        // All three drawables lie well inside the view volume, so visibility and range alone
        // decide what happens to them. The checks below rely on the order: hidden 0, distant 1,
        // shown 2.
        LoggedDrawable& hidden = mDrawables.emplace_back("hidden", &mLog, CubeAt(Vector3(1, 0, 0)));
        hidden.mVisible = false;
        LoggedDrawable& distant = mDrawables.emplace_back("distant", &mLog, CubeAt(Vector3(2, 0, 0)));
        distant.mInRange = false;
        mDrawables.emplace_back("shown", &mLog, CubeAt(Vector3(3, 0, 0)));
        for (LoggedDrawable& drawable : mDrawables)
        {
            // Marked before the draw, so that any change of the slot afterwards shows that the
            // drawable was lit.
            drawable.GetLightInfo().mLightSlots[0] = kUnlitMark;
            system->Add(&drawable);
        }
        RenderView view;
        ConvexVolume volume = BoxVolume(10);
        view.mViewVolume = &volume;
        view.mLightingManager = &lighting;
        RecordingQueue queue;
        system->Draw(view, queue);

        auto lit = [](LoggedDrawable& drawable) { return drawable.GetLightInfo().mLightSlots[0] != kUnlitMark; };
        EXPECT_FALSE(lit(mDrawables[0]));
        EXPECT_EQ(lit(mDrawables[1]), kind.lightsOutOfRange);
        EXPECT_TRUE(lit(mDrawables[2]));

        // An assertion that stops the test, since the lines below index the calls: begin, a single
        // Add, end.
        ASSERT_EQ(queue.mCalls.size(), 3u);
        EXPECT_EQ(queue.mCalls[0], "begin");
        // Compares the name only; the clip flags may be anything here.
        EXPECT_EQ(queue.mCalls[1].substr(0, 6), "shown/");
        EXPECT_EQ(queue.mCalls[2], "end");
    }
}

TEST_F(VisibilitySystemTest, WithoutAViewVolumeEveryShownDrawableIsQueuedClipped)
{
    for (const System& kind : kSystems)
    {
        SCOPED_TRACE(kind.name);
        mDrawables.clear();
        std::unique_ptr<VisibilitySystem> system = kind.make();
        Fill(*system);
        mDrawables[1].mVisible = false;
        // The view gets no volume, so x20 is queued although a volume of half size 10 would leave
        // it out. Only the invisible x5 is missing.
        RenderView view;
        RecordingQueue queue;
        system->Draw(view, queue);

        std::set<std::string> added(queue.mCalls.begin() + 1, queue.mCalls.end() - 1);
        EXPECT_EQ(added, (std::set<std::string>{"x0/63", "x20/63"}));
    }
}

// The same drawables made in the same order twice, lying in memory in opposite orders the second time: each system
// queues them, and answers a query with them, in one order both times.
TEST_F(VisibilitySystemTest, TheSameDrawablesComeInOneOrderWhereverTheyLie)
{
    constexpr int kDrawables = 12;
    const Box everything(Vector3(-100, -100, -100), Vector3(100, 100, 100));
    for (const System& kind : kSystems)
    {
        SCOPED_TRACE(kind.name);
        // Indexed by the bool of the loop below: 0 for the first memory order, 1 for the opposite
        // one.
        std::vector<std::string> seen[2];
        for (bool highestFirst : {false, true})
        {
            // Locals are destroyed in reverse order: the system first, then the drawables it
            // points at, then the blocks they were made from.
            PlacedObjects<LoggedDrawable> blocks(kDrawables, highestFirst);
            std::vector<std::unique_ptr<LoggedDrawable>> drawables;
            std::unique_ptr<VisibilitySystem> system = kind.make();
            for (int i = 0; i < kDrawables; ++i)
            {
                // A grid four wide and three high: drawable 7 stands at (3, 1).
                const Vector3 at(float(i % 4), float(i / 4), 0);
                drawables.emplace_back(blocks.Make("d" + std::to_string(i), &mLog, CubeAt(at)));
                system->Add(drawables.back().get());
            }
            RenderView view;
            RecordingQueue queue;
            system->Draw(view, queue);
            Array<DrawableObject*> found;
            system->QueryBox(everything, found);
            // Vectors, not sets, because the order is what is compared: first the queue calls,
            // then the names the query answers.
            seen[highestFirst] = queue.mCalls;
            for (DrawableObject* drawable : found)
            {
                seen[highestFirst].push_back(static_cast<LoggedDrawable*>(drawable)->mName);
            }
        }
        // Compares a system with itself only; the two systems may well differ in their order.
        EXPECT_EQ(seen[1], seen[0]);
    }
}

TEST_F(VisibilitySystemTest, RebuildBracketsTheBatchingFlag)
{
    for (const System& kind : kSystems)
    {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<VisibilitySystem> system = kind.make();
        ObjectDatabase database;
        EXPECT_FALSE(system->IsBatching());
        EXPECT_TRUE(system->BeginRebuild(database));
        EXPECT_TRUE(system->IsBatching());
        system->Rebuild(database);
        EXPECT_FALSE(system->IsBatching());
    }
}

// Drawables tell the registry when they arrive, move and leave; the hooks pass that on to the current system.
TEST_F(VisibilitySystemTest, RegistryHooksReachTheCurrentSystem)
{
    // Puts the hooks and the current system back however the test ends.
    struct RegistryGuard
    {
        ~RegistryGuard()
        {
            gGlobalContext.mVisibilitySystem = mSystem;
            SetDrawableRegistryHooks(mHooks);
        }
        // Setting the hooks returns the ones that were in place, so this line both saves them and
        // leaves empty hooks until the test installs its own.
        DrawableRegistryHooks mHooks = SetDrawableRegistryHooks(DrawableRegistryHooks());
        VisibilitySystem* mSystem = gGlobalContext.mVisibilitySystem;
    } guard;
    KdTreeVisibility system;
    gGlobalContext.mVisibilitySystem = &system;
    VisibilitySystem::InstallRegistryHooks();

    LoggedDrawable& drawable = mDrawables.emplace_back("d", &mLog, CubeAt(Vector3(0, 0, 0)));
    const Box farAway(Vector3(49, 49, 49), Vector3(51, 51, 51));
    Array<DrawableObject*> found;
    RegisterDrawable(&drawable);
    EXPECT_TRUE(system.IsInTree(&drawable));
    drawable.mBounds = CubeAt(Vector3(50, 50, 50));
    // Writing mBounds tells nobody; the tree learns of the move only through this call. The box
    // around (50, 50, 50) is far from the old place, so finding the drawable there proves it was
    // refiled.
    NotifyDrawableBoundsChanged(&drawable);
    system.QueryBox(farAway, found);
    EXPECT_EQ(NamesOf(found), Names{"d"});
    UnregisterDrawable(&drawable);
    EXPECT_FALSE(system.IsInTree(&drawable));
}
} // namespace
