#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

struct lua_State;
class CheckpointStream;
class CoreObject;

// Work on a script's globals as data: copying values from one state to another, rewiring the object tables that
// refer to an object, and writing the data globals into a checkpoint and reading them back. Object tables (a light
// userdata at key 0) are recognised as objects and never walked into.
//
// The globals hold themselves ("_G") and the libraries' tables, and script tables may refer to each other. The walks
// therefore leave out the libraries' tables (remembered when the state is made) and never follow a table twice, and
// stop below a nesting depth of kMaxScriptTableDepth.

constexpr int kMaxScriptTableDepth = 200;

// Remembers every table that the globals hold now (the globals themselves, string, table, coroutine, ...) as the
// libraries' tables. Called once the libraries are open.
void RememberScriptLibraryTables(lua_State* state);
// Whether the table at the index is one of the libraries' tables.
bool IsScriptLibraryTable(lua_State* state, int index);

// Pushes onto the destination's stack a copy of the source's value at the index and returns true, or pushes nothing
// and returns false when the value cannot be copied (functions, coroutines, userdata blocks). Numbers, strings,
// booleans, nil and light userdata copy as they are; an object table becomes a new object table of the destination
// (nil when its object no longer exists); any other table becomes a new table with a copy of each entry whose key and
// value can be copied. A table met twice is copied once, so shared tables stay shared and cycles stay cycles.
bool CopyScriptValue(lua_State* destination, lua_State* source, int index);

// Every entry of the globals, and of the tables reachable from them, whose value is an object table of the old object
// becomes an object table of the new one, or is removed when the new one is null.
void ReplaceScriptObjectReferences(lua_State* state, CoreObject* oldObject, CoreObject* newObject);

// Writes the globals into the checkpoint: per entry whose key is a number or a string and whose key text is not in
// the exclusions, the key (1 and a float, or 2 and a string index) and the value (1 and a float, 2 and a string
// index, 3 and an object identifier for an object table, 4 and a byte 0 or 1 for false or true, 5 and the table's
// entries for any other table), then the end byte 3. Entries of other values are not written, nor tables met before,
// nor objects that no longer exist. Code 4 was added to the form later: older checkpoints hold no booleans.
void SaveScriptGlobals(lua_State* state, CheckpointStream& stream, const Array<String>& exclusions);

// Reads globals written by SaveScriptGlobals from the checkpoint's bytes at the position, sets them, and moves the
// position past them. Each table comes back as a new table (one held in two places was written in the first place
// only), and an object that no longer exists comes back as nil: its global is cleared, its entry in a table left
// out. A global the save would write (a number, string, boolean, object table or plain table under a number or
// string key whose text is not in the exclusions) that the checkpoint does not hold is cleared: it held nil when the
// checkpoint was taken. Excluded names, functions, the libraries' tables and plain tables held in more than one
// place (the save writes those once) are left as they are. A checkpoint that is cut short or holds a code, string
// index or object identifier it cannot have is reported and refused whole: false, the globals and the position
// unchanged.
[[nodiscard]] bool LoadScriptGlobals(lua_State* state, const CheckpointStream& stream, int& position,
                                     const Array<String>& exclusions = {});
