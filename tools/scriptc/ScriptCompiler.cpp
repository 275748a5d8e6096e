/*
 * Turns script source into chunk bytes through the Lua library and strips them unless told not to.
 * CompileScript loads the source in a fresh Lua state, dumps the resulting function to memory and
 * passes the bytes to StripScriptChunk, which runs a Stripper over them. The Stripper walks its
 * input once from front to back with one position shared by its helpers, and Function calls itself
 * for nested functions. The first failure sets the error text, and false then travels up through
 * the callers.
 */
#include "tools/scriptc/ScriptCompiler.h"

#include <cstring>
#include <lua.hpp>

namespace
{
// Lua shows a chunk name that starts with '=' without that sign and otherwise as it stands, not as
// a quoted piece of source.
constexpr const char* kChunkName = "=CoreScript";
constexpr size_t kHeaderSize = 12;

// lua_dump hands over the chunk in successive pieces, so each is appended. A nonzero result would
// stop the dump.
int CollectChunk(lua_State*, const void* bytes, size_t size, void* data)
{
    auto* chunk = static_cast<std::vector<uint8_t>*>(data);
    const auto* begin = static_cast<const uint8_t*>(bytes);
    chunk->insert(chunk->end(), begin, begin + size);
    return 0;
}

// Copies a chunk function by function, leaving out what only debuggers read. The layout is that of the script
// library's dump: per function its source name, two line numbers, four bytes, the code, the constants with the nested
// functions, then line numbers, local names and upvalue names.
class Stripper
{
public:
    Stripper(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error)
        : mIn(in), mOut(out), mError(error)
    {
    }

    // The output is emptied before the input is read, so the two must be different vectors. After
    // a failure the output can hold the beginning of a chunk.
    bool Run()
    {
        mOut.clear();
        // Beyond the signature's first byte and the version, this tests the byte order (1 is
        // little-endian) and the sizes of int and size_t, because the counts further on are read
        // in this machine's own form.
        if (mIn.size() < kHeaderSize || mIn[0] != 0x1b || mIn[4] != 0x51 || mIn[6] != 1 || mIn[7] != sizeof(int) ||
            mIn[8] != sizeof(size_t))
        {
            return Fail("not a Lua 5.1 chunk of this machine");
        }
        Copy(kHeaderSize);
        return Function(true) && (mPosition == mIn.size() || Fail("bytes after the chunk"));
    }

private:
    bool Fail(const char* text)
    {
        // The first reason is kept, so the error text has to be empty when a run starts;
        // StripScriptChunk clears it.
        if (mError.empty())
        {
            mError = text;
        }
        return false;
    }

    // Compares with the bytes left instead of adding to the position, so a huge count cannot wrap
    // around. At position 10 of 16, a count of 6 passes and 7 fails.
    bool Has(uint64_t count) { return count <= mIn.size() - mPosition || Fail("the chunk is cut short"); }

    bool Copy(uint64_t count)
    {
        if (!Has(count))
        {
            return false;
        }
        mOut.insert(mOut.end(), mIn.begin() + long(mPosition), mIn.begin() + long(mPosition + count));
        mPosition += count;
        return true;
    }

    bool Skip(uint64_t count)
    {
        if (!Has(count))
        {
            return false;
        }
        mPosition += count;
        return true;
    }

    // Only looks: the position stays on the number, and the caller follows with Copy(4) to keep it
    // or Skip(4) to drop it.
    bool ReadInt(int32_t& value)
    {
        if (!Has(4))
        {
            return false;
        }
        std::memcpy(&value, mIn.data() + mPosition, 4);
        return value >= 0 || Fail("a negative count");
    }

    bool ReadSize(uint64_t& value)
    {
        if (!Has(sizeof(size_t)))
        {
            return false;
        }
        size_t size = 0;
        std::memcpy(&size, mIn.data() + mPosition, sizeof(size_t));
        value = size;
        return true;
    }

    // The stored size includes the closing zero byte. "=CoreScript" has size 12, so with an
    // eight-byte size_t this copies 20 bytes.
    bool CopyString()
    {
        uint64_t size = 0;
        return ReadSize(size) && Copy(sizeof(size_t)) && Copy(size);
    }

    bool SkipString()
    {
        uint64_t size = 0;
        return ReadSize(size) && Skip(sizeof(size_t)) && Skip(size);
    }

    void WriteZeroInt() { mOut.insert(mOut.end(), 4, 0); }

    bool Function(bool main)
    {
        // The main function keeps its source name, "CoreScript", for the error texts; nested functions take theirs
        // from it.
        if (main ? !CopyString() : !SkipString())
        {
            return false;
        }
        if (!main)
        {
            // The dropped name still needs its size field, here 0 for no string, or the loader
            // would read every later field from the wrong place.
            mOut.insert(mOut.end(), sizeof(size_t), 0);
        }
        int32_t count = 0;
        // In order: the two line numbers with the four single bytes, the instruction count, the
        // instructions of four bytes each, and the constant count, which stays in count for the
        // loop. Widening before the multiplication keeps a large count from overflowing.
        if (!Copy(4 + 4 + 4) || !ReadInt(count) || !Copy(4) || !Copy(uint64_t(count) * 4) || !ReadInt(count) ||
            !Copy(4))
        {
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!Has(1))
            {
                return false;
            }
            uint8_t kind = mIn[mPosition];
            bool ok = Copy(1);
            // The kinds are Lua's type tags: nil has nothing after it, a boolean one byte, a
            // number a lua_Number, a string its size and bytes. The length of another kind is
            // unknown, so the walk cannot continue past it.
            switch (kind)
            {
                case 0:
                    break;
                case 1:
                    ok = ok && Copy(1);
                    break;
                case 3:
                    ok = ok && Copy(sizeof(lua_Number));
                    break;
                case 4:
                    ok = ok && CopyString();
                    break;
                default:
                    return Fail("a constant of an unknown kind");
            }
            if (!ok)
            {
                return false;
            }
        }
        if (!ReadInt(count) || !Copy(4))
        {
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!Function(false))
            {
                return false;
            }
        }
        // Line numbers, local names, upvalue names: all dropped.
        if (!ReadInt(count) || !Skip(4) || !Skip(uint64_t(count) * 4) || !ReadInt(count) || !Skip(4))
        {
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // The eight bytes are the two instruction positions between which the local is live.
            if (!SkipString() || !Skip(8))
            {
                return false;
            }
        }
        if (!ReadInt(count) || !Skip(4))
        {
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!SkipString())
            {
                return false;
            }
        }
        // The three dropped lists keep their counts, each 0, because the loader still reads them.
        WriteZeroInt();
        WriteZeroInt();
        WriteZeroInt();
        return true;
    }

    const std::vector<uint8_t>& mIn;
    std::vector<uint8_t>& mOut;
    std::string& mError;
    uint64_t mPosition = 0;
};
} // namespace

bool CompileScript(const std::string& source, std::vector<uint8_t>& chunk, std::string& error, bool keepDebugInfo)
{
    chunk.clear();
    error.clear();
    lua_State* state = luaL_newstate();
    if (state == nullptr)
    {
        error = "no memory for the script compiler";
        return false;
    }
    bool ok = luaL_loadbuffer(state, source.data(), source.size(), kChunkName) == 0;
    std::vector<uint8_t> dumped;
    if (!ok)
    {
        // The message belongs to the Lua state, so it is copied into error before lua_close frees
        // it.
        const char* message = lua_tostring(state, -1);
        error = message != nullptr ? message : "the source does not compile";
    }
    else if (lua_dump(state, CollectChunk, &dumped) != 0)
    {
        ok = false;
        error = "the compiled chunk could not be written";
    }
    lua_close(state);
    if (!ok)
    {
        return false;
    }
    if (keepDebugInfo)
    {
        chunk = std::move(dumped);
        return true;
    }
    return StripScriptChunk(dumped, chunk, error);
}

bool StripScriptChunk(const std::vector<uint8_t>& chunk, std::vector<uint8_t>& stripped, std::string& error)
{
    error.clear();
    Stripper stripper(chunk, stripped, error);
    return stripper.Run();
}
