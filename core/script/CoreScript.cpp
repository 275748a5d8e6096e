/*
 * Loads a compiled script from an object record and gives the engine access to its Lua globals.
 * ReadBinary hands the bytes behind the base class's part to ReadScriptBlock, which fills the
 * context and names it from the file's string table. The methods on globals work on the context's
 * Lua state; a context that is empty or holds only source has none, and they then change nothing.
 * A loaded chunk waits on top of that state's stack until Run looks for it there, so these methods
 * must leave the stack as they found it.
 */
#include "core/script/CoreScript.h"

#include "base/files/MemoryBufferStream.h"
#include "base/files/Stream.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/AttributeRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/script/ScriptGlobals.h"
#include "core/script/ScriptMessage.h"
#include "core/script/ScriptObject.h"

#include <lua.hpp>

DROVMARK_DEFINE_CLASS(CoreScript, CoreObject)
{
    DROVMARK_CLASS_FLAGS(3);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Script", DROVMARK_ACCESSORS(GetScriptSource, SetScriptSource), String());
    DROVMARK_MESSAGE_HANDLER(MsgInit, ApplyAttributes);
}

namespace
{
void Report(const char* text)
{
    ReportUnder("CoreScript", "%s", text);
}

void IgnoreScriptError(lua_State*, const String&) {}
} // namespace

// CoreScriptContext

void CoreScriptContext::OpenLibraries(lua_State* state)
{
    ScriptContext::OpenLibraries(state);
    OpenScriptObjectLibrary(state);
}

void CoreScriptContext::PushObject(CoreObject* object)
{
    // An argument has to take exactly one stack slot, because CallScript counts what was pushed.
    // If a null object pushed nothing, the signature "od" would pass its number as the first
    // parameter.
    if (PushScriptObject(GetLuaState(), object) == 0)
    {
        lua_pushlightuserdata(GetLuaState(), nullptr);
    }
}

// CoreScript

CoreScript::CoreScript()
{
    mSaveExclusions.Add(String("_VERSION"));
}

CoreScript::~CoreScript() = default;

String CoreScript::GetName() const
{
    return mName.GetLength() != 0 ? mName : GetClassDescriptor()->GetName();
}

bool CoreScript::SetName(const String& name)
{
    mName = name;
    return true;
}

bool CoreScript::HasOwnName() const
{
    return true;
}

void CoreScript::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    CoreObject::ReplaceReferences(oldObject, newObject);
    if (lua_State* state = mContext.GetLuaState())
    {
        ReplaceScriptObjectReferences(state, oldObject, newObject);
    }
}

void CoreScript::ReadBinary(CoreStreamReader& reader)
{
    CoreObject::ReadBinary(reader);
    MemoryBufferStream& block = reader.GetBlockStream();
    uint64_t start = block.GetPos();
    uint64_t length = block.GetLength();
    // The script reads the same bytes through a stream of its own: a fault of the script then stays the script's,
    // instead of marking the reader's block as overrun, which would abandon the whole file. Its alignments count from
    // the start of the object's block, as the reader's do.
    MemoryBufferStream script(false, block.GetBegin(), static_cast<uint32_t>(length));
    // With the position at 10, four bytes read lead to 14 and Align(4) to 16; counted from the
    // script's own start, 4 would already be aligned.
    script.Seek(start);
    if (ReadScriptBlock(script, reader.GetStrings()) && !script.HasError())
    {
        block.Seek(script.GetPos());
        return;
    }
    // Load can fail after it has stored a name and source and made a Lua state; the reset drops
    // them, so that no later call tries to run what is left.
    mContext.Reset();
    ReportObjectFileError("Object file '%s': the script of \"%s\" is refused; the object has no script",
                          reader.GetPath().GetText(), GetName().GetText());
    block.Seek(length);
}

bool CoreScript::ReadScriptBlock(Stream& block, const Array<String>& strings)
{
    if (!mContext.Load(block))
    {
        return false;
    }
    // An empty context ends after its four-byte state, yet the name index follows it all the same.
    block.Align(4);
    uint32_t nameIndex = 0;
    block.ReadU32(nameIndex);
    block.Align(4);
    if (block.HasError())
    {
        Report("The script block ends before its name");
        return false;
    }
    // Compared unsigned, so that an index of 0xffffffff is refused instead of turning into -1. A
    // table of 5 strings accepts 0 to 4, an empty one nothing.
    if (nameIndex >= uint32_t(strings.GetCount()))
    {
        String text;
        text.Format("The script block names string %u of a table of %d", nameIndex, strings.GetCount());
        Report(text.GetText());
        return false;
    }
    // Comes after Load, which clears the name and then reads the one in the block; the string
    // table's name replaces it.
    mContext.SetName(strings[int(nameIndex)]);
    if (mContext.IsLoaded() || mContext.IsRun())
    {
        mContext.StripDebugInfo();
    }
    return true;
}

void CoreScript::SetGlobalObject(const String& name, CoreObject* object)
{
    lua_State* state = mContext.GetLuaState();
    if (state == nullptr)
    {
        return;
    }
    lua_pushlstring(state, name.GetText(), size_t(name.GetLength()));
    if (PushScriptObject(state, object) == 0)
    {
        // lua_rawset takes a key and a value off the stack, so a value must be there; nil removes
        // the global.
        lua_pushnil(state);
    }
    lua_rawset(state, LUA_GLOBALSINDEX);
}

bool CoreScript::CopyGlobal(CoreScript* source, const String& name)
{
    lua_State* destination = mContext.GetLuaState();
    lua_State* origin = source != nullptr ? source->mContext.GetLuaState() : nullptr;
    if (destination == nullptr || origin == nullptr || name.GetLength() == 0)
    {
        return false;
    }
    lua_pushlstring(origin, name.GetText(), size_t(name.GetLength()));
    lua_rawget(origin, LUA_GLOBALSINDEX);
    // A value that cannot be copied (a function) leaves the destination's global as it was.
    if (CopyScriptValue(destination, origin, -1))
    {
        lua_pushlstring(destination, name.GetText(), size_t(name.GetLength()));
        lua_insert(destination, -2);
        lua_rawset(destination, LUA_GLOBALSINDEX);
    }
    lua_pop(origin, 1);
    return true;
}

void CoreScript::SaveGlobals(CheckpointStream& stream)
{
    if (lua_State* state = mContext.GetLuaState())
    {
        SaveScriptGlobals(state, stream, mSaveExclusions);
    }
}

bool CoreScript::LoadGlobals(const CheckpointStream& stream, int& position)
{
    lua_State* state = mContext.GetLuaState();
    return state != nullptr && LoadScriptGlobals(state, stream, position, mSaveExclusions);
}

String CoreScript::GetScriptSource() const
{
    return mContext.GetSource();
}

void CoreScript::SetScriptSource(const String& text, int reason)
{
    // SetSource would close the Lua state with the loaded chunk and leave only source, which Run
    // refuses.
    if (reason == 1)
    {
        return;
    }
    mContext.SetSource(text);
}

void RegisterScriptClasses()
{
    ClassRegistry::RegisterClass(&CoreScript::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&ScriptMessageQueue::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&ScriptMessage::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&DelayedScriptMessage::StaticClassDescriptor);
    // ScriptErrorHandler stores the message in the context before it calls this, so the error text
    // is kept although nothing is done here.
    ScriptErrorCallback = IgnoreScriptError;
}
