#include "weapons/triggers/SphereArea.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "weapons/triggers/TriggerManager.h"

DROVMARK_DEFINE_CLASS(SphereArea, Area) {}

SphereArea::~SphereArea() = default;

String SphereArea::GetName() const
{
    return mName.GetLength() != 0 ? mName : Area::GetName();
}

bool SphereArea::SetName(const String& name)
{
    mName = name;
    return true;
}

void SphereArea::GetBoundingSphere(Sphere& sphere)
{
    const Matrix4x4 transform = GetWorldTransform();
    sphere = Sphere(transform.GetTranslation(), transform.GetRow3(2).Length() * 0.5f);
}

void SphereArea::FindEntitiesInside(int32_t mask, Array<Entity*>& out)
{
    Sphere sphere;
    GetBoundingSphere(sphere);
    TriggerManager::QueryEntitiesForTrigger(sphere, out, uint32_t(mask), true);
}

Entity* SphereArea::FindEntityInside(int32_t mask)
{
    Array<Entity*> entities;
    FindEntitiesInside(mask, entities);
    return entities.GetCount() != 0 ? entities[0] : nullptr;
}
