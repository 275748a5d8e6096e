/*
 * Checks the decisions behind particle drawing one at a time: path, texture corner row, animation
 * frame, light colour and depth order. Most tests walk a table of cases and call one static
 * function of ParticleDrawing on a resource, a state or plain values, with no renderer started.
 * MakeState supplies particles that differ in position alone, and MakeSheetMaterial a material
 * whose texture has a size. The last test goes through Draw itself, with a parent and a child that
 * hold no particles.
 */
#include "effects/particles/ParticleDrawing.h"

#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "base/system/ScratchpadStack.h"
#include "effects/particles/ParticleSettings.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "render/core/LightingRecord.h"
#include "render/core/SurfaceInfo.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "render/vertex/VertexArray.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using Path = ParticleDrawing::Path;
constexpr Path kImmediate = ParticleDrawing::kImmediatePath;
constexpr Path kGeneral = ParticleDrawing::kGeneralPath;

// A state of the settings' system holding particles at the positions.
std::unique_ptr<ParticleSystemState> MakeState(ParticleSettings& settings, const std::vector<Vector3>& positions)
{
    // Overwrites the caller's limit with one slot more than there are positions, so that
    // AddParticle does not run into it.
    settings.mMaxParticles = int32_t(positions.size()) + 1;
    auto state = std::make_unique<ParticleSystemState>(&settings);
    state->Reset();
    for (const Vector3& position : positions)
    {
        // The channels are filled at the index AddParticle returns. The depth sort test counts on
        // these indices following the order of the list, since its expected order names particles
        // by their place there.
        const int i = state->AddParticle();
        state->GetLife()[i] = {1.0f, 0.0f, 0.5f};
        state->GetPositions()[i] = position;
        state->GetVelocities()[i] = Vector3(0.0f, 0.0f, 0.0f);
    }
    return state;
}

// A material whose only layer samples a texture of the size, so that frames can be built on it.
Counted<Material> MakeSheetMaterial(int32_t width, int32_t height)
{
    Counted<Texture> texture(new Texture());
    SurfaceInfo info = {};
    info.mWidth = width;
    info.mHeight = height;
    // A size is all the texture gets; no pixels are supplied, because building the frames is the
    // one use made of it here.
    texture->SetSurfaceDescription(info, 1);
    Counted<Material> material(new Material());
    Material::Layer layer;
    layer.SetTexture(texture.Get());
    EXPECT_TRUE(material->InsertLayer(0, layer));
    return material;
}

} // namespace

// The immediate path takes a system with sorting off, no flags beyond the two random flips, and no
// axis lock or one on y or z. Any single departure from that moves it to the general path. The
// last case pairs the z lock, which passes alone, with sorting, to show that sorting decides.
TEST(ParticleDrawing, PathChoiceFollowsItsTable)
{
    struct PathCase
    {
        const char* mName;
        uint32_t mFlags;
        int32_t mSortMode;
        int32_t mAxisLock;
        Path mPath;
    };
    const PathCase cases[] = {
        {"plain billboard", 0, ParticleSystemResource::kParticleSortOff, ParticleAxisLock::kNone, kImmediate},
        {"flips only", ParticleSystemResource::kFlagRandomFlipU | ParticleSystemResource::kFlagRandomFlipV,
         ParticleSystemResource::kParticleSortOff, ParticleAxisLock::kNone, kImmediate},
        {"y lock", 0, ParticleSystemResource::kParticleSortOff, ParticleAxisLock::kY, kImmediate},
        {"z lock", 0, ParticleSystemResource::kParticleSortOff, ParticleAxisLock::kZ, kImmediate},
        {"x lock", 0, ParticleSystemResource::kParticleSortOff, ParticleAxisLock::kX, kGeneral},
        {"3D", ParticleSystemResource::kFlag3D, ParticleSystemResource::kParticleSortOff, ParticleAxisLock::kNone,
         kGeneral},
        {"stretch", ParticleSystemResource::kFlagStretch, ParticleSystemResource::kParticleSortOff,
         ParticleAxisLock::kNone, kGeneral},
        {"rotate 90", ParticleSystemResource::kFlagRotate90, ParticleSystemResource::kParticleSortOff,
         ParticleAxisLock::kNone, kGeneral},
        {"rotate 180", ParticleSystemResource::kFlagRotate180, ParticleSystemResource::kParticleSortOff,
         ParticleAxisLock::kNone, kGeneral},
        {"rotate 270", ParticleSystemResource::kFlagRotate270, ParticleSystemResource::kParticleSortOff,
         ParticleAxisLock::kNone, kGeneral},
        {"front to back", 0, ParticleSystemResource::kParticleSortFrontToBack, ParticleAxisLock::kNone, kGeneral},
        {"back to front", 0, ParticleSystemResource::kParticleSortBackToFront, ParticleAxisLock::kZ, kGeneral},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Counted<ParticleSystemResource> resource(new ParticleSystemResource());
        resource->mFlags = c.mFlags;
        resource->mPerParticleSortMode = c.mSortMode;
        resource->GetSettings().mAxisLock = c.mAxisLock;
        EXPECT_EQ(ParticleDrawing::ChoosePath(*resource), c.mPath);
    }
}

// A row number is a rotation base plus flip bits: 4, 8 or 12 for 90, 180 or 270 degrees, plus 1
// for a flip in u and 2 for one in v. Rotate 270 with both flips at 0.5 on the general path gives
// 12 + 1 + 2 = 15. Rotation flags do not add up; the largest angle wins, so 180 with 90 gives 8.
// On the immediate path a random value of exactly 0 counts as a flip.
TEST(ParticleDrawing, CornerRowsFollowEachPathsOwnTable)
{
    constexpr uint32_t kFlipU = ParticleSystemResource::kFlagRandomFlipU;
    constexpr uint32_t kFlipV = ParticleSystemResource::kFlagRandomFlipV;
    struct RowCase
    {
        const char* mName;
        uint32_t mFlags;
        Path mPath;
        float mRandom;
        int mRow;
    };
    const RowCase cases[] = {
        // The two paths flip on opposite signs of the random value.
        {"flip u, immediate, negative", kFlipU, kImmediate, -0.5f, 1},
        {"flip u, immediate, positive", kFlipU, kImmediate, 0.5f, 0},
        {"flip u, general, negative", kFlipU, kGeneral, -0.5f, 0},
        {"flip u, general, positive", kFlipU, kGeneral, 0.5f, 1},
        {"flip v, immediate, zero flips", kFlipV, kImmediate, 0.0f, 2},
        {"both flips, general", kFlipU | kFlipV, kGeneral, 0.3f, 3},
        {"rotate 90 alone", ParticleSystemResource::kFlagRotate90, kGeneral, -0.5f, 4},
        {"rotate 180 over 90", ParticleSystemResource::kFlagRotate180 | ParticleSystemResource::kFlagRotate90, kGeneral,
         -0.5f, 8},
        {"rotate 270 over all", ParticleSystemResource::kFlagRotate270 | ParticleSystemResource::kFlagRotate180,
         kGeneral, -0.5f, 12},
        {"rotate 270 with both flips", ParticleSystemResource::kFlagRotate270 | kFlipU | kFlipV, kGeneral, 0.5f, 15},
        // The immediate path never rotates the corners.
        {"rotate 90, immediate", ParticleSystemResource::kFlagRotate90, kImmediate, -0.5f, 0},
    };
    for (const RowCase& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(ParticleDrawing::CornerRow(c.mFlags, c.mPath, c.mRandom), c.mRow);
    }
}

// Each row has to be a permutation of 0 to 3. A repeated vertex would get two texture corners
// while another got none.
TEST(ParticleDrawing, EveryCornerRowPlacesEachTextureCornerOnce)
{
    for (int row = 0; row < 16; ++row)
    {
        SCOPED_TRACE(row);
        bool used[4] = {};
        for (int k = 0; k < 4; ++k)
        {
            const int vertex = ParticleDrawing::kCornerRows[row][k];
            // Both range checks stop the test at once, since the value goes on to index the four
            // flags.
            ASSERT_GE(vertex, 0);
            ASSERT_LT(vertex, 4);
            EXPECT_FALSE(used[vertex]);
            used[vertex] = true;
        }
    }
    // Rows 0, 4 and 1 spelled out: unflipped, a quarter turn, and the flip in u.
    const uint8_t expected[3][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {2, 3, 0, 1}};
    // memcmp reads four bytes per row, so these checks also need the table to keep one byte per
    // entry. The expected rows stand in the order 0, 4, 1.
    EXPECT_EQ(std::memcmp(ParticleDrawing::kCornerRows[0], expected[0], 4), 0);
    EXPECT_EQ(std::memcmp(ParticleDrawing::kCornerRows[4], expected[1], 4), 0);
    EXPECT_EQ(std::memcmp(ParticleDrawing::kCornerRows[1], expected[2], 4), 0);
}

// The sheet is four frames wide and one high. The expected frames agree with age times frequency,
// wrapped to below 1, times 4 and truncated: 0.99 gives 3.96, frame 3, and age 0.5 at frequency 2
// reaches 1.0 and wraps to frame 0. A random start adds the random value before the wrap: 0.75 +
// 0.5 = 1.25 becomes 0.25, frame 1. A negative age gives -1, the same answer as before the frames
// are built.
TEST(ParticleDrawing, FramesFollowTheNormalisedAge)
{
    Counted<Material> material = MakeSheetMaterial(256, 128);
    Counted<ParticleSystemResource> resource(new ParticleSystemResource());
    resource->SetMaterial(material.Get());
    resource->SetNumAnims(4, 1);
    resource->SetDeltaU(4, 1);
    resource->SetDeltaV(1, 1);
    // Before the frames are built every particle shows the whole texture.
    EXPECT_EQ(ParticleDrawing::FrameIndex(*resource, 0.5f, 0.5f), -1);
    resource->BuildSubTextureFrames(nullptr);
    // Without the flag, FrameIndex would be expected to give -1 for every case, so the table is
    // not worth running.
    ASSERT_TRUE(resource->HasFlag(ParticleSystemResource::kFlagFramesReady));
    struct FrameCase
    {
        float mAge;
        float mRandom;
        bool mRandomStart;
        float mFrequency;
        int mFrame;
    };
    const FrameCase cases[] = {
        {0.0f, 0.5f, false, 1.0f, 0}, {0.5f, 0.5f, false, 1.0f, 2},   {0.99f, 0.5f, false, 1.0f, 3},
        {0.5f, 0.5f, false, 2.0f, 0}, {0.3f, -0.5f, true, 1.0f, 3},   {0.75f, 0.5f, true, 1.0f, 1},
        {0.5f, 1.0f, true, 1.0f, 2},  {-0.5f, 0.5f, false, 1.0f, -1},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "age " << c.mAge << " r " << c.mRandom << " random " << c.mRandomStart
                                        << " frequency " << c.mFrequency);
        // One resource serves all the cases, so both fields are set anew each time. The check
        // after the loop inherits the last case's setting, with the random start off.
        resource->mSubTexAnimRandom = c.mRandomStart;
        resource->mSubTexAnimFreq = c.mFrequency;
        EXPECT_EQ(ParticleDrawing::FrameIndex(*resource, c.mAge, c.mRandom), c.mFrame);
    }
    // A frequency that is not a number shows the whole texture rather than an undefined frame.
    resource->mSubTexAnimFreq = std::bit_cast<float>(0x7FC00000u);
    EXPECT_EQ(ParticleDrawing::FrameIndex(*resource, 0.5f, 0.5f), 0);
}

TEST(ParticleDrawing, LightingWeighsEachSideByTheSquaredDirection)
{
    // -x red, +x green, -y blue, +y white, -z black, +z grey.
    LightingRecord cube;
    const uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    // The copy relies on the ambient colours lying in memory as six packed 32-bit values in the
    // order listed above.
    std::memcpy(cube.mAmbient, colours, sizeof(colours));
    struct LightCase
    {
        Vector3 mDirection;
        uint32_t mColour;
    };
    const LightCase cases[] = {
        {Vector3(-1, 0, 0), 0xFFFF0000u},
        {Vector3(1, 0, 0), 0xFF00FF00u},
        {Vector3(0, 1, 0), 0xFFFFFFFFu},
        // Half of the squared weight on each of -x and -y: 127.5 truncated.
        {Vector3(-0.70710677f, -0.70710677f, 0), 0xFF7F007Fu},
    };
    for (const LightCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mDirection.x << " " << c.mDirection.y << " " << c.mDirection.z);
        EXPECT_EQ(ParticleDrawing::EvaluateLighting(cube, c.mDirection).GetValue(), c.mColour);
    }
    // Sums past 1 saturate.
    LightingRecord white;
    // Every side becomes full white, so the direction (1, 1, 1) below sums to three times full
    // intensity before it is clamped.
    std::memset(white.mAmbient, 0xFF, sizeof(white.mAmbient));
    EXPECT_EQ(ParticleDrawing::EvaluateLighting(white, Vector3(1, 1, 1)).GetValue(), 0xFFFFFFFFu);
    // A direction that is not a number gives no light rather than an undefined byte.
    EXPECT_EQ(ParticleDrawing::EvaluateLighting(white, Vector3(std::bit_cast<float>(0x7FC00000u), 0, 0)).GetValue(),
              0xFF000000u);
}

// With an identity rotation the key is simply z, so the expected order is ascending z: -4, -1, 0,
// 3, 7. The raw bits of a float grow with its magnitude, so comparing them as plain integers would
// put -1 ahead of -4; the two negative depths catch that. The particle at (5, 5, 0) shows that x
// and y do not count.
TEST(ParticleDrawing, DepthSortOrdersByTheViewsThirdRow)
{
    ParticleSettings settings;
    // Keys along the view's third row: 3, -1, 0, 7, -4 (negative keys first, larger magnitudes first).
    std::unique_ptr<ParticleSystemState> state = MakeState(
        settings, {Vector3(0, 0, 3), Vector3(0, 0, -1), Vector3(5, 5, 0), Vector3(0, 0, 7), Vector3(1, 0, -4)});
    Matrix4x4 view = Matrix4x4::Identity;
    // Translation takes no part in the key.
    view.SetRow(3, Vector4(100.0f, 100.0f, 100.0f, 1.0f));
    // Filled with -1, which is no particle index, so an entry the sort leaves unwritten shows up
    // as a mismatch.
    int32_t order[5] = {-1, -1, -1, -1, -1};
    ParticleDrawing::SortByDepth(*state, view, order);
    const int32_t expected[5] = {4, 1, 2, 0, 3};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(order[k], expected[k]) << k;
    }
    // Whatever the sort borrows from the scratchpad has to be given back by the time it returns.
    EXPECT_EQ(ScratchpadStack::GetUsed(), 0u);
}

TEST(ParticleDrawing, DepthSortOfMoreParticlesThanTheStackHoldsUsesTheHeap)
{
    // Three million particles: a work list of 12 MB would not fit the program's stack.
    constexpr int kCount = 3000000;
    ParticleSettings settings;
    settings.mMaxParticles = kCount;
    ParticleSystemState state(&settings);
    state.Reset();
    // The position channel is filled directly rather than through AddParticle, so the particle
    // count has to be set by hand afterwards.
    ParticleChannel* positions = state.GetChannel(ParticleChannel::kPosition);
    positions->Reserve(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        positions->Add();
    }
    state.mCount = kCount;
    Vector3* points = state.GetPositions();
    for (int i = 0; i < kCount; ++i)
    {
        // Depths fall from 3,000,000 at index 0 to 1 at the last index, so the sort has to reverse
        // the whole list. All of them are below 2^24 and therefore exact as floats.
        points[i] = Vector3(0.0f, 0.0f, float(kCount - i));
    }
    std::vector<int32_t> order(size_t(kCount), -1);
    // Depth 1.0 shares its key with no other particle, which is why the first entry can be checked
    // exactly.
    ParticleDrawing::SortByDepth(state, Matrix4x4::Identity, order.data());
    // Nearby depths share a 16-bit key, so the order is checked by key: every index once, keys never falling.
    EXPECT_EQ(order.front(), kCount - 1);
    // The list has exactly kCount entries, so if each is in range and none repeats, every particle
    // appears once.
    std::vector<bool> seen(size_t(kCount), false);
    // The smallest depth is 1, so the first comparison against 0 holds.
    float previous = 0.0f;
    for (int32_t index : order)
    {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kCount);
        ASSERT_FALSE(seen[size_t(index)]);
        seen[size_t(index)] = true;
        // Clearing the low 16 bits keeps the sign, the exponent and seven bits of the fraction.
        // From 2^21 upwards one key then covers 16,384 whole depths, for example 2,097,152 to
        // 2,113,535, and their order among themselves is left open.
        const float key = std::bit_cast<float>(std::bit_cast<uint32_t>(points[index].z) & 0xFFFF0000u);
        ASSERT_GE(key, previous);
        previous = key;
    }
    EXPECT_EQ(ScratchpadStack::GetUsed(), 0u);
    // The count was set by hand, so it goes back to 0 before the state is destroyed.
    state.mCount = 0;
}

TEST(ParticleDrawing, AnEmptySystemFreesItsCachedArrayAndGoesOnToItsChildren)
{
    // Parent and child each hold a cached array and no particle; without a material the parent draws nothing at all.
    for (const bool withMaterial : {true, false})
    {
        SCOPED_TRACE(withMaterial ? "with a material" : "without a material");
        Counted<Material> material(new Material());
        Counted<ParticleSystemResource> parent(new ParticleSystemResource());
        Counted<ParticleSystemResource> child(new ParticleSystemResource());
        // The child has a material in both rounds. When its array survives the second round, that
        // is because Draw stopped at the parent, not because of the child itself.
        child->SetMaterial(material.Get());
        parent->SetMaterial(withMaterial ? material.Get() : nullptr);
        parent->AddResource(child.Get());
        std::unique_ptr<ParticleSystemState> head;
        // The states form a chain that follows the resources: the head belongs to the parent and
        // its mNext to the child.
        ParticleSystemResource::CreateStates(parent.Get(), head);
        ASSERT_NE(head, nullptr);
        ASSERT_NE(head->mNext, nullptr);
        head->mVertexArray.reset(VertexArray::Create(4, ParticleDrawing::kVertexFormat, ParticleDrawing::kVertexUsage));
        head->mNext->mVertexArray.reset(
            VertexArray::Create(4, ParticleDrawing::kVertexFormat, ParticleDrawing::kVertexUsage));
        LightingRecord lights;
        // The view is null, so Draw has to get through systems without particles without needing
        // one.
        ParticleDrawing::Draw(parent.Get(), nullptr, Matrix4x4::Identity, head.get(), lights);
        // Comparing the two truth values covers both rounds: the array must be gone with a
        // material and still be there without one.
        EXPECT_EQ(head->mVertexArray == nullptr, withMaterial);
        EXPECT_EQ(head->mNext->mVertexArray == nullptr, withMaterial);
        ParticleSystemState::DeleteChain(head);
    }
}
