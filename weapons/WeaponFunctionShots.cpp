// The parts of a shot that trace and hand bullets over: the frame a shot leaves from, the bullets, and the artillery's
// target search. Until the bullet trails and shot traces are in, shots leave along the bullet-origin frame, bullets
// are not handed over (the shot uses no round) and the artillery finds no target.

#include "weapons/WeaponFunctionInstance.h"

#include "base/system/Report.h"

Matrix4x4 WeaponFunctionInstance::ComputeShotFrame()
{
    return mBulletOriginFrame;
}

int32_t WeaponFunctionInstance::FireBullets(const Matrix4x4&)
{
    static bool reported = false;
    if (!reported)
    {
        reported = true;
        ReportUnder("Weapons", "A fire mode would fire bullets, but there are no bullet trails yet: nothing fired");
    }
    return 0;
}

int32_t WeaponFunctionInstance::FindArtilleryTarget(const Matrix4x4& frame, Vector3& target, Vector3& sky)
{
    target = frame.GetTranslation();
    sky = target;
    return 1;
}
