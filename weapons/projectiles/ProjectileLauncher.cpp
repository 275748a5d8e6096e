/*
 * Turns a fire mode's shot into a projectile, or passes it to a laser designator kept for that
 * fire mode. LaunchProjectile checks the request, creates the projectile and sets it up in a fixed
 * order around the init message. The designator calls share mDesignators, which maps each fire
 * mode to a counted designator: FireDesignator fills it on the first shot, the update, stop and
 * time queries only look it up, and the two Forget methods empty it from either side.
 */
#include "weapons/projectiles/ProjectileLauncher.h"

#include "base/system/Report.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/services/LaserDesignatorService.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/devices/LaserDesignator.h"
#include "weapons/projectiles/ProjectileInstance.h"
#include "weapons/projectiles/ProjectileResource.h"

#include <cmath>

namespace
{

// One NaN or infinite component is enough to refuse a launch, since it would spread through every
// later position and trace.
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

// Returns true only once the projectile is launched and initialised. A wrong resource or a launch
// that is not finite is refused before anything is created.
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
    // Before the init message, because OnInit reads the velocity and position set here.
    projectile->Launch(launch.mPosition, launch.mVelocity, launch.mTarget);
    MsgInit init(nullptr, database);
    projectile->SendMessage(init);
    // After the init message, which loads the resource's timers and would overwrite this one. A
    // negative override keeps the resource's fuse, while 0 makes the projectile go off in its
    // first step.
    if (launch.mFuseOverride >= 0.0f)
    {
        projectile->SetFuse(launch.mFuseOverride, resource->mSafetyTimer);
    }
    return true;
}

LaserDesignatorInstance* ProjectileLauncher::FindDesignator(WeaponFunctionInstance* fireMode) const
{
    // Looked up with find, so that asking about an unknown fire mode does not add an empty entry.
    const auto found = mDesignators.find(fireMode);
    return found != mDesignators.end() ? found->second.Get() : nullptr;
}

// Searches by value, since the map is keyed by fire mode. The iterator continues from what erase
// returns, as the erased one is no longer valid.
void ProjectileLauncher::ForgetDesignator(LaserDesignatorInstance* designator)
{
    for (auto it = mDesignators.begin(); it != mDesignators.end();)
    {
        it = it->second.Get() == designator ? mDesignators.erase(it) : std::next(it);
    }
}

// Creates the designator on the first shot and reuses it afterwards. A failed creation is not
// stored, so the next shot tries and reports again.
void ProjectileLauncher::FireDesignator(WeaponFunctionInstance* fireMode, Entity* holder, Resource* projectile,
                                        const Vector3& position, const Vector3& direction, float speed)
{
    if (fireMode == nullptr)
    {
        return;
    }
    LaserDesignatorInstance* designator = FindDesignator(fireMode);
    if (designator == nullptr)
    {
        WeaponFunctionResource* resource = fireMode->GetResource();
        CoreObject* made = LaserDesignatorInstance::Service().CreateDesignator(
            resource != nullptr ? resource->mLaserDesignator.Get() : nullptr, gGlobalContext.mDatabase);
        designator = made != nullptr ? RttiCast<LaserDesignatorInstance>(made) : nullptr;
        if (designator == nullptr)
        {
            ReportUnder("Weapons", "Fire mode: its \"Laser designator\" is missing or is no LaserDesignatorResource");
            return;
        }
        mDesignators[fireMode].Reset(designator);
    }
    designator->Fire(holder, projectile, position, direction, speed);
}

// Does not create a designator: until the fire mode has fired one, this does nothing.
void ProjectileLauncher::UpdateDesignator(WeaponFunctionInstance* fireMode, Entity* holder, const Vector3& origin,
                                          const Vector3& muzzle, const Vector3& forward, float dt)
{
    if (LaserDesignatorInstance* designator = FindDesignator(fireMode))
    {
        designator->Update(holder, origin, muzzle, forward, dt);
    }
}

void ProjectileLauncher::StopDesignator(WeaponFunctionInstance* fireMode)
{
    if (LaserDesignatorInstance* designator = FindDesignator(fireMode))
    {
        designator->Stop();
    }
}

float ProjectileLauncher::GetDesignationTimeLeft(WeaponFunctionInstance* fireMode)
{
    LaserDesignatorInstance* designator = FindDesignator(fireMode);
    return designator != nullptr ? designator->GetRemainingTime() : 0.0f;
}

// The local counted reference keeps the designator alive after its entry is erased, up to the end
// of this call. When there is no database, or it is being cleared, only the reference is let go.
void ProjectileLauncher::ForgetFireMode(WeaponFunctionInstance* fireMode)
{
    const auto found = mDesignators.find(fireMode);
    if (found == mDesignators.end())
    {
        return;
    }
    // Out of the map first: leaving the database comes back here through ForgetDesignator.
    Counted<LaserDesignatorInstance> designator = found->second;
    mDesignators.erase(found);
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (designator && database != nullptr && !database->IsClearing() && database->Contains(designator.Get()))
    {
        database->RemoveObject(designator.Get());
    }
}
