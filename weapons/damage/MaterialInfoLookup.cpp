/*
 * Answers the movers' questions about a material they hold only as a CoreObject. The getters that
 * take a material pass it through AsInfo and give a neutral answer, full speed or null, when it is
 * not a material info. The finders start from the infos kept for the level. The class holds no
 * state of its own.
 */
#include "weapons/damage/MaterialInfoLookup.h"

#include "base/containers/RttiNode.h"
#include "base/containers/String.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "weapons/damage/MaterialInfo.h"

namespace
{

// The stance codes of the service: 4 standing, 2 crouched, 1 prone.
constexpr int32_t kStand = 4;
constexpr int32_t kCrouch = 2;
constexpr int32_t kProne = 1;

// Folds a null material and an object of another class into one null, so callers need a single
// test.
ZorMaterialInfoResource* AsInfo(CoreObject* material)
{
    return material != nullptr ? RttiCast<ZorMaterialInfoResource>(material) : nullptr;
}

} // namespace

MaterialInfoLookup& MaterialInfoLookup::Instance()
{
    static MaterialInfoLookup instance;
    return instance;
}

CoreObject* MaterialInfoLookup::FindByType(uint16_t type)
{
    return ZorMaterialInfoResource::FindByType(type);
}

// Stance codes are compared whole, not as bits: 2 gives the crouched modifier, but 6 matches no
// case and gives 1.
float MaterialInfoLookup::GetSpeedModifier(CoreObject* material, int32_t stance)
{
    const ZorMaterialInfoResource* info = AsInfo(material);
    if (info == nullptr)
    {
        return 1.0f;
    }
    switch (stance)
    {
        case kStand:
            return info->GetSpeedModifierStanding();
        case kCrouch:
            return info->GetSpeedModifierCrouched();
        case kProne:
            return info->GetSpeedModifierProne();
        default:
            return 1.0f;
    }
}

ParticleSystemResource* MaterialInfoLookup::GetContactParticles(CoreObject* material, uint32_t entityFlags)
{
    const ZorMaterialInfoResource* info = AsInfo(material);
    return info != nullptr ? info->GetContactParticles(entityFlags) : nullptr;
}

ParticleSystemResource* MaterialInfoLookup::GetMovementParticles(CoreObject* material, uint32_t entityFlags)
{
    const ZorMaterialInfoResource* info = AsInfo(material);
    return info != nullptr ? info->GetMovementParticles(entityFlags) : nullptr;
}

SoundResource* MaterialInfoLookup::GetMovementSound(CoreObject* material, uint32_t entityFlags)
{
    const ZorMaterialInfoResource* info = AsInfo(material);
    return info != nullptr ? info->GetMovementSound(entityFlags) : nullptr;
}

bool MaterialInfoLookup::FindMaterialTypeByName(const String& name, uint16_t& type)
{
    ZorMaterialInfoResource* info = ZorMaterialInfoResource::FindByName(name);
    // The database is searched only when no kept info has the name, and there may be no database
    // at all.
    if (info == nullptr && gGlobalContext.mDatabase != nullptr)
    {
        info = AsInfo(gGlobalContext.mDatabase->FindObject(&ZorMaterialInfoResource::StaticClassDescriptor, name,
                                                           String(), false));
    }
    if (info == nullptr)
    {
        return false;
    }
    // The output is written on success only, so on false the caller's value is unchanged.
    type = info->GetMaterialType();
    return true;
}
