#include "ui/menu/MenuCharacterSelect.h"

#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/PadKeys.h"
#include "lighting/Light.h"
#include "mesh/skinned/BlendShapeAnimation.h"
#include "tests/ui/menu/RunningMenuTest.h"
#include "ui/menu/MenuCharacterSelectModel.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/ZORMenu.h"
#include "ui/screen/MenuScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr int kCross = 6;
using Mood = MenuCharacterSelectResource::Mood;

// A running menu whose level holds the characters' resources (all four unless told otherwise) and a list box of
// their four rows; frames of 40 ms.
class MenuCharacterSelectTest : public RunningMenuTest
{
protected:
    void Build(const std::vector<std::string>& characters = {"Corwell", "Kovra", "Dace", "Yrsel"}, int rows = 4)
    {
        UpdateMenuScreenScale(0, 0);
        Start();
        for (const std::string& name : characters)
        {
            auto* resource = new MenuCharacterSelectResource();
            resource->SetName(String(name.c_str()));
            gGlobalContext.mDatabase->AddObject(resource);
        }
        mList = mMenu->AddListBox(100, 100, 200, 100);
        mList->SetItemHeight(20);
        for (int row = 0; row < rows; ++row)
        {
            mList->AddTextItem(String(("row" + std::to_string(row)).c_str()));
        }
        mList->Show();
        mList->SetListVisibility(1.0f);
        mSelect = mMenu->AddCharacterSelect(mList);
        ASSERT_NE(mSelect, nullptr);
        mSelect->Show();
        mSelect->Appear(0.0f);
    }
    void Frames(int count, std::initializer_list<int> keys = {})
    {
        for (int i = 0; i < count; ++i)
        {
            Frame(keys);
        }
    }
    int Mood(int entry) const { return mSelect->mEntries[entry].mModel->mAnimState; }

    MenuListBox* mList = nullptr;
    MenuCharacterSelect* mSelect = nullptr;
};

TEST_F(MenuCharacterSelectTest, TheFourCharactersAreFoundWithALightOfTheirOwn)
{
    Build();
    ASSERT_EQ(mSelect->mEntries.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const Counted<MenuCharacterSelectModel>& model = mSelect->mEntries[i].mModel;
        ASSERT_NE(model.Get(), nullptr);
        EXPECT_TRUE(gGlobalContext.mDatabase->Contains(model.Get()));
        EXPECT_EQ(mSelect->mEntries[i].mCamera.Get(), nullptr);
    }
    EXPECT_EQ(mSelect->mEntries[1].mModel->mResource->GetName(), "Kovra");
    ASSERT_NE(mSelect->mLight.Get(), nullptr);
    EXPECT_EQ(mSelect->mLight->GetFlags() & 3u, 3u);
    EXPECT_EQ(mSelect->mDrawOrder, 0);
}

// A level with a light of its own gets none from the widget; a character whose resource is missing gets no entry.
TEST_F(MenuCharacterSelectTest, AMissingResourceAddsNoEntry)
{
    UpdateMenuScreenScale(0, 0);
    Start();
    gGlobalContext.mDatabase->AddObject(new DirectionalLight());
    auto* resource = new MenuCharacterSelectResource();
    resource->SetName(String("Corwell"));
    gGlobalContext.mDatabase->AddObject(resource);
    MenuListBox* list = mMenu->AddListBox(100, 100, 200, 100);
    MenuCharacterSelect* select = mMenu->AddCharacterSelect(list);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->mEntries.GetCount(), 1);
    EXPECT_EQ(select->mLight.Get(), nullptr);
    EXPECT_EQ(select->AddCharacter(String("Nobody")), -1);
    EXPECT_EQ(mMenu->AddCharacterSelect(nullptr), nullptr);
}

// The fade-in reaches the idle mood; a move fades the character out in its reject mood, then the row selected at
// that moment fades in after a restart.
TEST_F(MenuCharacterSelectTest, MovingTheSelectionFadesOutAndShowsTheNewRow)
{
    Build();
    EXPECT_EQ(Mood(0), Mood::kEnter);
    Frames(7); // 4 per second: 0.28 s
    EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kShown);
    EXPECT_EQ(mSelect->mFade, 1.0f);
    EXPECT_EQ(Mood(0), Mood::kIdle);

    // The select updates before the list (its draw order is 0): it sees the move a frame later.
    Frame({PadKeys::kDown});
    Frame({});
    EXPECT_EQ(mList->GetSelectedItemIndex(), 1);
    EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kFadingOut);
    EXPECT_EQ(Mood(0), Mood::kReject);
    Frames(4);
    Frame({PadKeys::kDown});
    Frame({});
    EXPECT_EQ(mList->GetSelectedItemIndex(), 2);
    EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kFadingOut);
    EXPECT_EQ(mSelect->mCurrent, 0);
    // 0.6 per second from 1: under 1.7 s in all.
    Frames(36);
    EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kFadingIn);
    EXPECT_EQ(mSelect->mCurrent, 2);
    EXPECT_EQ(mSelect->mEntries[2].mModel->mRestarts, 1);
    EXPECT_EQ(mSelect->mEntries[1].mModel->mRestarts, 0);
    Frames(7);
    EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kShown);
    EXPECT_EQ(Mood(2), Mood::kIdle);
}

// A move during the fade-in turns it round from where it was.
TEST_F(MenuCharacterSelectTest, AMoveDuringTheFadeInReversesIt)
{
    Build();
    Frames(2);
    Frame({PadKeys::kDown});
    const float reached = mSelect->mFade;
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 1.0f);
    Frame({});
    EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kFadingOut);
    EXPECT_NEAR(mSelect->mFade, reached - 0.04f * 0.6f, 1e-5f);
}

// Cross finishes the choice only after the accept duration, whatever the fade; a second press starts it anew.
TEST_F(MenuCharacterSelectTest, TheChoiceFinishesAfterTheAcceptDuration)
{
    Build();
    Frames(2);
    Frame({kCross});
    EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kAccepting);
    EXPECT_EQ(Mood(0), Mood::kAccept);
    EXPECT_FALSE(mList->IsActive());
    Frames(40); // 1.6 s
    Frame({kCross});
    Frames(74); // 2.96 s after the second press
    EXPECT_FALSE(mSelect->HasFinished());
    Frames(2);
    EXPECT_TRUE(mSelect->HasFinished());
    EXPECT_GT(mSelect->mFade, 0.0f);
}

// The turn from the left stick: it speeds up outside the dead band, stays within -0.1 pi and 0.3 pi (stopping at a
// limit) and drifts back once the stick is let go.
TEST_F(MenuCharacterSelectTest, TheTurnStaysWithinItsArcAndDriftsBack)
{
    Build();
    struct Case
    {
        const char* mName;
        float mStick;
        int mDraws;
        float mMinAngle;
        float mMaxAngle;
    };
    const Case cases[] = {
        {"inside the band", 0.4f, 10, 0.0f, 0.0f},
        {"hard left turns up to the upper limit", -1.0f, 200, MenuCharacterSelect::kMaxTurn,
         MenuCharacterSelect::kMaxTurn},
        {"released drifts back", 0.0f, 200, 0.0f, 0.001f},
        {"hard right stops at the lower limit", 1.0f, 200, MenuCharacterSelect::kMinTurn,
         MenuCharacterSelect::kMinTurn},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        for (int i = 0; i < c.mDraws; ++i)
        {
            mSelect->StepTurn(c.mStick);
            ASSERT_GE(mSelect->mTurnAngle, MenuCharacterSelect::kMinTurn);
            ASSERT_LE(mSelect->mTurnAngle, MenuCharacterSelect::kMaxTurn);
            ASSERT_LE(std::fabs(mSelect->mTurnSpeed), MenuCharacterSelect::kMaxTurnSpeed);
        }
        EXPECT_GE(std::fabs(mSelect->mTurnAngle), std::fabs(c.mMinAngle) - 1e-6f);
        EXPECT_LE(std::fabs(mSelect->mTurnAngle), std::fabs(c.mMaxAngle) + 1e-6f);
    }
    // One step past the band: -(0.75 - 0.5) * 0.02.
    mSelect->mTurnAngle = 0.0f;
    mSelect->mTurnSpeed = 0.0f;
    mSelect->StepTurn(0.75f);
    EXPECT_FLOAT_EQ(mSelect->mTurnSpeed, -0.005f);
    EXPECT_FLOAT_EQ(mSelect->mTurnAngle, -0.005f);
}

// A disabled character is greyed in the list, dimmer lit and not a valid choice; other names change nothing.
TEST_F(MenuCharacterSelectTest, ADisabledCharacterIsDimmerAndNotValid)
{
    Build();
    struct Case
    {
        const char* mName;
        bool mEnabled;
        int mRow;
        bool mValid;
    };
    const Case cases[] = {
        {"KOVRA", false, 1, false}, {"kovra", true, 1, true}, {"Yrsel", false, 3, false}, {"Nobody", false, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        mSelect->EnableCharacter(String(c.mName), c.mEnabled);
        mList->SelectItemByIndex(c.mRow);
        EXPECT_EQ(mSelect->IsSelectionValid(), c.mValid);
        EXPECT_EQ(mList->GetItemEnabled(c.mRow), c.mValid);
        EXPECT_EQ(mList->GetItem(c.mRow, 0)->mColour, Colour(c.mValid ? 0xFFFFFFFFu : 0xFF808080u));
    }
    mList->SelectItemByIndex(3);
    mSelect->mCurrent = 3;
    mSelect->Draw();
    EXPECT_FLOAT_EQ(mSelect->mLight->GetIntensity(), 0.5f);
    EXPECT_EQ(mSelect->mLight->mAmbient, Colour(0xFF000000u));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mSelect->mEntries[i].mModel->IsVisible(), i == 3);
    }
}

// The fault: a row or an index outside the entries reached the entry array. A list of more rows than characters,
// and a level with fewer characters than rows, show entry 0 instead.
TEST_F(MenuCharacterSelectTest, ARowOutsideTheEntriesShowsEntryZero)
{
    Build({"Corwell", "Kovra"}, 6);
    ASSERT_EQ(mSelect->mEntries.GetCount(), 2);
    Frames(7);
    mSelect->EnableCharacter(String("yrsel"), false);
    for (int row : {3, 5, -1})
    {
        SCOPED_TRACE(row);
        mList->SelectItemByIndex(row);
        mSelect->Appear(0.0f);
        EXPECT_EQ(mSelect->mCurrent, 0);
        Frames(60);
        EXPECT_EQ(mSelect->mCurrent, 0);
        EXPECT_EQ(mSelect->mState, MenuCharacterSelect::kShown);
        mSelect->Draw();
    }
    mList->SelectItemByIndex(4);
    EXPECT_FALSE(mSelect->IsSelectionValid());
    mList->SelectItemByIndex(3);
    EXPECT_FALSE(mSelect->IsSelectionValid());
}

// Kovra alone blinks, every 3 to 5 seconds, with the first two weights at 0.7 for one frame; the moods answer as
// named states.
TEST_F(MenuCharacterSelectTest, KovraAloneBlinksAndTheMoodsAnswerAsStates)
{
    Build();
    MenuCharacterSelectModel* kovra = mSelect->mEntries[1].mModel.Get();
    kovra->mBlendWeights.assign(1, std::vector<float>(3, 0.0f));
    int blinks = 0;
    int frames = 0;
    for (int frame = 0; frame < 250; ++frame) // 10 s of 40 ms
    {
        kovra->Update(0.04f);
        if (kovra->mBlendWeights[0][0] == MenuCharacterSelectModel::kBlinkWeight)
        {
            EXPECT_EQ(kovra->mBlendWeights[0][1], MenuCharacterSelectModel::kBlinkWeight);
            EXPECT_EQ(kovra->mBlendWeights[0][2], 0.0f);
            EXPECT_GE(frame - frames, 70);
            EXPECT_LE(frame - frames, 126);
            frames = frame;
            ++blinks;
        }
    }
    EXPECT_GE(blinks, 2);
    MenuCharacterSelectModel* corwell = mSelect->mEntries[0].mModel.Get();
    corwell->mBlendWeights.assign(1, std::vector<float>(3, 0.0f));
    for (int frame = 0; frame < 200; ++frame)
    {
        corwell->Update(0.04f);
        ASSERT_EQ(corwell->mBlendWeights[0][0], 0.0f);
    }
    EXPECT_TRUE(corwell->TestCondition(nullptr, String("ENTER"), -1) == false);
    corwell->SetAnimState(Mood::kReject);
    EXPECT_TRUE(corwell->TestCondition(nullptr, String("reject"), -1));
    EXPECT_FALSE(corwell->TestCondition(nullptr, String("Idle"), -1));
}

} // namespace

namespace
{

// The background movie covers what the character does not: all of it before the fade-in, none of the right band once
// shown, and a disabled character always keeps a quarter of it and more.
TEST(MenuCharacterSelectMovie, TheMovieBandFadesWithTheCharacter)
{
    struct Case
    {
        float mFade;
        bool mEnabled;
        float mAlpha;
    };
    const Case cases[] = {{0.0f, true, 255.0f},  {1.0f, true, 0.0f},      {0.5f, true, 127.5f}, {1.0f, false, 64.0f},
                          {0.0f, false, 255.0f}, {0.5f, false, 159.625f}, {1.5f, true, 0.0f},   {-1.0f, true, 255.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mFade << (c.mEnabled ? " enabled" : " disabled"));
        EXPECT_FLOAT_EQ(MenuCharacterSelect::GetMovieAlpha(c.mFade, c.mEnabled), c.mAlpha);
    }
}

} // namespace
