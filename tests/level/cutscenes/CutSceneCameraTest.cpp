#include "level/cutscenes/CutSceneCamera.h"

#include "anim/keyed/ObjectAnimationResource.h"
#include "core/object/AttributeRecord.h"
#include "core/object/ObjectReferenceTracker.h"
#include "level/cutscenes/CutSceneManager.h"
#include "render/texture/Texture.h"
#include "tests/level/LevelObjectFixture.h"

namespace
{

// A track that moves its target along x by one metre a second.
class SlideTrack : public ObjectAnimationResource
{
public:
    void Apply(CoreObject* target, float time) override
    {
        if (auto* node = RttiCast<WorldNode>(target))
        {
            node->SetTranslation(time, 0.0f, 0.0f);
        }
    }
};

class CutSceneCameraTest : public LevelObjectFixture
{
protected:
    CutSceneCameraTest()
    {
        mTrack.Reset(new SlideTrack());
        mTrack->SetDuration(4.0f);
    }
    static void Update(CutSceneCamera* camera, float seconds)
    {
        MsgUpdate update;
        update.mDelta = seconds;
        (void)camera->SendMessage(update);
    }
    static float X(CutSceneCamera* camera) { return camera->GetWorldTransform().GetTranslation().x; }

    Counted<SlideTrack> mTrack;
};

TEST_F(CutSceneCameraTest, TheTrackPlacesTheCameraFromInitOrFromWhenItIsSet)
{
    auto* still = Make<CutSceneCamera>("Still");
    Init(still);
    still->SetTranslation(7.0f, 0.0f, 0.0f);
    Update(still, 1.0f);
    EXPECT_EQ(still->GetTrackInstance(), nullptr);
    EXPECT_EQ(X(still), 7.0f);

    auto* keyed = Make<CutSceneCamera>("Keyed");
    keyed->SetTrack(mTrack.Get());
    EXPECT_EQ(keyed->GetTrackInstance(), nullptr);
    Init(keyed);
    ASSERT_NE(keyed->GetTrackInstance(), nullptr);
    Update(keyed, 0.5f);
    Update(keyed, 1.0f);
    EXPECT_FLOAT_EQ(X(keyed), 1.5f);

    // Set after MsgInit, the track starts at once.
    still->SetTrack(mTrack.Get());
    Update(still, 2.0f);
    EXPECT_FLOAT_EQ(X(still), 2.0f);
}

TEST_F(CutSceneCameraTest, OnlyAReplacementRenamesTheGrainTexture)
{
    auto* camera = Make<CutSceneCamera>("Shot");
    Init(camera);
    Counted<Texture> grain(new Texture());
    ObjectReferenceTracker::SetFile(grain.Get(), String("grain.tex"));
    camera->mTextureName = "old.tex";
    camera->SetTexture(grain.Get(), kAttributeReasonDefault);
    EXPECT_EQ(camera->GetTexture(), grain.Get());
    EXPECT_STREQ(camera->mTextureName.GetText(), "old.tex");
    camera->SetTexture(grain.Get(), kAttributeReasonChange);
    EXPECT_STREQ(camera->mTextureName.GetText(), "grain.tex");
    Texture* none = nullptr;
    camera->SetTexture(none, kAttributeReasonReapply);
    EXPECT_STREQ(camera->mTextureName.GetText(), "grain.tex");
    camera->SetTexture(none, kAttributeReasonChange);
    EXPECT_EQ(camera->GetTexture(), nullptr);
    EXPECT_STREQ(camera->mTextureName.GetText(), "");
}

TEST_F(CutSceneCameraTest, AManagerWithoutACameraDoesNothing)
{
    auto* manager = Make<CutSceneManager>("Manager");
    Init(manager);
    MsgUpdate update;
    update.mDelta = 1.0f;
    (void)manager->SendMessage(update);
    EXPECT_EQ(manager->GetCamera(), nullptr);
}

} // namespace
