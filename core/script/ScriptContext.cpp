#include "core/script/ScriptContext.h"

#include "base/containers/Array.h"
#include "base/containers/TextUtilities.h"
#include "base/files/Stream.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/Heap.h"
#include "core/script/ScriptChunk.h"
#include "core/script/ScriptGlobals.h"
#include "core/script/ScriptLibrary.h"
#include "core/script/ScriptObject.h"
#include "host/system/HostReport.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

ScriptErrorCallbackFunction ScriptErrorCallback = nullptr;

// Counts a call into the context's state while it is under way.
class ScriptCallGuard
{
public:
    explicit ScriptCallGuard(ScriptContext* context) : mContext(context) { ++mContext->mRunning; }
    ~ScriptCallGuard() { --mContext->mRunning; }

    ScriptCallGuard(const ScriptCallGuard&) = delete;
    ScriptCallGuard& operator=(const ScriptCallGuard&) = delete;

private:
    ScriptContext* mContext;
};

namespace
{
constexpr const char* kChunkName = "=CoreScript";
constexpr const char* kErrorMessageGlobal = "_ERRORMESSAGE";
constexpr const char* kDebugContextGlobal = "_VUSKScriptDebugContext";
// The registry names of the debug context's metatable, which stands for its tag, and of the last text result.
constexpr const char* kDebugContextType = "VUSKScriptDebugContext";
constexpr const char* kTextResultKey = "CoreScriptTextResult";
// The tag of the debug context: the first one a state makes.
constexpr uint32_t kDebugContextTag = 1;
// Tables nested deeper than this are not written out by ScriptValueToString.
constexpr int kMaxTextDepth = 64;

void Report(const char* text)
{
    ReportUnder("ScriptContext", "%s", text);
}

// Script states take their memory from the engine's heap.
void* AllocateForScript(void*, void* block, size_t, size_t size)
{
    if (size == 0)
    {
        Heap::Free(block);
        return nullptr;
    }
    return Heap::Reallocate(block, size);
}

// Every entry into a state is protected; an error outside one means an engine entry is not, which is fatal.
int ScriptPanic(lua_State* state)
{
    const char* text = lua_tostring(state, -1);
    if (gSystem)
    {
        gSystem->FatalErrorF("Script error outside a protected call: %s", text ? text : "(no message)");
    }
    DebugConsolePrint("(FatalError) Script error outside a protected call\n");
    std::exit(1);
}

// The message handler of the engine's protected calls: the error hook's work, then the message stays the error.
int CallErrorHandler(lua_State* state)
{
    ScriptErrorHandler(state);
    lua_settop(state, 1);
    return 1;
}

// Finds the name of a global holding the function at the index (a table walk, without following anything).
bool FindGlobalName(lua_State* state, int index, String& name)
{
    if (!lua_checkstack(state, 3))
    {
        return false;
    }
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0)
    {
        if (lua_type(state, -2) == LUA_TSTRING && lua_rawequal(state, -1, index))
        {
            size_t length = 0;
            const char* text = lua_tolstring(state, -2, &length);
            name.Assign(text, static_cast<int>(length));
            lua_pop(state, 2);
            return true;
        }
        lua_pop(state, 1);
    }
    return false;
}

// Appends the text of the value at an absolute index. `visited` is the index of a table of the tables being listed.
void ValueToText(lua_State* state, int index, int indent, int depth, int visited, String& text)
{
    switch (lua_type(state, index))
    {
        case LUA_TNONE:
            text += "no value";
            break;
        case LUA_TNIL:
            text += "nil";
            break;
        case LUA_TBOOLEAN:
            text += lua_toboolean(state, index) ? "true" : "false";
            break;
        case LUA_TNUMBER:
        {
            String number;
            FloatToText(ScriptNumberToFloat(lua_tonumber(state, index)), number);
            text += number;
            break;
        }
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* characters = lua_tolstring(state, index, &length);
            text.Append(characters, static_cast<int>(length));
            break;
        }
        case LUA_TLIGHTUSERDATA:
        case LUA_TUSERDATA:
        {
            uint32_t tag = GetScriptUserdataTag(state, index);
            void* pointer = lua_touserdata(state, index);
            // The debug context's block holds the context's address.
            if (tag == kDebugContextTag)
            {
                pointer = *static_cast<void**>(pointer);
            }
            text.AppendFormat("Userdata 0x%08" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
            if (tag != 0)
            {
                text.AppendFormat(" (tag=0x%08X)", tag);
            }
            break;
        }
        case LUA_TTABLE:
        {
            text += "Table:\n";
            // A table met again inside itself (the globals hold themselves) lists nothing the second time.
            if (depth >= kMaxTextDepth || !lua_checkstack(state, 4))
            {
                break;
            }
            lua_pushvalue(state, index);
            lua_rawget(state, visited);
            bool seen = !lua_isnil(state, -1);
            lua_pop(state, 1);
            if (seen)
            {
                break;
            }
            lua_pushvalue(state, index);
            lua_pushboolean(state, 1);
            lua_rawset(state, visited);
            lua_pushnil(state);
            while (lua_next(state, index) != 0)
            {
                int value = lua_gettop(state);
                text += String(' ', indent);
                text += "[";
                ValueToText(state, value - 1, indent + 3, depth + 1, visited, text);
                text += "]: ";
                ValueToText(state, value, indent + 3, depth + 1, visited, text);
                text += "\n";
                lua_pop(state, 1);
            }
            break;
        }
        case LUA_TFUNCTION:
        {
            text += lua_iscfunction(state, index) ? "[C++]" : "[LUA]";
            String name;
            if (FindGlobalName(state, index, name))
            {
                text += " ";
                text += name;
            }
            break;
        }
        default:
            text += lua_typename(state, lua_type(state, index));
            break;
    }
}

// The text of the error value at the index.
String ErrorText(lua_State* state, int index)
{
    if (lua_type(state, index) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return String(text, static_cast<int>(length));
    }
    return ScriptValueToString(state, index);
}

void PushArguments(ScriptContext* context, lua_State* state, const char* signature, va_list* list)
{
    va_list& arguments = *list;
    for (const char* letter = signature; *letter != 0; ++letter)
    {
        switch (*letter)
        {
            case 'b':
                if (va_arg(arguments, int) != 0)
                {
                    lua_pushnumber(state, 1);
                }
                else
                {
                    lua_pushnil(state);
                }
                break;
            case 'd':
            case 'i':
            case 'n':
                lua_pushnumber(state, va_arg(arguments, int));
                break;
            case 'f':
                lua_pushnumber(state, static_cast<float>(va_arg(arguments, double)));
                break;
            case 'o':
                context->PushObject(va_arg(arguments, CoreObject*));
                // A class name in braces names the object's class for the reader; it is no argument.
                if (letter[1] == '{')
                {
                    const char* close = std::strchr(letter, '}');
                    letter = close != nullptr ? close : letter + std::strlen(letter) - 1;
                }
                break;
            case 'p':
                lua_pushlightuserdata(state, va_arg(arguments, void*));
                break;
            case 's':
                lua_pushstring(state, va_arg(arguments, const char*));
                break;
            default:
                va_arg(arguments, int);
                lua_pushnil(state);
                break;
        }
    }
}

bool StoreResult(lua_State* state, char letter, void* result)
{
    switch (letter)
    {
        case 'b':
            *static_cast<uint8_t*>(result) = lua_toboolean(state, -1) ? 1 : 0;
            return true;
        case 'd':
        case 'i':
        case 'n':
            *static_cast<int32_t*>(result) = ScriptNumberToInt(lua_tonumber(state, -1));
            return true;
        case 'f':
            *static_cast<float*>(result) = ScriptNumberToFloat(lua_tonumber(state, -1));
            return true;
        case 's':
        {
            const char* text = lua_tostring(state, -1);
            // The registry keeps the string, so the text stays valid until the next text result.
            lua_pushvalue(state, -1);
            lua_setfield(state, LUA_REGISTRYINDEX, kTextResultKey);
            *static_cast<const char**>(result) = text;
            return true;
        }
        case 'o':
            *static_cast<CoreObject**>(result) = GetScriptTableObject(state, -1);
            return true;
        case 'p':
            *static_cast<void**>(result) = lua_touserdata(state, -1);
            return true;
        default:
            return false;
    }
}
} // namespace

// ScriptContext

ScriptContext::ScriptContext() = default;

ScriptContext::~ScriptContext()
{
    if (mRunning > 0)
    {
        // The script's own frames are still on the state: going on would run them on freed memory.
        if (gSystem)
        {
            gSystem->FatalErrorF("The script \"%s\" was destroyed while it ran", mName.GetText());
        }
        std::exit(1);
    }
    Reset();
}

bool ScriptContext::Reset()
{
    if (mRunning > 0)
    {
        String text;
        text.Format("The script \"%s\" cannot be reset while it runs", mName.GetText());
        Report(text.GetText());
        return false;
    }
    if (mLuaState != nullptr)
    {
        lua_close(mLuaState);
        mLuaState = nullptr;
    }
    ForgetFunctionNames();
    mSource.Clear();
    mName.Clear();
    mState = kEmpty;
    mLastError.Clear();
    return true;
}

void ScriptContext::SetSource(const String& text)
{
    if (!Reset())
    {
        return;
    }
    mSource = text;
    mState = kSourceOnly;
}

bool ScriptContext::SetError(const char* text)
{
    if (text == nullptr)
    {
        mLastError.Clear();
        return true;
    }
    mLastError = text;
    return false;
}

void ScriptContext::OpenLibraries(lua_State* state)
{
    const lua_CFunction libraries[] = {luaopen_base, luaopen_string, luaopen_table};
    for (lua_CFunction open : libraries)
    {
        lua_pushcfunction(state, open);
        lua_pushstring(state, "");
        lua_call(state, 1, 0);
    }
    // The scripts read no host files: their data comes from the disc through the engine.
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "dofile");
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "loadfile");
    OpenScriptLibrary(state);
}

lua_State* ScriptContext::CreateState()
{
    if (mRunning > 0)
    {
        return nullptr;
    }
    if (mLuaState != nullptr)
    {
        lua_close(mLuaState);
        mLuaState = nullptr;
    }
    ForgetFunctionNames();
    lua_State* state = lua_newstate(AllocateForScript, nullptr);
    if (state == nullptr)
    {
        return nullptr;
    }
    lua_atpanic(state, ScriptPanic);
    // The references every call reads are made first, so that they are the registry's smallest integer keys, which
    // it keeps in its array part once the libraries' names make it grow.
    lua_pushcfunction(state, CallErrorHandler);
    mErrorHandlerReference = luaL_ref(state, LUA_REGISTRYINDEX);
    for (FunctionName& slot : mFunctionNames)
    {
        lua_pushboolean(state, 0);
        slot.mReference = luaL_ref(state, LUA_REGISTRYINDEX);
    }
    OpenLibraries(state);
    RememberScriptLibraryTables(state);

    lua_pushcfunction(state, ScriptErrorHandler);
    lua_setfield(state, LUA_GLOBALSINDEX, kErrorMessageGlobal);

    // The debug context: a block holding this context's address, tagged by a metatable that scripts cannot reach.
    void* block = lua_newuserdata(state, sizeof(ScriptContext*));
    ScriptContext* self = this;
    std::memcpy(block, &self, sizeof(self));
    luaL_newmetatable(state, kDebugContextType);
    lua_pushnumber(state, kDebugContextTag);
    lua_setfield(state, -2, "tag");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_setmetatable(state, -2);
    lua_setfield(state, LUA_GLOBALSINDEX, kDebugContextGlobal);

    lua_settop(state, 0);
    mLuaState = state;
    return state;
}

bool ScriptContext::Run()
{
    if (!IsValid())
    {
        return false;
    }
    if (mState == kRun)
    {
        return true;
    }
    if (mState != kLoaded || mLuaState == nullptr)
    {
        return false;
    }
    // From here on the script counts as run: a call made while the chunk runs finds what it has defined so far.
    mState = kRun;
    lua_State* state = mLuaState;
    int top = lua_gettop(state);
    if (top < 1 || !lua_isfunction(state, top))
    {
        SetError("the script has no compiled chunk to run");
        return false;
    }
    PushErrorHandler();
    lua_insert(state, top);
    ScriptCallGuard guard(this);
    int status = lua_pcall(state, 0, 0, top);
    lua_settop(state, top - 1);
    return status == 0;
}

void ScriptContext::PushObject(CoreObject* object)
{
    lua_pushlightuserdata(mLuaState, object);
}

bool ScriptContext::HasFunction(const char* name)
{
    if (!IsValid() || (mState != kRun && !Run()) || mLuaState == nullptr)
    {
        return false;
    }
    lua_pushstring(mLuaState, name);
    lua_rawget(mLuaState, LUA_GLOBALSINDEX);
    bool found = lua_isfunction(mLuaState, -1);
    lua_pop(mLuaState, 1);
    return found;
}

bool ScriptContext::CallFunction(const char* name)
{
    return CallScript(name, 0, nullptr, nullptr, nullptr);
}

bool ScriptContext::CallFunctionWithArgs(const char* name, const char* signature, ...)
{
    va_list arguments;
    va_start(arguments, signature);
    bool ok = CallScript(name, 0, nullptr, signature, &arguments);
    va_end(arguments);
    return ok;
}

bool ScriptContext::CallFunctionWithResult(const char* name, char resultLetter, void* result)
{
    return CallScript(name, resultLetter, result, nullptr, nullptr);
}

bool ScriptContext::CallFunctionWithArgsAndResult(const char* name, char resultLetter, void* result,
                                                  const char* signature, ...)
{
    va_list arguments;
    va_start(arguments, signature);
    bool ok = CallScript(name, resultLetter, result, signature, &arguments);
    va_end(arguments);
    return ok;
}

bool ScriptContext::Load(Stream& stream)
{
    if (!Reset())
    {
        return false;
    }
    uint32_t state = 0;
    stream.ReadU32(state);
    if (stream.HasError())
    {
        Report("The script block ends before its state");
        return false;
    }
    if (state == kEmpty)
    {
        return true;
    }
    if (state > uint32_t(kRun))
    {
        String text;
        text.Format("The script block has the unknown state %u", state);
        Report(text.GetText());
        stream.SetError();
        return false;
    }
    stream.ReadString(mName);
    stream.Align(4);
    stream.ReadString(mSource);
    stream.Align(4);
    if (stream.HasError())
    {
        Report("The script block ends inside its name or source");
        Reset();
        return false;
    }
    if (state == uint32_t(kSourceOnly))
    {
        mState = kSourceOnly;
        return true;
    }
    // A stored run state has its globals only once the chunk runs again: it runs on the first call, as a loaded one.
    mState = kLoaded;
    if (CreateState() == nullptr)
    {
        Report("No script state could be made");
        return false;
    }
    bool loaded = LoadChunk(stream);
    stream.Align(4);
    return loaded && !stream.HasError();
}

bool ScriptContext::LoadChunk(Stream& stream)
{
    Array<uint8_t> chunk;
    String error;
    if (!ReadScriptChunk(stream, chunk, error))
    {
        String text;
        text.Format("The compiled chunk of the script \"%s\" is refused: %s", mName.GetText(), error.GetText());
        Report(text.GetText());
        stream.SetError();
        return false;
    }
    int status = luaL_loadbuffer(mLuaState, reinterpret_cast<const char*>(chunk.GetData()),
                                 static_cast<size_t>(chunk.GetCount()), kChunkName);
    if (status != 0)
    {
        String text;
        text.Format("The compiled chunk of the script \"%s\" is refused: %s", mName.GetText(),
                    lua_isstring(mLuaState, -1) ? lua_tostring(mLuaState, -1) : "it does not load");
        Report(text.GetText());
        lua_settop(mLuaState, 0);
        return false;
    }
    return true;
}

void ScriptContext::StripDebugInfo() {}

// Calls into scripts

bool CallScriptFunction(ScriptContext* context, const char* name, char resultLetter, void* result,
                        const char* signature, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    bool ok = context != nullptr && context->CallScript(name, resultLetter, result, signature, &copy);
    va_end(copy);
    return ok;
}

bool ScriptContext::CallScript(const char* name, char resultLetter, void* result, const char* signature,
                               va_list* arguments)
{
    if (!IsValid())
    {
        return false;
    }
    if (!IsRun() && !Run())
    {
        return false;
    }
    lua_State* state = mLuaState;
    if (state == nullptr)
    {
        return false;
    }
    if (signature == nullptr || arguments == nullptr)
    {
        signature = "";
    }
    int top = lua_gettop(state);
    if (!lua_checkstack(state, static_cast<int>(std::strlen(signature)) + 4))
    {
        SetError("too many arguments for the script's stack");
        return false;
    }
    PushErrorHandler();
    PushFunctionName(name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    // Above the old top: the message handler and the function.
    const int pushedBefore = top + 2;
    if (arguments != nullptr)
    {
        PushArguments(this, state, signature, arguments);
    }
    int count = lua_gettop(state) - pushedBefore;
    ScriptCallGuard guard(this);
    if (lua_pcall(state, count, 1, top + 1) != 0)
    {
        lua_settop(state, top);
        return false;
    }
    if (resultLetter == 0)
    {
        lua_settop(state, top);
        return true;
    }
    bool stored =
        result != nullptr && resultLetter >= 'b' && resultLetter <= 's' && StoreResult(state, resultLetter, result);
    lua_settop(state, top);
    return stored;
}

void ScriptContext::SetFunctionNameCache(bool enabled)
{
    mFunctionNameCache = enabled;
    ForgetFunctionNames();
}

void ScriptContext::ForgetFunctionNames()
{
    for (FunctionName& slot : mFunctionNames)
    {
        slot.mName = nullptr;
        slot.mText = nullptr;
        slot.mLength = 0;
    }
}

void ScriptContext::PushFunctionName(const char* name)
{
    lua_State* state = mLuaState;
    if (!mFunctionNameCache || name == nullptr)
    {
        lua_pushstring(state, name);
        return;
    }
    auto address = reinterpret_cast<uintptr_t>(name);
    FunctionName& slot = mFunctionNames[((address >> 3) ^ (address >> 9)) % kFunctionNameSlots];
    // The address alone proves nothing: the caller's buffer may hold another name now. The comparison stops at the
    // first difference, so it never reads past the end of a shorter name.
    if (slot.mName == name && std::strncmp(name, slot.mText, slot.mLength + 1) == 0)
    {
        lua_rawgeti(state, LUA_REGISTRYINDEX, slot.mReference);
        return;
    }
    lua_pushstring(state, name);
    lua_pushvalue(state, -1);
    lua_rawseti(state, LUA_REGISTRYINDEX, slot.mReference);
    slot.mName = name;
    slot.mText = lua_tolstring(state, -1, &slot.mLength);
}

void ScriptContext::PushErrorHandler()
{
    // Made once per state: a closure pushed for every call would be garbage to collect after every call.
    lua_rawgeti(mLuaState, LUA_REGISTRYINDEX, mErrorHandlerReference);
}

// The error hook

ScriptContext* GetScriptDebugContext(lua_State* state)
{
    if (!lua_checkstack(state, 3))
    {
        return nullptr;
    }
    lua_pushstring(state, kDebugContextGlobal);
    lua_rawget(state, LUA_GLOBALSINDEX);
    ScriptContext* context = nullptr;
    if (GetScriptUserdataTag(state, -1) == kDebugContextTag)
    {
        std::memcpy(&context, lua_touserdata(state, -1), sizeof(context));
    }
    lua_pop(state, 1);
    return context;
}

int ScriptErrorHandler(lua_State* state)
{
    ScriptContext* context = GetScriptDebugContext(state);
    if (context == nullptr)
    {
        return 0;
    }
    String message = ErrorText(state, 1);
    context->SetError(message.GetText());
    if (ScriptErrorCallback != nullptr)
    {
        ScriptErrorCallback(state, message);
    }
    return 0;
}

uint32_t GetScriptUserdataTag(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_checkstack(state, 3))
    {
        return 0;
    }
    if (!lua_getmetatable(state, index))
    {
        return 0;
    }
    uint32_t tag = 0;
    luaL_getmetatable(state, kDebugContextType);
    if (lua_rawequal(state, -1, -2))
    {
        tag = kDebugContextTag;
    }
    lua_pop(state, 2);
    return tag;
}

String ScriptValueToString(lua_State* state, int index, int indent)
{
    String text;
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(state) + index + 1;
    }
    if (!lua_checkstack(state, 2))
    {
        return text;
    }
    lua_newtable(state);
    int visited = lua_gettop(state);
    ValueToText(state, index, indent, 0, visited, text);
    lua_remove(state, visited);
    return text;
}
