/*
 * Answers which entities meet a sphere read from the node's world transform at every call, so no
 * shape is stored that a moved node could leave out of date. Both searches rest on
 * GetBoundingSphere and the trigger manager's query.
 */
#include "weapons/triggers/SphereArea.h"

#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "weapons/triggers/TriggerManager.h"

DROVMARK_DEFINE_CLASS(SphereArea, Area) {}

SphereArea::~SphereArea() = default;

void SphereArea::GetBoundingSphere(Sphere& sphere)
{
    const Matrix4x4 transform = GetWorldTransform();
    // A z axis of length 3 gives a radius of 1.5.
    sphere = Sphere(transform.GetTranslation(), transform.GetRow3(2).Length() * 0.5f);
}

void SphereArea::FindEntities(Array<Entity*>& out, int32_t mask)
{
    Sphere sphere;
    GetBoundingSphere(sphere);
    TriggerManager::QueryEntitiesForTrigger(sphere, out, uint32_t(mask), true);
}

Entity* SphereArea::FindFirstEntity(int32_t mask)
{
    Array<Entity*> entities;
    FindEntities(entities, mask);
    return entities.GetCount() != 0 ? entities[0] : nullptr;
}
