#include "core/script/ScriptGlobals.h"

#include "base/system/ConsoleSystem.h"
#include "core/object/CheckpointStream.h"
#include "core/object/LiveObjectSet.h"
#include "core/script/ScriptContext.h"
#include "core/script/ScriptObject.h"

#include <lua.hpp>

namespace
{
// The registry's set of the libraries' tables.
constexpr const char* kLibraryTablesKey = "CoreScriptLibraryTables";

// Bytes of the checkpoint form of script globals.
constexpr uint8_t kNumber = 1;
constexpr uint8_t kString = 2;
constexpr uint8_t kObject = 3;
constexpr uint8_t kTable = 5;
constexpr uint8_t kEnd = 3;

void ReportTooDeep(const char* walk)
{
    ReportUnder("ScriptGlobals", "%s: script tables nested deeper than %d levels are left out", walk,
                kMaxScriptTableDepth);
}

int Absolute(lua_State* state, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
}

// Marks the table at the index in the set at `visited`; false when it was marked already.
bool Visit(lua_State* state, int index, int visited)
{
    lua_pushvalue(state, index);
    lua_rawget(state, visited);
    bool seen = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (seen)
    {
        return false;
    }
    lua_pushvalue(state, index);
    lua_pushboolean(state, 1);
    lua_rawset(state, visited);
    return true;
}

// Pushes a set that holds the globals table already.
int PushVisitedSet(lua_State* state)
{
    lua_newtable(state);
    int visited = lua_gettop(state);
    Visit(state, LUA_GLOBALSINDEX, visited);
    return visited;
}

struct CopyWalk
{
    lua_State* mDestination;
    lua_State* mSource;
    int mSeen; // source: table -> number
    int mMade; // destination: number -> table
    int mNextId = 0;
    bool mTooDeep = false;

    bool Copy(int index, int depth)
    {
        switch (lua_type(mSource, index))
        {
            case LUA_TNIL:
                lua_pushnil(mDestination);
                return true;
            case LUA_TBOOLEAN:
                lua_pushboolean(mDestination, lua_toboolean(mSource, index));
                return true;
            case LUA_TNUMBER:
                lua_pushnumber(mDestination, lua_tonumber(mSource, index));
                return true;
            case LUA_TSTRING:
            {
                size_t length = 0;
                const char* text = lua_tolstring(mSource, index, &length);
                lua_pushlstring(mDestination, text, length);
                return true;
            }
            case LUA_TLIGHTUSERDATA:
                lua_pushlightuserdata(mDestination, lua_touserdata(mSource, index));
                return true;
            case LUA_TTABLE:
                return CopyTable(index, depth);
            default:
                return false;
        }
    }

    bool CopyTable(int index, int depth)
    {
        if (IsScriptObjectTable(mSource, index))
        {
            CoreObject* object = GetScriptTableObject(mSource, index);
            if (!LiveObjectSet::Contains(object) || PushScriptObject(mDestination, object) == 0)
            {
                lua_pushnil(mDestination);
            }
            return true;
        }
        // With one state for both sides, each side's values are taken off before the other side pushes.
        lua_pushvalue(mSource, index);
        lua_rawget(mSource, mSeen);
        int known = lua_isnumber(mSource, -1) ? static_cast<int>(lua_tonumber(mSource, -1)) : 0;
        lua_pop(mSource, 1);
        if (known != 0)
        {
            lua_rawgeti(mDestination, mMade, known);
            return true;
        }
        if (depth >= kMaxScriptTableDepth || !lua_checkstack(mSource, 4) || !lua_checkstack(mDestination, 4))
        {
            mTooDeep = true;
            return false;
        }
        int id = ++mNextId;
        lua_pushvalue(mSource, index);
        lua_pushnumber(mSource, id);
        lua_rawset(mSource, mSeen);
        lua_newtable(mDestination);
        lua_pushvalue(mDestination, -1);
        lua_rawseti(mDestination, mMade, id);
        int target = lua_gettop(mDestination);

        lua_pushnil(mSource);
        while (lua_next(mSource, index) != 0)
        {
            int value = lua_gettop(mSource);
            if (Copy(value - 1, depth + 1))
            {
                if (Copy(value, depth + 1))
                {
                    if (lua_isnil(mDestination, -2))
                    {
                        lua_pop(mDestination, 2);
                    }
                    else
                    {
                        lua_rawset(mDestination, target);
                    }
                }
                else
                {
                    lua_pop(mDestination, 1);
                }
            }
            lua_pop(mSource, 1);
        }
        return true;
    }
};

struct ReplaceWalk
{
    lua_State* mState;
    CoreObject* mOld;
    CoreObject* mNew;
    int mVisited;
    bool mTooDeep = false;

    void Walk(int table, int depth)
    {
        if (depth >= kMaxScriptTableDepth || !lua_checkstack(mState, 6))
        {
            mTooDeep = true;
            return;
        }
        lua_pushnil(mState);
        while (lua_next(mState, table) != 0)
        {
            int value = lua_gettop(mState);
            if (lua_type(mState, value) == LUA_TTABLE)
            {
                if (IsScriptObjectTable(mState, value))
                {
                    if (GetScriptTableObject(mState, value) == mOld)
                    {
                        // Changing or clearing an existing entry keeps the walk over the table going.
                        lua_pushvalue(mState, value - 1);
                        if (PushScriptObject(mState, mNew) == 0)
                        {
                            lua_pushnil(mState);
                        }
                        lua_rawset(mState, table);
                    }
                }
                else if (!IsScriptLibraryTable(mState, value) && Visit(mState, value, mVisited))
                {
                    Walk(value, depth + 1);
                }
            }
            lua_pop(mState, 1);
        }
    }
};

struct SaveWalk
{
    lua_State* mState;
    CheckpointStream& mStream;
    const Array<String>& mExclusions;
    int mVisited;
    bool mTooDeep = false;

    bool IsExcluded(const String& key) const
    {
        for (const String& excluded : mExclusions)
        {
            if (excluded == key)
            {
                return true;
            }
        }
        return false;
    }

    void WriteByte(uint8_t byte) { mStream.WriteBytes(&byte, 1); }

    void WriteNumberOrString(int index)
    {
        if (lua_type(mState, index) == LUA_TNUMBER)
        {
            WriteByte(kNumber);
            float number = ScriptNumberToFloat(lua_tonumber(mState, index));
            mStream.WriteBytes(&number, 4);
        }
        else
        {
            WriteByte(kString);
            size_t length = 0;
            const char* text = lua_tolstring(mState, index, &length);
            mStream.WriteString(String(text, static_cast<int>(length)));
        }
    }

    void Walk(int table, int depth)
    {
        lua_pushnil(mState);
        while (lua_next(mState, table) != 0)
        {
            int value = lua_gettop(mState);
            int key = value - 1;
            int keyType = lua_type(mState, key);
            int valueType = lua_type(mState, value);
            bool written = (keyType == LUA_TNUMBER || keyType == LUA_TSTRING) &&
                           (valueType == LUA_TNUMBER || valueType == LUA_TSTRING || valueType == LUA_TTABLE);
            if (written && !IsExcluded(ScriptValueToString(mState, key)))
            {
                if (valueType != LUA_TTABLE)
                {
                    WriteNumberOrString(key);
                    WriteNumberOrString(value);
                }
                else if (IsScriptObjectTable(mState, value))
                {
                    CoreObject* object = GetScriptTableObject(mState, value);
                    if (LiveObjectSet::Contains(object))
                    {
                        WriteNumberOrString(key);
                        WriteByte(kObject);
                        mStream.WriteObjectId(object);
                    }
                }
                else if (!IsScriptLibraryTable(mState, value) && Visit(mState, value, mVisited))
                {
                    if (depth + 1 >= kMaxScriptTableDepth || !lua_checkstack(mState, 6))
                    {
                        mTooDeep = true;
                    }
                    else
                    {
                        WriteNumberOrString(key);
                        WriteByte(kTable);
                        Walk(value, depth + 1);
                    }
                }
            }
            lua_pop(mState, 1);
        }
        WriteByte(kEnd);
    }
};
} // namespace

void RememberScriptLibraryTables(lua_State* state)
{
    lua_newtable(state);
    int set = lua_gettop(state);
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_pushboolean(state, 1);
    lua_rawset(state, set);
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0)
    {
        if (lua_type(state, -1) == LUA_TTABLE)
        {
            lua_pushvalue(state, -1);
            lua_pushboolean(state, 1);
            lua_rawset(state, set);
        }
        lua_pop(state, 1);
    }
    lua_setfield(state, LUA_REGISTRYINDEX, kLibraryTablesKey);
}

bool IsScriptLibraryTable(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TTABLE)
    {
        return false;
    }
    index = Absolute(state, index);
    lua_getfield(state, LUA_REGISTRYINDEX, kLibraryTablesKey);
    bool library = false;
    if (lua_istable(state, -1))
    {
        lua_pushvalue(state, index);
        lua_rawget(state, -2);
        library = !lua_isnil(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return library;
}

bool CopyScriptValue(lua_State* destination, lua_State* source, int index)
{
    index = Absolute(source, index);
    if (!lua_checkstack(source, 4) || !lua_checkstack(destination, 4))
    {
        return false;
    }
    lua_newtable(source);
    int seen = lua_gettop(source);
    lua_newtable(destination);
    int made = lua_gettop(destination);
    CopyWalk walk{destination, source, seen, made};
    bool copied = walk.Copy(index, 0);
    // The copy (when there is one) lies above the destination's table of made tables; with one state for both, the
    // source's table lies below that.
    lua_remove(destination, made);
    lua_remove(source, seen);
    if (walk.mTooDeep)
    {
        ReportTooDeep("CopyScriptValue");
    }
    return copied;
}

void ReplaceScriptObjectReferences(lua_State* state, CoreObject* oldObject, CoreObject* newObject)
{
    if (state == nullptr || !lua_checkstack(state, 4))
    {
        return;
    }
    int visited = PushVisitedSet(state);
    ReplaceWalk walk{state, oldObject, newObject, visited};
    walk.Walk(LUA_GLOBALSINDEX, 0);
    lua_settop(state, visited - 1);
    if (walk.mTooDeep)
    {
        ReportTooDeep("ReplaceReferences");
    }
}

void SaveScriptGlobals(lua_State* state, CheckpointStream& stream, const Array<String>& exclusions)
{
    if (state == nullptr || !lua_checkstack(state, 8))
    {
        return;
    }
    int visited = PushVisitedSet(state);
    SaveWalk walk{state, stream, exclusions, visited};
    walk.Walk(LUA_GLOBALSINDEX, 0);
    lua_settop(state, visited - 1);
    if (walk.mTooDeep)
    {
        ReportTooDeep("SaveGlobals");
    }
}
