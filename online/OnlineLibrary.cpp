#include "online/OnlineLibrary.h"

#include "core/object/ClassRegistry.h"
#include "online/records/PersistentScriptGlobals.h"
#include "ui/UILibrary.h"

namespace
{

ClassDescriptor* const kOnlineClasses[] = {
    &PersistentScriptGlobals::StaticClassDescriptor,
    nullptr,
};

} // namespace

void RegisterOnline()
{
    static bool sRegistered = false;
    if (sRegistered)
    {
        return;
    }
    sRegistered = true;
    RegisterUI();
    ClassRegistry::RegisterClasses(kOnlineClasses);
}
