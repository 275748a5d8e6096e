#include "game/GameLibrary.h"

#include "core/object/ClassRegistry.h"
#include "game/GameSystemClasses.h"
#include "game/description/GamePlayInfo.h"
#include "game/script/DrovMarkScript.h"
#include "game/sound/ScriptAmbientStream.h"
#include "game/sound/ScriptSound.h"
#include "game/system/DeadObject.h"
#include "game/system/GameSystem.h"
#include "game/text/Localizer.h"
#include "level/LevelLibrary.h"
#include "render/text/Typeface.h"

namespace
{

// After the game system's list, the classes the application object's creation names last, ended by null (the
// per-topic localizer among them). Those of the list are registered already and keep their entries.
ClassDescriptor* const kGameClasses[] = {
    &GameSystem::StaticClassDescriptor,          &DeadObject::StaticClassDescriptor,
    &GamePlayInfo::StaticClassDescriptor,        &DrovMarkScript::StaticClassDescriptor,
    &Localizer::StaticClassDescriptor,           &Typeface::StaticClassDescriptor,
    &TypefaceStyle::StaticClassDescriptor,       &ScriptSound::StaticClassDescriptor,
    &ScriptAmbientStream::StaticClassDescriptor, nullptr,
};

} // namespace

void RegisterGameClasses()
{
    // The engine's classes and the game event messages come with the level library (the cameras) and those beneath
    // it.
    RegisterLevel();
    RegisterGameSystemClasses();
    // A class registered again keeps its entry: the registry answers false and reports nothing.
    ClassRegistry::RegisterClasses(kGameClasses);
}
