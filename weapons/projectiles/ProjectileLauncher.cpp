#include "weapons/projectiles/ProjectileLauncher.h"

#include "base/system/Report.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cmath>

namespace
{

void ReportOnce(bool& reported, const char* what)
{
    if (!reported)
    {
        reported = true;
        ReportUnder("Weapons", "Fire mode: %s cannot be launched yet", what);
    }
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

ProjectileLauncher& ProjectileLauncher::Instance()
{
    static ProjectileLauncher launcher;
    return launcher;
}

bool ProjectileLauncher::LaunchProjectile(const ProjectileLaunch& launch)
{
    auto* resource = RttiCast<ProjectileResource>(launch.mProjectile);
    if (resource == nullptr)
    {
        ReportUnder("Weapons", "Fire mode: its projectile resource is missing or is no ProjectileResource");
        return false;
    }
    if (!IsFinite(launch.mPosition) || !IsFinite(launch.mVelocity))
    {
        ReportUnder("Weapons", "Fire mode: projectile \"%s\" refused: its launch is not a number",
                    resource->GetName().GetText());
        return false;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    auto* projectile = RttiCast<ProjectileInstance>(resource->CreateInstance(database, true));
    if (projectile == nullptr)
    {
        return false;
    }
    projectile->SetOwner(launch.mOwner);
    // Artillery shells carry no weapon type of their own: theirs stays the projectile's default.
    if (launch.mWeaponType != ProjectileLaunch::kNoWeaponType)
    {
        projectile->SetWeaponType(launch.mWeaponType);
    }
    projectile->Launch(launch.mPosition, launch.mVelocity, launch.mTarget);
    MsgInit init(nullptr, database);
    projectile->SendMessage(init);
    if (launch.mFuseOverride >= 0.0f)
    {
        projectile->SetFuse(launch.mFuseOverride, resource->mSafetyTimer);
    }
    return true;
}

void ProjectileLauncher::FireDesignator(WeaponFunctionInstance*, Entity*, Resource*, const Vector3&, const Vector3&,
                                        float)
{
    static bool reported = false;
    ReportOnce(reported, "designated missiles");
}

void ProjectileLauncher::UpdateDesignator(WeaponFunctionInstance*, Entity*, const Vector3&, const Vector3&,
                                          const Vector3&, float)
{
}

void ProjectileLauncher::StopDesignator(WeaponFunctionInstance*) {}

float ProjectileLauncher::GetDesignationTimeLeft(WeaponFunctionInstance*)
{
    return 0.0f;
}

void ProjectileLauncher::SetLockBeam(WeaponFunctionInstance*, bool, const Vector3&, const Vector3&, Texture*) {}

void ProjectileLauncher::ForgetFireMode(WeaponFunctionInstance*) {}
