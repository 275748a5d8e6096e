/*
 * Lists the projector classes for registration as one null-ended array; a new class goes in ahead
 * of the closing null.
 */
#include "lighting/projectors/ProjectorRegistration.h"

#include "lighting/projectors/Projector.h"
#include "lighting/projectors/ShadowProjector.h"

ClassDescriptor* const kProjectorClasses[] = {
    &Projector::StaticClassDescriptor,
    &TextureProjector::StaticClassDescriptor,
    &TextureWindowProjector::StaticClassDescriptor,
    &SpotLightProjector::StaticClassDescriptor,
    &ShadowProjector::StaticClassDescriptor,
    nullptr,
};
