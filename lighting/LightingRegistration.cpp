#include "lighting/LightingRegistration.h"

#include "lighting/DynamicOmniLight.h"
#include "lighting/FlickerLight.h"
#include "lighting/Light.h"
#include "lighting/LightZone.h"
#include "lighting/LightingManager.h"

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
    nullptr,
};
