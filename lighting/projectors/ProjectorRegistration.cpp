#include "lighting/projectors/ProjectorRegistration.h"

#include "lighting/projectors/Projector.h"

ClassDescriptor* const kProjectorClasses[] = {
    &Projector::StaticClassDescriptor,
    &TextureProjector::StaticClassDescriptor,
    &TextureWindowProjector::StaticClassDescriptor,
    &SpotLightProjector::StaticClassDescriptor,
    nullptr,
};
