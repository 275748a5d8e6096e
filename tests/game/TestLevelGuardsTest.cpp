// The guards the sample disc's test level places beside its path: the turret gunner, the emplaced gun and the sentry
// bot, read from the disc's cache folder as the data build leaves it, with the models of "entity/" and
// "chars/soldier/" beside the lumps.

#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/ModelSetBinding.h"
#include "entity/ObjectMover.h"
#include "entity/SentryBotActor.h"
#include "entity/vehicles/EmplacedGun.h"
#include "entity/vehicles/TurretActor.h"
#include "tests/game/LumpTestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

class TestLevelGuardsTest : public LumpWorld
{
protected:
    // Everything the data build leaves in the disc's cache folder, on the world's "cache:".
    TestLevelGuardsTest()
    {
        const std::filesystem::path cache = std::filesystem::path(DROVMARK_SAMPLE_MESHES) / ".." / "LocalCache.PS2";
        EXPECT_TRUE(std::filesystem::is_directory(cache));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
        {
            if (!entry.is_regular_file())
            {
                continue;
            }
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << file.rdbuf();
            mDevice->SetFile(std::filesystem::relative(entry.path(), cache).generic_string(), bytes.str());
        }
    }
    ~TestLevelGuardsTest() override
    {
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The level read and each of its objects initialised, as the level's load does.
    void LoadLevel()
    {
        ASSERT_TRUE(LoadBinaryFile(PathString("Lumps/Level.Test"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        for (CoreObject* object : mLoaded)
        {
            MsgInit init(nullptr, mDatabase);
            object->SendMessage(init);
        }
    }

    template <typename T>
    T* Find(const char* name)
    {
        return RttiCast<T>(mDatabase->FindObject(&T::StaticClassDescriptor, String(name), String(), true));
    }

    // How far the point is from the player's walk: the segment from "Path0" (-6, 0, 0) to "Path6" (12, 0, 0).
    static float DistanceFromThePath(const Vector3& point)
    {
        const float x = std::fmin(std::fmax(point.x, -6.0f), 12.0f);
        return (Vector3(point.x - x, point.y, point.z)).Length();
    }

    Array<CoreObject*> mLoaded;
};

TEST_F(TestLevelGuardsTest, TheTurretTheEmplacedGunAndTheSentryBotStandBesideThePathOnTheirModels)
{
    LoadLevel();
    auto* turret = Find<TurretActor>("Guard turret");
    auto* gun = Find<EmplacedGun>("Guard gun");
    auto* bot = Find<SentryBotActor>("Guard sentry");
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(bot, nullptr);
    struct Row
    {
        Actor* mActor;
        Vector3 mPlace;
        const char* mBone;
    };
    const Row rows[] = {
        {turret, Vector3(9.0f, 5.0f, 0.0f), "right_eye_aimer"},
        {gun, Vector3(-3.0f, -4.0f, 0.0f), "Mount_Point"},
        {bot, Vector3(1.5f, 3.5f, 2.0f), "Censor_Bone"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mActor->GetName().GetText());
        EXPECT_NEAR((row.mActor->GetPosition() - row.mPlace).Length(), 0.0f, 1e-4f);
        EXPECT_GE(DistanceFromThePath(row.mActor->GetPosition()), 3.0f);
        ModelSetBinding* binding = row.mActor->GetBinding();
        ASSERT_NE(binding, nullptr);
        EXPECT_GE(binding->FindBone(String(row.mBone)), 0);
        EXPECT_TRUE(row.mActor->IsAlive());
    }
    // Posed, the gun's user stands 0.9 m behind it, further from the path.
    Vector3 root;
    Quaternion turn;
    gun->GetBinding()->ApplyPose(root, turn, gun->GetName(), 0.1f);
    gun->UpdateMountFrame();
    EXPECT_NEAR((gun->GetMountPosition() - Vector3(-3.0f, -4.9f, 0.0f)).Length(), 0.0f, 1e-4f);
}

TEST_F(TestLevelGuardsTest, TheSentryBotWithoutAControllerHoldsItsPointBesideThePath)
{
    LoadLevel();
    auto* bot = Find<SentryBotActor>("Guard sentry");
    ASSERT_NE(bot, nullptr);
    const Vector3 place(1.5f, 3.5f, 2.0f);
    EXPECT_EQ(bot->GetHoverPoint(), place);
    const float dt = 1.0f / 30.0f;
    for (int frame = 0; frame < 150; ++frame)
    {
        bot->Update(dt);
        bot->LateUpdate(dt);
        if (ObjectMover* mover = bot->GetMover())
        {
            mover->Update(dt);
        }
        ASSERT_LT((bot->GetPosition() - place).Length(), 0.25f) << "frame " << frame;
    }
}

} // namespace
