/*
 * Derives a sphere from the node's world transform at each query and lets TriggerManager find the
 * entities that meet it.
 */
#include "level/SphereArea.h"

#include "base/math/Box.h"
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
    // Row 2 is the z axis with its scale: a length of 4 gives a radius of 2, parents' scale
    // included.
    sphere = Sphere(transform.GetTranslation(), transform.GetRow3(2).Length() * 0.5f);
}

void SphereArea::FindEntities(Array<Entity*>& entities, int32_t mask)
{
    Sphere sphere;
    GetBoundingSphere(sphere);
    TriggerManager::QueryEntitiesForTrigger(sphere, entities, uint32_t(mask), true);
}

Entity* SphereArea::FindEntityInside(int32_t mask)
{
    Array<Entity*> entities;
    FindEntities(entities, mask);
    // With several inside, the query's order decides which one is returned.
    return entities.GetCount() != 0 ? entities[0] : nullptr;
}
