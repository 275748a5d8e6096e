#pragma once

#include "ai/AILibrary.h"
#include "ai/agents/AIManager.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "fuzz/FuzzQuietSystem.h"

#include <cstdlib>

// What the AI's fuzzers start from: once, the system object with its reports silenced (a hostile input reports a lot,
// and printing it is most of a run's time) and the AI's classes; per input, the game's AI manager made current.
namespace fuzz_ai
{

// Once per process, at the first input.
inline void SetupOnce()
{
    static const bool ready = []
    {
        CreateQuietSystem();
        RegisterAI();
        ObjectReferenceTracker::Create();
        return true;
    }();
    (void)ready;
}

// The game's AI manager in the database, current and initialised; a manager that cannot be made is the harness's
// fault, so it aborts.
inline Counted<AIManager> MakeManager(ObjectDatabase* database)
{
    SendCreateCallback created(database);
    Counted<AIManager> manager(RttiCast<AIManager>(ClassRegistry::CreateObjectByName(String("AIManagerZor"), created)));
    if (!manager)
    {
        std::abort();
    }
    AIManager::SetCurrent(manager.Get());
    MsgInit init(nullptr, database);
    manager->OnInit(init);
    return manager;
}

} // namespace fuzz_ai
