#include "core/script/ScriptObject.h"

#include "base/system/Assert.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/LiveObjectSet.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ScriptMethodRecord.h"
#include "core/script/CoreScript.h"
#include "core/script/ScriptContext.h"

#include <cstring>
#include <lua.hpp>
#include <new>

namespace
{
// From an o to the last character of the class name in braces that follows it (the o itself when there is none; the
// end of the signature when the brace is not closed).
const char* SkipClassName(const char* letter)
{
    const char* next = ScriptSignature::SkipClassName(letter + 1);
    return next != nullptr ? next - 1 : letter + std::strlen(letter) - 1;
}

// Copies a script string (or number) argument into the text. A number is converted on a copy, so the script's own
// argument stays a number.
void CopyStringArgument(lua_State* state, int position, String& text)
{
    lua_pushvalue(state, position);
    size_t length = 0;
    const char* characters = lua_tolstring(state, -1, &length);
    text.Assign(characters, static_cast<int>(length));
    lua_pop(state, 1);
}

// The argument values of one call, made one by one as the signature is read, each starting as the value of a
// left-out argument. Making every value a method could take would cost more than the rest of a short call.
class ArgumentValues
{
public:
    ArgumentValues() = default;
    ~ArgumentValues()
    {
        ScriptValue* values = Get();
        for (int i = 0; i < mCount; ++i)
        {
            values[i].~ScriptValue();
        }
    }

    ArgumentValues(const ArgumentValues&) = delete;
    ArgumentValues& operator=(const ArgumentValues&) = delete;

    bool IsFull() const { return mCount == kMaxScriptMethodArguments; }
    ScriptValue& Add()
    {
        DROVMARK_ASSERT(!IsFull());
        return *new (&mSlots[mCount++]) ScriptValue();
    }
    ScriptValue* Get() { return std::launder(reinterpret_cast<ScriptValue*>(mSlots)); }

private:
    struct alignas(ScriptValue) Slot
    {
        unsigned char mBytes[sizeof(ScriptValue)];
    };
    Slot mSlots[kMaxScriptMethodArguments];
    int mCount = 0;
};

// The object an o argument names: key 0's userdata for an object table, the light userdata itself, null for any
// other value. False for an object that no longer exists, and for a userdata block, which names none.
bool ReadObjectArgument(lua_State* state, int position, CoreObject*& object)
{
    switch (lua_type(state, position))
    {
        case LUA_TTABLE:
            object = GetScriptTableObject(state, position);
            break;
        case LUA_TLIGHTUSERDATA:
            object = static_cast<CoreObject*>(lua_touserdata(state, position));
            break;
        case LUA_TUSERDATA:
            return false;
        default:
            object = nullptr;
            return true;
    }
    return object == nullptr || LiveObjectSet::Contains(object);
}

// Pushes the result by the first letter of the result signature; the number of values pushed.
int PushResult(lua_State* state, char letter, const ScriptValue& result)
{
    switch (letter)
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

// Why the arguments of a call were refused: kArgumentsFit, kTooManyArguments, or the script position of an o argument
// that names no object that exists.
constexpr int kArgumentsFit = 0;
constexpr int kTooManyArguments = -1;

// Converts the script's arguments (positions 2 .. last) by the signature, calls the method and pushes its result;
// the number of values pushed. Arguments that cannot be converted leave `refusal` set and call nothing. Script
// errors are the caller's to raise once the values are gone: one raised here would skip their destructors.
[[gnu::always_inline]] inline int InvokeMethod(lua_State* state, CoreObject* object, const ScriptMethodRecord& record,
                                               int last, int& refusal)
{
    ArgumentValues arguments;
    int position = 2;
    for (const char* letter = record.mArgumentSignature; *letter != 0; ++letter)
    {
        if (!ScriptSignature::IsValueLetter(*letter))
        {
            continue;
        }
        if (arguments.IsFull())
        {
            refusal = kTooManyArguments;
            return 0;
        }
        ScriptValue& value = arguments.Add();
        if (position > last)
        {
            // Left out by the script: the value stays as made.
            if (*letter == 'o')
            {
                letter = SkipClassName(letter);
            }
            continue;
        }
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
                    CopyStringArgument(state, position, value.mText);
                }
                break;
            case 'o':
                if (!ReadObjectArgument(state, position, value.mObject))
                {
                    refusal = position;
                    return 0;
                }
                letter = SkipClassName(letter);
                break;
            default:
                value.mPointer = lua_touserdata(state, position);
                break;
        }
        ++position;
    }

    ScriptValue result;
    record.mMethod(object, arguments.Get(), result);
    return PushResult(state, record.mResultSignature[0], result);
}

// The copy of a script string (or number) argument.
String StringArgument(lua_State* state, int position)
{
    String copy;
    CopyStringArgument(state, position, copy);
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
        // The index rides as a light userdata: it is read back on every call, faster than a number.
        lua_pushlightuserdata(state, reinterpret_cast<void*>(static_cast<uintptr_t>(i)));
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
    const auto index = reinterpret_cast<uintptr_t>(lua_touserdata(state, lua_upvalueindex(1)));
    if (descriptor == nullptr || index >= static_cast<uintptr_t>(descriptor->GetScriptMethods().GetCount()))
    {
        return luaL_error(state, "a script method closure has lost its method");
    }
    const ScriptMethodRecord& record = descriptor->GetScriptMethods()[static_cast<int>(index)];
    const char* name = record.mName;

    int last = lua_gettop(state);
    if (lua_type(state, 1) != LUA_TTABLE)
    {
        return luaL_error(state, "method '%s' needs its object: call it as object:%s(...)", name, name);
    }
    // Key 0 stays above the arguments: the results are pushed above it, and only they are returned. A userdata block
    // there is never a live object's address, so its kind is asked only to tell the failures apart.
    lua_rawgeti(state, 1, 0);
    auto* object = static_cast<CoreObject*>(lua_touserdata(state, -1));
    if (!LiveObjectSet::Contains(object))
    {
        if (lua_type(state, -1) != LUA_TLIGHTUSERDATA || object == nullptr)
        {
            return luaL_error(state, "method '%s' is called on a table that holds no object", name);
        }
        return luaL_error(state, "method '%s' is called on an object that no longer exists", name);
    }
    if (object->GetClassDescriptor() != descriptor)
    {
        return luaL_error(state, "method '%s' of class %s is called on an object of class %s", name,
                          descriptor->GetName().GetText(), object->GetClassDescriptor()->GetName().GetText());
    }

    int refusal = kArgumentsFit;
    int results = InvokeMethod(state, object, record, last, refusal);
    if (refusal == kTooManyArguments)
    {
        return luaL_error(state, "method '%s' has more arguments than a method can take", name);
    }
    if (refusal != kArgumentsFit)
    {
        return luaL_error(state, "argument %d of method '%s' is not an object that exists", refusal - 1, name);
    }
    return results;
}
