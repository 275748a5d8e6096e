#include "core/script/ScriptGlobals.h"

#include "base/system/ConsoleSystem.h"
#include "core/object/CheckpointStream.h"
#include "core/object/LiveObjectSet.h"
#include "core/script/ScriptContext.h"
#include "core/script/ScriptObject.h"

#include <cstring>
#include <lua.hpp>

namespace
{
// The registry's set of the libraries' tables.
constexpr const char* kLibraryTablesKey = "CoreScriptLibraryTables";

// Bytes of the checkpoint form of script globals. The form predates booleans; they take the one value code it left
// free, 4, followed by one byte, 0 for false and 1 for true. Keys and every other code stay as they were, so a
// checkpoint without booleans is written byte for byte as before, and an older checkpoint reads unchanged. (A
// boolean stored as the number 0 or 1 would have needed no new code, but would come back as a number, and 0 is true
// to a script.)
constexpr uint8_t kNumber = 1;
constexpr uint8_t kString = 2;
constexpr uint8_t kObject = 3;
constexpr uint8_t kBoolean = 4;
constexpr uint8_t kTable = 5;
constexpr uint8_t kEnd = 3;
constexpr uint8_t kFalse = 0;
constexpr uint8_t kTrue = 1;

// Its address marks, while a checkpoint's globals are gathered, a global to be cleared.
char sClearedGlobal = 0;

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
                           (valueType == LUA_TNUMBER || valueType == LUA_TSTRING || valueType == LUA_TBOOLEAN ||
                            valueType == LUA_TTABLE);
            if (written && !IsExcluded(ScriptValueToString(mState, key)))
            {
                if (valueType == LUA_TBOOLEAN)
                {
                    WriteNumberOrString(key);
                    WriteByte(kBoolean);
                    WriteByte(lua_toboolean(mState, value) ? kTrue : kFalse);
                }
                else if (valueType != LUA_TTABLE)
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

// Reads the checkpoint form back into a table, checking every byte, count and index before it is used: a checkpoint
// may have been kept on a memory card.
struct LoadWalk
{
    lua_State* mState;
    const CheckpointStream& mStream;
    int mPosition;
    const char* mFailure = nullptr;
    int mFailurePosition = 0;

    bool Fail(const char* what)
    {
        mFailure = what;
        mFailurePosition = mPosition;
        return false;
    }

    bool ReadByte(uint8_t& byte)
    {
        if (mPosition >= mStream.GetSize())
        {
            return Fail("the globals end early");
        }
        byte = mStream.GetBytes()[mPosition++];
        return true;
    }

    bool ReadWord(uint32_t& word)
    {
        word = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            uint8_t byte = 0;
            if (!ReadByte(byte))
            {
                return false;
            }
            word |= uint32_t(byte) << shift;
        }
        return true;
    }

    bool PushNumber(bool isKey)
    {
        uint32_t bits = 0;
        if (!ReadWord(bits))
        {
            return false;
        }
        float number = 0.0f;
        std::memcpy(&number, &bits, sizeof number);
        // No table holds a key that is not a number, so no checkpoint written from one does.
        if (isKey && number != number)
        {
            return Fail("a key is not a number");
        }
        lua_pushnumber(mState, number);
        return true;
    }

    bool PushString()
    {
        uint32_t index = 0;
        if (!ReadWord(index))
        {
            return false;
        }
        const Array<String>& strings = mStream.GetStrings();
        if (index >= uint32_t(strings.GetCount()))
        {
            return Fail("a string index lies outside the string table");
        }
        const String& text = strings[int(index)];
        lua_pushlstring(mState, text.GetText(), size_t(text.GetLength()));
        return true;
    }

    // An object that no longer exists reads as nil.
    bool PushObject()
    {
        uint32_t id = 0;
        if (!ReadWord(id))
        {
            return false;
        }
        CoreObject* object = mStream.FindObject(id);
        if (object == nullptr)
        {
            return Fail("an object identifier lies outside the object table");
        }
        if (!LiveObjectSet::Contains(object) || PushScriptObject(mState, object) == 0)
        {
            lua_pushnil(mState);
        }
        return true;
    }

    bool PushBoolean()
    {
        uint8_t byte = 0;
        if (!ReadByte(byte))
        {
            return false;
        }
        if (byte != kFalse && byte != kTrue)
        {
            return Fail("a boolean is neither 0 nor 1");
        }
        lua_pushboolean(mState, byte == kTrue);
        return true;
    }

    bool PushValue(uint8_t code, int depth)
    {
        switch (code)
        {
            case kNumber:
                return PushNumber(false);
            case kString:
                return PushString();
            case kObject:
                return PushObject();
            case kBoolean:
                return PushBoolean();
            case kTable:
                if (depth + 1 >= kMaxScriptTableDepth || !lua_checkstack(mState, 4))
                {
                    return Fail("tables are nested too deeply");
                }
                lua_newtable(mState);
                return ReadEntries(lua_gettop(mState), depth + 1);
            default:
                return Fail("a value has an unknown type code");
        }
    }

    // The entries up to the end byte into the table at the (absolute) index. On failure the stack keeps what was
    // pushed; the caller drops it.
    bool ReadEntries(int table, int depth)
    {
        for (;;)
        {
            uint8_t code = 0;
            if (!ReadByte(code))
            {
                return false;
            }
            if (code == kEnd)
            {
                return true;
            }
            bool keyRead = false;
            if (code == kNumber)
            {
                keyRead = PushNumber(true);
            }
            else if (code == kString)
            {
                keyRead = PushString();
            }
            else
            {
                keyRead = Fail("a key is neither a number nor a string");
            }
            if (!keyRead)
            {
                return false;
            }
            uint8_t valueCode = 0;
            if (!ReadByte(valueCode) || !PushValue(valueCode, depth))
            {
                return false;
            }
            // A global of an object that is gone is cleared, not left as it is now; the gathering table keeps a mark
            // for it, since a nil would leave no entry.
            if (depth == 0 && lua_isnil(mState, -1))
            {
                lua_pop(mState, 1);
                lua_pushlightuserdata(mState, &sClearedGlobal);
            }
            lua_rawset(mState, table);
        }
    }
};
// Counts, for every plain table reachable from the globals, the entries that hold it. The walk goes into each table
// once, so a table held in two places counts two however often it is reached.
struct ShareWalk
{
    lua_State* mState;
    int mCounts; // table -> number of entries holding it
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
            if (lua_type(mState, value) == LUA_TTABLE && !IsScriptObjectTable(mState, value) &&
                !IsScriptLibraryTable(mState, value))
            {
                lua_pushvalue(mState, value);
                lua_rawget(mState, mCounts);
                int count = lua_isnumber(mState, -1) ? static_cast<int>(lua_tonumber(mState, -1)) : 0;
                lua_pop(mState, 1);
                lua_pushvalue(mState, value);
                lua_pushnumber(mState, count + 1);
                lua_rawset(mState, mCounts);
                if (count == 0)
                {
                    Walk(value, depth + 1);
                }
            }
            lua_pop(mState, 1);
        }
    }
};

bool IsExcludedName(const Array<String>& exclusions, const String& name)
{
    for (const String& excluded : exclusions)
    {
        if (excluded == name)
        {
            return true;
        }
    }
    return false;
}

// Clears every global that the save would have written had it held a value when the checkpoint was taken, but that
// the checkpoint read into the table at `read` does not hold: the script set it after the checkpoint (a nil global
// writes nothing), so the restore takes it back to nil. A plain table held in more than one place stays: the save
// writes such a table in the first place it meets only, so its absence elsewhere says nothing.
void ClearGlobalsNotRead(lua_State* state, int read, const Array<String>& exclusions)
{
    if (!lua_checkstack(state, 8))
    {
        return;
    }
    lua_newtable(state);
    int counts = lua_gettop(state);
    ShareWalk walk{state, counts};
    walk.Walk(LUA_GLOBALSINDEX, 0);
    if (walk.mTooDeep)
    {
        ReportTooDeep("LoadGlobals");
    }
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0)
    {
        int value = lua_gettop(state);
        int key = value - 1;
        int keyType = lua_type(state, key);
        bool cleared = false;
        if ((keyType == LUA_TNUMBER || keyType == LUA_TSTRING) &&
            !IsExcludedName(exclusions, ScriptValueToString(state, key)))
        {
            lua_pushvalue(state, key);
            lua_rawget(state, read);
            bool held = !lua_isnil(state, -1);
            lua_pop(state, 1);
            switch (lua_type(state, value))
            {
                case LUA_TNUMBER:
                case LUA_TSTRING:
                case LUA_TBOOLEAN:
                    cleared = !held;
                    break;
                case LUA_TTABLE:
                    if (IsScriptObjectTable(state, value))
                    {
                        cleared = !held;
                    }
                    else if (!held && !IsScriptLibraryTable(state, value))
                    {
                        lua_pushvalue(state, value);
                        lua_rawget(state, counts);
                        cleared = lua_tonumber(state, -1) <= 1;
                        lua_pop(state, 1);
                    }
                    break;
                default:
                    break;
            }
        }
        if (cleared)
        {
            // Clearing an existing entry keeps the walk over the globals going.
            lua_pushvalue(state, key);
            lua_pushnil(state);
            lua_rawset(state, LUA_GLOBALSINDEX);
        }
        lua_pop(state, 1);
    }
    lua_settop(state, counts - 1);
}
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

bool LoadScriptGlobals(lua_State* state, const CheckpointStream& stream, int& position, const Array<String>& exclusions)
{
    if (state == nullptr || !lua_checkstack(state, 8))
    {
        return false;
    }
    if (position < 0 || position > stream.GetSize())
    {
        ReportUnder("ScriptGlobals", "The script globals of the checkpoint would start at byte %d of %d", position,
                    stream.GetSize());
        return false;
    }
    int base = lua_gettop(state);
    lua_newtable(state);
    LoadWalk walk{state, stream, position};
    if (!walk.ReadEntries(base + 1, 0))
    {
        lua_settop(state, base);
        ReportUnder("ScriptGlobals", "The script globals of the checkpoint are refused at byte %d: %s",
                    walk.mFailurePosition, walk.mFailure);
        return false;
    }
    // Only globals read whole are set: a refused checkpoint leaves the script as it was.
    ClearGlobalsNotRead(state, base + 1, exclusions);
    lua_pushnil(state);
    while (lua_next(state, base + 1) != 0)
    {
        if (lua_touserdata(state, -1) == &sClearedGlobal)
        {
            lua_pop(state, 1);
            lua_pushnil(state);
        }
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    lua_settop(state, base);
    position = walk.mPosition;
    return true;
}
