#pragma once

#include "base/containers/String.h"

#include <cstdarg>
#include <cstdint>

struct lua_State;
class CoreObject;
class Stream;

// One script's Lua state, as the engine sees it: the script's name and source text, its compiled chunk, the state
// made from it with the engine's libraries, and calls of the script's global functions by name with typed arguments
// and one typed result. Level callbacks, menu functions and the lobby's script callbacks are all called through it.
//
// The program compiles no source text at run time: a context holding only a source cannot run. A compiled chunk is
// loaded from an object record (Load); its main function waits until the first call, which runs it once.
//
// Errors inside scripts never leave the context: each call into the state is protected, the error hook stores the
// message as the last error, and the call answers false.
//
// Signature letters of calls into scripts: b bool (an int argument; the script sees 1 or nil), d, i and n int,
// f float (a double argument, as variable argument lists pass it), o object (CoreObject*; a class name in braces may
// follow), p pointer (a light userdata), s text (const char*; null is nil). Any other letter consumes an int argument
// and passes nil.
class ScriptContext
{
public:
    // The context's states.
    static constexpr int32_t kEmpty = 0;
    static constexpr int32_t kSourceOnly = 1;
    static constexpr int32_t kLoaded = 2; // the chunk's main function waits, not run yet
    static constexpr int32_t kRun = 3;

    static constexpr int32_t kDefaultStackSize = 1024;

    ScriptContext();
    virtual ~ScriptContext();

    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // Closes the Lua state, clears the source, the name and the last error, and returns to state 0. While the script
    // runs (an engine method it called resets its own script) the state cannot close: the reset is refused and
    // reported, and false returned.
    bool Reset();

    bool IsValid() const { return mState >= kSourceOnly && mState <= kRun; }
    bool HasSource() const { return mState == kSourceOnly; }
    bool IsLoaded() const { return mState == kLoaded; }
    bool IsRun() const { return mState == kRun; }
    int32_t GetState() const { return mState; }

    // Resets, then keeps the text as the source (state 1); nothing while the script runs.
    void SetSource(const String& text);
    const String& GetSource() const { return mSource; }

    const String& GetName() const { return mName; }
    void SetName(const String& name) { mName = name; }

    // Keeps the text as the last error, or clears it for null; true for null.
    bool SetError(const char* text);
    const String& GetLastError() const { return mLastError; }

    lua_State* GetLuaState() const { return mLuaState; }
    int32_t GetStackSize() const { return mStackSize; }
    // Whether a call into the script is under way.
    bool IsRunning() const { return mRunning > 0; }

    // Opens Lua's base, string and table libraries, then the engine's script library, whose names replace same-named
    // base functions.
    virtual void OpenLibraries(lua_State* state);
    // A new Lua state (closing one the context had), prepared with OpenLibraries, the error hook "_ERRORMESSAGE" and
    // the debug-context userdata "_VUSKScriptDebugContext".
    lua_State* CreateState();

    // Runs the waiting chunk once. True in state 3 already; false for any state but 2 and 3. The context is in
    // state 3 afterwards even when the chunk failed, so a failed chunk is not run again.
    bool Run();

    // Pushes the script value of an object: here a light userdata of its address.
    virtual void PushObject(CoreObject* object);

    // Whether the script has a global function of that name; runs the chunk first when it has not run yet.
    bool HasFunction(const char* name);

    bool CallFunction(const char* name);
    bool CallFunctionWithArgs(const char* name, const char* signature, ...);
    bool CallFunctionWithResult(const char* name, char resultLetter, void* result);
    bool CallFunctionWithArgsAndResult(const char* name, char resultLetter, void* result, const char* signature, ...);

    // Reads the context block of an object record: the state word, and unless it is 0 the name and the source, each
    // aligned to 4; for states 2 and 3 a new Lua state and the compiled chunk, aligned to 4. A state 3 block is
    // treated as state 2: its chunk runs on the first call. A chunk that cannot be loaded is reported and refused:
    // the context keeps its state but has nothing to run. False when the block is spoilt or its chunk was refused.
    [[nodiscard]] bool Load(Stream& stream);

    // Calls look up the global function by name, and the name must become a script string first, which costs as much
    // as a short call. The context keeps the script strings of the names it was given last, found again by the
    // name's address and checked against the text there. On by default; off, every call makes its string afresh.
    void SetFunctionNameCache(bool enabled);
    bool HasFunctionNameCache() const { return mFunctionNameCache; }

    // Lua 5.1 keeps the debug information of loaded functions and offers no way to drop it; compiled chunks come
    // stripped from the script compiler instead, so this does nothing.
    void StripDebugInfo();

private:
    // The reader of compiled chunks sees the lengths and stops where the chunk ends.
    [[nodiscard]] bool LoadChunk(Stream& stream);
    bool CallScript(const char* name, char resultLetter, void* result, const char* signature, va_list* arguments);
    // Pushes the message handler of the engine's protected calls.
    void PushErrorHandler();
    // Pushes the script string of a function name.
    void PushFunctionName(const char* name);
    void ForgetFunctionNames();

    // A name the engine called a function by, and its script string, held by a reference in the registry.
    struct FunctionName
    {
        const char* mName = nullptr;
        const char* mText = nullptr; // the script string's own bytes
        size_t mLength = 0;
        int32_t mReference = 0;
    };
    static constexpr int kFunctionNameSlots = 16;

    String mName;
    String mSource;
    int32_t mState = kEmpty;
    String mLastError;
    int32_t mStackSize = kDefaultStackSize;
    lua_State* mLuaState = nullptr;
    // The registry reference of the state's message handler.
    int32_t mErrorHandlerReference = 0;
    bool mFunctionNameCache = true;
    FunctionName mFunctionNames[kFunctionNameSlots];
    // Calls into the state under way.
    int32_t mRunning = 0;

    friend class ScriptCallGuard;
    friend bool CallScriptFunction(ScriptContext* context, const char* name, char resultLetter, void* result,
                                   const char* signature, va_list arguments);
};

// Calls the global function of the context's script with the arguments of the signature and, with a result letter,
// stores the one result through the pointer: b one byte (1 unless nil or false), d, i and n an int32_t (truncated
// toward zero, clamped to its range), f a float, s the text (valid until the next call that returns a text), o the
// CoreObject* of an object table (null for anything else), p the pointer of a userdata. False when the context cannot
// run, the function fails, or the result letter is not one of these.
bool CallScriptFunction(ScriptContext* context, const char* name, char resultLetter, void* result,
                        const char* signature, va_list arguments);

// Called with every script error after it is stored as the context's last error; null until the script-message
// module's start-up sets it.
using ScriptErrorCallbackFunction = void (*)(lua_State* state, const String& message);
extern ScriptErrorCallbackFunction ScriptErrorCallback;

// The error hook of every script state (also the global "_ERRORMESSAGE"): stores the message (argument 1) as the last
// error of the state's context and passes it to ScriptErrorCallback. No results.
int ScriptErrorHandler(lua_State* state);

// A readable text of a script value: "no value", "nil", "true", "false", numbers as FloatToText writes them, strings
// as they are, "Userdata 0x..." (with " (tag=0x...)" for a tagged one), "Table:" and one "[key]: value" line per
// entry indented by `indent` spaces (a table met again inside itself lists nothing), "[C++]" or "[LUA]" followed by
// the global name of the function when it has one.
String ScriptValueToString(lua_State* state, int index, int indent = 0);

// The context whose state this is (from "_VUSKScriptDebugContext"), or null.
ScriptContext* GetScriptDebugContext(lua_State* state);

// The tag of a userdata: 0 for light userdata and untagged blocks.
uint32_t GetScriptUserdataTag(lua_State* state, int index);

// Script numbers are doubles; the engine takes them as int (truncated toward zero, clamped to the int range, 0 for
// not-a-number) or as float (out of the float range: an infinity). Inline, since every number of a call passes here.
inline int32_t ScriptNumberToInt(double number)
{
    if (!(number == number))
    {
        return 0;
    }
    if (number >= 2147483647.0)
    {
        return INT32_MAX;
    }
    if (number <= -2147483648.0)
    {
        return INT32_MIN;
    }
    return static_cast<int32_t>(number);
}

inline float ScriptNumberToFloat(double number)
{
    constexpr double kLargest = 3.4028234663852886e38;
    if (number > kLargest)
    {
        return __builtin_huge_valf();
    }
    if (number < -kLargest)
    {
        return -__builtin_huge_valf();
    }
    return static_cast<float>(number);
}
