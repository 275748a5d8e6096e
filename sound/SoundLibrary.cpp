/*
 * Registers core before the sound classes, some of which derive from it.
 */
#include "sound/SoundLibrary.h"

#include "core/CoreLibrary.h"
#include "core/object/ClassRegistry.h"
#include "sound/SoundRegistration.h"

void RegisterSound()
{
    RegisterCore();
    ClassRegistry::RegisterClasses(kSoundClasses);
}
