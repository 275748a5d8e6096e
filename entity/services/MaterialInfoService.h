#pragma once

#include "core/world/InstalledService.h"

#include <cstdint>

class CoreObject;
class ParticleSystemResource;
class SoundResource;
class String;

// The material information of the level's surfaces as the humanoid movers ask for it: what a collision hit's
// material type means to a walking body. weapons/ implements it (the material information resources) and the start-up
// table installs it; while none is, no surface has a material and the movers walk at the plain speed, silently.
// Main thread only.
class MaterialInfoService : public InstalledService<MaterialInfoService>
{
public:
    virtual ~MaterialInfoService() = default;

    // The material information of the type, null when there is none. A caller that keeps it takes its own reference.
    virtual CoreObject* FindByType(uint16_t type) = 0;
    // The material's "Speed Modifier" of the stance: 4 "Stance.Stand", 2 "Stance.Crouch", 1 "Stance.Prone".
    virtual float GetSpeedModifier(CoreObject* material, int32_t stance) = 0;
    // The resources of the faction of the entity's flag word: the player faction (0x100) first, then the enemy
    // faction (0x200), else null.
    virtual ParticleSystemResource* GetContactParticles(CoreObject* material, uint32_t entityFlags) = 0;
    virtual ParticleSystemResource* GetMovementParticles(CoreObject* material, uint32_t entityFlags) = 0;
    virtual SoundResource* GetMovementSound(CoreObject* material, uint32_t entityFlags) = 0;
    // The material type of the level's material information of the name (compared without regard to case); false
    // when there is none, as everywhere while no lookup knows names.
    virtual bool FindMaterialTypeByName(const String& name, uint16_t& type)
    {
        (void)name;
        (void)type;
        return false;
    }

protected:
    MaterialInfoService() = default;
};
