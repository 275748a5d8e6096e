/*
 * Turns a trigger notification into a script call: it finds the script class by name, then the
 * script object by class and name, and calls the function through that script's own context.
 */
#include "level/triggers/ScriptCallFunction.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"

DROVMARK_DEFINE_CLASS(ScriptCallFunction, TriggeredFunction)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Script Options");
    DROVMARK_ATTRIBUTE(StringAttribute, "ScriptName", DROVMARK_MEMBER(mScriptName), String());
    DROVMARK_ATTRIBUTE(StringAttribute, "Function Name", DROVMARK_MEMBER(mFunctionName), String());
}

ScriptCallFunction::~ScriptCallFunction() = default;

void ScriptCallFunction::OnTriggered(Entity*, Trigger*, int)
{
    // The game's script class lives above this folder: it is found by its registered name.
    ClassDescriptor* scriptClass = ClassRegistry::FindClass(String("DrovMarkScript"));
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (scriptClass == nullptr || database == nullptr)
    {
        // With no registered script class or no database there is nothing to search, and the
        // notification is dropped without a report.
        return;
    }
    // Looked up at each notification, so no reference to the script has to be kept valid in
    // between.
    auto* script = RttiCast<CoreScript>(database->FindObject(scriptClass, mScriptName, String(), true));
    if (script == nullptr)
    {
        return;
    }
    (void)script->GetContext().CallFunction(mFunctionName.GetText());
}
