/*
 * Defines the table through which the sound layer's classes reach registration; it stores only the
 * addresses of static descriptors, so filling it does not depend on any descriptor having been
 * constructed first.
 */
#include "sound/SoundRegistration.h"

#include "sound/InterleavedSoundStream.h"
#include "sound/MuteGroup.h"
#include "sound/RandomSoundResource.h"
#include "sound/ReverbZone.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include "sound/SoundResource.h"

ClassDescriptor* const kSoundClasses[] = {
    &MuteGroup::StaticClassDescriptor,
    &SoundResource::StaticClassDescriptor,
    &SoundInstance::StaticClassDescriptor,
    &SoundManager::StaticClassDescriptor,
    &RandomSoundResource::StaticClassDescriptor,
    &InterleavedSoundStream::StaticClassDescriptor,
    &ReverbZone::StaticClassDescriptor,
    &ReverbZoneManager::StaticClassDescriptor,
    nullptr,
};
