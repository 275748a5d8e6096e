#include "sound/SoundLibrary.h"

#include "core/object/ClassRegistry.h"
#include "render/RenderLibrary.h"
#include "sound/SoundRegistration.h"

void RegisterSound()
{
    RegisterRender();
    ClassRegistry::RegisterClasses(kSoundClasses);
}
