/*
 * Gives a decal mark its colour by gathering the lights around its box and evaluating them along
 * its normal.
 */
#include "lighting/DecalLighting.h"

#include "lighting/LightingManager.h"
#include "mesh/decal/DecalInstance.h"
#include "mesh/drawable/RenderView.h"

Colour LightDecal(RenderView* view, const Box& worldBox, const Vector3& worldNormal)
{
    if (view == nullptr || view->mLightingManager == nullptr)
    {
        return Colour(DecalInstance::kUnlitColour);
    }
    // Local to the call, so no light gathered for one mark carries over to the next.
    LightingRecord record;
    view->mLightingManager->AssignLightsToBox(worldBox, record);
    return LightingManager::EvaluateLightColour(record, worldNormal);
}

void InstallDecalLighting()
{
    DecalInstance::SetLightColourHook(&LightDecal);
}
