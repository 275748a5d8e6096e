/*
 * Registers the script class, gives each new script its list of globals to leave out of a save,
 * and sets the game's objects as globals in a script. The two halves meet only through the names:
 * a global published below is left out of a save only if the list holds the same spelling.
 */
#include "game/script/DrovMarkScript.h"

DROVMARK_DEFINE_CLASS(DrovMarkScript, CoreScript)
{
    DROVMARK_CLASS_FLAGS(1);
}

namespace
{
// The published objects, and the constants that the scripts define for themselves; "gMenuMessageQueue" is not
// among them.
constexpr const char* kExcludedGlobals[] = {
    "gGameInterface",
    "gGameSystem",
    "gGamePlayInfo",
    "gMCInterface",
    "gAIManager",
    "gMsgQueue",
    "gLocalizer",
    "GAME_SINGLE_PLAYER",
    "GAME_MULTI_PLAYER_SPLIT_SCREEN",
    "GAME_MULTI_PLAYER_SERVER",
    "GAME_MULTI_PLAYER_CLIENT",
    "PLAYER",
    "PLAYERS",
    "CORWELL",
    "KOVRA",
    "VELNIR",
    "YRSEL",
    "BUDDIES",
    "RETRY_LEVEL",
    "BACK_TO_MENU",
    "TO_NEXT_LEVEL",
    "STATUS_LOST",
    "STATUS_WON",
    "STATUS_TOBECONTINUED",
    "PRIMARY_OBJECTIVE",
    "SECONDARY_OBJECTIVE",
    "OBJECTIVE_ACTIVE",
    "OBJECTIVE_FAILED",
    "OBJECTIVE_SUCCEEDED",
    "TRUE",
    "FALSE",
};
// Seven published objects and 24 constants; a change to the list must change this count too.
static_assert(sizeof(kExcludedGlobals) / sizeof(kExcludedGlobals[0]) == 31);
} // namespace

DrovMarkScript::DrovMarkScript()
{
    // The exclusions are added to the script object itself, so every new script needs this loop.
    for (const char* name : kExcludedGlobals)
    {
        AddSaveExclusion(String(name));
    }
}

DrovMarkScript::~DrovMarkScript() = default;

void PublishScriptGlobals(CoreScript* script, const ScriptGlobalObjects& objects)
{
    if (script == nullptr)
    {
        return;
    }
    script->SetGlobalObject(String("gGameInterface"), objects.mGameInterface);
    script->SetGlobalObject(String("gGameSystem"), objects.mGameInterface);
    script->SetGlobalObject(String("gGamePlayInfo"), objects.mGamePlayInfo);
    script->SetGlobalObject(String("gMCInterface"), objects.mMemoryCardInterface);
    script->SetGlobalObject(String("gMsgQueue"), objects.mMessageQueue);
    script->SetGlobalObject(String("gLocalizer"), objects.mLocalizer);
    script->SetGlobalObject(String("gAIManager"), objects.mAIManager);
    // The one name published here that the constructor does not exclude.
    script->SetGlobalObject(String("gMenuMessageQueue"), objects.mMenuMessageQueue);
}
