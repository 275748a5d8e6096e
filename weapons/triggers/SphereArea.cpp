#include "weapons/triggers/SphereArea.h"

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "weapons/triggers/TriggerManager.h"

DROVMARK_DEFINE_CLASS(SphereArea, Area) {}

void SphereArea::GetBoundingSphere(Sphere& sphere)
{
    const Matrix4x4 world = GetWorldTransform();
    sphere.mCentre = world.GetTranslation();
    sphere.mRadius = world.GetRow3(2).Length() * 0.5f;
}

Entity* SphereArea::FindEntityInside(int32_t mask)
{
    Sphere sphere;
    GetBoundingSphere(sphere);
    Array<Entity*> inside;
    TriggerManager::QueryEntitiesForTrigger(sphere, inside, uint32_t(mask), true);
    return inside.IsEmpty() ? nullptr : inside[0];
}
