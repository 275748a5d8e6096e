#include "lighting/LightingManager.h"

#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"

DROVMARK_DEFINE_CLASS(LightingManager, ObjectManager) {}

LightingManager::LightingManager() = default;
LightingManager::~LightingManager() = default;

void LightingManager::AssignLights(RenderView*) {}
void LightingManager::LightDrawable(DrawableObject*) {}
LightingRecord LightingManager::LightBounds(const Box&, bool, DrawableObject*)
{
    return LightingRecord();
}
