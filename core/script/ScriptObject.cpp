#include "core/script/ScriptObject.h"

#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/LiveObjectSet.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "core/script/ScriptContext.h"
#include "core/script/ScriptMethodRecord.h"

#include <cstring>
#include <lua.hpp>

namespace
{
// From an o to the last character of the class name in braces that follows it (the o itself when there is none; the
// end of the signature when the brace is not closed).
const char* SkipClassName(const char* letter)
{
    const char* next = ScriptSignature::SkipClassName(letter + 1);
    return next != nullptr ? next - 1 : letter + std::strlen(letter) - 1;
}

// Converts the script's arguments (positions 2 .. 1 + count) by the signature into the values, calls the method and
// pushes its result. The arguments were checked before: nothing here raises a script error, so the values' strings
// are always destroyed.
int InvokeMethod(lua_State* state, CoreObject* object, const ScriptMethodRecord& record, int count)
{
    ScriptValue values[kMaxScriptMethodArguments];
    int valueCount = 0;
    int position = 2;
    for (const char* letter = record.mArgumentSignature; *letter != 0 && position <= count + 1; ++letter)
    {
        if (!ScriptSignature::IsValueLetter(*letter))
        {
            continue;
        }
        ScriptValue& value = values[valueCount++];
        switch (*letter)
        {
            case 'f':
                value.mFloat = ScriptNumberToFloat(lua_tonumber(state, position));
                break;
            case 'i':
                value.mInt = ScriptNumberToInt(lua_tonumber(state, position));
                break;
            case 'b':
                value.mBool = lua_toboolean(state, position) != 0;
                break;
            case 's':
                if (lua_type(state, position) == LUA_TSTRING || lua_type(state, position) == LUA_TNUMBER)
                {
                    // A number is converted on a copy, so the script's own argument stays a number.
                    lua_pushvalue(state, position);
                    size_t length = 0;
                    const char* text = lua_tolstring(state, -1, &length);
                    value.mText.Assign(text, static_cast<int>(length));
                    lua_pop(state, 1);
                }
                break;
            case 'o':
                if (lua_type(state, position) == LUA_TTABLE)
                {
                    value.mObject = GetScriptTableObject(state, position);
                }
                else if (lua_type(state, position) == LUA_TLIGHTUSERDATA)
                {
                    value.mObject = static_cast<CoreObject*>(lua_touserdata(state, position));
                }
                letter = SkipClassName(letter);
                break;
            case 'p':
                value.mPointer = lua_touserdata(state, position);
                break;
        }
        ++position;
    }

    ScriptValue result;
    record.mMethod(object, values, result);

    switch (record.mResultSignature[0])
    {
        case 'f':
            lua_pushnumber(state, result.mFloat);
            return 1;
        case 'i':
            lua_pushnumber(state, result.mInt);
            return 1;
        case 'b':
            if (result.mBool)
            {
                lua_pushnumber(state, 1);
            }
            else
            {
                lua_pushnil(state);
            }
            return 1;
        case 's':
            lua_pushlstring(state, result.mText.GetText(), static_cast<size_t>(result.mText.GetLength()));
            return 1;
        case 'o':
            return PushScriptObject(state, result.mObject);
        case 'p':
            lua_pushlightuserdata(state, result.mPointer);
            return 1;
        default:
            return 0;
    }
}

// Checks the object arguments: every one that names an object must name one that exists. Returns the script
// position of the first bad argument, or 0; sets whether the signature holds more values than a method can take.
int FindBadObjectArgument(lua_State* state, const ScriptMethodRecord& record, int count, bool& tooLong)
{
    int values = 0;
    int position = 2;
    tooLong = false;
    for (const char* letter = record.mArgumentSignature; *letter != 0; ++letter)
    {
        if (!ScriptSignature::IsValueLetter(*letter))
        {
            continue;
        }
        if (++values > kMaxScriptMethodArguments)
        {
            tooLong = true;
            return 0;
        }
        if (*letter == 'o')
        {
            letter = SkipClassName(letter);
            if (position <= count + 1)
            {
                int type = lua_type(state, position);
                CoreObject* object = nullptr;
                if (type == LUA_TTABLE)
                {
                    object = GetScriptTableObject(state, position);
                }
                else if (type == LUA_TLIGHTUSERDATA)
                {
                    object = static_cast<CoreObject*>(lua_touserdata(state, position));
                }
                else if (type == LUA_TUSERDATA)
                {
                    return position;
                }
                if (object != nullptr && !LiveObjectSet::Contains(object))
                {
                    return position;
                }
            }
        }
        ++position;
    }
    return 0;
}
// The copy of a script string (or number) argument.
String StringArgument(lua_State* state, int position)
{
    lua_pushvalue(state, position);
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    String copy(text, static_cast<int>(length));
    lua_pop(state, 1);
    return copy;
}

// The engine's side of the object functions, kept apart from the functions that may raise script errors, so that no
// script error passes over the engine's own objects.
CoreObject* CreateNamedObject(const String& className, bool named, const String& objectName)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    AddToDatabaseCallback callback(database);
    CoreObject* object = ClassRegistry::CreateObjectByName(className, callback);
    if (object == nullptr)
    {
        return nullptr;
    }
    if (named)
    {
        object->SetName(objectName);
    }
    MsgInit init(nullptr, database);
    object->SendMessage(init);
    return object;
}

CoreObject* FindNamedObject(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    Array<CoreObject*> found;
    database->FindObjects(&CoreObject::StaticClassDescriptor, name, String::Empty, found, true);
    return found.IsEmpty() ? nullptr : found[0];
}
} // namespace

const luaL_Reg kScriptObjectLibrary[] = {{"ceCreateObject", ceCreateObject},
                                         {"ceFindObject", ceFindObject},
                                         {"ceDestroyObject", ceDestroyObject},
                                         {"ceCheckArgs", ceCheckArgs},
                                         {nullptr, nullptr}};

int ceCreateObject(lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isstring(state, 1))
    {
        return 0;
    }
    bool named = lua_gettop(state) >= 2 && lua_isstring(state, 2);
    CoreObject* object =
        CreateNamedObject(StringArgument(state, 1), named, named ? StringArgument(state, 2) : String::Empty);
    return PushScriptObject(state, object);
}

int ceFindObject(lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isstring(state, 1))
    {
        return 0;
    }
    CoreObject* object = FindNamedObject(StringArgument(state, 1));
    return PushScriptObject(state, object);
}

int ceDestroyObject(lua_State* state)
{
    if (lua_type(state, 1) != LUA_TLIGHTUSERDATA)
    {
        return 0;
    }
    auto* object = static_cast<CoreObject*>(lua_touserdata(state, 1));
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr || !LiveObjectSet::Contains(object))
    {
        return 0;
    }
    // A script object that is running (this one, or one whose call led here) would lose its state under its frames.
    CoreScript* script = RttiCast<CoreScript>(object);
    if (script != nullptr && script->GetContext().IsRunning())
    {
        return luaL_error(state, "a script object cannot be destroyed while it runs");
    }
    database->RemoveObject(object);
    return 0;
}

int ceCheckArgs(lua_State*)
{
    return 0;
}

int ceAssert(lua_State* state)
{
    lua_settop(state, 0);
    return 0;
}

void OpenScriptObjectLibrary(lua_State* state)
{
    for (const luaL_Reg* entry = kScriptObjectLibrary; entry->name != nullptr; ++entry)
    {
        lua_pushcfunction(state, entry->func);
        lua_setfield(state, LUA_GLOBALSINDEX, entry->name);
    }
    lua_pushcfunction(state, ceAssert);
    lua_setfield(state, LUA_GLOBALSINDEX, "ceAssert");
}

CoreObject* GetScriptTableObject(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TTABLE)
    {
        return nullptr;
    }
    lua_rawgeti(state, index, 0);
    CoreObject* object =
        lua_type(state, -1) == LUA_TLIGHTUSERDATA ? static_cast<CoreObject*>(lua_touserdata(state, -1)) : nullptr;
    lua_pop(state, 1);
    return object;
}

bool IsScriptObjectTable(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TTABLE)
    {
        return false;
    }
    lua_rawgeti(state, index, 0);
    bool holds = lua_type(state, -1) == LUA_TLIGHTUSERDATA;
    lua_pop(state, 1);
    return holds;
}

int PushScriptObject(lua_State* state, CoreObject* object)
{
    if (object == nullptr)
    {
        return 0;
    }
    CoreClassDescriptor* descriptor = object->GetClassDescriptor();
    const Array<ScriptMethodRecord>& methods = descriptor->GetScriptMethods();
    luaL_checkstack(state, 4, "no room for an object table");
    lua_createtable(state, 0, methods.GetCount() + 1);
    lua_pushlightuserdata(state, object);
    lua_rawseti(state, -2, 0);
    for (int i = 0; i < methods.GetCount(); ++i)
    {
        lua_pushstring(state, methods[i].mName);
        lua_pushnumber(state, i);
        lua_pushlightuserdata(state, descriptor);
        lua_pushcclosure(state, CallScriptMethod, 2);
        lua_rawset(state, -3);
    }
    return 1;
}

int CallScriptMethod(lua_State* state)
{
    // The closure knows its method by index in the table of the class it was made for.
    auto* descriptor = static_cast<CoreClassDescriptor*>(lua_touserdata(state, lua_upvalueindex(2)));
    int index = ScriptNumberToInt(lua_tonumber(state, lua_upvalueindex(1)));
    if (descriptor == nullptr || index < 0 || index >= descriptor->GetScriptMethods().GetCount())
    {
        return luaL_error(state, "a script method closure has lost its method");
    }
    const ScriptMethodRecord& record = descriptor->GetScriptMethods()[index];
    const char* name = record.mName;

    if (lua_type(state, 1) != LUA_TTABLE)
    {
        return luaL_error(state, "method '%s' needs its object: call it as object:%s(...)", name, name);
    }
    CoreObject* object = GetScriptTableObject(state, 1);
    if (object == nullptr)
    {
        return luaL_error(state, "method '%s' is called on a table that holds no object", name);
    }
    if (!LiveObjectSet::Contains(object))
    {
        return luaL_error(state, "method '%s' is called on an object that no longer exists", name);
    }
    if (object->GetClassDescriptor() != descriptor)
    {
        return luaL_error(state, "method '%s' of class %s is called on an object of class %s", name,
                          descriptor->GetName().GetText(), object->GetClassDescriptor()->GetName().GetText());
    }
    int count = lua_gettop(state) - 1;
    bool tooLong = false;
    int bad = FindBadObjectArgument(state, record, count, tooLong);
    if (tooLong)
    {
        return luaL_error(state, "method '%s' has more arguments than a method can take", name);
    }
    if (bad != 0)
    {
        return luaL_error(state, "argument %d of method '%s' is not an object that exists", bad - 1, name);
    }
    return InvokeMethod(state, object, record, count);
}
