#include "lighting/projectors/ProjectorRegistration.h"

#include "lighting/projectors/Projector.h"
#include "lighting/projectors/ShadowProjector.h"
#include "lighting/projectors/VolumetricBeam.h"

ClassDescriptor* const kProjectorClasses[] = {
    &Projector::StaticClassDescriptor,
    &TextureProjector::StaticClassDescriptor,
    &TextureWindowProjector::StaticClassDescriptor,
    &SpotLightProjector::StaticClassDescriptor,
    &ShadowProjector::StaticClassDescriptor,
    &VolumetricBeam::StaticClassDescriptor,
    nullptr,
};
