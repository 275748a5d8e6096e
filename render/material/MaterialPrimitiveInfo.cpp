/*
 * Loads, hands over and frees what one draw needs: a counted material, a vertex array, an index
 * array and a range. ReadBinary drives the loading: it takes the material reference, passes the
 * block stream to ReadVertexArrayStream and then to ReadIndexArrayStream, reads the range words
 * and flags, and only then compares the indices with the vertex count. The arrays are kept only
 * when all of that succeeds; otherwise both are dropped and the range is emptied. Ownership rests
 * on the two borrowed flags, which ReleaseArrays consults and assignment hands over.
 */
#include "render/material/MaterialPrimitiveInfo.h"

#include "base/containers/Counted.h"
#include "base/files/Stream.h"
#include "base/system/Report.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingRequest.h"
#include "render/material/Material.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/VertexArray.h"

#include <cstring>
#include <memory>
#include <vector>

// The record names only the base. No fields are listed here, so a new stored field has to be added
// to ReadBinary by hand.
DROVMARK_DEFINE_TYPE_RECORD(MaterialPrimitiveInfo, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

namespace
{
constexpr uint32_t kWordAlignment = 4;
constexpr uint32_t kFormatPositionBit = 0x80;
constexpr uint32_t kFloatBytes = 4;
constexpr uint32_t kPositionFloats = 3;
constexpr uint32_t kNormalBytes = 12;
constexpr uint32_t kColourBytes = 4;
constexpr uint32_t kIndexBytes = 2;
constexpr uint32_t kLockFill = 2;
constexpr uint32_t kDimensionBitsPerSet = 2;
constexpr uint32_t kDimensionMask = 3;
// Floats of a texture-coordinate set by its dimension code.
constexpr uint32_t kSetFloats[4] = {2, 1, 3, 4};

// Sets the stream's error as well as reporting, so later HasError checks on the same stream see
// the refusal too.
void Refuse(Stream& stream, const char* what, int32_t count)
{
    ReportUnder("Renderer", "A stored %s of %d elements is malformed or truncated; it is not read", what, count);
    stream.SetError();
}

// Whether the stream still holds bytes bytes.
bool Holds(Stream& stream, uint64_t bytes)
{
    uint64_t length = stream.GetLength();
    uint64_t position = stream.GetPos();
    // The position is compared first because the subtraction is unsigned: at position 12 of a
    // 10-byte stream it would wrap to a huge remainder and accept the request.
    return position <= length && length - position >= bytes;
}

// Reads count records of width bytes each, the record of vertex v into destination + v * stride.
bool ReadPlanar(Stream& stream, uint8_t* destination, int32_t count, uint32_t width, uint32_t stride)
{
    for (int32_t v = 0; v < count; ++v)
    {
        // The calls in this file pass equal width and stride, which packs the records without
        // gaps; a larger stride would leave bytes between them.
        if (!stream.Read(destination + size_t(v) * stride, width))
        {
            return false;
        }
    }
    return true;
}

// Splits count interleaved records of the given parts (bytes each) into their planar destinations.
bool ReadInterleaved(Stream& stream, int32_t count, const std::vector<std::pair<uint8_t*, uint32_t>>& parts)
{
    uint32_t record = 0;
    for (const auto& part : parts)
    {
        record += part.second;
    }
    std::vector<uint8_t> buffer(record);
    for (int32_t v = 0; v < count; ++v)
    {
        if (!stream.Read(buffer.data(), record))
        {
            return false;
        }
        uint32_t offset = 0;
        for (const auto& part : parts)
        {
            // Each part has its own stream, whose stride is the part's width. With parts of 8 and
            // 12 bytes the record is 20 bytes, and vertex 1's second part is copied from record
            // offset 8 to byte 12 of its stream.
            std::memcpy(part.first + size_t(v) * part.second, buffer.data() + offset, part.second);
            offset += part.second;
        }
    }
    return true;
}
} // namespace

bool ReadVertexArrayStream(Stream& stream, VertexArray*& out)
{
    // The old array is deleted without regard to any borrowed flag, so the caller must pass null
    // or an array it owns.
    delete out;
    out = nullptr;
    stream.Align(kWordAlignment);
    int32_t count = 0;
    uint32_t format = 0;
    uint32_t usage = 0;
    stream.ReadS32(count);
    if (stream.HasError())
    {
        return false;
    }
    // An empty array is stored as its count alone. Reading the format and usage words here would
    // swallow the fields that follow.
    if (count == 0)
    {
        return true;
    }
    stream.ReadU32(format).ReadU32(usage);
    uint32_t sets = format & kVertexFormatSetCountMask;
    uint32_t alphas = (format >> kVertexFormatAlphaCountShift) & kVertexFormatAlphaCountMask;
    uint32_t kind = (format >> kVertexFormatPositionKindShift) & kVertexFormatPositionKindMask;
    // These limits come before the loops below, which use the set and alpha counts to pick stream
    // numbers, and before the size product, which needs a count that is not negative.
    if (stream.HasError() || count < 0 || count > kVertexArrayMaxVertices || sets > uint32_t(kVertexMaxTexCoordSets) ||
        alphas > uint32_t(kVertexMaxAlphaStreams))
    {
        Refuse(stream, "vertex array", count);
        return false;
    }
    // A weighted kind stores kind - 2 floats per vertex, so a weighted kind of 4 means two
    // weights, or 8 bytes.
    uint32_t weights = kind >= kVertexPositionKindFirstWeighted ? kind - 2 : 0;
    uint32_t texCoordFloats = 0;
    for (uint32_t i = 0; i < sets; ++i)
    {
        // Each set has a two-bit code in the format. Codes 0 and 2 for two sets give 2 + 3 = 5
        // floats, or 20 bytes per vertex.
        texCoordFloats +=
            kSetFloats[(format >> (kVertexFormatDimensionShift + kDimensionBitsPerSet * i)) & kDimensionMask];
    }
    // Bytes one vertex takes over all its streams, which must match the reads below. Position,
    // normal, colour and one two-float set make 12 + 12 + 4 + 8 = 36, so 100 vertices need 3600
    // bytes. An alpha value is one byte.
    uint32_t perVertex = ((format & kFormatPositionBit) != 0 ? kPositionFloats * kFloatBytes : 0) +
                         weights * kFloatBytes + ((format & kVertexFormatNormal) != 0 ? kNormalBytes : 0) +
                         ((format & kVertexFormatDiffuse) != 0 ? kColourBytes : 0) + alphas +
                         texCoordFloats * kFloatBytes;
    // Checked before Create, so that a large count with little data behind it allocates nothing.
    // The product is taken in 64 bits.
    if (!Holds(stream, uint64_t(count) * perVertex))
    {
        Refuse(stream, "vertex array", count);
        return false;
    }

    std::unique_ptr<VertexArray> array(VertexArray::Create(count, format, usage));
    array->Lock(kLockFill);
    // The streams follow in a fixed order: position, weights, normal, colour, alphas, coordinates.
    // After a failed read, ok skips the remaining ones, but control still reaches Unlock before
    // the array is destroyed.
    bool ok = true;
    if ((format & kFormatPositionBit) != 0)
    {
        ok = ok && ReadPlanar(stream, array->GetMappedStream(kVertexStreamPosition), count,
                              kPositionFloats * kFloatBytes, kPositionFloats * kFloatBytes);
    }
    if (weights > 0)
    {
        ok = ok && ReadPlanar(stream, array->GetMappedStream(kVertexStreamBlendWeights), count, weights * kFloatBytes,
                              weights * kFloatBytes);
    }
    if ((format & kVertexFormatNormal) != 0)
    {
        ok = ok && ReadPlanar(stream, array->GetMappedStream(kVertexStreamNormal), count, kNormalBytes, kNormalBytes);
    }
    if ((format & kVertexFormatDiffuse) != 0)
    {
        ok = ok && ReadPlanar(stream, array->GetMappedStream(kVertexStreamDiffuse), count, kColourBytes, kColourBytes);
    }
    // Several alpha values or coordinate sets of a vertex lie together in the form; the array keeps one stream each.
    if (alphas > 0)
    {
        std::vector<std::pair<uint8_t*, uint32_t>> parts;
        for (uint32_t a = 0; a < alphas; ++a)
        {
            parts.emplace_back(array->GetMappedStream(kVertexStreamAlpha0 + int(a)), 1);
        }
        ok = ok && ReadInterleaved(stream, count, parts);
    }
    if (sets > 0)
    {
        std::vector<std::pair<uint8_t*, uint32_t>> parts;
        for (uint32_t i = 0; i < sets; ++i)
        {
            uint32_t floats =
                kSetFloats[(format >> (kVertexFormatDimensionShift + kDimensionBitsPerSet * i)) & kDimensionMask];
            parts.emplace_back(array->GetMappedStream(kVertexStreamTexCoord0 + int(i)), floats * kFloatBytes);
        }
        ok = ok && ReadInterleaved(stream, count, parts);
    }
    array->Unlock(kLockFill);
    if (!ok || stream.HasError())
    {
        Refuse(stream, "vertex array", count);
        return false;
    }
    // Ownership passes to the caller only here; on the refusals above, the unique_ptr destroys the
    // half-filled array.
    out = array.release();
    return true;
}

bool ReadIndexArrayStream(Stream& stream, IndexArray*& out)
{
    delete out;
    out = nullptr;
    stream.Align(kWordAlignment);
    int32_t count = 0;
    stream.ReadS32(count);
    if (stream.HasError())
    {
        return false;
    }
    if (count == 0)
    {
        return true;
    }
    uint32_t kind = 0;
    stream.ReadU32(kind);
    // The index count shares the vertex limit. Whether the indices fit a vertex array is not known
    // here; ReadBinary checks that once it has both.
    if (stream.HasError() || count < 0 || count > kVertexArrayMaxVertices ||
        !Holds(stream, uint64_t(count) * kIndexBytes))
    {
        Refuse(stream, "index array", count);
        return false;
    }
    std::unique_ptr<IndexArray> array(IndexArray::Create(count, kind));
    array->Lock(kLockFill);
    uint16_t* indices = array->GetIndices();
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t bytes[kIndexBytes];
        stream.Read(bytes, kIndexBytes);
        // Assembled low byte first, so the bytes 0x34 0x12 give 0x1234 whatever the host's byte
        // order. A failed read is caught by the HasError check after the loop.
        indices[i] = uint16_t(bytes[0] | bytes[1] << 8);
    }
    array->Unlock(kLockFill);
    // An odd count ends in the middle of a word: three indices take 6 bytes, and 2 bytes of
    // padding are skipped.
    stream.Align(kWordAlignment);
    if (stream.HasError())
    {
        Refuse(stream, "index array", count);
        return false;
    }
    out = array.release();
    return true;
}

// The members start from their default initialisers, so the assignment finds no material and no
// arrays to let go of.
MaterialPrimitiveInfo::MaterialPrimitiveInfo(const MaterialPrimitiveInfo& source) : CoreStruct(source)
{
    *this = source;
}

MaterialPrimitiveInfo& MaterialPrimitiveInfo::operator=(const MaterialPrimitiveInfo& source)
{
    // Without this test, self-assignment would release the arrays and then copy back the null
    // pointers.
    if (&source == this)
    {
        return *this;
    }
    SetMaterial(source.mMaterial);
    // Arrays this binding owned would be lost once it points at the source's.
    ReleaseArrays();
    mVertexArray = source.mVertexArray;
    mIndexArray = source.mIndexArray;
    mFirst = source.mFirst;
    mCount = source.mCount;
    mPrimitiveType = source.mPrimitiveType;
    // The flags move together with the pointers. If the source owned its arrays, this binding now
    // does; if it was borrowing, this one borrows as well. The source keeps its pointers, so it
    // must not use them after the owner is gone.
    mVertexArrayBorrowed = source.mVertexArrayBorrowed;
    mIndexArrayBorrowed = source.mIndexArrayBorrowed;
    source.mVertexArrayBorrowed = 1;
    source.mIndexArrayBorrowed = 1;
    return *this;
}

MaterialPrimitiveInfo::~MaterialPrimitiveInfo()
{
    // The material is a bare pointer, so its counted reference has to be given back explicitly.
    ReleaseArrays();
    SetMaterial(nullptr);
}

void MaterialPrimitiveInfo::ReleaseArrays()
{
    // A borrowed array is merely forgotten. The flags stay as they were, so code that stores new
    // arrays must set them too.
    if (mVertexArrayBorrowed == 0)
    {
        delete mVertexArray;
    }
    if (mIndexArrayBorrowed == 0)
    {
        delete mIndexArray;
    }
    mVertexArray = nullptr;
    mIndexArray = nullptr;
}

void MaterialPrimitiveInfo::ReadBinary(CoreStreamReader& reader)
{
    reader.ReadObjectReference(reinterpret_cast<void**>(&mMaterial), &Material::StaticClassDescriptor, nullptr, true);
    Stream& stream = reader.GetBlockStream();
    // Must come before the stream readers: they delete whatever pointer they are given, while this
    // call respects the borrowed flags and leaves both pointers null.
    ReleaseArrays();
    bool ok = ReadVertexArrayStream(stream, mVertexArray) && ReadIndexArrayStream(stream, mIndexArray);
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t type = 0;
    // The chain stops at the first failure, and the words not reached keep their zeros.
    ok = ok && reader.ReadAlignedWord(first) && reader.ReadWord(count) && reader.ReadWord(type);
    uint8_t borrowed[2] = {};
    ok = ok && reader.ReadBytes(borrowed, sizeof(borrowed));
    // The two flag bytes fill half a word; this skips the rest, so the next read starts on a word
    // boundary.
    reader.AlignBlock(kWordAlignment);
    mFirst = int32_t(first);
    mCount = int32_t(count);
    mPrimitiveType = int32_t(type);
    // The arrays were made by this read and nothing else holds them: a stored borrowed flag would lose them.
    mVertexArrayBorrowed = borrowed[0] != 0 && mVertexArray == nullptr ? 1 : 0;
    mIndexArrayBorrowed = borrowed[1] != 0 && mIndexArray == nullptr ? 1 : 0;

    // Indices past the vertex array would send the batches reading past its streams.
    int32_t vertices = mVertexArray != nullptr ? mVertexArray->GetVertexCount() : 0;
    if (ok && mIndexArray != nullptr)
    {
        const uint16_t* indices = mIndexArray->GetIndices();
        for (int32_t i = 0; i < mIndexArray->GetIndexCount(); ++i)
        {
            // Without a vertex array the limit is 0 and even index 0 is refused. With 24 vertices,
            // 23 passes and 24 does not.
            if (indices[i] >= vertices)
            {
                ReportUnder("Renderer", "A stored primitive's index %d names vertex %d of %d; it draws nothing", i,
                            int(indices[i]), vertices);
                ok = false;
                break;
            }
        }
    }
    if (!ok)
    {
        // Nothing of a malformed primitive is drawn.
        ReleaseArrays();
        // A first of 0 with a count of 0 makes GetIndexCount and GetVertexCount both return 0. The
        // material and primitive type stay as read.
        mFirst = 0;
        mCount = 0;
    }
}

void MaterialPrimitiveInfo::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    if (mMaterial != nullptr && static_cast<CoreObject*>(mMaterial) == oldObject && oldObject != newObject)
    {
        // A replacement that is null or not a material clears the reference, since the cast would
        // be invalid for another class.
        Material* replacement =
            newObject != nullptr && newObject->GetClassDescriptor()->IsKindOf(&Material::StaticClassDescriptor)
                ? static_cast<Material*>(newObject)
                : nullptr;
        SetMaterial(replacement);
    }
}

void MaterialPrimitiveInfo::CollectReferences(Array<CoreObject*>& list)
{
    // The material is the one object reported here; the arrays are not listed.
    if (mMaterial != nullptr)
    {
        list.Add(mMaterial);
    }
}

void MaterialPrimitiveInfo::SubmitStreamingRequest(StreamingRequest& request)
{
    request.Submit(mMaterial);
}

void MaterialPrimitiveInfo::SetMaterial(Material* material)
{
    ResetCounted(mMaterial, material);
}

void MaterialPrimitiveInfo::SetRange(int32_t first, int32_t count)
{
    // Stored as given, with no check against the arrays. A negative first, the default, means the
    // whole arrays.
    mFirst = first;
    mCount = count;
}

int32_t MaterialPrimitiveInfo::GetIndexCount() const
{
    if (mFirst >= 0)
    {
        return mCount;
    }
    return mIndexArray != nullptr ? mIndexArray->GetIndexCount() : 0;
}

int32_t MaterialPrimitiveInfo::GetVertexCount() const
{
    if (mVertexArray == nullptr)
    {
        return 0;
    }
    // The same mCount answers here and in GetIndexCount: after SetRange(0, 12) both return 12,
    // provided there is a vertex array.
    return mFirst >= 0 ? mCount : mVertexArray->GetVertexCount();
}
