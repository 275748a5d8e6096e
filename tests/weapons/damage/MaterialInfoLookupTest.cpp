#include "weapons/damage/MaterialInfoLookup.h"

#include "collision/resources/CollisionResourceBox.h"
#include "entity/core/EntityFlags.h"
#include "tests/weapons/damage/ImpactTestWorld.h"

namespace
{

class MaterialInfoLookupTest : public ImpactTestWorld
{
};

// The movers find the ground's info among those the level keeps, and move by its modifier for their stance; a stance
// without a modifier, or no info, moves at full speed.
TEST_F(MaterialInfoLookupTest, TheMoversFindTheLevelsInfoAndItsModifierForTheirStance)
{
    // The level's geometry has the ramp's type, so the level keeps its info.
    Create<CollisionResourceBox>()->SetMaterialType(4);
    ZorMaterialInfoResource* ramp = MakeInfo(4, "Ramp");
    ramp->mSpeedModifierStanding = 0.8f;
    ramp->mSpeedModifierCrouched = 0.6f;
    ramp->mSpeedModifierProne = 0.3f;
    ImpactEffects::Instance().PrepareLevel(mDatabase);
    MaterialInfoService& lookup = MaterialInfoLookup::Instance();
    EXPECT_EQ(lookup.FindByType(4), ramp);
    const struct
    {
        int32_t mStance;
        float mFactor;
    } cases[] = {{4, 0.8f}, {2, 0.6f}, {1, 0.3f}, {0, 1.0f}, {3, 1.0f}, {8, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mStance);
        EXPECT_FLOAT_EQ(lookup.GetSpeedModifier(ramp, c.mStance), c.mFactor);
        EXPECT_FLOAT_EQ(lookup.GetSpeedModifier(nullptr, c.mStance), 1.0f);
    }
    // An object that is no material info has no modifier and no resources.
    ParticleSystemResource* notAnInfo = MakeParticles(false);
    EXPECT_FLOAT_EQ(lookup.GetSpeedModifier(notAnInfo, 4), 1.0f);
    EXPECT_EQ(lookup.GetMovementSound(notAnInfo, kEntityUCF), nullptr);
}

TEST_F(MaterialInfoLookupTest, TheResourcesAreThoseOfTheWalkersFaction)
{
    ZorMaterialInfoResource* floor = MakeInfo(1);
    ParticleSystemResource* ucfDust = MakeParticles(false);
    ParticleSystemResource* draskariDust = MakeParticles(false);
    SoundResource* ucfStep = MakeSound("UCF step");
    floor->mPlayerMovementParticles = Counted<ParticleSystemResource>(ucfDust);
    floor->mEnemyMovementParticles = Counted<ParticleSystemResource>(draskariDust);
    floor->mPlayerContactParticles = Counted<ParticleSystemResource>(ucfDust);
    floor->mPlayerMovementSound = Counted<SoundResource>(ucfStep);
    MaterialInfoService& lookup = MaterialInfoLookup::Instance();
    EXPECT_EQ(lookup.GetMovementParticles(floor, kEntityUCF), ucfDust);
    EXPECT_EQ(lookup.GetMovementParticles(floor, kEntityDraskari), draskariDust);
    EXPECT_EQ(lookup.GetContactParticles(floor, kEntityUCF), ucfDust);
    EXPECT_EQ(lookup.GetContactParticles(floor, kEntityDraskari), nullptr);
    EXPECT_EQ(lookup.GetMovementSound(floor, kEntityUCF), ucfStep);
    EXPECT_EQ(lookup.GetMovementParticles(nullptr, kEntityUCF), nullptr);
}

} // namespace
