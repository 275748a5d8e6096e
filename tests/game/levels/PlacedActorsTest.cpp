// Actors a level's lump places by their records alone: a soldier naming the disc's humanoid resource "Soldier" and a
// dummy controller, as the sample level's guards do; a controller name that is no controller; and a resource the lump
// itself holds after the actor that names it, initialised after the actor.

#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/control/DummyControllerImp.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/humanoid/ThirdPersonHumanoidActor.h"
#include "tests/game/LumpTestSupport.h"

#include <string>

namespace
{

class PlacedActorsTest : public LumpWorld
{
protected:
    PlacedActorsTest() { AddSampleScenery(); }
    ~PlacedActorsTest() override
    {
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The lump of the text loaded; then each object is initialised in the order given by `actorsFirst` (the
    // database's order may put an actor before a resource of the same lump).
    void LoadLump(const std::string& text, bool actorsFirst = false)
    {
        CoreFileWriter writer;
        std::string error;
        ASSERT_TRUE(ParseCoreFileText(text, writer, error, std::string())) << error;
        std::string bytes;
        ASSERT_TRUE(writer.Build(bytes, error)) << error;
        SetLump("Level", "Placed", bytes);
        ASSERT_TRUE(LoadBinaryFile(PathString("Lumps/Level.Placed"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        for (int pass = 0; pass < 2; ++pass)
        {
            for (CoreObject* object : mLoaded)
            {
                const bool actor = RttiCast<Actor>(object) != nullptr;
                if (actor == (actorsFirst == (pass == 0)))
                {
                    MsgInit init(nullptr, mDatabase);
                    object->SendMessage(init);
                }
            }
        }
    }

    ThirdPersonHumanoidActor* Soldier(const char* name)
    {
        return RttiCast<ThirdPersonHumanoidActor>(
            mDatabase->FindObject(&ThirdPersonHumanoidActor::StaticClassDescriptor, String(name), String(), false));
    }

    // A soldier record with the resource reference and the controller's name as the lump writes them.
    static std::string SoldierRecord(const std::string& resource, const std::string& controller)
    {
        return "record \"ThirdPersonHumanoidActor\"\n"
               "entry \"General.Name\" string\n"
               "entry \"General.Orientation\" matrix\n"
               "entry \"General.Resource\" resref\n"
               "entry \"General.Controller\" string\n"
               "object 1\n"
               "own u32 1\n"
               "set \"General.Name\" \"Guard1\"\n"
               "set \"General.Orientation\" 1 0 0 0  0 1 0 0  0 0 1 0  2 3 0 1\n"
               "set \"General.Resource\" " +
               resource + "\nset \"General.Controller\" \"" + controller + "\"\n";
    }

    Array<CoreObject*> mLoaded;
};

TEST_F(PlacedActorsTest, ASoldierTakesTheResourceAndTheDummyControllerItsRecordNames)
{
    LoadLump(SoldierRecord("extern \"chars/soldier/soldier_entity\" \"Soldier\"", "DummyControllerImp"));
    ThirdPersonHumanoidActor* soldier = Soldier("Guard1");
    ASSERT_NE(soldier, nullptr);
    auto* resource = RttiCast<HumanoidActorResource>(soldier->GetResource());
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(resource->GetName() == String("Soldier"));
    ASSERT_NE(soldier->GetBinding(), nullptr);
    EXPECT_TRUE(soldier->GetBinding()->GetCurrentSet().mName == String("Soldier"));
    EXPECT_NE(soldier->GetBinding()->GetSkeleton(), nullptr);
    // The resource's settings: the soldier's stance height and head damage, not the class's defaults.
    EXPECT_FLOAT_EQ(soldier->GetStandHeight(), 1.85f);
    EXPECT_NEAR((soldier->GetPosition() - Vector3(2.0f, 3.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    // One controller, the dummy, which keeps the soldier still.
    ControllerStack& controllers = soldier->GetControllers();
    ASSERT_EQ(controllers.GetCount(), 1);
    ASSERT_NE(RttiCast<DummyControllerImp>(controllers.GetTop()), nullptr);
    EXPECT_EQ(controllers.GetTop()->GetKind(), ActorControllerImp::kKindDummy);
    EXPECT_EQ(controllers.GetTop()->GetControlled(), soldier);
    EXPECT_EQ(controllers.GetTopControlState().mForward, 0.0f);
    // A second MsgInit pushes no second dummy.
    MsgInit again(nullptr, mDatabase);
    soldier->SendMessage(again);
    EXPECT_EQ(controllers.GetCount(), 1);
}

TEST_F(PlacedActorsTest, AControllerNameThatIsNoControllerIsReportedAndNothingIsPushed)
{
    const char* names[] = {"SentryBotActor", "NoSuchClass"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        SystemReportCapture reports;
        LoadLump(SoldierRecord("extern \"chars/soldier/soldier_entity\" \"Soldier\"", name));
        ThirdPersonHumanoidActor* soldier = Soldier("Guard1");
        ASSERT_NE(soldier, nullptr);
        EXPECT_TRUE(soldier->GetControllers().IsEmpty());
        EXPECT_TRUE(SystemReportCapture::Contains("is no controller class"));
        EXPECT_NE(soldier->GetResource(), nullptr);
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
    }
}

TEST_F(PlacedActorsTest, AResourceOfTheLumpInitialisedAfterItsActorStillGivesItsSetsTheirSkeleton)
{
    const std::string resource = "record \"HumanoidActorResource\"\n"
                                 "entry \"General.Name\" string\n"
                                 "entry \"General.Model Sets\" structlist 16\n"
                                 "entry \"Collision.Stand Height\" float\n"
                                 "object 2\n"
                                 "set \"General.Name\" \"LocalSoldier\"\n"
                                 "set \"General.Model Sets\" { str \"LocalSoldier\" ref extern "
                                 "\"chars/soldier/soldier_mesh\" \"soldier_mesh\" ref extern "
                                 "\"chars/soldier/soldier_states\" \"SoldierStates\" u8 0 u8 1 u8 1 u8 1 }\n"
                                 "set \"Collision.Stand Height\" 1.7\n";
    LoadLump(SoldierRecord("2", "") + "\n" + resource, true);
    ThirdPersonHumanoidActor* soldier = Soldier("Guard1");
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->GetResource(), nullptr);
    EXPECT_TRUE(soldier->GetResource()->GetName() == String("LocalSoldier"));
    ASSERT_NE(soldier->GetBinding(), nullptr);
    EXPECT_NE(soldier->GetBinding()->GetSkeleton(), nullptr);
    EXPECT_GE(soldier->GetBinding()->FindBone(String("right_eye_aimer")), 0);
    EXPECT_FLOAT_EQ(soldier->GetStandHeight(), 1.7f);
    // Neither a player nor the AI, and no controller named: none.
    EXPECT_TRUE(soldier->GetControllers().IsEmpty());
}

} // namespace
