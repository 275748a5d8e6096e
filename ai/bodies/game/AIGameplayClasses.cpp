#include "ai/bodies/game/AIGameplayClasses.h"

#include "ai/agents/AIClasses.h"
#include "ai/bodies/game/AIManagerZor.h"
#include "core/object/ClassRegistry.h"

namespace
{

// In registration order, ended by null; the bodies, skills and weapon interfaces take their places as they come.
ClassDescriptor* const kGameplayClasses[] = {
    &AIManagerZor::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterGameplayClasses()
{
    RegisterAIClasses();
    ClassRegistry::RegisterClasses(kGameplayClasses);
}
