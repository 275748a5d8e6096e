/*
 * Drives a peek area and the action it hands out through a whole use, with the services around
 * them replaced by scripted ones. The fixture makes an area, a user and a fresh button press; the
 * tests then step the action by updates and animation events through gliding, waiting, peeking,
 * leaving and ending. The user's control state carries the lean and the button into the action,
 * and the results are read from the user, its binding and the area. Other tests ask the area the
 * questions an AI agent would, about reservation, posture, cover and sight. Scripted services must
 * be installed before the area is asked anything that depends on them.
 */
#include "level/use/PeekAction.h"
#include "level/use/PeekAreaInstance.h"
#include "level/use/PeekAreaResource.h"

#include "anim/statemachine/AnimationStateManager.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSet.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "entity/humanoid/UsePlacement.h"
#include "entity/services/AINearestWaypointService.h"
#include "entity/services/AIObjectRef.h"
#include "entity/services/AIThreatService.h"
#include "level/use/Heading.h"
#include "level/use/UseTimeOut.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/level/use/UseTestWeapon.h"
#include "tests/support/FakeMountedAI.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The user's controller; an agent of the AI when asked to be.
class PeekTestController : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(PeekTestController)

public:
    // The method is const but the agent is handed out as a mutable pointer, hence the cast. The
    // same address serves as the key under which the fake AI keeps the agent's skills and body.
    CoreObject* GetAgent() const override { return mIsAgent ? const_cast<PeekTestController*>(this) : nullptr; }

    bool mIsAgent = false;
};

DROVMARK_DEFINE_CLASS(PeekTestController, ActorControllerImp) {}

// A threat the AI knows by a waypoint (or none) and a position, set by the test.
class PeekTestThreat : public LevelBoxEntity
{
    DROVMARK_DECLARE_CLASS(PeekTestThreat)

public:
    // One stateless object answers for all threats: the reference pairs it with the threat, and
    // that object comes back as the argument. The downcasts hold because GetAIObjectRef pairs
    // these answers with nothing but a PeekTestThreat.
    class Answers : public AIObjectInterface
    {
    public:
        bool IsValid(CoreObject*) const override { return true; }
        uint16_t GetWaypoint(CoreObject* object) const override
        {
            return static_cast<PeekTestThreat*>(object)->mWaypoint;
        }
        Vector3 GetPosition(CoreObject* object) const override
        {
            return static_cast<PeekTestThreat*>(object)->GetPosition();
        }
    };

    AIObjectRef GetAIObjectRef() override { return AIObjectRef(&sAnswers, this); }

    // Left at this default, the threat stands on no waypoint, and the area has to fall back from
    // grades to its position.
    uint16_t mWaypoint = AINearestWaypointService::kNoWaypoint;
    static Answers sAnswers;
};

PeekTestThreat::Answers PeekTestThreat::sAnswers;

DROVMARK_DEFINE_CLASS(PeekTestThreat, LevelBoxEntity) {}

namespace
{

// The agent's threat knowledge: the confirmed threats in order, each also found by its reference.
class ScriptedAgentThreats : public AIThreatService
{
public:
    // Installing hands back the service that was there before, and the destructor puts it back.
    // Objects of this kind therefore have to be destroyed in the reverse order of their making, as
    // locals are.
    ScriptedAgentThreats() { mPrevious = AIThreatService::Install(this); }
    ~ScriptedAgentThreats() override { AIThreatService::Install(mPrevious); }

    void UpdateThreats(CoreObject*, Actor*, float) override {}
    void UpdateAlertLevel(CoreObject*) override {}
    int NextConfirmedThreat(CoreObject*, int, AIThreatReport&) override { return -1; }
    void RemoveThreat(CoreObject*, CoreObject*) override {}
    void ForgetView(CoreObject*) override {}
    bool IsAlive(const AIObjectRef&) override { return true; }
    CoreObject* GetSquad(CoreObject*) override { return nullptr; }
    void ReportThreatSeen(CoreObject*, const AIObjectRef&) override {}
    void RegisterAtWaypoint(const AIObjectRef&, uint16_t, float) override {}
    // An iteration by index: a caller starts with -1 and passes back what it got. With two threats
    // the answers are 0, 1 and then -1 for the end. Just the object is filled in the report.
    int NextConfirmedAgentThreat(CoreObject*, int previous, AIThreatReport& report) override
    {
        const int next = previous + 1;
        if (next >= static_cast<int>(mThreats.size()))
        {
            return -1;
        }
        report.mObject = mThreats[static_cast<size_t>(next)]->GetAIObjectRef();
        return next;
    }
    // The two outputs are written even when the threat is unknown, so the return value alone tells
    // whether it was found. The match compares references made anew at each call, not threat
    // pointers.
    bool FindAgentThreat(CoreObject*, const AIObjectRef& object, bool& confirmed, float& perception) override
    {
        confirmed = true;
        perception = 1.0f;
        for (PeekTestThreat* threat : mThreats)
        {
            if (threat->GetAIObjectRef() == object)
            {
                return true;
            }
        }
        return false;
    }

    std::vector<PeekTestThreat*> mThreats;

private:
    AIThreatService* mPrevious = nullptr;
};

// Navigation of a few waypoints: the area's nearest is 7 with the one neighbour 8; grades of pairs and sector answers
// as set, every question asked written down.
class ScriptedNavigation : public AINearestWaypointService
{
public:
    ScriptedNavigation() { mPrevious = AINearestWaypointService::Install(this); }
    ~ScriptedNavigation() override { AINearestWaypointService::Install(mPrevious); }

    bool HasWaypoints() override { return true; }
    uint16_t FindNearestWaypoint(const Vector3&, uint16_t) override { return mNearest; }
    // The pair is ordered, so {7, 3} and {3, 7} are separate entries and a test can let one side
    // see the other without the reverse. A pair that is not set grades 3, which the tests treat as
    // no sight.
    int GetVisibilityClass(uint16_t from, uint16_t to, int) override
    {
        const auto found = mGrades.find({from, to});
        return found != mGrades.end() ? found->second : 3;
    }
    void GetNeighborWaypoints(uint16_t waypoint, Array<uint16_t>& neighbours) override
    {
        // The list is emptied first, so a caller that reuses its array does not keep the
        // neighbours of an earlier question.
        neighbours.Clear(true);
        if (waypoint == 7)
        {
            neighbours.Add(8);
        }
    }
    // The question is written down before it is answered, so refused ones are recorded too. The
    // key is the waypoint times ten plus the kind: 72 is waypoint 7 with kind 2, and 84 is
    // waypoint 8 with kind 4. The starting point does not affect the answer, but the record notes
    // whether one was given.
    bool SeesPosition(uint16_t waypoint, const Vector3&, int kind, const Vector3* from) override
    {
        mAsked.push_back(std::to_string(waypoint) + " kind " + std::to_string(kind) + (from ? " from" : ""));
        return mSees.count(waypoint * 10 + kind) != 0;
    }

    uint16_t mNearest = 7;
    std::map<std::pair<uint16_t, uint16_t>, int> mGrades;
    std::set<int> mSees;
    std::vector<std::string> mAsked;

private:
    AINearestWaypointService* mPrevious = nullptr;
};

constexpr float kFrame = 1.0f / 60.0f;

// An area "Cover" at (2, 3, 1) turned a quarter turn; a user with the peek ability holding a "Rifle" and wearing the
// loaded model set "Soldier", whose entity resource also has the loaded "Peek.Rifle" and "Peek.Soldier"; all three
// play a state machine that knows "Cover Direction".
class PeekAreaTest : public LevelObjectFixture
{
protected:
    PeekAreaTest()
    {
        ClassRegistry::RegisterClass(&PeekTestController::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&PeekTestThreat::StaticClassDescriptor);
        // One manager is shared by the model sets of every user that a test makes; the fixture's
        // counted reference keeps it for them.
        mManager.Reset(new AnimationStateManager());
        Array<String> names;
        names.Add(String("Cover Direction"));
        mManager->SetVariableNames(names);
    }

    PeekAreaResource* MakeResource() { return Make<PeekAreaResource>("CoverSides"); }
    // A null resource gives a bare area, made directly instead of through CreateInstance. The area
    // is named and moved before Init, so whatever it works out while initialising sees its final
    // place and turn.
    PeekAreaInstance* MakeArea(PeekAreaResource* resource)
    {
        auto* area = resource != nullptr ? RttiCast<PeekAreaInstance>(resource->CreateInstance(mDatabase, true))
                                         : Make<PeekAreaInstance>("Cover");
        area->SetName(String("Cover"));
        (void)area->Teleport(Vector3(2.0f, 3.0f, 1.0f), RotationAboutVertical(kHalfTurn / 2.0f), true);
        Init(area);
        return area;
    }
    ModelSet MakeSet(const char* name, bool loaded)
    {
        ModelSet set;
        set.mName = String(name);
        // What makes a set count as loaded here is its model. A set that is still streaming has a
        // name and the animation manager but no model.
        if (loaded)
        {
            set.mModel.Reset(new SkinnedMeshResourcePS2());
        }
        set.mAnimationManager.Reset(mManager.Get());
        return set;
    }
    // The flags each take away one condition of use: the model of "Peek.Rifle", the model of the
    // user's own set, and the weapon. "Peek.Soldier" is loaded in every case. The user starts
    // about 0.73 from the stand position and turned away from the cover's heading, so the glide
    // has both a way and a turn to make.
    HumanoidActor* MakeUser(bool peekSetLoaded = true, bool ownSetLoaded = true, bool armed = true)
    {
        auto* resource = Make<EntityResource>("UserResource");
        EXPECT_TRUE(resource->AddModelSet(MakeSet("Soldier", ownSetLoaded)));
        EXPECT_TRUE(resource->AddModelSet(MakeSet("Peek.Rifle", peekSetLoaded)));
        EXPECT_TRUE(resource->AddModelSet(MakeSet("Peek.Soldier", true)));
        auto* user = Make<ThirdPersonHumanoidActor>("User");
        user->SetCanUse(PeekAreaInstance::kUsableAsPeek);
        (void)user->Teleport(Vector3(2.0f, 3.2f, 0.0f), RotationAboutVertical(1.0f), true);
        user->SetBinding(std::make_unique<ModelSetBinding>(user));
        user->GetBinding()->SetResource(resource);
        if (armed)
        {
            auto* weapon = new UseTestWeapon();
            // The name of the weapon's resource is what ties the weapon to the set "Peek.Rifle".
            weapon->mResource.Reset(Make<LevelBoxEntity>("Rifle"));
            (void)user->InsertWeapon(weapon, -1);
            user->SelectWeapon(0);
        }
        user->GetControllers().Push(&PeekTestController::StaticClassDescriptor);
        return user;
    }
    static ControlState& Control(HumanoidActor* user) { return user->CurrentControlState(); }
    static void PressAction(HumanoidActor* user, bool down) { Control(user).mUseButton.Write(down); }
    // The lean value is written even when the button is up, so a test can let the button go with
    // the stick still pushed over.
    static void Lean(HumanoidActor* user, bool peekButton, float lean)
    {
        Control(user).mAltTurnActive.Write(peekButton);
        Control(user).mAltTurn = lean;
    }
    // A press is fresh when the button is down now and was not down before; the default state
    // supplies the second half. This state is separate from the user's own, so the user's use
    // button stays up and does not count as a second press later. The caller owns the action, and
    // a refused start gives an empty pointer.
    std::unique_ptr<PeekAction> Start(PeekAreaInstance* area, HumanoidActor* user)
    {
        ControlState fresh;
        fresh.mUseButton.mDown = 1;
        ActorAction* action = area->InteractionHook5(user, int(PeekAreaInstance::kUsableAsPeek), fresh);
        return std::unique_ptr<PeekAction>(static_cast<PeekAction*>(action));
    }
    static void Wear(HumanoidActor* user, const char* name)
    {
        bool stateKept = false;
        bool skeletonChanged = false;
        ASSERT_TRUE(user->GetBinding()->ActivateModelSetByName(String(name), true, stateKept, skeletonChanged));
    }
    // Glides, switches and waits: the use is peeking afterwards.
    void PeekFrom(PeekAction& use, HumanoidActor* user)
    {
        // The glide takes a fraction of a second, so 60 frames are ample; the limit turns a glide
        // that never ends into a failed assertion below instead of a hang.
        for (int i = 0; i < 60 && use.GetState() == PeekAction::kGliding; ++i)
        {
            ASSERT_TRUE(use.Update(kFrame));
        }
        // Stands in for the animation system's switch to the peek set. The next update notices the
        // set and moves the use to waiting; the animation event, not another update, then moves it
        // on to peeking.
        Wear(user, "Peek.Soldier");
        ASSERT_TRUE(use.Update(kFrame));
        ASSERT_EQ(use.GetState(), PeekAction::kWaiting);
        EXPECT_TRUE(use.HandleAnimationEvent(String("Allow CoverDirection Change"), true));
        ASSERT_EQ(use.GetState(), PeekAction::kPeeking);
    }
    static float CoverVariable(HumanoidActor* user) { return user->GetBinding()->GetVariable(29); }

    Counted<AnimationStateManager> mManager;
};

TEST_F(PeekAreaTest, TheBoxIsFixedAndTheUseRecordIsAnyHeadingCrouchedOrStanding)
{
    PeekAreaResource* resource = MakeResource();
    auto* area = RttiCast<PeekAreaInstance>(resource->CreateInstance(mDatabase, true));
    // Set before Init on purpose: initialising has to overwrite these values with the fixed half
    // extents, which the checks below read back from both the box and the field.
    area->mExtents = Vector3(5.0f, 5.0f, 5.0f);
    Init(area);
    EXPECT_EQ(area->GetBox().mMin, Vector3(-0.4f, -0.35f, -1.0f));
    EXPECT_EQ(area->GetBox().mMax, Vector3(0.4f, 0.35f, 1.0f));
    EXPECT_EQ(area->mExtents, Vector3(0.4f, 0.35f, 1.0f)) << "the designer's extents have no effect";
    EXPECT_EQ(area->GetResource(), resource);
    HumanoidActor* user = MakeUser();
    UsePlacement placement;
    ASSERT_TRUE(area->InteractionHook3(user, placement));
    EXPECT_EQ(placement.mUseCode, 6);
    // The use box is a tenth larger than the area's own: 0.4, 0.35 and 1 become 0.44, 0.385 and
    // 1.1.
    EXPECT_NEAR((placement.mUseBox.mHalfExtents - Vector3(0.44f, 0.385f, 1.1f)).Length(), 0.0f, 1e-6f);
    user->SetCanUse(0);
    EXPECT_FALSE(area->InteractionHook3(user, placement));
}

TEST_F(PeekAreaTest, UsableOnlyWithTheAbilityAndALoadedPeekModelSetOfTheWeapon)
{
    PeekAreaInstance* area = MakeArea(MakeResource());
    struct Case
    {
        const char* mWhat;
        bool mAbility;
        bool mArmed;
        bool mPeekSetLoaded;
        bool mUsable;
    };
    // The first row meets all the conditions, and each later row takes away exactly one, so a
    // wrong answer points at the condition that was not checked.
    const Case cases[] = {
        {"ability and a loaded peek set", true, true, true, true},
        {"without the ability", false, true, true, false},
        {"without a weapon", true, false, true, false},
        {"the peek set still streaming", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        HumanoidActor* user = MakeUser(c.mPeekSetLoaded, true, c.mArmed);
        // Replaces the ability that MakeUser has already given, so it has to come after it.
        user->SetCanUse(c.mAbility ? PeekAreaInstance::kUsableAsPeek : 0);
        EXPECT_EQ(area->InteractionHook4(user, int(PeekAreaInstance::kUsableAsPeek)), c.mUsable);
    }
    // A null user is refused, not dereferenced.
    EXPECT_FALSE(area->InteractionHook4(nullptr, int(PeekAreaInstance::kUsableAsPeek)));
}

// The stand position is 0.7 out along the area's Y axis and 1 down; the user ends the glide there, facing the cover.
TEST_F(PeekAreaTest, TheStandPositionAndTheFacingHeadingFollowTheAreasTransform)
{
    PeekAreaInstance* area = MakeArea(MakeResource());
    // Turned a quarter turn, the area's Y axis is -X.
    EXPECT_NEAR((area->GetStandPosition() - Vector3(1.3f, 3.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    // The user stands on the -X side and looks along +X at the cover, and +X is three quarters of
    // a turn in the heading convention.
    EXPECT_NEAR(area->GetFacingHeading(), 3.0f * kHalfTurn / 2.0f, 1e-5f);
    EXPECT_NEAR(area->GetUseHeading(), area->GetFacingHeading(), 1e-6f);
    Box bounds;
    // The bounds reach 2 to each side of the stand position, not of the area's centre: around
    // (1.3, 3, 0) that is -0.7 to 3.3, 1 to 5 and -2 to 2.
    area->GetEmplacedBounds(bounds);
    EXPECT_NEAR((bounds.mMin - Vector3(-0.7f, 1.0f, -2.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((bounds.mMax - Vector3(3.3f, 5.0f, 2.0f)).Length(), 0.0f, 1e-5f);
}

// 0.15 s of glide and one update more, whatever the frame length; then the user stands at the stand position facing
// the cover.
TEST_F(PeekAreaTest, TheGlideLastsItsTimeAndOneUpdate)
{
    struct Case
    {
        float mDt;
        int mUpdates;
    };
    // Each count is the number of steps that cover 0.15 s plus two, with the update that leaves
    // the gliding state included: 3 + 2 at 0.05 s, 2 + 2 at 0.1 s and 1 + 2 at 0.2 s. A step
    // longer than the whole glide must still end at the stand position, not beyond it.
    for (const Case& c : {Case{0.05f, 5}, Case{0.1f, 4}, Case{0.2f, 3}})
    {
        SCOPED_TRACE(c.mDt);
        PeekAreaInstance* area = MakeArea(MakeResource());
        HumanoidActor* user = MakeUser();
        std::unique_ptr<PeekAction> use = Start(area, user);
        ASSERT_NE(use, nullptr);
        EXPECT_EQ(use->GetModelSetName(), "Peek.Soldier");
        EXPECT_EQ(area->GetUseState(), PeekAreaInstance::kEntering);
        // The animation set name stays empty for the whole glide and becomes "Peek." when it ends,
        // so the user keeps its ordinary animations while it is moved into place.
        EXPECT_EQ(use->GetAnimationSetName(), "");
        int updates = 0;
        // The limit of 100 makes a glide that never ends fail the count below instead of looping
        // for ever.
        while (use->GetState() == PeekAction::kGliding && updates < 100)
        {
            EXPECT_FALSE(use->AllowsFiring(0));
            ASSERT_TRUE(use->Update(c.mDt));
            ++updates;
        }
        EXPECT_EQ(updates, c.mUpdates);
        EXPECT_EQ(use->GetAnimationSetName(), "Peek.");
        EXPECT_NEAR((user->GetPosition() - area->GetStandPosition()).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR(HeadingGap(user->GetYaw(), area->GetFacingHeading()), 0.0f, 1e-4f);
    }
}

TEST_F(PeekAreaTest, OnlyAFreshPressStartsAndAStreamingModelSetGivesAStoppedUse)
{
    PeekAreaInstance* area = MakeArea(MakeResource());
    HumanoidActor* user = MakeUser();
    ControlState held;
    held.mUseButton.mDown = 1;
    // Down now and down before means the button is merely held, so no action is made, although the
    // ability asked for is right.
    held.mUseButton.mWasDown = 1;
    EXPECT_EQ(area->InteractionHook5(user, int(PeekAreaInstance::kUsableAsPeek), held), nullptr);
    ControlState fresh;
    fresh.mUseButton.mDown = 1;
    // The press is fresh here, but no ability is asked for, and that alone refuses the start.
    EXPECT_EQ(area->InteractionHook5(user, 0, fresh), nullptr);

    // The peek set is loaded but the user's own set is not. The start then still returns an
    // action, unlike the refusals above, but one that is stopped from the beginning and has left
    // the area idle.
    HumanoidActor* streaming = MakeUser(true, false);
    const float rate = streaming->GetBinding()->GetUpdateRate();
    std::unique_ptr<PeekAction> use = Start(area, streaming);
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(use->GetState(), PeekAction::kStopped);
    EXPECT_FALSE(use->IsRunning());
    EXPECT_EQ(area->GetUseState(), PeekAreaInstance::kIdle);
    EXPECT_FALSE(use->Update(kFrame));
    // Destroyed explicitly so that the destructor's work is done before the rate is compared. A
    // use that never began has saved no rate, and writing one back would change the binding.
    use.reset();
    EXPECT_EQ(streaming->GetBinding()->GetUpdateRate(), rate) << "a use that never began gives back nothing";
}

// The lean codes of the lean value with the peek button held, against the area's sides: the direction written to
// "Cover Direction", the lean bits and whether the user may fire.
TEST_F(PeekAreaTest, TheLeanValueAndTheResourcesSidesGiveTheLeanAndTheDirection)
{
    struct Case
    {
        const char* mWhat;
        float mLean;
        bool mLeftSides;
        bool mRightSides;
        bool mOver;
        float mDirection;
        uint32_t mLeanBits;
        bool mFires;
    };
    const uint32_t full = PeekAction::kFullLeanBit;
    const uint32_t partial = PeekAction::kPartialLeanBit;
    // The sign gives the side and the size gives the amount: 0.95 leans fully and 0.8 partly,
    // while 0.6 and 0.4 are the full and partial lean over the top. When a side is forbidden there
    // is no lean, but the direction goes to the other side: -0.95 without right flags gives +1. A
    // forbidden lean over the top gives direction 0.
    const Case cases[] = {
        {"0.95 left", 0.95f, true, true, false, 1.0f, full, true},
        {"0.8 left partly", 0.8f, true, true, false, 1.0f, partial, false},
        {"0.6 over, refused by default", 0.6f, true, true, false, 0.0f, 0u, false},
        {"0.6 over, permitted", 0.6f, true, true, true, 0.0f, full, true},
        {"0.4 over partly, permitted", 0.4f, true, true, true, 0.0f, partial, false},
        {"-0.95 right", -0.95f, true, true, false, -1.0f, full, true},
        {"-0.8 right partly", -0.8f, true, true, false, -1.0f, partial, false},
        {"-0.95 with both right flags false", -0.95f, true, false, false, 1.0f, 0u, false},
        {"0.95 with both left flags false", 0.95f, false, true, false, -1.0f, 0u, false},
        {"0.2: no lean", 0.2f, true, true, true, 0.0f, 0u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        PeekAreaResource* resource = MakeResource();
        // The standing and crouching flags of a side are set together, so the user's stance cannot
        // decide whether the side is permitted. Over the top has a crouching flag alone, which is
        // why the user is made to crouch below.
        resource->mStandLeft = resource->mCrouchLeft = c.mLeftSides;
        resource->mStandRight = resource->mCrouchRight = c.mRightSides;
        resource->mCrouchOver = c.mOver;
        PeekAreaInstance* area = MakeArea(resource);
        HumanoidActor* user = MakeUser();
        std::unique_ptr<PeekAction> use = Start(area, user);
        PeekFrom(*use, user);
        user->SetStance(HumanoidActor::kStanceCrouch);
        Lean(user, true, c.mLean);
        // Asks for a stance other than the present one, so the check can tell whether the update
        // overrode the wish. With any lean bit set it must be back at crouching; without one the
        // wish must pass through untouched.
        Control(user).mWantedStance = HumanoidActor::kStanceStand;
        ASSERT_TRUE(use->Update(kFrame));
        // Compared exactly, because the direction is one of the values -1, 0 and 1 and not a
        // result of the lean value.
        EXPECT_EQ(CoverVariable(user), c.mDirection);
        EXPECT_EQ(use->GetCoverDirection(), c.mDirection);
        EXPECT_EQ(user->GetAnimationState() & (full | partial), c.mLeanBits);
        EXPECT_EQ(use->AllowsFiring(0), c.mFires);
        EXPECT_TRUE(use->AllowsButtons());
        EXPECT_NE(user->GetAnimationState() & PeekAction::kPeekingBit, 0u);
        // While leaning out the stance cannot change.
        EXPECT_EQ(Control(user).mWantedStance,
                  c.mLeanBits != 0 ? HumanoidActor::kStanceCrouch : HumanoidActor::kStanceStand);
        // Letting the peek button go: no lean, the direction kept.
        Lean(user, false, c.mLean);
        ASSERT_TRUE(use->Update(kFrame));
        EXPECT_EQ(user->GetAnimationState() & (full | partial), 0u);
        EXPECT_EQ(CoverVariable(user), c.mDirection);
    }
}

// A change of side while the animation does not allow it gives no lean, and the variable keeps its value, until
// "Allow CoverDirection Change".
TEST_F(PeekAreaTest, ADirectionChangeWhileNotAllowedGivesNoLean)
{
    PeekAreaInstance* area = MakeArea(MakeResource());
    HumanoidActor* user = MakeUser();
    std::unique_ptr<PeekAction> use = Start(area, user);
    PeekFrom(*use, user);
    // Sets direction 1 while changes are still allowed, as PeekFrom has sent the allowing event;
    // the refusal below needs an earlier side to keep.
    Lean(user, true, 0.95f);
    ASSERT_TRUE(use->Update(kFrame));
    ASSERT_EQ(CoverVariable(user), 1.0f);
    // From here the lean to the right has to be refused even though the resource permits that
    // side. The refusal drops the lean completely and does not fall back to leaning left.
    EXPECT_TRUE(use->HandleAnimationEvent(String("Prevent CoverDirection Change"), true));
    Lean(user, true, -0.95f);
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(user->GetAnimationState() & (PeekAction::kFullLeanBit | PeekAction::kPartialLeanBit), 0u);
    EXPECT_EQ(CoverVariable(user), 1.0f);
    // The same side is still allowed.
    Lean(user, true, 0.95f);
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_TRUE(use->AllowsFiring(0));
    EXPECT_TRUE(use->HandleAnimationEvent(String("Allow CoverDirection Change"), true));
    Lean(user, true, -0.95f);
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(CoverVariable(user), -1.0f);
    EXPECT_TRUE(use->AllowsFiring(0));
}

// The whole use: the peek is held on the cover's face; "System Switch" while peeking is ignored; a second Action
// press leaves and the switch after it ends the use in the next update, with the area free and the binding's rate
// back.
TEST_F(PeekAreaTest, ASecondPressLeavesAndTheSwitchAfterItEndsTheUse)
{
    PeekAreaInstance* area = MakeArea(MakeResource());
    HumanoidActor* user = MakeUser();
    // Unusual values, so that the checks at the end can tell a true restoration from a reset to
    // defaults. While the use runs they are replaced by -1 and no reduced rate.
    user->GetBinding()->SetUpdateRate(10.0f);
    user->GetBinding()->SetReducedRate(true);
    std::unique_ptr<PeekAction> use = Start(area, user);
    EXPECT_EQ(user->GetBinding()->GetUpdateRate(), -1.0f);
    EXPECT_FALSE(user->GetBinding()->IsReducedRate());
    PeekFrom(*use, user);
    EXPECT_EQ(area->GetUseState(), PeekAreaInstance::kPeeking);
    EXPECT_TRUE(area->IsManned());
    // The place at the cover's face is taken by an update in the peeking state, so one more is
    // needed after PeekFrom. The offset of 0.35 equals the box's half extent along that axis,
    // which gives x = 2 + 0.35.
    ASSERT_TRUE(use->Update(kFrame));
    // 0.35 along the area's -Y (+X here) from its centre, at the user's own height, facing the cover.
    EXPECT_NEAR((user->GetPosition() - Vector3(2.35f, 3.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(HeadingGap(user->GetYaw(), area->GetFacingHeading()), 0.0f, 1e-4f);

    // The event returns false here and also later, when it does take effect, so the return value
    // does not tell whether the switch was used; the state after the next update does.
    EXPECT_FALSE(use->HandleAnimationEvent(String("System Switch"), true));
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(use->GetState(), PeekAction::kPeeking) << "a switch while peeking is ignored";

    PressAction(user, true);
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(use->GetState(), PeekAction::kLeaving);
    EXPECT_EQ(area->GetUseState(), PeekAreaInstance::kLeaving);
    EXPECT_EQ(user->GetAnimationState() & PeekAction::kPeekingBit, 0u);
    EXPECT_EQ(use->GetAnimationSetName(), "Peek.");
    // The button is let go and another update passes without a change: leaving waits for the
    // animation's switch, not for the button.
    PressAction(user, false);
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(use->GetState(), PeekAction::kLeaving);
    EXPECT_FALSE(use->HandleAnimationEvent(String("System Switch"), true));
    // The end takes two updates. The first one after the switch moves to the ending state and
    // still returns true; the second returns false, and with it the area is free and the binding's
    // rate is restored.
    ASSERT_TRUE(use->Update(kFrame));
    EXPECT_EQ(use->GetState(), PeekAction::kEnding);
    EXPECT_EQ(use->GetAnimationSetName(), "");
    EXPECT_FALSE(use->Update(kFrame));
    EXPECT_EQ(use->GetState(), PeekAction::kStopped);
    EXPECT_TRUE(area->IsFree());
    EXPECT_EQ(user->GetBinding()->GetUpdateRate(), 10.0f);
    EXPECT_TRUE(user->GetBinding()->IsReducedRate());
}

TEST_F(PeekAreaTest, AModelSetThatNeverSwitchesEndsTheUseAfterTheSafetyTimeOut)
{
    PeekAreaInstance* area = MakeArea(MakeResource());
    HumanoidActor* user = MakeUser();
    std::unique_ptr<PeekAction> use = Start(area, user);
    // The user never puts on the peek set in this test, so after the glide the use is stuck where
    // PeekFrom would have called Wear.
    while (use->GetState() == PeekAction::kGliding)
    {
        ASSERT_TRUE(use->Update(kFrame));
    }
    // Started after the glide, so the report found below comes from the waiting.
    SystemReportCapture capture;
    int waited = 0;
    // Twenty updates of half a second, 10 s in all, keep the use alive, and the next one gives up
    // and returns false. The limit of 100 bounds the loop in case that never happens. The user is
    // held at the stand position throughout.
    while (use->Update(0.5f) && waited < 100)
    {
        ++waited;
        EXPECT_NEAR((user->GetPosition() - area->GetStandPosition()).Length(), 0.0f, 1e-5f);
    }
    EXPECT_EQ(waited, 20);
    EXPECT_TRUE(SystemReportCapture::Contains("gives up"));
    EXPECT_TRUE(area->IsFree());
    EXPECT_EQ(user->GetAnimationState() & PeekAction::kPeekingBit, 0u);
}

TEST_F(PeekAreaTest, ADeadUserEndsTheUseInThatUpdate)
{
    // The two states cover a user that dies before the peek set is worn and one that dies while
    // peeking. In both, the update after the death has to return false at once, without passing
    // through leaving or waiting for a switch.
    for (int state : {PeekAction::kGliding, PeekAction::kPeeking})
    {
        SCOPED_TRACE(state);
        PeekAreaInstance* area = MakeArea(MakeResource());
        HumanoidActor* user = MakeUser();
        std::unique_ptr<PeekAction> use = Start(area, user);
        if (state == PeekAction::kPeeking)
        {
            PeekFrom(*use, user);
        }
        user->Kill();
        EXPECT_FALSE(use->Update(kFrame));
        EXPECT_FALSE(use->IsRunning());
        EXPECT_TRUE(area->IsFree());
    }
}

// An AI user keeps five of its skills and takes the area's body for the use; both come back at the end.
TEST_F(PeekAreaTest, AnAIUserGetsTheKeptSkillsAndThePeekBodyAndBothComeBack)
{
    // Has to exist before the area, whose body is made and registered with it during Init. As the
    // first local it is also destroyed last, after the action that gives skills and body back to
    // it.
    FakeMountedAI ai;
    // The level's registration brings the AI's classes: the area makes its body by the class name.
    PeekAreaInstance* withBody = MakeArea(MakeResource());
    ASSERT_NE(withBody->GetAIBody(), nullptr);
    EXPECT_EQ(withBody->GetAIBody()->GetClassDescriptor()->GetName(), String(PeekAreaInstance::kAIBodyClassName));
    EXPECT_EQ(ai.mPeekAreas[withBody->GetAIBody()], static_cast<AIPeekArea*>(withBody));
    HumanoidActor* user = MakeUser();
    auto* controller = RttiCast<PeekTestController>(user->GetControllers().GetTop());
    ASSERT_NE(controller, nullptr);
    // Set before the start, because it is then that the action looks for an agent to change.
    controller->mIsAgent = true;
    CoreObject* agent = controller;
    // Seven skills go in and five are kept: patrolling and taking cover are the two that would
    // walk the agent away from the area. The expected list below is in alphabetical order, not in
    // the order of adding.
    for (const char* skill : {"AISkillPatrolZor", "AISkillTalkZor", "AISkillTakeCoverZor", "AISkillLoadWeaponZor",
                              "AISkillMountObjectZor", "AISkillSwitchWeaponZor", "AISkillUnmountObjectZor"})
    {
        ai.mSkills[agent].Add(Counted<CoreObject>(FakeMountedAI::MakeToken(skill)));
    }
    // The counted reference keeps the body alive while the agent wears the area's, so the pointer
    // compared at the end is still valid.
    Counted<CoreObject> ownBody(FakeMountedAI::MakeToken("own body"));
    ai.SetBody(agent, ownBody.Get());
    const std::vector<std::string> before = ai.SkillNames(agent);

    std::unique_ptr<PeekAction> use = Start(withBody, user);
    EXPECT_EQ(ai.SkillNames(agent),
              (std::vector<std::string>{"AISkillLoadWeaponZor", "AISkillMountObjectZor", "AISkillSwitchWeaponZor",
                                        "AISkillTalkZor", "AISkillUnmountObjectZor"}));
    EXPECT_EQ(ai.GetBody(agent), withBody->GetAIBody());
    EXPECT_EQ(ai.mOwners[withBody->GetAIBody()], user);
    PeekFrom(*use, user);
    // Stopped in the middle of peeking, without the leaving animation; the skills, the body and
    // the ownership must come back all the same.
    use->Stop();
    EXPECT_EQ(ai.SkillNames(agent), before);
    EXPECT_EQ(ai.GetBody(agent), ownBody.Get());
    EXPECT_EQ(ai.mOwners[withBody->GetAIBody()], nullptr);
    // The destructor runs after an explicit stop and must not give the skills back a second time,
    // which would leave the agent with duplicates.
    use.reset();
    EXPECT_EQ(ai.SkillNames(agent), before);
}

// The posture the AI is told, and the positions its body may take, follow the resource's flags.
TEST_F(PeekAreaTest, ThePostureAndThePeekPositionsFollowTheResource)
{
    struct Case
    {
        const char* mWhat;
        // In the order of the AI's position numbers: stand left, stand right, crouch left, crouch
        // right, crouch over. The loop below uses the same index for both, so the order here must
        // follow that numbering.
        bool mFlags[5];
        int32_t mPosture;
        int32_t mStance;
    };
    // The stance is 4 for standing, 2 for crouching and their sum, 6, for both. Leaning over the
    // top counts as crouching, so one standing flag with it already gives any posture. With no
    // flag at all the answer is crouched, although no position is permitted.
    const Case cases[] = {
        {"the defaults", {true, true, true, true, false}, PeekAreaInstance::kPostureAny, 6},
        {"stand flags only", {true, true, false, false, false}, PeekAreaInstance::kPostureStanding, 4},
        {"crouch flags only", {false, false, true, false, true}, PeekAreaInstance::kPostureCrouched, 2},
        {"one stand and over", {false, true, false, false, true}, PeekAreaInstance::kPostureAny, 6},
        {"nothing at all", {false, false, false, false, false}, PeekAreaInstance::kPostureCrouched, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        PeekAreaResource* resource = MakeResource();
        resource->mStandLeft = c.mFlags[0];
        resource->mStandRight = c.mFlags[1];
        resource->mCrouchLeft = c.mFlags[2];
        resource->mCrouchRight = c.mFlags[3];
        resource->mCrouchOver = c.mFlags[4];
        PeekAreaInstance* area = MakeArea(resource);
        EXPECT_EQ(area->GetRequiredPosture(), c.mPosture);
        EXPECT_EQ(area->GetUseStance(), c.mStance);
        for (int32_t position = 0; position < AIPeekArea::kPeekPositionCount; ++position)
        {
            EXPECT_EQ(area->AllowsPeekPosition(position), c.mFlags[position]);
        }
        // Numbers on either side of the valid range are refused, not used as an index.
        EXPECT_FALSE(area->AllowsPeekPosition(5));
        EXPECT_FALSE(area->AllowsPeekPosition(-1));
    }
    // Without a resource the two answers part: any posture is accepted, yet no position is
    // permitted.
    PeekAreaInstance* bare = MakeArea(nullptr);
    EXPECT_EQ(bare->GetRequiredPosture(), PeekAreaInstance::kPostureAny);
    EXPECT_FALSE(bare->AllowsPeekPosition(AIPeekArea::kStandLeft));
}

// A resource-less area lets nobody lean: every lean is refused as for a side it does not permit.
TEST_F(PeekAreaTest, AnAreaWithoutAResourcePermitsNoLean)
{
    PeekAreaInstance* area = MakeArea(nullptr);
    HumanoidActor* user = MakeUser();
    std::unique_ptr<PeekAction> use = Start(area, user);
    PeekFrom(*use, user);
    // Left, right and over the top; each would be a full lean if the side were permitted.
    for (float lean : {0.95f, -0.95f, 0.6f})
    {
        SCOPED_TRACE(lean);
        Lean(user, true, lean);
        ASSERT_TRUE(use->Update(kFrame));
        EXPECT_EQ(user->GetAnimationState() & (PeekAction::kFullLeanBit | PeekAction::kPartialLeanBit), 0u);
        EXPECT_FALSE(use->AllowsFiring(0));
    }
}

// The reservation is one agent's; its holder may take it again; it goes when the agent is forgotten or its object is
// replaced by none, so that no freed address is compared later.
TEST_F(PeekAreaTest, AReservationIsOneAgentsAndGoesWithTheAgent)
{
    PeekAreaInstance* area = MakeArea(MakeResource());
    Counted<CoreObject> first(FakeMountedAI::MakeToken("first"));
    Counted<CoreObject> second(FakeMountedAI::MakeToken("second"));
    // The reservation belongs to this base, so the calls go through it. The hook at the end must
    // return the address of this base part as well: a plain pointer has lost its type, and with
    // several bases the area's own address may differ.
    AIEmplacedWeapon& weapon = *area;
    EXPECT_TRUE(weapon.Claim(first.Get()));
    EXPECT_TRUE(weapon.Claim(first.Get()));
    EXPECT_FALSE(weapon.Claim(second.Get()));
    EXPECT_TRUE(weapon.IsClaimedBy(first.Get()));
    EXPECT_FALSE(weapon.IsClaimedBy(second.Get()));
    // Forgetting an agent that does not hold the reservation must leave the holder's untouched.
    area->ForgetAgent(second.Get());
    EXPECT_TRUE(weapon.IsClaimedBy(first.Get()));
    area->ForgetAgent(first.Get());
    EXPECT_FALSE(weapon.IsClaimed());
    ASSERT_TRUE(weapon.Claim(second.Get()));
    area->ReplaceReferences(second.Get(), nullptr);
    EXPECT_FALSE(weapon.IsClaimed());
    ASSERT_TRUE(weapon.Claim(first.Get()));
    weapon.ReleaseClaim();
    EXPECT_FALSE(weapon.IsClaimed());
    EXPECT_EQ(area->InteractionHook1(), static_cast<void*>(&weapon));
}

// An area that goes has the AI forget it: no command names it, and its body lets go of it.
TEST_F(PeekAreaTest, AnAreaThatGoesIsForgottenByTheAI)
{
    FakeMountedAI ai;
    // This is the sole counted reference, and the area is neither put in the database nor
    // initialised, so clearing the pointer below destroys it on the spot.
    Counted<PeekAreaInstance> area(new PeekAreaInstance());
    (void)area->SetName(String("Going"));
    // Taken while the area lives, because the conversion to the base needs a valid object.
    // Afterwards it is compared as an address and not followed.
    AIEmplacedWeapon* weapon = area.Get();
    // Leaves out whatever was reported while the area was made and named, so the line found below
    // belongs to its destruction.
    mServices.mTranscript.Clear();
    area = nullptr;
    EXPECT_EQ(mServices.mTranscript.LinesStartingWith("AIManager.ForgetEntity"),
              std::vector<std::string>{"AIManager.ForgetEntity Going"});
    EXPECT_EQ(ai.mForgotten, std::vector<AIEmplacedWeapon*>{weapon});
}

// The area learns its waypoint once, at its first update. It is hidden when no confirmed threat sees it: by the grade
// from the area's waypoint to a threat's, or the area waypoint's crouching range from the stand position for a threat
// on no waypoint. It sees a threat whose grade towards the area's waypoint or a neighbour is not 3, or, for a threat
// on no waypoint, within the standing range from the stand position or from a neighbour.
TEST_F(PeekAreaTest, HiddenFromThreatsAndSeeingTheTargetGoThroughTheWaypointTables)
{
    // The scripted services stand in place before the area is made and go after the last question
    // to it.
    ScriptedAgentThreats threats;
    ScriptedNavigation navigation;
    FakeMountedAI ai;
    PeekAreaInstance* area = MakeArea(MakeResource());
    Counted<CoreObject> agent(FakeMountedAI::MakeToken("agent"));
    // A value the area would not write by itself, so the check for 0 shows that the output is set
    // even when the answer is no.
    int32_t out = 9;
    EXPECT_FALSE(area->EvaluateForAgent(agent.Get(), nullptr, out)) << "no waypoint yet";
    EXPECT_EQ(out, 0);
    area->Update(kFrame);
    // The nearest waypoint changes between two updates; the area must still answer 7, since it
    // looks it up once and keeps it.
    navigation.mNearest = 3;
    area->Update(kFrame);
    ASSERT_EQ(area->GetNavWaypointId(), 7);
    EXPECT_EQ(area->GetNearestWaypoint(String()), 7);

    auto* onWaypoint = Make<PeekTestThreat>("OnWaypoint");
    onWaypoint->mWaypoint = 3;
    auto* offWaypoint = Make<PeekTestThreat>("OffWaypoint");
    struct Case
    {
        const char* mWhat;
        std::vector<PeekTestThreat*> mThreats;
        std::map<std::pair<uint16_t, uint16_t>, int> mGrades;
        std::set<int> mSees;
        bool mHidden;
        bool mSeesOnWaypoint;
        bool mSeesOffWaypoint;
    };
    // Just grade 0 from the area's waypoint gives it away: with {7, 3} at 1 or 2 it still counts
    // as hidden. Seeing goes the other way, from the threat to the area's waypoint or its
    // neighbour, so {3, 8} at 2 is enough. For a threat on no waypoint, kind 2 decides hiding and
    // kind 4 decides seeing, which is why 72 exposes the area and 74 lets it see.
    const Case cases[] = {
        {"no threats", {}, {}, {}, true, false, false},
        {"a threat in plain view of the area", {onWaypoint}, {{{7, 3}, 0}}, {}, false, false, false},
        {"a threat that half sees the area", {onWaypoint}, {{{7, 3}, 1}, {{3, 7}, 1}}, {}, true, true, false},
        {"seen only from the neighbour", {onWaypoint}, {{{7, 3}, 2}, {{3, 8}, 2}}, {}, true, true, false},
        {"an off-waypoint threat in crouching range", {offWaypoint}, {}, {72}, false, false, false},
        {"an off-waypoint threat in standing range", {offWaypoint}, {}, {74}, true, false, true},
        {"an off-waypoint threat seen from the neighbour", {offWaypoint}, {}, {84}, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        threats.mThreats = c.mThreats;
        navigation.mGrades = c.mGrades;
        navigation.mSees = c.mSees;
        EXPECT_EQ(area->IsHiddenFromThreats(agent.Get()), c.mHidden);
        // Hiding is judged against the row's own threats, but seeing requires the target to be one
        // of the agent's threats, so both are listed before the two questions.
        threats.mThreats = {onWaypoint, offWaypoint};
        EXPECT_EQ(area->CanSeeThreat(agent.Get(), onWaypoint), c.mSeesOnWaypoint);
        EXPECT_EQ(area->CanSeeThreat(agent.Get(), offWaypoint), c.mSeesOffWaypoint);
    }
    threats.mThreats.clear();
    EXPECT_FALSE(area->CanSeeThreat(agent.Get(), onWaypoint)) << "not a threat of the agent";
    // Measured from the stand position for the area's own waypoint, from its own place for the neighbour.
    navigation.mAsked.clear();
    threats.mThreats = {offWaypoint};
    // With no position in sight the area cannot stop at the first yes, so the record shows the
    // full sequence: its own waypoint first, then the neighbour.
    navigation.mSees.clear();
    EXPECT_FALSE(area->CanSeeThreat(agent.Get(), offWaypoint));
    EXPECT_EQ(navigation.mAsked, (std::vector<std::string>{"7 kind 4 from", "8 kind 4"}));

    // The whole evaluation: the agent's actor may use the area, nothing sees it and it sees the target.
    HumanoidActor* user = MakeUser();
    // The evaluation needs the actor behind the agent to test whether it may use the area. The
    // steps below each spoil one condition: first grade 0 exposes the area, then the grades are
    // put right and the actor is taken away.
    ai.mAgentActors[agent.Get()] = user;
    threats.mThreats = {onWaypoint};
    navigation.mGrades = {{{7, 3}, 1}, {{3, 7}, 1}};
    EXPECT_TRUE(area->EvaluateForAgent(agent.Get(), onWaypoint, out));
    EXPECT_EQ(out, 0);
    navigation.mGrades = {{{7, 3}, 0}, {{3, 7}, 1}};
    EXPECT_FALSE(area->EvaluateForAgent(agent.Get(), onWaypoint, out));
    ai.mAgentActors[agent.Get()] = nullptr;
    navigation.mGrades = {{{7, 3}, 1}, {{3, 7}, 1}};
    EXPECT_FALSE(area->EvaluateForAgent(agent.Get(), onWaypoint, out));
}

} // namespace
