#pragma once

#include "core/object/ClassRegistration.h"
#include "core/script/CoreScript.h"

class CoreObject;

// The game's script class: the level scripts (game mode and mission) and the menu scripts are DrovMarkScript objects
// read from their lumps. It adds to a script object only the names of the globals that the game publishes and the
// constants the scripts define for themselves, which a checkpoint of the script's globals leaves out, so that a
// restored script keeps what its own code or the program set.
class DrovMarkScript : public CoreScript
{
    DROVMARK_DECLARE_CLASS(DrovMarkScript)

public:
    DrovMarkScript();
    ~DrovMarkScript() override;
};

// The objects the game publishes into scripts; any may be null (published as nil).
struct ScriptGlobalObjects
{
    CoreObject* mGameInterface = nullptr; // the application object, also published as "gGameSystem"
    CoreObject* mGamePlayInfo = nullptr;
    CoreObject* mMemoryCardInterface = nullptr;
    CoreObject* mMessageQueue = nullptr;
    CoreObject* mLocalizer = nullptr;
    CoreObject* mAIManager = nullptr;
    CoreObject* mMenuMessageQueue = nullptr;
};

// Sets the script's globals "gGameInterface", "gGameSystem", "gGamePlayInfo", "gMCInterface", "gMsgQueue",
// "gLocalizer", "gAIManager" and "gMenuMessageQueue", in that order, overwriting what they held. Nothing for null.
void PublishScriptGlobals(CoreScript* script, const ScriptGlobalObjects& objects);
