#include "sound/SoundRegistration.h"

#include "sound/MuteGroup.h"
#include "sound/SoundResource.h"

ClassDescriptor* const kSoundClasses[] = {
    &MuteGroup::StaticClassDescriptor,
    &SoundResource::StaticClassDescriptor,
    nullptr,
};
