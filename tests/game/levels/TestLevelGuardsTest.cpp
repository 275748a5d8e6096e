// The guards the sample disc's test level places beside its path: the turret gunner, the emplaced gun and the sentry
// bot, read from the disc's cache folder as the data build leaves it, each on the resource its record names (with the
// models of "entity/" and "chars/soldier/" beside the lumps).

#include "core/object/MsgBase.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/animated/EntityResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/ObjectMover.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/vehicles/EmplacedGun.h"
#include "entity/vehicles/TurretActor.h"
#include "sound/SoundInstance.h"
#include "tests/game/levels/TestLevelFromCache.h"

#include <cmath>
#include <string>

namespace
{

class TestLevelGuardsTest : public TestLevelFromCache
{
protected:
    // How far the point is from the player's walk: the segment from "Path0" (-6, 0, 0) to "Path6" (12, 0, 0).
    static float DistanceFromThePath(const Vector3& point)
    {
        const float x = std::fmin(std::fmax(point.x, -6.0f), 12.0f);
        return (Vector3(point.x - x, point.y, point.z)).Length();
    }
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

TEST_F(TestLevelGuardsTest, EachGuardIsBoundToTheResourceItsRecordNames)
{
    LoadLevel();
    struct Row
    {
        Actor* mActor;
        const ClassDescriptor* mResourceClass;
        const char* mResource;
    };
    const Row rows[] = {
        {Find<TurretActor>("Guard turret"), &TurretActorResource::StaticClassDescriptor, "Turret"},
        {Find<EmplacedGun>("Guard gun"), &EmplacedGunResource::StaticClassDescriptor, "EmplacedGun"},
        {Find<SentryBotActor>("Guard sentry"), &SentryBotResource::StaticClassDescriptor, "SentryBot"},
    };
    for (const Row& row : rows)
    {
        ASSERT_NE(row.mActor, nullptr);
        SCOPED_TRACE(row.mActor->GetName().GetText());
        EntityResource* resource = row.mActor->GetResource();
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->GetClassDescriptor(), row.mResourceClass);
        EXPECT_TRUE(resource->GetName() == String(row.mResource));
        // The binding is on the resource's own model set, not on a private one named after the guard.
        ASSERT_NE(row.mActor->GetBinding(), nullptr);
        EXPECT_TRUE(row.mActor->GetBinding()->GetCurrentSet().mName == String(row.mResource));
    }
}

TEST_F(TestLevelGuardsTest, ThePlacedSentryBotHasTheSmokeSoundsAndSettingsOfItsResource)
{
    LoadLevel();
    auto* bot = Find<SentryBotActor>("Guard sentry");
    ASSERT_NE(bot, nullptr);
    SentryBotResource* resource = bot->GetSentryBotResource();
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->mDamageLevel1.Get(), nullptr);
    ASSERT_NE(resource->mDamageLevel2.Get(), nullptr);
    ASSERT_NE(bot->GetDamageLevel1Effect(), nullptr);
    ASSERT_NE(bot->GetDamageLevel2Effect(), nullptr);
    EXPECT_EQ(bot->GetDamageLevel1Effect()->GetResource(), resource->mDamageLevel1.Get());
    EXPECT_EQ(bot->GetDamageLevel2Effect()->GetResource(), resource->mDamageLevel2.Get());
    // The smoke rides on the bot.
    EXPECT_EQ(bot->GetDamageLevel1Effect()->GetHierarchyParent(), bot);
    ASSERT_NE(bot->GetEngineSound(), nullptr);
    EXPECT_EQ(bot->GetEngineSound()->GetResourceAttribute(), resource->mEngineSound.Get());
    EXPECT_NE(bot->GetAccelerateSound(), nullptr);
    EXPECT_FLOAT_EQ(resource->mExplosionDamage, 60.0f);
    EXPECT_TRUE(resource->mExplosionParticles != nullptr &&
                resource->mExplosionParticles->GetName() == String("burst"));
}

} // namespace
