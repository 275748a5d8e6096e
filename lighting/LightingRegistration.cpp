/*
 * Gathers the lighting layer's class descriptors in one null-ended table.
 */
#include "lighting/LightingRegistration.h"

#include "lighting/DynamicOmniLight.h"
#include "lighting/FlickerLight.h"
#include "lighting/Light.h"
#include "lighting/Light3DSMax.h"
#include "lighting/LightZone.h"
#include "lighting/LightingManager.h"

// LightingObject stands ahead of the lights that derive from it. A loop over the table has no
// count to go by and stops at the null, so a new entry must go before it.
ClassDescriptor* const kLightingClasses[] = {
    &LightingManager::StaticClassDescriptor,
    &LightingObject::StaticClassDescriptor,
    &Light::StaticClassDescriptor,
    &DirectionalLight::StaticClassDescriptor,
    &OmniLight::StaticClassDescriptor,
    &SpotLight::StaticClassDescriptor,
    &AreaLight::StaticClassDescriptor,
    &BoxLight::StaticClassDescriptor,
    &DynamicOmniLight::StaticClassDescriptor,
    &FlickerLight::StaticClassDescriptor,
    &LightZone::StaticClassDescriptor,
    &Light3DSMax::StaticClassDescriptor,
    &OmniLight3DSMax::StaticClassDescriptor,
    &DirectionalLight3DSMax::StaticClassDescriptor,
    &SpotLight3DSMax::StaticClassDescriptor,
    nullptr,
};
