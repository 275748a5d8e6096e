/*
 * Checks how tracks of signed byte keys become blend shape weights. An animator places its keys 24
 * to the second, maps the byte span onto its range and interpolates between neighbours, holding
 * the end keys outside the track. The resource evaluates its channels into an array in the order
 * they were added, and an instance does the same at the time set on it.
 */
#include "mesh/skinned/BlendShapeAnimation.h"

#include "tests/mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{

// Replaces the whole track. Keys arrive as int but are stored as int8_t, so they have to lie
// between -128 and 127 to keep their value.
void SetKeys(BlendShapeAnimator& animator, std::initializer_list<int> keys)
{
    animator.GetKeys().Clear(false);
    for (int key : keys)
    {
        animator.GetKeys().Add(int8_t(key));
    }
}

TEST(BlendShapeAnimatorTest, KeysMapOntoTheRangeAndInterpolateAt24PerSecond)
{
    BlendShapeAnimator animator;
    SetKeys(animator, {-128, 127});
    animator.SetRange(0.0f, 1.0f);
    // Time times 24 is the position in keys: 1/48 s is 0.5, halfway between the two, while 0.05 s
    // is 1.2, past the last key at 1, and so holds its value.
    const struct
    {
        float mTime;
        float mExpected;
    } cases[] = {
        {0.0f, 0.0f},
        {1.0f / 48.0f, 0.5f},
        {0.05f, 1.0f},
        {10.0f, 1.0f},
        {-1.0f / 24.0f, 0.0f},
        {-5.0f, 0.0f},
        // Just before the track: the first key, not a blend of the first two.
        {-0.01f, 0.0f},
        // Far beyond any index.
        {1e30f, 1.0f},
        {-1e30f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTime);
        EXPECT_NEAR(animator.GetValue(c.mTime), c.mExpected, 1e-5f);
    }
}

TEST(BlendShapeAnimatorTest, TheRangeScalesAndOffsetsEveryKey)
{
    BlendShapeAnimator animator;
    SetKeys(animator, {-128, 0, 127});
    // A key k gives minimum + (k + 128) * (maximum - minimum) / 255, so key 0 in the range -1 to 3
    // comes to about 1.008, not to the exact middle of 1.
    const struct
    {
        float mMinimum;
        float mMaximum;
        float mTime;
        float mExpected;
    } cases[] = {
        {-1.0f, 3.0f, 0.0f, -1.0f},
        {-1.0f, 3.0f, 2.0f / 24.0f, 3.0f},
        {-1.0f, 3.0f, 1.0f / 24.0f, -1.0f + 128.0f * 4.0f / 255.0f},
        // An empty range gives the minimum for every key.
        {0.3f, 0.3f, 0.0f, 0.3f},
        {0.3f, 0.3f, 1.5f / 24.0f, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mTime);
        animator.SetRange(c.mMinimum, c.mMaximum);
        EXPECT_NEAR(animator.GetValue(c.mTime), c.mExpected, 1e-5f);
    }
}

TEST(BlendShapeAnimatorTest, AChannelWithoutKeysWeighsNothing)
{
    BlendShapeAnimator animator;
    // The range starts at 2, so the 0 below shows that a track without keys does not fall back to
    // its minimum.
    animator.SetRange(2.0f, 3.0f);
    EXPECT_EQ(animator.GetValue(0.5f), 0.0f);
}

TEST(CompressedKeysTest, TextIsOneIntegerPerNonEmptyLine)
{
    Array<int8_t> keys;
    ASSERT_TRUE(CompressedKeysAttributeTraits::Parse("1\n\n-128\n127", keys));
    ASSERT_EQ(keys.GetCount(), 3);
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(keys[1], -128);
    EXPECT_EQ(keys[2], 127);

    String text;
    ASSERT_TRUE(CompressedKeysAttributeTraits::Print(keys, text));
    Array<int8_t> again;
    ASSERT_TRUE(CompressedKeysAttributeTraits::Parse(text, again));
    EXPECT_TRUE(again == keys);
}

class BlendShapeAnimationResourceTest : public ::testing::Test
{
protected:
    MeshWorldStateGuard mGuard;
};

TEST_F(BlendShapeAnimationResourceTest, EvaluateGivesOneWeightPerChannelInOrder)
{
    auto* resource = new BlendShapeAnimationResource();
    resource->AddRef();
    auto* rising = new BlendShapeAnimator();
    SetKeys(*rising, {-128, 127});
    rising->SetRange(0.0f, 1.0f);
    // A single key holds at any time, and 127 is the top of the range, hence 0.25 throughout.
    auto* constant = new BlendShapeAnimator();
    SetKeys(*constant, {127});
    constant->SetRange(0.0f, 0.25f);
    resource->AddChannel(rising);
    resource->AddChannel(constant);
    resource->SetDuration(2.0f);
    EXPECT_EQ(resource->GetLength(), 2.0f);

    // Prefilled with a value neither channel can give, so a weight left unwritten would show.
    float weights[2] = {-1.0f, -1.0f};
    resource->Evaluate(weights, 1.0f / 48.0f);
    EXPECT_NEAR(weights[0], 0.5f, 1e-5f);
    EXPECT_NEAR(weights[1], 0.25f, 1e-5f);

    AnimationInstance* instance = resource->CreateInstance(nullptr);
    auto* blend = static_cast<BlendShapeAnimationInstance*>(instance);
    instance->AddRef();
    // One second is key position 24, far past the last key of the rising channel, so its weight is
    // 1.
    instance->SetTime(1.0f);
    blend->EvaluateWeights(weights);
    EXPECT_NEAR(weights[0], 1.0f, 1e-5f);
    instance->Release();
    resource->Release();
}

} // namespace
