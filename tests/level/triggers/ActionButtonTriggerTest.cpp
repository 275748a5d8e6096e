/*
 * Exercises a trigger that players set off by pressing the action button near an object. Presses
 * are queued on the manager and consumed by its next update, while players, their views and the
 * entity tree are set up beforehand by the fixture. The tests cover who is accepted, how reach and
 * view direction are judged, which press wins, who sees a prompt, and what happens without an
 * object or while the trigger sleeps. The last one chains the button through a send-event function
 * to a lever.
 */
#include "level/triggers/ActionButtonTrigger.h"

#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "level/objects/ToggleObject.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/level/LevelObjectFixture.h"
#include "weapons/triggers/SendEventFunction.h"

#include <cfloat>
#include <cmath>

namespace
{

// An actor whose eye the test places: at its position, looking along its direction with a 90 degree cone.
class LookingActor : public Actor
{
    DROVMARK_DECLARE_CLASS(LookingActor)

public:
    void ComputeEyeInfo() override
    {
        // Replaces the usual eye computation, so that the position and direction are exactly the
        // ones a test has set.
        mEyeInfo.mPosition = GetPosition();
        mEyeInfo.mDirection = mLook;
        // The half angle is in radians: 0.7853982 is 45 degrees, half of the 90 degree cone.
        mEyeInfo.SetHalfAngle(0.7853982f);
    }
    void SetRadiusForTest(float radius) { mRadius = radius; }
    // The box is centred on the actor's position, 0.3 to each side.
    LookingActor() { mLocalBounds = Box(Vector3(-0.3f, -0.3f, -0.3f), Vector3(0.3f, 0.3f, 0.3f)); }
    Vector3 mLook = Vector3(1.0f, 0.0f, 0.0f);
};
DROVMARK_DEFINE_CLASS(LookingActor, Actor) {}

// A skinned model with a box and nothing to draw: the lever's.
class LeverMesh : public SkinnedMeshResource
{
public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
    const Box* GetLocalBounds() override { return &mBox; }
    void DrawRecord(RenderView*, ::DrawRecord&) override {}
    Box mBox = Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
};

// Sets up one switch and a list of first-person views. A player made with a view is also entered
// in the game system's player list.
class ActionButtonTriggerTest : public LevelObjectFixture
{
protected:
    ActionButtonTriggerTest()
    {
        ClassRegistry::RegisterClass(&LookingActor::StaticClassDescriptor);
        mEntities = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        // The game system gets the same entity manager that the database holds, so both sides work
        // with the same entities.
        mServices.mGameSystem.mEntityManager = mEntities;
        // A switch on the wall at the origin, 2 m wide as it does not draw.
        mSwitch = Make<WorldNode>("Switch");
    }
    // The entries refer to this fixture's actors and views. The destructor's body runs before
    // mViews is destroyed, so the list is emptied while they still exist.
    ~ActionButtonTriggerTest() override { mServices.mGameSystem.mPlayers.clear(); }

    ActionButtonTrigger* MakeButton(WorldNode* object)
    {
        auto* button = Make<ActionButtonTrigger>("Button");
        // The object is set before Init, and the line of sight check is off so that the results
        // depend on reach, direction and flags alone.
        button->SetObject(object);
        button->mLineOfSightCheck = false;
        Init(button);
        return button;
    }
    // An actor at x looking towards -x; a player owns a first-person view.
    LookingActor* MakeActor(const char* name, uint32_t flags, float x, bool withView)
    {
        auto* actor = Make<LookingActor>(name);
        actor->SetFlags(flags | kEntityActor);
        (void)actor->Teleport(Vector3(x, 0.0f, 0.0f), Quaternion::Identity, true);
        actor->mLook = Vector3(-1.0f, 0.0f, 0.0f);
        actor->SetRadiusForTest(0.4f);
        if (withView)
        {
            SendCreateCallback callback(nullptr);
            Counted<FirstPerson> view(
                static_cast<FirstPerson*>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
            view->SetOwner(actor);
            mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{actor, view.Get()});
            // Keeps a reference beyond this function, where the local one ends. The index in
            // mViews is the order in which players with views were made.
            mViews.push_back(view);
        }
        return actor;
    }
    // The player is an index into mViews, not an actor: 0 is the first one made with a view.
    int32_t Prompt(int player) const { return mViews[size_t(player)]->GetHudState()->mActionPrompt; }

    EntityManager* mEntities = nullptr;
    WorldNode* mSwitch = nullptr;
    std::vector<Counted<FirstPerson>> mViews;
};

TEST_F(ActionButtonTriggerTest, WhoMayActivate)
{
    ActionButtonTrigger* button = MakeButton(mSwitch);
    struct Case
    {
        const char* mName;
        uint32_t mFlags;
        bool mView;
        bool mKovra;
        bool mAccepted;
    };
    // The two Kovra cases with a view differ just in mKovra, which decides them. Without a view
    // the same flags are accepted although mKovra is false, and the enemy is refused as it is no
    // player.
    const Case cases[] = {
        {"Corwell", kEntityPlayer | kEntityCorwell, true, false, true},
        {"Kovra refused", kEntityPlayer | kEntityKovra, true, false, false},
        {"Kovra allowed", kEntityPlayer | kEntityKovra, true, true, true},
        {"no character", kEntityPlayer, true, false, true},
        {"Kovra without a view", kEntityPlayer | kEntityKovra, false, false, true},
        {"enemy", kEntityAI | kEntityDraskari, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        button->mKovra = c.mKovra;
        // At 1.5 the actor is 0.5 from the box and looks at it, so neither reach nor direction can
        // cause a refusal here.
        LookingActor* actor = MakeActor(c.mName, c.mFlags, 1.5f, c.mView);
        EXPECT_EQ(button->CanActivate(actor), c.mAccepted);
    }
}

TEST_F(ActionButtonTriggerTest, ReachIsFromTheEyeToTheBoxLessTheRadiusAndLookingAwayRefuses)
{
    ActionButtonTrigger* button = MakeButton(mSwitch);
    struct Case
    {
        float mX;
        float mRadius;
        Vector3 mLook;
        bool mAccepted;
    };
    // The box reaches 1: an eye 1.375 from it with a radius of 0.375 is just within 1.0 (values exact in binary).
    const Vector3 towards(-1.0f, 0.0f, 0.0f);
    const Vector3 away(1.0f, 0.0f, 0.0f);
    // The first case gives 2.375 - 1 - 0.375 = 1.0 and passes, while 2.376 gives 1.001 and fails.
    // An eye inside the box at 0.01 is still refused when it looks away, but a look at right
    // angles to the switch is accepted.
    const Case cases[] = {
        {2.375f, 0.375f, towards, true}, {2.376f, 0.375f, towards, false},
        {1.5f, 0.4f, towards, true},     {0.01f, 0.4f, away, false},
        {1.2f, 0.4f, away, false},       {1.2f, 0.4f, Vector3(0.0f, 1.0f, 0.0f), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mX << " looking " << c.mLook.x << " " << c.mLook.y);
        LookingActor* actor = MakeActor("Player", kEntityPlayer | kEntityCorwell, c.mX, false);
        actor->SetRadiusForTest(c.mRadius);
        actor->mLook = c.mLook;
        EXPECT_EQ(button->CanActivate(actor), c.mAccepted);
        // Takes the actor out again before the next case places another one.
        mDatabase->RemoveObject(actor);
    }
}

TEST_F(ActionButtonTriggerTest, TheFirstEligiblePressFiresAndPromptsGoToCharactersOnly)
{
    ActionButtonTrigger* button = MakeButton(mSwitch);
    LookingActor* kovra = MakeActor("Kovra", kEntityPlayer | kEntityKovra, 1.2f, true);
    LookingActor* corwell = MakeActor("Corwell", kEntityPlayer | kEntityCorwell, 1.2f, true);
    LookingActor* nobody = MakeActor("Nobody", kEntityPlayer, 1.2f, true);
    mEntities->RebuildTree();
    // Kovra presses first but is not eligible, so the press that counts is the second one. Corwell
    // is eligible too, but comes later.
    mManager->AddActionButtonPress(kovra);
    mManager->AddActionButtonPress(nobody);
    mManager->AddActionButtonPress(corwell);
    for (FirstPerson* view : {mViews[0].Get(), mViews[1].Get(), mViews[2].Get()})
    {
        // Clears the prompts, so that what is read below was set by the update that follows.
        view->GetHudState()->Reset();
    }
    Run(1, 0.1f);
    EXPECT_EQ(button->GetInstigator(), nobody);
    EXPECT_EQ(button->GetState(), Trigger::kPreTrigger);
    // The list is emptied as a whole, including the presses that did not fire the trigger.
    EXPECT_EQ(mManager->GetPressList().GetCount(), 0);
    // Kovra may not activate the button and sees no prompt. Nobody may, and even fired it, but has
    // no character flag and sees none either.
    EXPECT_EQ(Prompt(0), HudState::kNoPrompt);
    EXPECT_EQ(Prompt(1), ActionButtonTrigger::kActionPrompt);
    EXPECT_EQ(Prompt(2), HudState::kNoPrompt);
}

TEST_F(ActionButtonTriggerTest, WithoutAnObjectItNeverFiresAndWaitsForEver)
{
    ActionButtonTrigger* button = MakeButton(nullptr);
    LookingActor* corwell = MakeActor("Corwell", kEntityPlayer | kEntityCorwell, 1.5f, true);
    mManager->AddActionButtonPress(corwell);
    Run(1, 0.1f);
    EXPECT_EQ(button->GetInstigator(), nullptr);
    EXPECT_EQ(button->GetState(), Trigger::kIdle);
    // This is the largest finite float, so counting down by update times never brings the check
    // about.
    EXPECT_EQ(button->GetCheckTimer(), 3.4028235e38f);
}

TEST_F(ActionButtonTriggerTest, APressWhileTheTriggerSleepsIsLost)
{
    ActionButtonTrigger* button = MakeButton(mSwitch);
    // A player 46 m away: the trigger sleeps for the 3 s it would take to arrive.
    LookingActor* corwell = MakeActor("Corwell", kEntityPlayer | kEntityCorwell, 46.0f, true);
    mEntities->RebuildTree();
    Run(2, 0.1f);
    // Makes sure the trigger really sleeps: after two updates of 0.1 s, more than 2 s are left on
    // its timer.
    ASSERT_GT(button->GetCheckTimer(), 2.0f);
    (void)corwell->Teleport(Vector3(1.2f, 0.0f, 0.0f), Quaternion::Identity, true);
    // The player is now within reach, so the trigger's sleep is the one thing that keeps this
    // press from firing it.
    mManager->AddActionButtonPress(corwell);
    Run(1, 0.1f);
    EXPECT_EQ(button->GetState(), Trigger::kIdle);
    EXPECT_EQ(button->GetInstigator(), nullptr);
    // Pressed while it looks, it fires.
    button->SetCheckNow();
    // A new press is needed because the earlier one is gone. It has to be queued after the check
    // is made due and before the update that consumes it.
    mManager->AddActionButtonPress(corwell);
    Run(1, 0.1f);
    EXPECT_EQ(button->GetInstigator(), corwell);
    EXPECT_EQ(button->GetState(), Trigger::kPreTrigger);
}

// A wall switch: a press at the lever sets off the trigger, whose send-event function tells the lever "toggle".
TEST_F(ActionButtonTriggerTest, APressAtTheSwitchTogglesTheLever)
{
    auto* lever = Make<ToggleObject>("Lever");
    Counted<LeverMesh> mesh(new LeverMesh());
    // Needed for the event to work: a toggle object without its skinned mesh ignores "toggle".
    lever->SetResource(mesh.Get(), 0);
    Init(lever);
    ActionButtonTrigger* button = MakeButton(lever);
    auto* send = Make<SendEventFunction>("ToggleLever");
    send->mEventName = "toggle";
    // The event goes to the listed receivers and not to the player who pressed.
    send->mSendEventToInstigator = false;
    send->mReceivers.Add(lever);
    // Ties the function to the button: when the button triggers, the function sends its event.
    send->mInputTriggers.Add(button);
    Init(send);
    LookingActor* corwell = MakeActor("Corwell", kEntityPlayer | kEntityCorwell, 1.2f, true);
    mEntities->RebuildTree();
    // An update without a press must leave the lever at rest, so the change below comes from the
    // press.
    Run(1, 0.1f);
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kRest);
    mManager->AddActionButtonPress(corwell);
    // One update takes the button just to kPreTrigger, as the tests above show, so a second one is
    // run for the event to reach the lever.
    Run(2, 0.1f);
    EXPECT_EQ(lever->GetToggleState(), ToggleObject::kUp);
}

} // namespace
