/*
 * Checks how a particle resource is prepared and how its tree of child resources turns into
 * running states. Most tests fill in settings, call Init, and read what it derived: texture
 * frames, the modifier order, cut cycles or a fault. StateChain then builds one linked list of
 * states from the tree, and it also has to cope with trees that were never initialised. The last
 * tests call the static bounds and emitter passes directly on such a chain. Resources from
 * MakeResource keep their construction values, such as a capacity of 16, and several expected
 * numbers rest on that.
 */
#include "effects/particles/ParticleSystemResource.h"

#include "base/containers/String.h"
#include "core/object/ObjectDatabase.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleModifierColor.h"
#include "effects/particles/ParticleModifierLighting.h"
#include "effects/particles/ParticleModifierPhysics.h"
#include "effects/particles/ParticleModifierSize.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "tests/effects/particles/ParticleTestSupport.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

using ParticleResourceTest = ParticleTest;

// A grid of 4 columns and 2 rows holds 6 frames, so the last two cells stay unused. Frame k lies
// in column k % 4 and row k / 4: frame 5 is in column 1 of row 1 and starts at (0.25 + u0, 0.5 +
// v0).
TEST_F(ParticleResourceTest, FramesAreLaidOutRowByRowAndInsetByHalfATexel)
{
    Counted<ParticleSystemResource> resource = MakeResource();
    Counted<Material> material = MakeMaterial(256, 128);
    resource->SetMaterial(material.Get());
    resource->SetNumAnims(6, 0);
    resource->SetDeltaU(4, 0);
    resource->SetDeltaV(2, 0);
    Init(resource.Get());
    EXPECT_TRUE(resource->HasFlag(ParticleSystemResource::kFlagFramesReady));
    // The inset takes half a texel off each side, one whole texel per axis, so that filtering at a
    // frame's edge does not blend in its neighbour: 0.25 - 1/256 = 0.24609375. Sizes that are
    // powers of two make these values exact in float, which allows the comparison without a
    // tolerance.
    EXPECT_EQ(resource->GetFrameWidth(), 0.25f - 1.0f / 256.0f);
    EXPECT_EQ(resource->GetFrameHeight(), 0.5f - 1.0f / 128.0f);
    // The aspect comes from the whole texture, 256 / 128 = 2, and not from a cell, which is 64 by
    // 64 texels here.
    EXPECT_EQ(resource->GetQuadAspect(), 2.0f);
    const float u0 = 0.5f / 256.0f;
    const float v0 = 0.5f / 128.0f;
    const std::vector<Vector2> expected = {
        {u0, v0},
        {0.25f + u0, v0},
        {0.5f + u0, v0},
        {0.75f + u0, v0},
        {u0, 0.5f + v0},
        {0.25f + u0, 0.5f + v0},
        // The entry behind the frames repeats the last one.
        {0.25f + u0, 0.5f + v0},
    };
    // Seven entries for six frames: code that sizes or indexes this array has to count the
    // repeated one at the end.
    ASSERT_EQ(resource->GetFrames().GetCount(), int(expected.size()));
    for (int k = 0; k < int(expected.size()); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(resource->GetFrames()[k].x, expected[size_t(k)].x);
        EXPECT_EQ(resource->GetFrames()[k].y, expected[size_t(k)].y);
    }
}

TEST_F(ParticleResourceTest, QuadAspectIsTheLongerSideOverTheShorter)
{
    struct Case
    {
        int width;
        int height;
        float aspect;
    };
    // The wide and the tall texture both give 4, so the value never falls below 1 and does not
    // tell which side is the longer one.
    const Case cases[] = {{256, 64, 4.0f}, {64, 256, 4.0f}, {128, 128, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Counted<ParticleSystemResource> resource = MakeResource();
        Counted<Material> material = MakeMaterial(c.width, c.height);
        resource->SetMaterial(material.Get());
        Init(resource.Get());
        EXPECT_EQ(resource->GetQuadAspect(), c.aspect);
        // No frame count or grid was set, so no frames are built; the aspect is worked out all the
        // same.
        EXPECT_FALSE(resource->HasFlag(ParticleSystemResource::kFlagFramesReady));
    }
}

// A grid without columns or rows would divide by zero and give every frame NaN coordinates.
TEST_F(ParticleResourceTest, AFrameGridWithoutColumnsOrRowsBuildsNoFrames)
{
    // The negative column count is here because a test for zero alone would let it through.
    const int grids[][2] = {{0, 2}, {4, 0}, {0, 0}, {-3, 2}};
    for (const auto& grid : grids)
    {
        SCOPED_TRACE(testing::Message() << grid[0] << " x " << grid[1]);
        Counted<ParticleSystemResource> resource = MakeResource();
        Counted<Material> material = MakeMaterial(64, 64);
        resource->SetMaterial(material.Get());
        resource->SetNumAnims(4, 0);
        resource->SetDeltaU(grid[0], 0);
        resource->SetDeltaV(grid[1], 0);
        Init(resource.Get());
        EXPECT_FALSE(resource->HasFlag(ParticleSystemResource::kFlagFramesReady));
        EXPECT_TRUE(resource->GetFrames().IsEmpty());
        // The frame size must stay finite too, so the division has to be skipped along with the
        // frame list.
        EXPECT_TRUE(std::isfinite(resource->GetFrameWidth()));
        EXPECT_TRUE(std::isfinite(resource->GetFrameHeight()));
    }
}

// The modifiers are added as color, null, size, physics and come out as physics, color, size. The
// order of adding therefore has no influence across kinds, and code that runs over the list after
// Init meets no null entry.
TEST_F(ParticleResourceTest, ModifiersRunInKindOrderWithoutEmptyEntries)
{
    Counted<ParticleSystemResource> resource = MakeResource();
    Counted<ParticleModifierColor> color(new ParticleModifierColor());
    Counted<ParticleModifierSize> size(new ParticleModifierSize());
    Counted<ParticleModifierPhysics> physics(new ParticleModifierPhysics());
    resource->AddModifier(color.Get());
    resource->AddModifier(nullptr);
    resource->AddModifier(size.Get());
    resource->AddModifier(physics.Get());
    Init(resource.Get());
    const Array<ParticleModifier*>& modifiers = resource->GetModifiers();
    ASSERT_EQ(modifiers.GetCount(), 3);
    EXPECT_EQ(modifiers[0], physics.Get());
    EXPECT_EQ(modifiers[1], color.Get());
    EXPECT_EQ(modifiers[2], size.Get());
}

TEST_F(ParticleResourceTest, LightingSettingsAddTheLightingModifierAndClearThePrelitBits)
{
    struct Case
    {
        int32_t lighting;
        int lightingModifiers;
        bool prelit;
    };
    // Only kNone keeps the prelit bits. Static lighting clears them without needing a modifier,
    // while dynamic lighting clears them and also brings in one lighting modifier.
    const Case cases[] = {
        {ParticleLighting::kNone, 0, true},
        {ParticleLighting::kStatic, 0, false},
        {ParticleLighting::kDynamic, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lighting);
        Counted<ParticleSystemResource> resource = MakeResource();
        resource->SetLighting(c.lighting, 0);
        // This bit is switched on by hand so that its clearing can be seen; the prelit bit is
        // already on from construction.
        resource->GetRenderState().SetMaterialUnusable(true);
        Init(resource.Get());
        // Counting the modifiers, instead of stopping at the first, also catches a lighting
        // modifier that was added twice.
        int found = 0;
        for (ParticleModifier* modifier : resource->GetModifiers())
        {
            found += modifier->GetKind() == ParticleModifier::kKindLighting ? 1 : 0;
        }
        EXPECT_EQ(found, c.lightingModifiers);
        EXPECT_EQ(resource->GetRenderState().IsSet(DrawableRenderState::kPrelit), c.prelit);
        EXPECT_EQ(resource->GetRenderState().IsSet(DrawableRenderState::kMaterialUnusable), c.prelit);
    }
}

TEST_F(ParticleResourceTest, EnumerationTexts)
{
    int32_t value = -1;
    // Reading ignores case, while writing uses one fixed spelling: "X" is accepted here and comes
    // back as "x" below, and "NONE" comes back as "None".
    EXPECT_TRUE(ParticleAxisLock::FromText(String("X"), value));
    EXPECT_EQ(value, ParticleAxisLock::kX);
    EXPECT_TRUE(ParticleAxisLock::FromText(String("NONE"), value));
    EXPECT_EQ(value, ParticleAxisLock::kNone);
    EXPECT_FALSE(ParticleAxisLock::FromText(String("w"), value));
    // The whole text has to match, so a valid first letter is not enough. A failed read leaves the
    // output alone, which is why the value still is kNone from the last successful one.
    EXPECT_FALSE(ParticleAxisLock::FromText(String("xy"), value));
    EXPECT_EQ(value, ParticleAxisLock::kNone);
    String text;
    EXPECT_TRUE(ParticleAxisLock::ToText(ParticleAxisLock::kX, text));
    EXPECT_STREQ(text.GetText(), "x");
    EXPECT_TRUE(ParticleAxisLock::ToText(ParticleAxisLock::kNone, text));
    EXPECT_STREQ(text.GetText(), "None");
    // A number that names no axis lock is refused instead of being turned into some text.
    EXPECT_FALSE(ParticleAxisLock::ToText(4, text));
    EXPECT_TRUE(ParticleLighting::FromText(String("dynamic"), value));
    EXPECT_EQ(value, ParticleLighting::kDynamic);
    EXPECT_FALSE(ParticleLighting::FromText(String("bright"), value));
    EXPECT_TRUE(ParticleLighting::ToText(ParticleLighting::kStatic, text));
    EXPECT_STREQ(text.GetText(), "Static");
}

// The same class starts with different values depending on how it is made. The constructor gives a
// capacity of 16 and a life of 0; creation through the registry then applies the declared
// defaults, 64 and 4. Changing one set does not change the other.
TEST_F(ParticleResourceTest, CodeKeepsItsConstructionValuesAndTheRegistryAppliesTheDeclaredDefaults)
{
    Counted<ParticleSystemResource> byCode = MakeResource();
    Counted<ParticleSystemResource> byClass = Create<ParticleSystemResource>();
    ASSERT_NE(byClass.Get(), nullptr);
    EXPECT_EQ(byCode->GetSettings().mMaxParticles, 16);
    EXPECT_EQ(byClass->GetSettings().mMaxParticles, 64);
    EXPECT_EQ(byCode->GetSettings().mLife.mValue, 0.0f);
    EXPECT_EQ(byClass->GetSettings().mLife.mValue, 4.0f);
    EXPECT_EQ(byClass->GetSettings().mVelocity.mValue, 4.0f);
    EXPECT_EQ(byClass->GetSettings().mSize.mValue, 1.0f);
    EXPECT_EQ(byClass->GetRenderState().GetSortOrder(), 14u);
    EXPECT_EQ(byClass->GetRenderState().GetSortMode(), uint32_t(DrawableRenderState::kSortBackToFront));
    EXPECT_EQ(byCode->GetVisibilityInfo().mFadeOut, FLT_MAX);
    EXPECT_TRUE(byCode->GetRenderState().IsSet(DrawableRenderState::kPrelit));
}

// Resources listing X, the resource itself, Y and Z lose the self entry; the last entry takes its place.
TEST_F(ParticleResourceTest, CyclicChildrenAreCutAndTheLastEntryTakesTheirPlace)
{
    Counted<ParticleSystemResource> root = MakeResource();
    Counted<ParticleSystemResource> x = MakeResource();
    Counted<ParticleSystemResource> y = MakeResource();
    Counted<ParticleSystemResource> z = MakeResource();
    root->AddResource(x.Get());
    root->AddResource(root.Get());
    root->AddResource(y.Get());
    root->AddResource(z.Get());
    Init(root.Get());
    const Array<ParticleSystemResource*>& children = root->GetResources();
    // The list [x, root, y, z] loses slot 1, and z moves from the end into the gap: [x, z, y]. The
    // changed order matters beyond this list, because the states are made in the order of the
    // children.
    ASSERT_EQ(children.GetCount(), 3);
    EXPECT_EQ(children[0], x.Get());
    EXPECT_EQ(children[1], z.Get());
    EXPECT_EQ(children[2], y.Get());
}

TEST_F(ParticleResourceTest, ChildrenThatRepeatAnAncestorOrItsChildrenAreDropped)
{
    // root: [a, b, a]; a: [root, b, c]; the repeat of a in root stays (same list), a's root and b go.
    Counted<ParticleSystemResource> root = MakeResource();
    Counted<ParticleSystemResource> a = MakeResource();
    Counted<ParticleSystemResource> b = MakeResource();
    Counted<ParticleSystemResource> c = MakeResource();
    root->AddResource(a.Get());
    root->AddResource(b.Get());
    root->AddResource(a.Get());
    a->AddResource(root.Get());
    a->AddResource(b.Get());
    a->AddResource(c.Get());
    Init(root.Get());
    ASSERT_EQ(root->GetResources().GetCount(), 3);
    // The entry for b goes although it closes no cycle: root already lists b next to a, so its
    // system still shows once through root.
    ASSERT_EQ(a->GetResources().GetCount(), 1);
    EXPECT_EQ(a->GetResources()[0], c.Get());
}

// An instance may be activated before its resource has been initialised (a spawn makes the states first): a cycle of
// two resources must not recurse without end in the state creation or the finite test.
TEST_F(ParticleResourceTest, ACycleBeforeInitialisationStillMakesOneStatePerResource)
{
    Counted<ParticleSystemResource> a = MakeResource();
    Counted<ParticleSystemResource> b = MakeResource();
    a->AddResource(b.Get());
    b->AddResource(a.Get());
    {
        // The chain is built on the uncut cycle. Creation goes from a to b, finds a again on its
        // own path and stops there, which gives two states. The block ends the chain before Init
        // changes the tree it was made from.
        StateChain chain(a.Get());
        EXPECT_EQ(chain.Length(), 2);
        EXPECT_EQ(chain.Get()->mSettings, &a->GetSettings());
        EXPECT_EQ(chain.Get()->mNext->mSettings, &b->GetSettings());
        // The finite test walks the same children and needs its own stop at a resource it has
        // already met.
        EXPECT_TRUE(ParticleSystemResource::IsFinite(a.Get()));
        chain.Step(0.1f);
    }
    // The cycle holds each resource's reference on the other; cutting it lets both go.
    Init(a.Get());
    // Init starts at a, so the entry in b that leads back to a is the one removed.
    EXPECT_TRUE(b->GetResources().IsEmpty());
}

TEST_F(ParticleResourceTest, ATreeThatFansOutIntoRepeatsStaysBounded)
{
    // Each level lists the next one twice: 2^20 paths, far more states than a chain may hold.
    std::vector<Counted<ParticleSystemResource>> levels;
    for (int i = 0; i < 20; ++i)
    {
        levels.push_back(MakeResource());
    }
    // Level k is reached by 2^k paths, so the 20 levels unfold into 2^20 - 1 = 1048575 visits,
    // though only 20 resources exist. A walk has to remember the resources it has seen to stay
    // fast.
    for (int i = 0; i + 1 < 20; ++i)
    {
        levels[size_t(i)]->AddResource(levels[size_t(i) + 1].Get());
        levels[size_t(i)]->AddResource(levels[size_t(i) + 1].Get());
    }
    // The last level leads back to the first: too many paths to check one by one, yet the cycle must go, or the
    // resources would keep each other alive.
    levels.back()->AddResource(levels[0].Get());
    Init(levels[0].Get());
    EXPECT_TRUE(levels.back()->GetResources().IsEmpty());
    // The two equal entries in one list are repeats and not a cycle, so the cut leaves them in
    // place.
    EXPECT_EQ(levels[18]->GetResources().GetCount(), 2);
    StateChain chain(levels[0].Get());
    // Creation stops at the limit and keeps what it has made so far, so an oversized tree shows in
    // part instead of not at all.
    EXPECT_EQ(chain.Length(), ParticleSystemResource::kMaxStates);
    // Every resource is single-shot without emitters: finite, found without walking every path.
    EXPECT_TRUE(ParticleSystemResource::IsFinite(levels[0].Get()));
    chain.Step(0.1f);
}

TEST_F(ParticleResourceTest, StatesFollowTheTreeInPreOrder)
{
    Counted<ParticleSystemResource> root = MakeResource();
    Counted<ParticleSystemResource> first = MakeResource();
    Counted<ParticleSystemResource> grandchild = MakeResource();
    Counted<ParticleSystemResource> second = MakeResource();
    root->AddResource(first.Get());
    root->AddResource(second.Get());
    first->AddResource(grandchild.Get());
    Init(root.Get());
    StateChain chain(root.Get());
    const ParticleSettings* expected[] = {&root->GetSettings(), &first->GetSettings(), &grandchild->GetSettings(),
                                          &second->GetSettings()};
    // The walk only borrows pointers. The states are owned through the mNext links, so this
    // pointer is valid no longer than the chain.
    ParticleSystemState* state = chain.Get();
    for (const ParticleSettings* settings : expected)
    {
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->mSettings, settings);
        state = state->mNext.get();
    }
    // The end of the list is checked as well, or a surplus state after the fourth would go
    // unnoticed.
    EXPECT_EQ(state, nullptr);
}

TEST_F(ParticleResourceTest, AStateHasTheChannelsItsModifiersDeclare)
{
    Counted<ParticleSystemResource> resource = MakeResource();
    Counted<ParticleModifierSize> size(new ParticleModifierSize());
    resource->AddModifier(size.Get());
    StateChain chain(resource.Get());
    const ParticleSystemState& state = *chain.Get();
    // The mask is compared as a whole (0x4D has bits 0, 2, 3 and 6 set), so a channel too many
    // fails as much as a missing one. Init was not called: the channels are gathered from the
    // modifiers when the state is made.
    EXPECT_EQ(state.mChannelMask, 0x4Du);
    EXPECT_TRUE(state.HasChannel(ParticleChannel::kSize));
    EXPECT_FALSE(state.HasChannel(ParticleChannel::kColor));
    EXPECT_EQ(state.mCapacity, 16);
}

} // namespace

namespace
{

TEST_F(ParticleResourceTest, CreatedInstancesShowTheResourceAndAreInitialised)
{
    Counted<ParticleSystemResource> resource = MakeResource();
    for (bool add : {false, true})
    {
        SCOPED_TRACE(add);
        Counted<ParticleSystemInstance> instance(
            static_cast<ParticleSystemInstance*>(resource->CreateInstance(mDatabase, add)));
        ASSERT_NE(instance.Get(), nullptr);
        EXPECT_EQ(instance->GetResource(), resource.Get());
        // MsgInit always leaves an instance auto-disabling.
        EXPECT_TRUE(instance->GetAutoDisable());
        EXPECT_EQ(mDatabase->Contains(instance.Get()), add);
        // The instance is taken out of the database before the pass ends, so that the database
        // does not keep it beyond the test's own reference.
        if (add)
        {
            mDatabase->RemoveObject(instance.Get());
        }
    }
}

} // namespace

namespace
{

// Settings beyond their limits are reported at MsgInit; the resource then makes no states, alone or as a child, and
// its siblings keep theirs.
TEST_F(ParticleResourceTest, SettingsBeyondTheirLimitsLeaveTheSystemOut)
{
    struct Case
    {
        const char* name;
        int32_t maxParticles;
        int32_t numAnims;
    };
    // The frame list holds one entry more than there are frames, so a count of 0x7FFFFFFF would
    // need 0x7FFFFFFF + 1 entries, which no longer fits a signed 32-bit integer. The count has to
    // be refused before that sum is formed.
    const Case cases[] = {{"negative capacity", -1, 0},
                          {"huge capacity", ParticleSystemResource::kMaxParticlesLimit + 1, 0},
                          {"huge frame count", 16, 0x7FFFFFFF}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Counted<ParticleSystemResource> root = MakeResource();
        Counted<ParticleSystemResource> faulty = MakeResource();
        Counted<ParticleSystemResource> sibling = MakeResource();
        faulty->SetMaxParticles(c.maxParticles, 0);
        faulty->SetNumAnims(c.numAnims, 0);
        faulty->SetDeltaU(2, 0);
        faulty->SetDeltaV(2, 0);
        // The material and the 2 by 2 grid meet the other needs of a frame list, so in the third
        // case the frame count alone is what keeps it empty.
        Counted<Material> material = MakeMaterial(64, 64);
        faulty->SetMaterial(material.Get());
        root->AddResource(faulty.Get());
        root->AddResource(sibling.Get());
        // The faulty child gets its own MsgInit, where its fault is found. The root stays usable
        // afterwards, because a fault is not passed up to the parent.
        Init(faulty.Get());
        Init(root.Get());
        EXPECT_TRUE(faulty->IsFaulty());
        EXPECT_FALSE(root->IsFaulty());
        EXPECT_TRUE(faulty->GetFrames().IsEmpty());
        StateChain alone(faulty.Get());
        EXPECT_EQ(alone.Length(), 0);
        StateChain tree(root.Get());
        // The two states are the root's and the sibling's. The faulty child leaves no gap: the
        // root's state links straight to the sibling's.
        ASSERT_EQ(tree.Length(), 2);
        EXPECT_EQ(tree.Get()->mNext->mSettings, &sibling->GetSettings());
    }
}

} // namespace

namespace
{

TEST_F(ParticleResourceTest, BoundsGrowByTheSizeAndForStretchedQuadsByTheFastestSpeed)
{
    struct Case
    {
        const char* name;
        bool stretch;
        float speed;
        float radius;
    };
    // Size 1 with variance 0.5: radius 1.5; stretched, times the quad aspect (1) and the fastest speed, at least 1.
    const Case cases[] = {{"plain", false, 3.0f, 1.5f}, {"stretched", true, 3.0f, 4.5f}, {"slow", true, 0.5f, 1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Counted<ParticleSystemResource> resource = MakeResource();
        resource->GetSettings().mSize = ParticleSysVar(1.0f, 0.5f);
        resource->SetFlag(ParticleSystemResource::kFlagStretch, c.stretch);
        StateChain chain(resource.Get());
        ParticleSystemState& state = *chain.Get();
        // The particle at x = 0 moves at half the speed of the one at x = 2. Taking the first
        // speed or the average would give too small a radius; the stretched case needs 1.5 * 1 * 3
        // = 4.5, so its box runs from -4.5 to 6.5 in x.
        for (float x : {0.0f, 2.0f})
        {
            // AddParticle hands out the index of a slot, and the caller fills in position and
            // velocity. Both must be set before the bounds pass reads them.
            const int i = state.AddParticle();
            state.GetPositions()[i] = Vector3(x, 0.0f, 0.0f);
            state.GetVelocities()[i] = Vector3(0.0f, c.speed * (x > 0.0f ? 1.0f : 0.5f), 0.0f);
        }
        bool valid = false;
        Box box = Box::Empty;
        ParticleSystemResource::UpdateBounds(resource.Get(), &state, valid, box);
        EXPECT_TRUE(valid);
        // After the bounds pass no particle counts as new any more.
        EXPECT_EQ(state.mNewCount, 0);
        EXPECT_FLOAT_EQ(box.mMin.x, -c.radius);
        EXPECT_FLOAT_EQ(box.mMax.x, 2.0f + c.radius);
        EXPECT_FLOAT_EQ(box.mMax.z, c.radius);
    }
}

TEST_F(ParticleResourceTest, AStateWithoutParticlesLeavesTheBoxInvalid)
{
    Counted<ParticleSystemResource> resource = MakeResource();
    StateChain chain(resource.Get());
    bool valid = false;
    // The box starts out valid on purpose. The call has to overwrite it, or a caller could go on
    // using bounds from an earlier frame.
    Box box(Vector3(0, 0, 0), Vector3(1, 1, 1));
    ParticleSystemResource::UpdateBounds(resource.Get(), chain.Get(), valid, box);
    EXPECT_FALSE(valid);
    EXPECT_FALSE(box.IsValid());
}

// With a burst queue, emitters emit only at its points and leave the alive flag alone: an empty queue keeps a system
// alive only through its particles.
TEST_F(ParticleResourceTest, AnEmptyBurstQueueLeavesAliveToTheParticles)
{
    Counted<ParticleSystemResource> resource = MakeResource();
    Counted<ParticleEmitter> emitter = MakeEmitter();
    resource->AddEmitter(emitter.Get());
    // A life of 10 outlasts the three short steps below, so a particle emitted in the second call
    // is still there in the third.
    resource->GetSettings().mLife = ParticleSysVar(10.0f, 0.0f);
    StateChain chain(resource.Get());
    ParticleBurstQueue queue;
    bool alive = false;
    ParticleSystemResource::UpdateEmitters(resource.Get(), Matrix4x4::Identity, chain.Get(), &queue, alive, 0.1f);
    // The flag goes in as false and stays so: the emitter exists, but with a queue passed in it
    // does not count as a reason to live.
    EXPECT_FALSE(alive);
    EXPECT_EQ(chain.Get()->mCount, 0);
    // One queued point makes one particle, and that particle is what turns the flag on.
    ASSERT_TRUE(queue.Add(Vector3(0, 0, 0), Vector3(0, 0, 1)));
    ParticleSystemResource::UpdateEmitters(resource.Get(), Matrix4x4::Identity, chain.Get(), &queue, alive, 0.1f);
    EXPECT_EQ(chain.Get()->mCount, 1);
    EXPECT_TRUE(alive);
    // Emptying the queue and resetting the flag leaves the particle from the second call as the
    // only thing that can set it again. Without the reset the last check would merely see the old
    // value.
    queue.mCount = 0;
    alive = false;
    ParticleSystemResource::UpdateEmitters(resource.Get(), Matrix4x4::Identity, chain.Get(), &queue, alive, 0.1f);
    EXPECT_TRUE(alive);
}

} // namespace
