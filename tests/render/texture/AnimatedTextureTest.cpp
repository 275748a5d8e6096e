#include "render/texture/AnimatedTexture.h"

#include "core/object/MsgBase.h"
#include "tests/render/material/MaterialTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
alignas(16) char gHw[3][16];
HwTexture* Hw(int i)
{
    return reinterpret_cast<HwTexture*>(gHw[i]);
}

class AnimatedTextureTest : public MaterialObjectTest
{
protected:
    // Frames of the given durations, frame i answering Hw(i).
    void AddFrames(AnimatedTexture& animated, const std::vector<float>& durations)
    {
        Array<AnimatedTexture::TextureInfo> frames;
        for (size_t i = 0; i < durations.size(); ++i)
        {
            std::string name = "frame" + std::to_string(i);
            AnimatedTexture::TextureInfo frame;
            frame.SetTexture(AddTexture(name.c_str(), name.c_str(), Hw(int(i))));
            frame.mDuration = durations[i];
            frames.Add(frame);
        }
        SetFrames(animated, frames);
    }
    static void SetFrames(AnimatedTexture& animated, const Array<AnimatedTexture::TextureInfo>& frames)
    {
        const_cast<Array<AnimatedTexture::TextureInfo>&>(animated.GetFrames()) = frames;
    }
};

// The frames' text: folders carry from entry to entry, durations repeat, empty entries are dropped.
TEST_F(AnimatedTextureTest, FrameTextNamesFilesAndDurations)
{
    FakeTexture* fire01 = AddTexture("fire01", "fx/fire01", Hw(0));
    FakeTexture* fire02 = AddTexture("fire02", "fx/fire02", Hw(1));
    FakeTexture* fire03 = AddTexture("fire03", "fx/fire03", Hw(2));
    struct Case
    {
        const char* mText;
        std::vector<Texture*> mTextures;
        std::vector<float> mDurations;
        bool mComplete;
    };
    const Case cases[] = {
        {"fx/fire01(0.2)?fire02?fire03(0.05)", {fire01, fire02, fire03}, {0.2f, 0.2f, 0.05f}, true},
        {"fx/fire01??fx/fire02", {fire01, fire02}, {0.1f, 0.1f}, true},
        {" fx/fire03 ; (0.5) ?fire01", {fire03, fire01}, {0.5f, 0.5f}, true},
        {"fx/fire01(0.3)?missing(0.7)?fire02", {fire01, nullptr, fire02}, {0.3f, 0.7f, 0.7f}, false},
        {"", {}, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        AnimatedTexture animated;
        animated.SetTextureFile(String(c.mText));
        EXPECT_EQ(animated.BuildFrameList(mDatabase), c.mComplete);
        ASSERT_EQ(animated.GetFrames().GetCount(), int(c.mTextures.size()));
        float total = 0.0f;
        bool summing = true;
        for (size_t i = 0; i < c.mTextures.size(); ++i)
        {
            EXPECT_EQ(animated.GetFrames()[int(i)].GetTexture(), c.mTextures[i]);
            EXPECT_FLOAT_EQ(animated.GetFrames()[int(i)].mDuration, c.mDurations[i]);
            summing = summing && c.mTextures[i] != nullptr;
            total += summing ? c.mDurations[i] : 0.0f;
        }
        // The total stops at the first frame without a texture.
        EXPECT_FLOAT_EQ(animated.GetTotalDuration(), total);
    }

    // A list of frames, once there, is used as it is and the text is ignored.
    AnimatedTexture listed;
    AddFrames(listed, {0.25f});
    listed.SetTextureFile(String("fx/fire01?fire02"));
    EXPECT_TRUE(listed.BuildFrameList(mDatabase));
    EXPECT_EQ(listed.GetFrames().GetCount(), 1);
    EXPECT_FLOAT_EQ(listed.GetTotalDuration(), 0.25f);
}

// Frames of 0.1 and 0.3: 0.05 selects frame 0, 0.25 frame 1, 0.45 frame 0 again (0.45 - 0.4 = 0.05).
TEST_F(AnimatedTextureTest, TheClockSelectsTheFrameAndLoops)
{
    AnimatedTexture animated;
    AddFrames(animated, {0.1f, 0.3f});
    ASSERT_TRUE(animated.BuildFrameList(mDatabase));
    struct Case
    {
        float mSpeed;
        float mClock;
        int32_t mFrame;
    };
    const Case cases[] = {
        {1.0f, 0.05f, 0}, {1.0f, 0.25f, 1}, {1.0f, 0.45f, 0}, {1.0f, 0.0f, 0},  {1.0f, 0.1f, 0},
        {1.0f, 0.39f, 1}, {1.0f, -0.2f, 0}, {2.0f, 0.15f, 1}, {0.0f, 0.25f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.mSpeed << ", clock " << c.mClock);
        animated.mSpeed = c.mSpeed;
        animated.SetClock(c.mClock);
        EXPECT_EQ(animated.GetHwTexture(), Hw(c.mFrame));
        EXPECT_EQ(animated.GetCurrentFrame(), c.mFrame);
    }

    // The same clock answers the frame chosen before without walking again (a changed list shows it).
    animated.mSpeed = 1.0f;
    animated.SetClock(0.26f);
    EXPECT_EQ(animated.GetHwTexture(), Hw(1));
    Array<AnimatedTexture::TextureInfo> frames(animated.GetFrames());
    frames[1].mDuration = 0.01f;
    SetFrames(animated, frames);
    EXPECT_EQ(animated.GetHwTexture(), Hw(1));
    animated.SetClock(0.2600001f);
    EXPECT_NE(animated.GetHwTexture(), Hw(1));
}

// Durations of 0 make a total of 0, whose remainder is no number: the first frame, never a fault.
TEST_F(AnimatedTextureTest, AZeroTotalSelectsTheFirstFrame)
{
    AnimatedTexture animated;
    AddFrames(animated, {0.0f, 0.0f});
    ASSERT_TRUE(animated.BuildFrameList(mDatabase));
    EXPECT_EQ(animated.GetTotalDuration(), 0.0f);
    for (float clock : {0.0f, 1.5f, -3.0f, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(clock);
        animated.SetClock(clock);
        EXPECT_EQ(animated.GetHwTexture(), Hw(0));
    }
    // Without frames, or with a current frame that has no texture, there is no hardware texture.
    AnimatedTexture empty;
    EXPECT_TRUE(empty.BuildFrameList(mDatabase));
    EXPECT_EQ(empty.GetHwTexture(), nullptr);
    AnimatedTexture gap;
    gap.SetTextureFile(String("nothing"));
    EXPECT_FALSE(gap.BuildFrameList(mDatabase));
    EXPECT_EQ(gap.GetHwTexture(), nullptr);
}

TEST_F(AnimatedTextureTest, UpdatesAdvanceTheClockBySpeedAndInitRestartsIt)
{
    AnimatedTexture* animated = new AnimatedTexture();
    animated->SetTextureFile(String("frame0(0.5)?frame1"));
    AddTexture("frame0", "frame0", Hw(0));
    AddTexture("frame1", "frame1", Hw(1));
    mDatabase->AddObject(animated);
    MsgInit init(nullptr, mDatabase);
    animated->OnInit(init);
    ASSERT_EQ(animated->GetFrames().GetCount(), 2);
    animated->mSpeed = 0.5f;
    MsgUpdate update;
    update.mDelta = 1.2f;
    animated->OnUpdate(update);
    EXPECT_FLOAT_EQ(animated->GetClock(), 0.6f);
    // 0.6 x 0.5 = 0.3 into frames of 0.25 and 0.25 at half speed: frame 1.
    EXPECT_EQ(animated->GetHwTexture(), Hw(1));
    animated->mSpeed = 0.0f;
    animated->OnUpdate(update);
    EXPECT_FLOAT_EQ(animated->GetClock(), 0.6f);
    animated->OnInit(init);
    EXPECT_EQ(animated->GetClock(), 0.0f);
    EXPECT_EQ(animated->GetCurrentFrame(), -1);
    EXPECT_FALSE(animated->IsStreamable());
    EXPECT_EQ(animated->GetMemorySize(),
              128u + uint32_t(animated->GetFrames().GetCapacity()) * sizeof(AnimatedTexture::TextureInfo));
}
} // namespace

// Initialisation describes the animation as its first frame: its width, height and format. Without frames, or when
// the first frame names no texture, the description stays the one of a texture not yet loaded.
TEST_F(AnimatedTextureTest, InitTakesTheFirstFramesDescription)
{
    FakeTexture* small = AddTexture("small", "small", Hw(0));
    small->SetSurfaceDescription({64, 32, 19, 0}, 1);
    FakeTexture* large = AddTexture("large", "large", Hw(1));
    large->SetSurfaceDescription({256, 128, 0, 0}, 1);
    const SurfaceInfo unloaded = AnimatedTexture().GetSurfaceInfo();
    struct Case
    {
        const char* mText;
        SurfaceInfo mInfo;
    };
    const Case cases[] = {
        {"small?large", {64, 32, 19, unloaded.mReserved}},
        {"large(0.2)?small", {256, 128, 0, unloaded.mReserved}},
        {"missing?small", unloaded},
        {"", unloaded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        AnimatedTexture* animated = new AnimatedTexture();
        animated->SetTextureFile(String(c.mText));
        mDatabase->AddObject(animated);
        MsgInit init(nullptr, mDatabase);
        animated->OnInit(init);
        const SurfaceInfo& info = animated->GetSurfaceInfo();
        EXPECT_EQ(info.mWidth, c.mInfo.mWidth);
        EXPECT_EQ(info.mHeight, c.mInfo.mHeight);
        EXPECT_EQ(info.mFormat, c.mInfo.mFormat);
    }
}
