#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"
#include "core/script/ScriptContext.h"

class CheckpointStream;
class CoreStreamReader;
class MsgInit;
class Stream;

// The context kind of script objects: beside the libraries of every context, the object functions (ceCreateObject,
// ceFindObject, ceDestroyObject, ceCheckArgs) and ceAssert; objects reach its scripts as object tables.
class CoreScriptContext : public ScriptContext
{
public:
    void OpenLibraries(lua_State* state) override;
    // The object's table; a light userdata holding null for no object.
    void PushObject(CoreObject* object) override;
};

// The engine object that holds one compiled script: the game-mode, mission and menu scripts are script objects loaded
// from object files. Its "Script" attribute is the script's source text; its own block in an object record carries
// the compiled chunk. The game system works on its globals: it publishes objects under names, copies values between
// the level's scripts, saves the data globals into checkpoints and rewires references to replaced objects.
class CoreScript : public CoreObject
{
    DROVMARK_DECLARE_CLASS(CoreScript)

public:
    CoreScript();
    ~CoreScript() override;

    // The own name when it is not empty, else the class's name.
    String GetName() const override;
    // Keeps the name (also the empty one); true.
    bool SetName(const String& name) override;
    bool HasOwnName() const override;
    // The attributes' references, then every object table of the old object in the globals and the tables reachable
    // from them becomes one of the new object (or is removed, for null).
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;

    // The script block of the object's record, read by ReadScriptBlock with the reader's string table. A spoilt block
    // or a refused chunk costs only the script: it is reported, the context is left empty (every call into it fails)
    // and the rest of the file loads. The reader's position is then at the end of the object's block, since where the
    // script block ended cannot be known.
    void ReadBinary(CoreStreamReader& reader) override;

    // Reads the class's own block of an object record from the block stream, with the file's string table: the
    // context block (ScriptContext::Load), then, aligned to 4, the index of the context's name in the string table,
    // aligned to 4. False, with a report, when the block is spoilt or its chunk refused.
    [[nodiscard]] bool ReadScriptBlock(Stream& block, const Array<String>& strings);

    // Sets the global to the object's table, or to nil for null.
    void SetGlobalObject(const String& name, CoreObject* object);
    // Copies the source script's global of that name into this script's (CopyScriptValue); a function is left as it
    // was here. False when either script has no Lua state or the name is empty.
    bool CopyGlobal(CoreScript* source, const String& name);
    // Writes the data globals into the checkpoint, leaving out the names of the exclusion list ("_VERSION").
    void SaveGlobals(CheckpointStream& stream);
    // Sets the globals saved in the checkpoint at the position, clears the data globals it does not hold (but for the
    // exclusion list's) and moves the position past them (LoadScriptGlobals). False, with a report, for a spoilt
    // checkpoint; false without a Lua state.
    [[nodiscard]] bool LoadGlobals(const CheckpointStream& stream, int& position);

    ScriptContext& GetContext() { return mContext; }
    const Array<String>& GetSaveExclusions() const { return mSaveExclusions; }

    // The "Script" attribute: the context's source. A write resets the context and makes the text its source, except
    // the re-application at MsgInit (reason 1), so that a chunk loaded from the object file stays.
    String GetScriptSource() const;
    void SetScriptSource(const String& text, int reason);

protected:
    // Names that derived script classes add to the exclusion list, after "_VERSION".
    void AddSaveExclusion(const String& name) { mSaveExclusions.Add(name); }

private:
    CoreScriptContext mContext;
    String mName;
    Array<String> mSaveExclusions;
};

// Registers the script classes (CoreScript, ScriptMessageQueue, ScriptMessage, DelayedScriptMessage) with the class
// registry and sets the script error callback to one that does nothing.
void RegisterScriptClasses();
