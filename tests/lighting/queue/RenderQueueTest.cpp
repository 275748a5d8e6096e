/*
 * Queues logged drawables and batch owners into render queues and checks the order, scissor, clip
 * word and view they are drawn with. A test places drawables by sort order and mode, passes them
 * through Begin, Add and End, and reads the result from the fixture's log, where a batch appears
 * as one text such as "A[a1 a3]". SortedRenderQueue is checked for its buckets by order and mode,
 * BasicRenderQueue for grouping by owner and textures. Log and drawables live in the fixture, so a
 * test that reads several scenes must clear them in between.
 */
#include "lighting/queue/RenderQueue.h"

#include "render/texture/Texture.h"
#include "tests/lighting/queue/QueueTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/PlacedObjects.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace
{
constexpr int32_t kOff = DrawableRenderState::kSortOff;
constexpr int32_t kNear = DrawableRenderState::kSortFrontToBack;
constexpr int32_t kFar = DrawableRenderState::kSortBackToFront;
// SetClipFlags marks a non-zero clip word as crossing the frustum.
constexpr int32_t kAllClipWord = 63 | 0x40;

std::string Text(const IntRect& r)
{
    return std::to_string(r.mX0) + "," + std::to_string(r.mY0) + "," + std::to_string(r.mX1) + "," +
           std::to_string(r.mY1);
}

// A unit box centred at (x, y, 0).
Box At(float x, float y)
{
    // The tests state depths by the centre: At(0, 4) spans y from 3.5 to 4.5 and counts as
    // distance 4 from an eye at the origin.
    return Box(Vector3(x - 0.5f, y - 0.5f, -0.5f), Vector3(x + 0.5f, y + 0.5f, 0.5f));
}

// The value a depth key stands for: the float with its lower 16 bits cleared.
float KeyValue(float value)
{
    // Seven mantissa bits survive the cut, so nearby values share a key: between 512 and 1024 the
    // steps are 4 wide, and 1001 becomes 1000. Going back to a float lets negative keys compare in
    // numeric order, which their raw bits would not.
    uint32_t bits = uint32_t(DepthSortKey(value)) << 16;
    float truncated = 0.0f;
    std::memcpy(&truncated, &bits, sizeof(truncated));
    return truncated;
}

// Eye at the origin looking along +y.
RenderView ForwardView()
{
    RenderView view;
    view.mDepthAxis = Vector3(0, 1, 0);
    return view;
}

class RenderQueueTest : public QueueTest
{
protected:
    // Queues the drawables in the list's order between Begin and End.
    std::string DrawAll(RenderQueue& queue, const std::deque<LoggedDrawable>& drawables,
                        const RenderView& view = ForwardView())
    {
        // The log is not cleared here, so the returned text also holds whatever was drawn before
        // this call.
        queue.Begin(view);
        for (const LoggedDrawable& drawable : drawables)
        {
            // Add takes a non-const pointer; the cast is legal because the deque's elements are
            // not const objects themselves. The null scissor makes the drawable use the whole
            // viewport.
            queue.Add(const_cast<LoggedDrawable*>(&drawable), nullptr, RenderQueue::kAllClipPlanes);
        }
        queue.End(view);
        return DrawOrder(mLog);
    }

    // A deque, because emplace_back leaves existing elements where they are. The queue is handed
    // pointers to them and the tests keep references while adding more.
    std::deque<LoggedDrawable> mDrawables;
};

// The sort order outranks the mode: the back-to-front drawable of order 14 still precedes the
// grouped ones of order 15. Drawables are added out of order, so insertion order cannot produce
// the expected text.
TEST_F(RenderQueueTest, OrderFifteenDrawsAfterOrdersZeroToFourteenWhateverTheMode)
{
    SortedRenderQueue queue;
    mDrawables.emplace_back("o15near", &mLog, At(0, 1)).Place(15, kNear);
    mDrawables.emplace_back("o14far", &mLog, At(0, 2)).Place(14, kFar);
    mDrawables.emplace_back("o15off", &mLog).Place(15, kOff);
    mDrawables.emplace_back("o0near", &mLog, At(0, 3)).Place(0, kNear);
    mDrawables.emplace_back("o7off", &mLog).Place(7, kOff);
    // Mode 3 is none of the three named modes and must land with the grouped drawables.
    mDrawables.emplace_back("o15mode3", &mLog).Place(15, 3);
    mDrawables.emplace_back("o1off", &mLog).Place(1, kOff);

    std::string order = DrawAll(queue, mDrawables);

    // Within order 15 the grouped ones (modes 0 and 3) come first, in either order, then the front-to-back one.
    EXPECT_TRUE(order == "o0near o1off o7off o14far o15off o15mode3 o15near" ||
                order == "o0near o1off o7off o14far o15mode3 o15off o15near")
        << order;
}

TEST_F(RenderQueueTest, WithinOneOrderGroupedThenFrontToBackThenBackToFront)
{
    // The three share one box and are added in the reverse of the expected order, so the mode
    // alone can put them right.
    SortedRenderQueue queue;
    mDrawables.emplace_back("far", &mLog, At(0, 4)).Place(3, kFar);
    mDrawables.emplace_back("near", &mLog, At(0, 4)).Place(3, kNear);
    mDrawables.emplace_back("grouped", &mLog, At(0, 4)).Place(3, kOff);

    EXPECT_EQ(DrawAll(queue, mDrawables), "grouped near far");
}

TEST_F(RenderQueueTest, DepthSortedBucketsOrderByDistanceWithItemsBehindTheEyeAtTheFront)
{
    // Centres on the depth axis; negative ones lie behind the eye.
    const float depths[] = {5, 1, -2, 3, -6};
    struct Case
    {
        int32_t mode;
        const char* order;
    };
    // With x at 0.25 the signed squared distances are 25.06, 1.06, -4.06, 9.06 and -36.06 in the
    // order of depths. Front to back sorts them ascending, giving -6 -2 1 3 5; back to front flips
    // the signs first, giving 5 3 1 -2 -6.
    const Case cases[] = {
        // Behind the eye first, the farthest of them first; then the nearest in front.
        {kNear, "-6 -2 1 3 5"},
        // The farthest in front first; the ones behind last, the nearest of them first.
        {kFar, "5 3 1 -2 -6"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        mLog.clear();
        mDrawables.clear();
        for (float depth : depths)
        {
            mDrawables.emplace_back(std::to_string(int(depth)), &mLog, At(0.25f, depth)).Place(4, c.mode);
        }
        SortedRenderQueue queue;
        EXPECT_EQ(DrawAll(queue, mDrawables), c.order);
    }
}

// Depth is the offset from the eye along the axis. With the eye at x = 10 looking towards -x, x9
// lies 1 ahead, x5 5 ahead and x0 10 ahead, while x12 lies 2 behind and so leads the front-to-back
// bucket.
TEST_F(RenderQueueTest, DepthSortMeasuresFromTheViewsEyeAndAxis)
{
    RenderView view;
    view.mEyePosition = Vector3(10, 0, 0);
    view.mDepthAxis = Vector3(-1, 0, 0);
    SortedRenderQueue queue;
    mDrawables.emplace_back("x9", &mLog, At(9, 0)).Place(2, kNear);
    mDrawables.emplace_back("x0", &mLog, At(0, 0)).Place(2, kNear);
    mDrawables.emplace_back("x12", &mLog, At(12, 0)).Place(2, kNear);
    mDrawables.emplace_back("x5", &mLog, At(5, 0)).Place(2, kNear);

    EXPECT_EQ(DrawAll(queue, mDrawables, view), "x12 x9 x5 x0");
}

// Distance order wins over batching: a batch joins just the neighbouring records of one owner. The
// squared distances run a1 1, b2 4, solo 6.25, a3 9, a4 16, so b2 and solo cut A's records into
// two batches, while a3 and a4 stay together.
TEST_F(RenderQueueTest, OneOwnerSplitByAnotherInDistanceOrderGivesTwoBatches)
{
    LoggedBatchOwner a("A", &mLog, 5, kNear);
    LoggedBatchOwner b("B", &mLog, 5, kNear);
    const struct
    {
        const char* name;
        LoggedBatchOwner* owner;
        float depth;
    } items[] = {{"a3", &a, 3}, {"b2", &b, 2}, {"a1", &a, 1}, {"a4", &a, 4}, {"solo", nullptr, 2.5f}};
    for (const auto& item : items)
    {
        mDrawables.emplace_back(item.name, &mLog, At(0, item.depth)).Place(5, kNear).mOwner = item.owner;
    }

    SortedRenderQueue queue;
    // The owners decide the bucket; the drawable without one sits in the same bucket by its own state.
    EXPECT_EQ(DrawAll(queue, mDrawables), "A[a1] B[b2] solo A[a3 a4]");
}

// Owners alternate in the queueing order, so a queue that merely joined neighbours would log more
// than the three expected draws. Neither the order of the two batches nor the order inside them is
// fixed by this test.
TEST_F(RenderQueueTest, GroupedBucketDrawsOwnerlessFirstThenOneBatchPerOwner)
{
    LoggedBatchOwner a("A", &mLog);
    LoggedBatchOwner b("B", &mLog);
    const struct
    {
        const char* name;
        LoggedBatchOwner* owner;
    } items[] = {{"a1", &a}, {"b1", &b}, {"x", nullptr}, {"a2", &a}, {"b2", &b}, {"a3", &a}};
    for (const auto& item : items)
    {
        mDrawables.emplace_back(item.name, &mLog).mOwner = item.owner;
    }

    BasicRenderQueue queue;
    DrawAll(queue, mDrawables);

    ASSERT_EQ(mLog.size(), 3u) << DrawOrder(mLog);
    EXPECT_EQ(mLog[0].mText, "x");
    // A multiset keeps two identical batches apart where a set would merge them.
    std::multiset<std::string> batches;
    for (size_t i = 1; i < mLog.size(); ++i)
    {
        std::string text = mLog[i].mText;
        // Members of one batch in any order: compare them sorted.
        std::string members = text.substr(2, text.size() - 3);
        std::vector<std::string> names;
        for (size_t at = 0; at <= members.size();)
        {
            // For the last name find returns npos, which min turns into the text's length. The
            // next start is then length + 1, and that ends the loop.
            size_t space = std::min(members.find(' ', at), members.size());
            names.push_back(members.substr(at, space - at));
            at = space + 1;
        }
        std::sort(names.begin(), names.end());
        std::string sorted = text.substr(0, 2);
        for (const std::string& name : names)
        {
            // Comparing addresses picks out the last element itself, so the bracket closes once
            // even if two names were equal.
            sorted += name + (&name == &names.back() ? "]" : " ");
        }
        batches.insert(sorted);
    }
    EXPECT_EQ(batches, (std::multiset<std::string>{"A[a1 a2 a3]", "B[b1 b2]"}));
}

// The first texture decides the group and the second splits it: pair (0, 1) holds t0 and t0c, (0,
// 2) holds t0b, (1, 0) holds t1a and t1b, and (2, 0) holds t2. The two pairs of equal keys may
// each come out either way round, hence four accepted texts.
TEST_F(RenderQueueTest, GroupedDrawablesWithTheSameTexturesDrawTogether)
{
    // Made in index order: that order orders the groups, earliest first.
    Held<Texture> textures[] = {Held<Texture>(new Texture()), Held<Texture>(new Texture()),
                                Held<Texture>(new Texture())};
    auto texture = [&textures](int i) { return textures[i].Get(); };
    const struct
    {
        const char* name;
        int first;
        int second;
    } items[] = {{"t2", 2, 0}, {"t0", 0, 1}, {"t1a", 1, 0}, {"t0b", 0, 2}, {"t1b", 1, 0}, {"t0c", 0, 1}};
    for (const auto& item : items)
    {
        LoggedDrawable& drawable = mDrawables.emplace_back(item.name, &mLog);
        drawable.mState.mTextures[0] = texture(item.first);
        drawable.mState.mTextures[1] = texture(item.second);
    }

    BasicRenderQueue queue;
    std::string order = DrawAll(queue, mDrawables);

    EXPECT_TRUE(order == "t0 t0c t0b t1a t1b t2" || order == "t0c t0 t0b t1a t1b t2" ||
                order == "t0 t0c t0b t1b t1a t2" || order == "t0c t0 t0b t1b t1a t2")
        << order;
}

// The drawable's own order 12 would put it after middle at 6; its owner's order 1 puts it first.
TEST_F(RenderQueueTest, BatchOwnersStateChoosesTheBucket)
{
    LoggedBatchOwner early("E", &mLog, 1, kOff);
    mDrawables.emplace_back("owned", &mLog).Place(12, kOff).mOwner = &early;
    mDrawables.emplace_back("middle", &mLog).Place(6, kOff);

    SortedRenderQueue queue;
    EXPECT_EQ(DrawAll(queue, mDrawables), "E[owned] middle");
}

// Grouping shows in solo coming first as the ownerless one. Sorted by mode, the front-to-back
// batch would have preceded the back-to-front solo.
TEST_F(RenderQueueTest, BasicQueueDrawsEverySortModeGrouped)
{
    LoggedBatchOwner a("A", &mLog, 2, kNear);
    mDrawables.emplace_back("a1", &mLog, At(0, 1)).Place(2, kNear).mOwner = &a;
    mDrawables.emplace_back("solo", &mLog, At(0, 2)).Place(2, kFar);
    mDrawables.emplace_back("a3", &mLog, At(0, 3)).Place(2, kNear).mOwner = &a;

    BasicRenderQueue queue;
    std::string order = DrawAll(queue, mDrawables);
    EXPECT_TRUE(order == "solo A[a1 a3]" || order == "solo A[a3 a1]") << order;
}

// A scissor with no width or no height counts as none and gives way to the viewport. Clip flags
// are independent of that: 63 is stored as 127 and 3 as 67 with the crossing bit added, while 0
// stays 0. LoggedDrawable fills its record with other values, so these results must come from the
// arguments of Add.
TEST_F(RenderQueueTest, DrawablesAloneGetTheirScissorOrTheViewportAndTheirClipFlags)
{
    struct Case
    {
        const char* name;
        bool hasScissor;
        IntRect scissor;
        uint32_t clipFlags;
        IntRect drawnWith;
        int32_t clipWord;
    };
    const Case cases[] = {
        {"none", false, {}, 63, kViewport, kAllClipWord},
        {"zeroWidth", true, {10, 10, 10, 50}, 0, kViewport, 0},
        {"zeroHeight", true, {0, 5, 40, 5}, 63, kViewport, kAllClipWord},
        {"own", true, {1, 2, 30, 40}, 3, {1, 2, 30, 40}, 3 | 0x40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mLog.clear();
        LoggedDrawable drawable(c.name, &mLog);
        SortedRenderQueue queue;
        RenderView view = ForwardView();
        queue.Begin(view);
        queue.Add(&drawable, c.hasScissor ? &c.scissor : nullptr, c.clipFlags);
        queue.End(view);
        // Stops the test here on a wrong count, since the next checks index the first entry.
        ASSERT_EQ(mLog.size(), 1u);
        EXPECT_EQ(Text(mLog[0].mScissor), Text(c.drawnWith));
        EXPECT_EQ(mLog[0].mClipWord, c.clipWord);
    }
}

TEST_F(RenderQueueTest, EndLeavesTheViewportScissorAndEveryClipPlaneEvenWhenEmpty)
{
    for (bool withItem : {false, true})
    {
        SCOPED_TRACE(withItem);
        HwRenderer* renderer = HwRenderer::Get();
        // Scissor and clip flags start out different from the expected end state, so End has to
        // set them even when nothing was queued. With an item, its own small scissor and zero
        // flags must not remain in the renderer either.
        renderer->SetScissor(IntRect{3, 4, 5, 6});
        renderer->SetClipFlags(0);
        LoggedDrawable drawable("d", &mLog);
        SortedRenderQueue queue;
        queue.Begin(ForwardView());
        if (withItem)
        {
            const IntRect scissor{7, 7, 9, 9};
            queue.Add(&drawable, &scissor, 0);
        }
        queue.End(ForwardView());
        EXPECT_EQ(Text(renderer->GetScissor()), Text(kViewport));
        EXPECT_EQ(CurrentClipWord(), kAllClipWord);
    }
}

TEST_F(RenderQueueTest, EndEmptiesTheQueueSoTheNextFrameDrawsOnlyItsOwn)
{
    LoggedDrawable first("first", &mLog);
    LoggedDrawable second("second", &mLog);
    // Gives the two drawables different render states, so the queued count has to cover more than
    // one bucket.
    first.Place(0, kNear);
    SortedRenderQueue queue;
    RenderView view = ForwardView();
    queue.Begin(view);
    queue.Add(&first, nullptr, 63);
    queue.Add(&second, nullptr, 63);
    EXPECT_EQ(queue.GetQueuedCount(), 2);
    queue.End(view);
    EXPECT_EQ(queue.GetQueuedCount(), 0);

    mLog.clear();
    queue.Begin(view);
    queue.Add(&second, nullptr, 63);
    queue.End(view);
    EXPECT_EQ(DrawOrder(mLog), "second");
}

// Both views hold the same values, so the address logged as the context is what tells them apart.
// A depth-sorted draw must see neither caller's object, which leaves the queue's own copy.
TEST_F(RenderQueueTest, GroupedDrawsGetTheEndViewAndDepthSortedTheBeginCopy)
{
    LoggedDrawable grouped("g", &mLog);
    LoggedDrawable sorted("s", &mLog);
    sorted.Place(7, kNear);
    SortedRenderQueue queue;
    RenderView begun = ForwardView();
    RenderView ended = ForwardView();
    queue.Begin(begun);
    queue.Add(&grouped, nullptr, 63);
    queue.Add(&sorted, nullptr, 63);
    queue.End(ended);

    // Fixes which log entry is which before the contexts are compared by index.
    ASSERT_EQ(DrawOrder(mLog), "g s");
    EXPECT_EQ(mLog[0].mContext, &ended);
    EXPECT_NE(mLog[1].mContext, &begun);
    EXPECT_NE(mLog[1].mContext, &ended);
}

// Random buckets of many owners, repeated texture sets and ownerless drawables: every owner's records go out in
// exactly one batch and the ownerless ones first, so the quicksort grouped every equal key.
TEST_F(RenderQueueTest, RandomGroupedBucketsFormOneBatchPerOwner)
{
    constexpr int kOwners = 7;
    constexpr int kItems = 300;
    // A fixed seed repeats the same scenes on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    std::deque<LoggedBatchOwner> owners;
    for (int i = 0; i < kOwners; ++i)
    {
        owners.emplace_back("O" + std::to_string(i), &mLog);
    }
    Held<Texture> textures[] = {Held<Texture>(new Texture()), Held<Texture>(new Texture()),
                                Held<Texture>(new Texture()), Held<Texture>(new Texture())};
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        mLog.clear();
        mDrawables.clear();
        int ownerless = 0;
        std::map<std::string, int> perOwner;
        for (int i = 0; i < kItems; ++i)
        {
            LoggedDrawable& drawable = mDrawables.emplace_back("d" + std::to_string(i), &mLog);
            // Picks 0 to 6 name an owner and 7 means none, so about one drawable in eight is
            // ownerless.
            uint32_t pick = random() % (kOwners + 1);
            drawable.mState.mTextures[0] = textures[random() % 4].Get();
            if (pick == kOwners)
            {
                ++ownerless;
                continue;
            }
            drawable.mOwner = &owners[pick];
            ++perOwner[owners[pick].mName];
        }
        SortedRenderQueue queue;
        DrawAll(queue, mDrawables);

        // One entry for each ownerless drawable plus one per owner picked at least once; an owner
        // that was not picked has no entry in perOwner and expects no batch.
        ASSERT_EQ(mLog.size(), size_t(ownerless) + perOwner.size());
        std::map<std::string, int> batched;
        for (size_t i = 0; i < mLog.size(); ++i)
        {
            const std::string& text = mLog[i].mText;
            // Owner names begin with O and drawable names with d, so the first letter tells a
            // batch from a single draw.
            bool isBatch = text[0] == 'O';
            EXPECT_EQ(isBatch, i >= size_t(ownerless)) << text;
            if (isBatch)
            {
                std::string owner = text.substr(0, text.find('['));
                EXPECT_EQ(batched.count(owner), 0u) << owner << " drawn in two batches";
                // Names are separated by single spaces, so "O3[d1 d5 d9]" has two spaces and
                // counts as three records.
                batched[owner] = int(std::count(text.begin(), text.end(), ' ')) + 1;
            }
        }
        EXPECT_EQ(batched, perOwner);
    }
}

// One scene built twice, its batch owners and textures made in the same order both times but lying in memory in
// opposite orders: it draws in one order, so what decides the order of the groups is the scene and not the allocator.
TEST_F(RenderQueueTest, TheSameSceneDrawsInOneOrderWhereverItsOwnersAndTexturesLie)
{
    constexpr int kOwners = 6;
    constexpr int kTextures = 5;
    constexpr int kItems = 120;
    auto draw = [this](bool highestFirst)
    {
        // Declared before the pointers to the objects they make: locals are destroyed in reverse
        // order, so the pointers go while the blocks still exist.
        PlacedObjects<LoggedBatchOwner> ownerBlocks(kOwners, highestFirst);
        PlacedObjects<Texture> textureBlocks(kTextures, highestFirst);
        std::vector<std::unique_ptr<LoggedBatchOwner>> owners;
        std::vector<Held<Texture>> textures;
        for (int i = 0; i < kOwners; ++i)
        {
            owners.emplace_back(ownerBlocks.Make("O" + std::to_string(i), &mLog));
        }
        for (int i = 0; i < kTextures; ++i)
        {
            textures.emplace_back(textureBlocks.Make());
        }
        mLog.clear();
        mDrawables.clear();
        // Seeded anew in each call, so both runs pick the same textures and owners for the same
        // drawables and differ just in where those lie.
        std::mt19937 random(4242);
        for (int i = 0; i < kItems; ++i)
        {
            LoggedDrawable& drawable = mDrawables.emplace_back("d" + std::to_string(i), &mLog);
            drawable.mState.mTextures[0] = textures[random() % kTextures].Get();
            const uint32_t pick = random() % (kOwners + 1);
            drawable.mOwner = pick < kOwners ? owners[pick].get() : nullptr;
        }
        SortedRenderQueue queue;
        return DrawAll(queue, mDrawables);
    };
    // The first run serves as the reference, and the whole text must match, including the order
    // inside batches. Which order that is stays open.
    const std::string lowestFirst = draw(false);
    EXPECT_EQ(draw(true), lowestFirst);
}

// Random centres around the eye: each depth-sorted bucket comes out ordered by the signed squared distance (negated
// behind the eye), up to the 16-bit key's precision.
TEST_F(RenderQueueTest, RandomDepthSortedBucketsComeOutInKeyOrder)
{
    constexpr int kItems = 200;
    std::mt19937 random(777);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::map<std::string, float> keys;
    for (int32_t mode : {kNear, kFar})
    {
        SCOPED_TRACE(mode);
        mLog.clear();
        mDrawables.clear();
        keys.clear();
        // Back to front negates the keys, so one ascending check serves both modes.
        const float sign = mode == kNear ? 1.0f : -1.0f;
        for (int i = 0; i < kItems; ++i)
        {
            float x = place(random);
            float y = place(random);
            std::string name = std::to_string(i);
            mDrawables.emplace_back(name, &mLog, At(x, y)).Place(9, mode);
            // The eye is at the origin looking along +y, so y is the depth. Front to back, a
            // centre at (3, 4) gets 25 and one at (3, -4) gets -25; back to front the two signs
            // swap.
            float key = sign * (x * x + y * y);
            keys[name] = y > 0.0f ? key : -key;
        }
        SortedRenderQueue queue;
        DrawAll(queue, mDrawables);
        ASSERT_EQ(mLog.size(), size_t(kItems));
        for (size_t i = 1; i < mLog.size(); ++i)
        {
            // Equality is allowed because different distances can truncate to the same key, and
            // such neighbours may come out either way round.
            EXPECT_LE(KeyValue(keys[mLog[i - 1].mText]), KeyValue(keys[mLog[i].mText]))
                << mLog[i - 1].mText << " before " << mLog[i].mText;
        }
    }
}

// A drawable that hands out a record naming neither itself nor a batch owner: nothing can draw that record.
TEST_F(RenderQueueTest, RecordsWithNothingToDrawThemAreSkipped)
{
    struct Orphaning : LoggedDrawable
    {
        using LoggedDrawable::LoggedDrawable;
        void AddToDrawList(RenderView* view, Array<DrawRecord>& records) override
        {
            // The base call must come first, as it appends the record that GetLast then returns.
            // No owner is set on this drawable, so clearing mDrawable leaves the record with
            // neither.
            LoggedDrawable::AddToDrawList(view, records);
            records.GetLast().mDrawable = nullptr;
        }
    };
    Orphaning orphaning("orphaning", &mLog);
    LoggedDrawable drawn("drawn", &mLog);
    SortedRenderQueue queue;
    RenderView view = ForwardView();
    queue.Begin(view);
    queue.Add(&orphaning, nullptr, 63);
    queue.Add(&drawn, nullptr, 63);
    queue.End(view);
    EXPECT_EQ(DrawOrder(mLog), "drawn");
}

TEST(DepthSortKey, KeepsTheUpperHalfOfTheFloatBits)
{
    // 1.0f has the bits 0x3f800000 and -2.0f has 0xc0000000. The sign bit stays on top, so as
    // plain integers the negative key is the larger one.
    EXPECT_EQ(DepthSortKey(1.0f), 0x3f80);
    EXPECT_EQ(DepthSortKey(-2.0f), 0xc000);
    EXPECT_EQ(DepthSortKey(0.0f), 0x0000);
}
} // namespace
