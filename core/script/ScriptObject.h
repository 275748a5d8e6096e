#pragma once

struct lua_State;
struct luaL_Reg;
class CoreObject;

// Engine objects inside scripts. A script sees an object as a table: key 0 holds a light userdata with the object's
// address, and every script method of the object's class is a field named after the method, a closure of
// CallScriptMethod over the method's index in the class's script-method table. A new table is built each time an
// object is pushed, so two tables of one object are different tables with the same userdata at key 0. When a class
// has two methods of one name (different argument signatures), the later one in table order is the one named.
//
// Scripts hold no reference on the objects: a table outlives its object when the object is destroyed. A method call
// therefore checks, before it converts anything, that its first argument is an object table (a call with '.' in
// place of ':' passes something else), that the object still exists and that it is of the class whose method table
// the closure came from; any failure is a script error, never a call.
//
// Arguments are converted by the letters of the method's argument signature, from the second script argument on:
//   f  a number, as float (0 for a value that is no number)
//   i  a number, truncated toward zero and clamped to the int range (0 for a value that is no number)
//   b  true unless the value is nil or false
//   s  a string or number as text; any other value gives ""
//   o  an object table or the userdata at its key 0: the object; nil, other values and tables without an object give
//      null. A class name in braces after the letter is skipped; the method receives the object cast to its
//      parameter's class (null when it is not of it). An object that no longer exists, or a userdata that names no
//      object, is a script error.
//   p  a userdata's pointer (null for anything else)
// Script arguments beyond the signature are ignored; letters without a script argument give 0, false, "" or null.
// The result goes back by the first letter of the result signature: f and i as numbers, b as 1 or nil, s as a
// string, o as the object's table (nothing for null), p as a light userdata, and nothing without a result.

// Pushes the object's table and returns 1; pushes nothing and returns 0 for null.
int PushScriptObject(lua_State* state, CoreObject* object);

// The C function behind every method closure.
int CallScriptMethod(lua_State* state);

// The object of the object table at the index: its key 0's light userdata; null for anything else. Whether the object
// still exists is not checked.
CoreObject* GetScriptTableObject(lua_State* state, int index);

// Whether the value at the index is an object table (a table holding a light userdata at key 0).
bool IsScriptObjectTable(lua_State* state, int index);

// The object functions of script objects' states (ceCreateObject, ceFindObject, ceDestroyObject, ceCheckArgs, in this
// order, ended by a null pair), and the global ceAssert. They work on the current object database.
//
//   ceCreateObject(class name [, object name]): creates an object of the class into the current database (it receives
//     MsgCreate), names it when a name is given, sends it MsgInit and returns its table; nothing for an unknown class.
//   ceFindObject(name): the table of the first object of that exact name in the current database, or nothing.
//   ceDestroyObject(userdata at key 0 of an object table): removes the object from the current database; any other
//     argument (an object table included), or an object that no longer exists, does nothing. A script object whose
//     script is running is not removed: that is a script error.
//   ceCheckArgs(...): does nothing.
//   ceAssert(...): empties the stack and does nothing else.
extern const luaL_Reg kScriptObjectLibrary[];
int ceCreateObject(lua_State* state);
int ceFindObject(lua_State* state);
int ceDestroyObject(lua_State* state);
int ceCheckArgs(lua_State* state);
int ceAssert(lua_State* state);

// Sets the object functions and ceAssert as globals of the state.
void OpenScriptObjectLibrary(lua_State* state);
