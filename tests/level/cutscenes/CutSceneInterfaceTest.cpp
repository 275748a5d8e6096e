#include "level/cutscenes/CutSceneInterface.h"

#include "anim/skeletal/SkeletonAnimationInstance.h"
#include "anim/skeletal/SkeletonAnimationResource.h"
#include "core/object/AttributeRecord.h"
#include "entity/actor/Actor.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/core/EntityFlags.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"
#include "tests/level/LevelObjectFixture.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/SystemReportCapture.h"

namespace
{

std::vector<std::string>* gLog = nullptr;

void Note(const std::string& line)
{
    if (gLog != nullptr)
    {
        gLog->push_back(line);
    }
}

// An animation that notes every start of it.
class NotedAnimation : public SkeletonBaseAnimationResource
{
public:
    explicit NotedAnimation(const char* name) : mLabel(name) {}
    float GetLength() const override { return 1.0f; }
    AnimationInstance* CreateInstance(const AnimationStateContext*) override
    {
        Note(std::string("start ") + mLabel);
        return new SkeletonAnimationInstance(this);
    }
    std::string mLabel;
};

// An object a cut scene owns: it notes when it leaves the level.
class OwnedProp : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OwnedProp)

public:
    void OnRemovedFromDatabase(ObjectDatabase* database) override
    {
        Note("removed " + std::string(GetName().GetText()));
        CoreObject::OnRemovedFromDatabase(database);
    }
    void Mark(const char* text) { Note(text); }
    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
};
DROVMARK_DEFINE_CLASS(OwnedProp, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(Mark, "s", "");
}

class FrozenActor : public Actor
{
    DROVMARK_DECLARE_CLASS(FrozenActor)
};
DROVMARK_DEFINE_CLASS(FrozenActor, Actor) {}

class CutSceneInterfaceTest : public LevelObjectFixture
{
protected:
    CutSceneInterfaceTest()
    {
        gLog = &mLog;
        ClassRegistry::RegisterClass(&OwnedProp::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&FrozenActor::StaticClassDescriptor);
        mInterface = Make<CutSceneInterface>("CutSceneInterface");
        mDoor = Make<SimpleAnimatingSkinnedMeshInstance>("Door");
        mOpen.Reset(new NotedAnimation("open"));
        mSwing.Reset(new NotedAnimation("swing"));
    }
    ~CutSceneInterfaceTest() override
    {
        mServices.mGameSystem.mPlayers.clear();
        gLog = nullptr;
    }

    CutScene* MakeScene(const char* name, float duration, bool withScript = true)
    {
        auto* scene = Make<CutScene>(name);
        scene->mDuration = duration;
        AnimationLink link;
        link.mObjectName = "Door";
        link.mAnimation.Reset(mOpen.Get());
        scene->mAnimationLinks.Add(link);
        link.mObjectName = "Missing";
        scene->mAnimationLinks.Add(link);
        auto* prop = Make<OwnedProp>("Prop");
        Array<CoreObject*> owned;
        owned.Add(prop);
        scene->SetOwnedObjects(owned);
        if (withScript)
        {
            auto* script = Make<CoreScript>("DoorScript");
            EXPECT_TRUE(LoadScriptSource(script->GetContext(), R"(
function OnInitialize() prop:Mark("OnInitialize") end
function OnFinish() prop:Mark("OnFinish") end)"));
            script->SetGlobalObject(String("prop"), prop);
            scene->SetScript(script);
        }
        Init(scene);
        return scene;
    }
    FrozenActor* MakePlayer(const char* name)
    {
        auto* actor = Make<FrozenActor>(name);
        actor->SetFlags(kEntityPlayer | kEntityActor);
        actor->GetControllers().Init(actor);
        mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{actor, nullptr});
        return actor;
    }
    void Update(float seconds)
    {
        MsgUpdate update;
        update.mDelta = seconds;
        mInterface->Update(update);
    }
    static int32_t TopKind(Actor* actor)
    {
        ActorControllerImp* top = actor->GetControllers().GetTop();
        return top != nullptr ? top->GetKind() : -1;
    }

    std::vector<std::string> mLog;
    CutSceneInterface* mInterface = nullptr;
    SimpleAnimatingSkinnedMeshInstance* mDoor = nullptr;
    Counted<NotedAnimation> mOpen;
    Counted<NotedAnimation> mSwing;
};

TEST_F(CutSceneInterfaceTest, TheScriptStartsBeforeTheLinksAndFinishesBeforeTheOwnedObjectsLeave)
{
    CutScene* scene = MakeScene("Cutscene.DoorOpen", 4.0f);
    Counted<CutScene> held(scene);
    mInterface->Play("Cutscene.DoorOpen");
    EXPECT_TRUE(mInterface->IsPlaying());
    EXPECT_EQ(mDoor->GetAnimationInstance()->GetResource(), mOpen.Get());
    Update(3.9f);
    EXPECT_TRUE(mInterface->IsPlaying());
    EXPECT_TRUE(mDatabase->Contains(scene));
    Update(0.1f);
    EXPECT_FALSE(mInterface->IsPlaying());
    EXPECT_EQ(mInterface->GetCurrentCutScene(), nullptr);
    EXPECT_FALSE(mDatabase->Contains(scene));
    EXPECT_EQ(mLog, (std::vector<std::string>{"OnInitialize", "start open", "OnFinish", "removed Prop"}));
}

TEST_F(CutSceneInterfaceTest, ADurationOfZeroIsOverAtOnceAndEndsInTheNextUpdate)
{
    MakeScene("Quick", 0.0f);
    mInterface->Play("Quick");
    EXPECT_FALSE(mInterface->IsPlaying());
    EXPECT_NE(mInterface->GetCurrentCutScene(), nullptr);
    Update(0.0f);
    EXPECT_EQ(mInterface->GetCurrentCutScene(), nullptr);
    EXPECT_EQ(mLog.back(), "removed Prop");
}

TEST_F(CutSceneInterfaceTest, AnUnknownNameChangesNothing)
{
    MakeScene("Long", 10.0f);
    FrozenActor* player = MakePlayer("Player");
    const int32_t before = TopKind(player);
    mInterface->Play("Nowhere");
    EXPECT_FALSE(mInterface->IsPlaying());
    EXPECT_EQ(TopKind(player), before);
    mInterface->Play("Long");
    mInterface->Play("Nowhere");
    EXPECT_TRUE(mInterface->IsPlaying());
    EXPECT_STREQ(mInterface->GetCurrentCutScene()->GetName().GetText(), "Long");
}

TEST_F(CutSceneInterfaceTest, PlayersAreFrozenWhileItPlaysUnlessTheScriptSaysNot)
{
    MakeScene("First", 1.0f);
    MakeScene("Second", 1.0f);
    FrozenActor* player = MakePlayer("Player");
    // An entry without an actor is passed over.
    mServices.mGameSystem.mPlayers.push_back(GamePlayerEntry{nullptr, nullptr});
    const int32_t before = TopKind(player);
    mInterface->Play("First");
    EXPECT_EQ(TopKind(player), CutSceneInterface::kFrozenControllerKind);
    EXPECT_EQ(player->GetControllers().GetCount(), 2);
    // Played again, the scene does not stack a second frozen controller.
    mInterface->Play("First");
    EXPECT_EQ(player->GetControllers().GetCount(), 2);
    Update(1.0f);
    EXPECT_EQ(TopKind(player), before);
    // Not frozen by the cut scene, but a kind-1 controller something else gave is still taken at the end.
    mInterface->DisablePlayerController(false);
    mInterface->Play("Second");
    EXPECT_EQ(TopKind(player), before);
    player->GetControllers().Push(&DummyControllerImp::StaticClassDescriptor);
    ASSERT_EQ(TopKind(player), CutSceneInterface::kFrozenControllerKind);
    Update(1.0f);
    EXPECT_EQ(TopKind(player), before);
}

TEST_F(CutSceneInterfaceTest, OfTwoLinksToOneMeshTheLaterPlays)
{
    CutScene* scene = MakeScene("Twice", 1.0f);
    AnimationLink link;
    link.mObjectName = "Door";
    link.mAnimation.Reset(mSwing.Get());
    scene->mAnimationLinks.Add(link);
    mInterface->Play("Twice");
    EXPECT_EQ(mDoor->GetAnimationInstance()->GetResource(), mSwing.Get());
}

TEST_F(CutSceneInterfaceTest, WithoutAScriptBothCallsAreSkippedAndReportedOnce)
{
    SystemReportCapture capture;
    MakeScene("Silent", 1.0f, false);
    mInterface->Play("Silent");
    Update(1.0f);
    EXPECT_EQ(mLog, (std::vector<std::string>{"start open", "removed Prop"}));
    EXPECT_TRUE(SystemReportCapture::Contains("has no script"));
}

TEST_F(CutSceneInterfaceTest, TheLinksTextConvertsOnlyWithoutLines)
{
    CutScene* scene = MakeScene("Text", 1.0f);
    AttributeRecord* links = CutScene::StaticClassDescriptor.FindAttribute("General.Animation Links");
    ASSERT_NE(links, nullptr);
    EXPECT_FALSE(links->FromText(scene, String("x"), 1));
    EXPECT_EQ(scene->mAnimationLinks.GetCount(), 2);
    for (const char* text : {"", "\n\n"})
    {
        SCOPED_TRACE(testing::PrintToString(text));
        scene->mAnimationLinks.SetCount(2);
        EXPECT_TRUE(links->FromText(scene, String(text), 1));
        EXPECT_EQ(scene->mAnimationLinks.GetCount(), 0);
    }
}

TEST_F(CutSceneInterfaceTest, ALevelEndingMidSceneLeavesNothingToFollow)
{
    CutScene* scene = MakeScene("Long", 10.0f);
    mInterface->Play("Long");
    // The level's database lets go of the cut scene; the interface still holds it until the reset.
    mDatabase->RemoveObject(scene);
    Update(1.0f);
    EXPECT_TRUE(mInterface->IsPlaying());
    mInterface->ClearLevel();
    EXPECT_FALSE(mInterface->IsPlaying());
    Update(20.0f);
    EXPECT_EQ(mInterface->GetCurrentCutScene(), nullptr);
}

} // namespace
