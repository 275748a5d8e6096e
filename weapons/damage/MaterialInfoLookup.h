#pragma once

#include "entity/services/MaterialInfoService.h"

// The level's material infos as the humanoid movers ask for them: the infos the impact effects keep for the level
// (ImpactEffects::PrepareLevel), found by material type, and their speed modifiers and faction resources. Start-up
// installs the one instance. Main thread only.
class MaterialInfoLookup : public MaterialInfoService
{
public:
    static MaterialInfoLookup& Instance();

    CoreObject* FindByType(uint16_t type) override;
    // A stance the infos have no modifier for, or an object that is no material info, moves at full speed (1).
    float GetSpeedModifier(CoreObject* material, int32_t stance) override;
    ParticleSystemResource* GetContactParticles(CoreObject* material, uint32_t entityFlags) override;
    ParticleSystemResource* GetMovementParticles(CoreObject* material, uint32_t entityFlags) override;
    SoundResource* GetMovementSound(CoreObject* material, uint32_t entityFlags) override;
    // The kept infos first; a level whose infos are not prepared yet is searched in its object database.
    bool FindMaterialTypeByName(const String& name, uint16_t& type) override;
};
