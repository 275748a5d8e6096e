#pragma once

#include "ai/AILibrary.h"
#include "ai/agents/AIManager.h"
#include "base/containers/Counted.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"

#include <cstdlib>

// What the AI's fuzzers start from: once, the system object with its reports silenced (a hostile input reports a lot,
// and printing it is most of a run's time) and the AI's classes; per input, the game's AI manager made current.
namespace fuzz_ai
{

inline int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

inline void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    RegisterAI();
    ObjectReferenceTracker::Create();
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
