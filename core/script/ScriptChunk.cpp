/*
 * Copies one compiled Lua chunk out of a stream while working out where it ends. ChunkScanner
 * checks the header, then follows the main function and, by recursion, the functions nested in it,
 * in the order they are stored. Bytes pass through Take, which checks them against the stream and
 * the size limit and appends them to the output, so the walk and the copy stay in step. The first
 * failure ends the walk and leaves its reason in the error text. MeasureScriptChunk runs the same
 * walk over memory and keeps only the length.
 */
#include "core/script/ScriptChunk.h"

#include "base/files/MemoryBufferStream.h"
#include "base/files/Stream.h"

#include <cstring>
#include <lua.hpp>

namespace
{
// The script compiler refuses functions nested deeper than this; a chunk that claims more is spoilt, and following it
// would only run the reader's own stack down.
constexpr int kMaxFunctionDepth = 250;
// Chunks are held in one Array, whose count is an int.
constexpr uint64_t kMaxChunkSize = 0x7fffffff;

// The constant kinds a chunk holds.
constexpr uint8_t kConstantNil = 0;
constexpr uint8_t kConstantBoolean = 1;
constexpr uint8_t kConstantNumber = 3;
constexpr uint8_t kConstantString = 4;

class ChunkScanner
{
public:
    ChunkScanner(Stream& stream, Array<uint8_t>& chunk, String& error) : mStream(stream), mChunk(chunk), mError(error)
    {
    }

    bool ScanChunk()
    {
        mChunk.Clear(true);
        uint8_t expected[kScriptChunkHeaderSize];
        GetScriptChunkHeader(expected);
        const uint8_t* header = Take(kScriptChunkHeaderSize);
        if (header == nullptr)
        {
            return false;
        }
        // Told apart from a wrong header: script source text fails here, a chunk built with
        // another size of size_t at the comparison below.
        if (header[0] != expected[0])
        {
            return Fail("the script chunk is not a compiled chunk (it does not start with the byte 27)");
        }
        // The walk relies on this match, since it reads strings and numbers with this build's
        // sizes.
        if (std::memcmp(header, expected, kScriptChunkHeaderSize) != 0)
        {
            return Fail("the script chunk's header does not match this script library");
        }
        return ScanFunction(0);
    }

private:
    bool Fail(const char* text)
    {
        if (mError.GetLength() == 0)
        {
            mError = text;
        }
        return false;
    }

    // Appends the next count bytes of the stream to the chunk and returns where they lie; null when the stream does
    // not hold them.
    const uint8_t* Take(uint64_t count)
    {
        uint64_t position = mStream.GetPos();
        uint64_t length = mStream.GetLength();
        // Compared by subtraction, since a size from the chunk could make position + count wrap
        // around. At position 100 of 120, 20 bytes pass and 21 are refused.
        if (mStream.HasError() || position > length || count > length - position)
        {
            Fail("the script chunk does not fit in its block");
            return nullptr;
        }
        uint64_t used = static_cast<uint64_t>(mChunk.GetCount());
        if (count > kMaxChunkSize - used)
        {
            Fail("the script chunk is too large");
            return nullptr;
        }
        mChunk.SetCount(static_cast<int>(used + count));
        // Taken after SetCount, which may move the array; for the same reason a place is good only
        // until the next Take.
        uint8_t* place = mChunk.GetData() + used;
        // An absent string asks for 0 bytes and must succeed; the header is already in the array
        // by then, so the place is not null.
        if (count > 0 && (!mStream.Read(place, static_cast<uint32_t>(count)) || mStream.HasError()))
        {
            Fail("the script chunk could not be read");
            return nullptr;
        }
        return place;
    }

    bool TakeInt(int32_t& value)
    {
        const uint8_t* bytes = Take(4);
        if (bytes == nullptr)
        {
            return false;
        }
        // Lowest byte first: 02 01 00 00 gives 258. The bytes are widened unsigned so that the top
        // one can be shifted into the sign bit.
        value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
        return true;
    }

    // A count of items: never negative.
    bool TakeCount(int32_t& count)
    {
        if (!TakeInt(count))
        {
            return false;
        }
        // A negative count would make the loops run zero times and pass the chunk as if the list
        // were empty.
        return count >= 0 || Fail("the script chunk holds a negative count");
    }

    // A string: its size (with the terminator; 0 for none) as a size_t, then its bytes.
    bool TakeString()
    {
        const uint8_t* bytes = Take(sizeof(size_t));
        if (bytes == nullptr)
        {
            return false;
        }
        uint64_t size = 0;
        for (size_t i = sizeof(size_t); i > 0; --i)
        {
            size = size << 8 | bytes[i - 1];
        }
        return Take(size) != nullptr;
    }

    bool ScanFunction(int depth)
    {
        // The main function has depth 0, so 250 levels below it pass and the 251st is refused.
        if (depth > kMaxFunctionDepth)
        {
            return Fail("the script chunk nests its functions too deeply");
        }
        // Source name; first and last line; upvalue, parameter, vararg and stack size bytes.
        if (!TakeString() || Take(4 + 4 + 4) == nullptr)
        {
            return false;
        }
        int32_t count = 0;
        // Code.
        if (!TakeCount(count) || Take(uint64_t(count) * 4) == nullptr)
        {
            return false;
        }
        // Constants.
        if (!TakeCount(count))
        {
            return false;
        }
        // The count needs no check of its own: an item takes at least one byte, so a count that is
        // too large ends at Take's refusal.
        for (int32_t i = 0; i < count; ++i)
        {
            const uint8_t* kind = Take(1);
            if (kind == nullptr)
            {
                return false;
            }
            bool ok = true;
            switch (*kind)
            {
                case kConstantNil:
                    break;
                case kConstantBoolean:
                    ok = Take(1) != nullptr;
                    break;
                case kConstantNumber:
                    ok = Take(sizeof(lua_Number)) != nullptr;
                    break;
                case kConstantString:
                    ok = TakeString();
                    break;
                default:
                    // The length of an unknown kind is unknown too, so the walk could not find the
                    // next constant.
                    return Fail("the script chunk holds a constant of an unknown kind");
            }
            if (!ok)
            {
                return false;
            }
        }
        // Nested functions.
        if (!TakeCount(count))
        {
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!ScanFunction(depth + 1))
            {
                return false;
            }
        }
        // Line numbers.
        if (!TakeCount(count) || Take(uint64_t(count) * 4) == nullptr)
        {
            return false;
        }
        // Local variables: name, first and last instruction.
        if (!TakeCount(count))
        {
            return false;
        }
        // In a chunk stripped of debug information this count, the line numbers' and the upvalue
        // names' are 0, and the walk passes on.
        for (int32_t i = 0; i < count; ++i)
        {
            if (!TakeString() || Take(8) == nullptr)
            {
                return false;
            }
        }
        // Upvalue names.
        if (!TakeCount(count))
        {
            return false;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (!TakeString())
            {
                return false;
            }
        }
        return true;
    }

    Stream& mStream;
    Array<uint8_t>& mChunk;
    String& mError;
};
} // namespace

void GetScriptChunkHeader(uint8_t header[kScriptChunkHeaderSize])
{
    const uint16_t probe = 1;
    // The first byte of the number 1 in memory: 1 on a little-endian machine, 0 on a big-endian
    // one.
    uint8_t littleEndian = 0;
    std::memcpy(&littleEndian, &probe, 1);
    const uint8_t bytes[kScriptChunkHeaderSize] = {0x1b,
                                                   'L',
                                                   'u',
                                                   'a',
                                                   0x51,
                                                   0,
                                                   littleEndian,
                                                   uint8_t(sizeof(int)),
                                                   uint8_t(sizeof(size_t)),
                                                   4,
                                                   uint8_t(sizeof(lua_Number)),
                                                   0};
    std::memcpy(header, bytes, kScriptChunkHeaderSize);
}

bool ReadScriptChunk(Stream& stream, Array<uint8_t>& chunk, String& error)
{
    // Fail keeps a reason that is already there, so an old one would hide the new.
    error.Clear();
    ChunkScanner scanner(stream, chunk, error);
    return scanner.ScanChunk();
}

// Bytes behind the chunk are ignored, null data counts as an empty block and is refused, and the
// length is written only on success.
bool MeasureScriptChunk(const uint8_t* data, uint32_t size, uint32_t& length, String& error)
{
    // The stream only reads from the block.
    MemoryBufferStream stream(false, const_cast<uint8_t*>(data), data != nullptr ? size : 0);
    Array<uint8_t> chunk;
    if (!ReadScriptChunk(stream, chunk, error))
    {
        return false;
    }
    length = static_cast<uint32_t>(chunk.GetCount());
    return true;
}
