/*
 * Tests the objectives, notices, tutorial and remote camera views that scripts control through the
 * game interface. The objective list is checked on a bare ScriptInterface without a level, while
 * the other tests start a level with one player and read the results from that player's HUD state.
 * StartWithPlayer has to run first in those, because it fills the actor and HUD pointers they use.
 */
#include "entity/view/HudState.h"
#include "game/script/ScriptInterface.h"
#include "tests/game/PlayersTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A level with one player on a pad, its actor and first-person view made through the game-mode script.
class ObjectivesTest : public PlayersTestSupport::PlayersTest
{
protected:
    void StartWithPlayer()
    {
        StartGame();
        mGame->SetNrOfPlayers(1);
        // The creation function and the joystick are set before CreatePlayer, which needs the
        // function's name to make the actor and its view.
        mGame->SetPlayerCreationFunction(0, String("MakePlayer"));
        mGame->SetPlayerJoystick(0, 0);
        mGame->CreatePlayer(0, String("North"), false);
        mActor = mGame->GetPlayerActor(0);
        ASSERT_NE(mActor, nullptr);
        ASSERT_NE(mGame->GetPlayer(0)->mView.Get(), nullptr);
        mHud = mGame->GetPlayer(0)->mView->GetHudState();
        ASSERT_NE(mHud, nullptr);
    }

    std::vector<std::string> Notices() const
    {
        std::vector<std::string> texts;
        for (const HudState::Notification& notice : mHud->mNotifications)
        {
            texts.push_back(notice.mText.GetText());
        }
        return texts;
    }

    // Borrowed pointers into the running level, null until StartWithPlayer has succeeded.
    CoreObject* mActor = nullptr;
    HudState* mHud = nullptr;
};

TEST(Objectives, ByNameTheFirstOfTwoActsAndIndexesOutsideReadNeutral)
{
    Counted<ScriptInterface> game(new ScriptInterface());
    game->AddObjective(0, String("Door"), String("Open the door"));
    game->AddObjective(1, String("Door"), String("Open it again"));
    game->AddObjective(7, String("Key"), String("Find the key"));
    // Of the kinds used here, 0 reads as primary while 1 and 7 do not.
    EXPECT_TRUE(game->IsObjectivePrimary(0));
    EXPECT_FALSE(game->IsObjectivePrimary(1));
    EXPECT_FALSE(game->IsObjectivePrimary(2));

    // The name is shared by two objectives and only the first changes. The call with the
    // lower-case name must leave both as they are: the first succeeded, the second active.
    game->SetObjectiveSucceeded(String("Door"));
    game->SetObjectiveFailed(String("door"));
    EXPECT_EQ(game->GetObjectiveState(0), ScriptInterface::kObjectiveSucceeded);
    EXPECT_EQ(game->GetObjectiveState(1), ScriptInterface::kObjectiveActive);
    // Removing by name also takes just the first match, and the rest move up: the second "Door"
    // becomes index 0 and "Key" goes from 2 to 1.
    game->RemoveObjective(String("Door"));
    ASSERT_EQ(game->GetNumObjectives(), 2);
    EXPECT_STREQ(game->GetObjectiveDescription(0).GetText(), "Open it again");
    EXPECT_EQ(game->GetObjectiveIndex(String("Key")), 1);
    EXPECT_EQ(game->GetObjectiveIndex(String("Nothing")), -1);

    // Tries the value below the range, the count itself (2, a valid index before the removal) and
    // the largest int.
    for (int32_t index : {-1, 2, 0x7fffffff})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(game->IsObjectivePrimary(index));
        EXPECT_EQ(game->GetObjectiveDescription(index).GetLength(), 0);
        EXPECT_EQ(game->GetObjectiveState(index), -1);
    }
}

// Adding, failing and succeeding tell the first player; an unknown name tells nothing.
TEST_F(ObjectivesTest, NoticesGoToTheFirstPlayersView)
{
    StartWithPlayer();
    mApplication->AddObjective(0, String("Door"), String("Open the door"));
    mApplication->SetObjectiveFailed(String("Window"));
    mApplication->SetObjectiveSucceeded(String("Door"));
    // Two notices, one for adding and one for succeeding; failing the unknown "Window" added none.
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(mHud->mNotifications[0].mValues[0], 0.3f);
    EXPECT_EQ(mHud->mNotifications[0].mValues[1], 2.0f);
    EXPECT_EQ(mHud->mNotifications[0].mValues[2], 0.3f);

    mApplication->AddNotification(mActor, String("Look out"), 1.0f, 2.0f, 3.0f);
    mApplication->AddNotification(nullptr, String("Nobody"), 1.0f, 2.0f, 3.0f);
    // Only the notice with an actor arrived, so the count goes from 2 to 3 and "Look out" is at
    // index 2.
    ASSERT_EQ(Notices().size(), 3u);
    EXPECT_EQ(Notices()[2], "Look out");
    EXPECT_EQ(mHud->mNotifications[2].mValues[2], 3.0f);

    mApplication->ShowTutorial(4, 1.5f);
    EXPECT_EQ(mGame->GetPlayer(0)->mView->GetTutorialNumber(), 4);
    EXPECT_EQ(mGame->GetPlayer(0)->mView->GetTutorialValue(), 1.5f);
}

TEST_F(ObjectivesTest, ARemoteViewOfOneCameraIsKeptOnceWithItsFirstRectangle)
{
    StartWithPlayer();
    for (const char* name : {"Gate", "Tower"})
    {
        // The callback puts the new camera into the world database, where AddRemoteView can find
        // it by the name set just after.
        AddToDatabaseInitCallback callback(mApplication->GetWorldDatabase());
        CoreObject* camera = ClassRegistry::CreateObject(&Camera::StaticClassDescriptor, callback);
        (void)camera->SetName(String(name));
    }
    mApplication->AddRemoteView(mActor, String("Gate"), 10, 20, 100, 50);
    mApplication->AddRemoteView(mActor, String("Gate"), 30, 40, 60, 60);
    mApplication->AddRemoteView(mActor, String("Nowhere"), 30, 40, 60, 60);
    mApplication->AddRemoteView(nullptr, String("Tower"), 30, 40, 60, 60);
    // Four calls leave one view: the second "Gate" is a repeat and does not replace the rectangle,
    // "Nowhere" names no camera, and the last call has no actor.
    ASSERT_EQ(mHud->mRemoteViews.GetCount(), 1);
    // The rectangle is stored as corners: 10 plus the width of 100 gives 110. The height is first
    // multiplied by the menu text scale and cut to a whole number, while the width is taken
    // unscaled.
    EXPECT_EQ(mHud->mRemoteViews[0].mRectangle.mX0, 10);
    EXPECT_EQ(mHud->mRemoteViews[0].mRectangle.mX1, 110);
    EXPECT_EQ(mHud->mRemoteViews[0].mRectangle.mY1,
              20 + static_cast<int32_t>(50.0f * mApplication->GetMenuTextScaleX()));

    // With both cameras in view, removing "Gate" has to leave "Tower", which shows that removal
    // goes by camera name and not by position.
    mApplication->AddRemoteView(mActor, String("Tower"), 0, 0, 8, 8);
    mApplication->RemoveRemoteView(mActor, String("Gate"));
    ASSERT_EQ(mHud->mRemoteViews.GetCount(), 1);
    EXPECT_STREQ(mHud->mRemoteViews[0].mCamera->GetName().GetText(), "Tower");
    mApplication->RemoveAllRemoteViews(mActor);
    EXPECT_EQ(mHud->mRemoteViews.GetCount(), 0);
}

} // namespace
