/*
 * Turns a packed blob into parts, vertex blocks and blend shapes, then deforms and skins those
 * vertices on the processor for each weighted draw. The blob reaches ReadGeometry by two routes:
 * inline from ReadBinary, or from a temporary streaming chunk in HandleCacheEvent. The readers
 * check the ranges and matching counts that the build loops later index by without testing, so a
 * new field followed by the build needs its check at read time. DrawRecord picks the fallback or
 * calls BuildVertices, which locks each part's vertex array and has BuildBlock fill it block by
 * block. The material table outlives the geometry, because streamed primitives name their
 * materials by index into it.
 */
#include "mesh/skinned/SkinnedBlendShapeResource.h"

#include "anim/skeletal/Skeleton.h"
#include "base/containers/Counted.h"
#include "base/files/MemoryBufferStream.h"
#include "base/files/Stream.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/objectfile/CoreStreamReader.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/ResourceMemoryBlock.h"
#include "render/DrawList.h"
#include "render/material/Material.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/VertexArray.h"

#include <bit>
#include <cmath>

namespace
{

constexpr const char* kReportCategory = "Mesh";
// Padding is counted from the start of the blob, not of the stream, so a blob embedded in a larger
// file parses the same.
constexpr uint32_t kBlobAlignment = 4;
constexpr uint32_t kWordBytes = 4;
constexpr uint32_t kPositionBytes = 12;
// One stored delta: a 4-byte vertex index and a 12-byte offset.
constexpr uint32_t kDeltaBytes = 16;
// A packed normal component: the byte under this exponent reads as 2 + byte / 128, so 3 is taken off.
constexpr uint32_t kNormalExponentBits = 0x40000000u;
// Puts the byte at the top of the 23-bit mantissa (23 - 8 = 15), where one step is worth 1/128 for
// numbers between 2 and 4.
constexpr uint32_t kNormalByteShift = 15;
constexpr float kNormalBias = 3.0f;
constexpr uint32_t kNormalByteMask = 0xffu;
// Reader flags under which a streamable resource leaves its geometry to the streaming manager.
constexpr uint8_t kReaderFlagsDeferGeometry = 0x5;

// A position at or past the end gives 0; the plain unsigned subtraction would wrap to a huge count
// and defeat the check in ReadCount.
uint64_t BytesLeft(Stream& stream)
{
    const uint64_t position = stream.GetPos();
    const uint64_t length = stream.GetLength();
    return length > position ? length - position : 0;
}

// A count read from the blob, refused when the elements it announces cannot be in the bytes left.
bool ReadCount(Stream& stream, uint32_t elementBytes, uint32_t& count, const char* what)
{
    stream.ReadU32(count);
    if (stream.HasError())
    {
        ReportUnder(kReportCategory, "A blend-shape mesh ends before its %s count", what);
        return false;
    }
    // elementBytes is the least an element can take, so this bounds the allocation that follows
    // and not the exact size. The product is made in 64 bits: 0x40000000 elements of 4 bytes would
    // wrap to 0 in 32 bits and pass.
    if (uint64_t(count) * elementBytes > BytesLeft(stream))
    {
        ReportUnder(kReportCategory, "A blend-shape mesh announces %u %s, more than it holds", count, what);
        return false;
    }
    return true;
}

Vector3 DecodeNormal(const Vector3& packed)
{
    return Vector3(SkinnedBlendShapeResource::DecodeNormalComponent(packed.x),
                   SkinnedBlendShapeResource::DecodeNormalComponent(packed.y),
                   SkinnedBlendShapeResource::DecodeNormalComponent(packed.z));
}

// Writes 12 bytes whatever the stride of the stream, so anything else stored in the same vertex
// element keeps its value.
void StoreVector(uint8_t* destination, const Vector3& v)
{
    float* out = reinterpret_cast<float*>(destination);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Vector3 LoadVector(const uint8_t* source)
{
    const float* in = reinterpret_cast<const float*>(source);
    return Vector3(in[0], in[1], in[2]);
}

} // namespace

DROVMARK_DEFINE_CLASS(SkinnedBlendShapeResource, SkinnedMeshResource)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Mesh Description");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Fallback Resource", SkinnedMeshResource,
                                          DROVMARK_MEMBER_SETTER(mFallback, SetFallback));
}

// The table holds bare pointers, so its references have to be released by hand before the array
// goes.
SkinnedBlendShapeResource::~SkinnedBlendShapeResource()
{
    ClearGeometry();
    ReleaseAll(mMaterials);
}

// Counts the object and the outer part and shape arrays by capacity. What the blocks, delta lists
// and primitives hold on the heap is not in the figure.
uint32_t SkinnedBlendShapeResource::GetMemorySize()
{
    return uint32_t(sizeof(*this) + size_t(mParts.GetCapacity()) * sizeof(Part) +
                    size_t(mShapes.GetCapacity()) * sizeof(Shape));
}

// Builds the float from its bits instead of converting an integer. Byte 0 gives 2 - 3 = -1, byte
// 128 gives 3 - 3 = 0 and byte 255 gives 3.9921875 - 3 = 0.9921875, so exactly 1 cannot be
// expressed.
float SkinnedBlendShapeResource::DecodeNormalComponent(float packed)
{
    const uint32_t byte = std::bit_cast<uint32_t>(packed) & kNormalByteMask;
    return std::bit_cast<float>(kNormalExponentBits | byte << kNormalByteShift) - kNormalBias;
}

void SkinnedBlendShapeResource::AddMaterial(Material* material)
{
    AddCounted(mMaterials, material);
}

// Duplicates are tested against the caller's whole list, so a material already in it on entry is
// not added again either.
void SkinnedBlendShapeResource::CollectMaterials(Array<Material*>& materials)
{
    auto collect = [&materials](Material* material)
    {
        if (material != nullptr && !materials.Contains(material))
        {
            materials.Add(material);
        }
    };
    for (const Part& part : mParts)
    {
        for (const MaterialPrimitiveInfo& primitive : part.mPrimitives)
        {
            collect(primitive.mMaterial);
        }
    }
    for (Material* material : mMaterials)
    {
        collect(material);
    }
}

void SkinnedBlendShapeResource::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    SkinnedMeshResource::ReplaceReferences(oldObject, newObject);
    for (Part& part : mParts)
    {
        for (MaterialPrimitiveInfo& primitive : part.mPrimitives)
        {
            primitive.ReplaceReferences(oldObject, newObject);
        }
    }
    ReplaceCountedEntries(mMaterials, oldObject, newObject != nullptr ? RttiCast<Material>(newObject) : nullptr);
}

// Unlike CollectMaterials this does not remove duplicates: a material the table holds twice is
// listed twice.
void SkinnedBlendShapeResource::CollectReferences(Array<CoreObject*>& objects)
{
    SkinnedMeshResource::CollectReferences(objects);
    for (Part& part : mParts)
    {
        for (MaterialPrimitiveInfo& primitive : part.mPrimitives)
        {
            primitive.CollectReferences(objects);
        }
    }
    for (Material* material : mMaterials)
    {
        if (material != nullptr)
        {
            objects.Add(material);
        }
    }
}

void SkinnedBlendShapeResource::SetFallback(SkinnedMeshResource* const& fallback, int)
{
    mFallback.Reset(fallback);
}

// Parts and shapes go together because the build indexes them in parallel. The material table
// stays, so geometry streamed in again can still resolve its material indices.
void SkinnedBlendShapeResource::ClearGeometry()
{
    // The primitives own their arrays and give them back as they go.
    mParts.Clear(false);
    mShapes.Clear(false);
}

// The old geometry is dropped before the first read, so a refused blob does not bring it back.
// Parts are read before shapes because ReadShape compares its counts with the parts already
// stored. After the first failure the remaining steps are skipped through ok, and the half-filled
// arrays are cleared at the end.
bool SkinnedBlendShapeResource::ReadGeometry(Stream& stream)
{
    ClearGeometry();
    const uint64_t blobStart = stream.GetPos();
    uint32_t partCount = 0;
    bool ok = ReadCount(stream, kWordBytes, partCount, "parts");
    if (ok)
    {
        mParts.SetCount(int(partCount));
    }
    for (uint32_t p = 0; ok && p < partCount; ++p)
    {
        ok = ReadPart(stream, blobStart, mParts[int(p)]);
    }
    uint32_t shapeCount = 0;
    ok = ok && ReadCount(stream, kWordBytes, shapeCount, "shapes");
    if (ok)
    {
        mShapes.SetCount(int(shapeCount));
    }
    for (uint32_t s = 0; ok && s < shapeCount; ++s)
    {
        ok = ReadShape(stream, blobStart, mShapes[int(s)]);
    }
    if (!ok)
    {
        ClearGeometry();
    }
    return ok;
}

bool SkinnedBlendShapeResource::StreamStep(int phase, Array<ReadChunk>* chunks, uint32_t size)
{
    StreamingManagerCacheMemory cache(gGlobalContext.mStreamingManager, this);
    return HandleCacheEvent(cache, phase, chunks, size);
}

// The chunk list carries the state between events: StreamBegin puts the memory block in it, and
// StreamComplete or StreamAbort hands the block back and empties the list. Both accept an empty
// list.
bool SkinnedBlendShapeResource::HandleCacheEvent(ResourceCacheMemory& cache, int event, Array<ReadChunk>* chunks,
                                                 uint32_t size)
{
    auto giveBackFirst = [&]()
    {
        if (chunks->GetCount() != 0)
        {
            cache.Notify((*chunks)[0].mDestination, 0);
        }
        chunks->Clear(false);
    };
    switch (event)
    {
        case StreamBegin:
        {
            // Rounds up to a multiple of the alignment, which the mask requires to be a power of
            // two. A size near the 32-bit limit wraps to a small number: with an alignment of 16,
            // 0xFFFFFFF8 would become 0. The comparison with size on the next line catches that
            // and the request is refused.
            const uint32_t rounded =
                (size + ResourceMemoryBlock::kAlignment - 1) & ~(ResourceMemoryBlock::kAlignment - 1);
            void* address = rounded >= size ? cache.Query(rounded) : nullptr;
            if (address == nullptr)
            {
                return false;
            }
            chunks->Add(ReadChunk{address, rounded});
            return true;
        }
        case StreamAbort:
            giveBackFirst();
            return true;
        case StreamComplete:
            if (chunks->GetCount() != 0)
            {
                MemoryBufferStream stream(false, (*chunks)[0].mDestination, (*chunks)[0].mSize);
                // A refused blob has been reported and leaves no geometry: the mesh then draws nothing.
                (void)ReadGeometry(stream);
            }
            // Only now may the block go back, since the stream above reads straight from it. The
            // parsed arrays are separate allocations and do not point into it.
            giveBackFirst();
            return true;
        case StreamUnload:
            ClearGeometry();
            return true;
        default:
            return false;
    }
}

void SkinnedBlendShapeResource::Prefetch(StreamingRequest* request, const Matrix4x4&, const Box&, const void*)
{
    if (request != nullptr)
    {
        request->Submit(this);
    }
}

// A streamable mesh skips the geometry here only when both bits of the defer mask are set in the
// reader's flags; one alone is not enough. The material table is read either way, and in the
// deferred case it must be in place before StreamComplete parses primitives that index it.
void SkinnedBlendShapeResource::ReadBinary(CoreStreamReader& reader)
{
    if (!IsStreamable() || (reader.GetFlags() & kReaderFlagsDeferGeometry) != kReaderFlagsDeferGeometry)
    {
        // Switches ReadPrimitive to the object-file form for the length of this call. It is reset
        // straight after, because a later streamed ReadGeometry would otherwise read its
        // primitives through a reader that is no longer current.
        mObjectReader = &reader;
        const bool ok = ReadGeometry(reader.GetBlockStream()) && !reader.HasFailed();
        mObjectReader = nullptr;
        if (!ok)
        {
            ClearGeometry();
            return;
        }
    }
    uint32_t materialCount = 0;
    if (!reader.ReadAlignedWord(materialCount) || uint64_t(materialCount) * kWordBytes > reader.GetRemaining())
    {
        reader.Fail("A blend-shape mesh's material table runs past its data");
        return;
    }
    // The references are stored once the whole file is read: the table must not move after this.
    ReleaseAll(mMaterials);
    mMaterials.Resize(int(materialCount));
    for (Material*& material : mMaterials)
    {
        reader.ReadObjectReference(reinterpret_cast<void**>(&material), &Material::StaticClassDescriptor, this, true);
    }
    SkinnedMeshResource::ReadBinary(reader);
}

// On failure the part is left partly filled; ReadGeometry clears it along with the rest.
bool SkinnedBlendShapeResource::ReadPart(Stream& stream, uint64_t blobStart, Part& part)
{
    uint32_t blockCount = 0;
    if (!ReadCount(stream, kWordBytes, blockCount, "blocks"))
    {
        return false;
    }
    part.mBlocks.SetCount(int(blockCount));
    for (Block& block : part.mBlocks)
    {
        if (!ReadBlock(stream, blobStart, block))
        {
            return false;
        }
    }
    uint32_t primitiveCount = 0;
    if (!ReadCount(stream, kWordBytes, primitiveCount, "primitives"))
    {
        return false;
    }
    part.mPrimitives.SetCount(int(primitiveCount));
    for (MaterialPrimitiveInfo& primitive : part.mPrimitives)
    {
        if (!ReadPrimitive(stream, blobStart, primitive))
        {
            return false;
        }
    }
    return true;
}

// Reads groups with their weights, normal runs, palette bytes, padding, then positions. The
// position and palette counts come after the groups and runs that refer to them, so the ranges can
// be checked only once the whole block is in.
bool SkinnedBlendShapeResource::ReadBlock(Stream& stream, uint64_t blobStart, Block& block)
{
    uint32_t groupCount = 0;
    // A group takes at least four words: palette index, first vertex, run end and weight count.
    if (!ReadCount(stream, 4 * kWordBytes, groupCount, "groups"))
    {
        return false;
    }
    block.mGroups.SetCount(int(groupCount));
    for (Group& group : block.mGroups)
    {
        uint32_t weightCount = 0;
        stream.ReadU32(group.mPaletteIndex).ReadU32(group.mFirst).ReadU32(group.mRunEnd);
        if (!ReadCount(stream, kWordBytes, weightCount, "group weights"))
        {
            return false;
        }
        group.mWeights.SetCount(int(weightCount));
        for (float& weight : group.mWeights)
        {
            stream.ReadFloat(weight);
        }
    }
    uint32_t runCount = 0;
    if (!ReadCount(stream, 2 * kWordBytes, runCount, "normal runs"))
    {
        return false;
    }
    block.mNormalRuns.SetCount(int(runCount));
    // The runs are stored as two parallel arrays, all palette indices first and then all counts:
    // two runs lie as index 0, index 1, count 0, count 1. Merging the two loops would mix the
    // fields up.
    for (NormalRun& run : block.mNormalRuns)
    {
        stream.ReadU32(run.mPaletteIndex);
    }
    for (NormalRun& run : block.mNormalRuns)
    {
        stream.ReadU32(run.mCount);
    }
    uint32_t paletteCount = 0;
    if (!ReadCount(stream, 1, paletteCount, "palette bones"))
    {
        return false;
    }
    block.mPalette.SetCount(int(paletteCount));
    for (uint8_t& bone : block.mPalette)
    {
        stream.ReadU8(bone);
    }
    // The palette is a list of single bytes and can end anywhere: five bones starting on a word
    // boundary leave three bytes to skip before the position count.
    stream.AlignFrom(blobStart, kBlobAlignment);
    uint32_t positionCount = 0;
    if (!ReadCount(stream, kPositionBytes, positionCount, "positions"))
    {
        return false;
    }
    block.mPositions.SetCount(int(positionCount));
    for (Vector3& position : block.mPositions)
    {
        stream.ReadFloat(position.x).ReadFloat(position.y).ReadFloat(position.z);
    }
    if (stream.HasError())
    {
        ReportUnder(kReportCategory, "A blend-shape mesh ends inside a vertex block");
        return false;
    }

    // Every index the build follows must stay inside the block.
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        const Group& group = block.mGroups[int(g)];
        // A run end greater than g is what lets the group loop in BuildBlock advance; a value of g
        // or less would keep it on the same group forever. The vertex range is summed in 64 bits
        // so a huge first vertex cannot wrap: first 10 with 6 weights needs at least 16 positions.
        if (group.mPaletteIndex >= paletteCount || group.mRunEnd <= g || group.mRunEnd > groupCount ||
            uint64_t(group.mFirst) + uint32_t(group.mWeights.GetCount()) > positionCount)
        {
            ReportUnder(kReportCategory, "A blend-shape mesh's vertex group %u lies outside its block", g);
            return false;
        }
    }
    // Runs have no start of their own; each begins where the one before it ended, so the running
    // total is the end of the current run. The runs together may cover fewer vertices than the
    // block has, but not more.
    uint64_t runVertices = 0;
    for (const NormalRun& run : block.mNormalRuns)
    {
        runVertices += run.mCount;
        if (run.mPaletteIndex >= paletteCount || runVertices > positionCount)
        {
            ReportUnder(kReportCategory, "A blend-shape mesh's normal run lies outside its block");
            return false;
        }
    }
    return true;
}

// There are two layouts. During an object-file read the primitive loads itself, material included;
// in a streamed blob it starts with an index into the material table, followed by its arrays and
// draw range.
bool SkinnedBlendShapeResource::ReadPrimitive(Stream& stream, uint64_t blobStart, MaterialPrimitiveInfo& primitive)
{
    if (mObjectReader != nullptr)
    {
        primitive.ReadBinary(*mObjectReader);
        return !mObjectReader->HasFailed();
    }
    uint32_t materialIndex = 0;
    stream.ReadU32(materialIndex);
    if (stream.HasError() || !ReadVertexArrayStream(stream, primitive.mVertexArray) ||
        !ReadIndexArrayStream(stream, primitive.mIndexArray))
    {
        ReportUnder(kReportCategory, "A blend-shape mesh's primitive cannot be read");
        return false;
    }
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t type = 0;
    // These two bytes are part of the layout and have to be consumed for the reads after them to
    // line up; their values are not used.
    uint8_t unused[2] = {};
    stream.ReadU32(first).ReadU32(count).ReadU32(type).ReadU8(unused[0]).ReadU8(unused[1]);
    stream.AlignFrom(blobStart, kBlobAlignment);
    if (stream.HasError())
    {
        ReportUnder(kReportCategory, "A blend-shape mesh ends inside a primitive");
        return false;
    }
    primitive.mFirst = std::bit_cast<int32_t>(first);
    primitive.mCount = std::bit_cast<int32_t>(count);
    primitive.mPrimitiveType = std::bit_cast<int32_t>(type);
    // The parsed arrays belong to the primitive whatever the blob's flags say: nothing else would free them.
    primitive.mVertexArrayBorrowed = 0;
    primitive.mIndexArrayBorrowed = 0;
    // A bad index is not treated as a malformed blob. The primitive is kept because BuildVertices
    // writes into the array of a part's first primitive, whether or not that primitive has a
    // material to draw with.
    if (materialIndex >= uint32_t(mMaterials.GetCount()))
    {
        ReportUnder(kReportCategory, "A blend-shape mesh's primitive names material %u of %d; it is not drawn",
                    materialIndex, mMaterials.GetCount());
        return true;
    }
    primitive.SetMaterial(mMaterials[int(materialIndex)]);
    return true;
}

// A shape must mirror the mesh: as many parts, and in each part as many blocks. BuildVertices
// relies on that when it looks up a shape's deltas with the mesh's own part and block indices.
bool SkinnedBlendShapeResource::ReadShape(Stream& stream, uint64_t blobStart, Shape& shape)
{
    stream.ReadString(shape.mName);
    stream.AlignFrom(blobStart, kBlobAlignment);
    uint32_t partCount = 0;
    if (stream.HasError() || !ReadCount(stream, kWordBytes, partCount, "shape parts"))
    {
        return false;
    }
    if (partCount != uint32_t(mParts.GetCount()))
    {
        ReportUnder(kReportCategory, "Blend shape \"%s\" has %u parts; the mesh has %d", shape.mName.GetText(),
                    partCount, mParts.GetCount());
        return false;
    }
    shape.mParts.SetCount(int(partCount));
    for (uint32_t p = 0; p < partCount; ++p)
    {
        const Part& part = mParts[int(p)];
        uint32_t blockCount = 0;
        if (!ReadCount(stream, kWordBytes, blockCount, "shape blocks"))
        {
            return false;
        }
        if (blockCount != uint32_t(part.mBlocks.GetCount()))
        {
            ReportUnder(kReportCategory, "Blend shape \"%s\" has %u blocks in part %u; the mesh has %d",
                        shape.mName.GetText(), blockCount, p, part.mBlocks.GetCount());
            return false;
        }
        shape.mParts[int(p)].SetCount(int(blockCount));
        for (uint32_t b = 0; b < blockCount; ++b)
        {
            const uint32_t vertexCount = uint32_t(part.mBlocks[int(b)].mPositions.GetCount());
            uint32_t deltaCount = 0;
            if (!ReadCount(stream, kDeltaBytes, deltaCount, "deltas"))
            {
                return false;
            }
            Array<Delta>& deltas = shape.mParts[int(p)][int(b)].mDeltas;
            deltas.Reserve(int(deltaCount));
            uint32_t dropped = 0;
            for (uint32_t d = 0; d < deltaCount; ++d)
            {
                Delta delta;
                stream.ReadU32(delta.mVertex).ReadFloat(delta.mOffset.x).ReadFloat(delta.mOffset.y);
                stream.ReadFloat(delta.mOffset.z);
                // The test comes after all 16 bytes are read, so dropping a delta leaves the
                // stream at the next one. BuildBlock uses the index unchecked.
                if (delta.mVertex >= vertexCount)
                {
                    ++dropped;
                    continue;
                }
                deltas.Add(delta);
            }
            if (dropped != 0)
            {
                ReportUnder(kReportCategory, "Blend shape \"%s\": %u deltas name vertices past the block's %u; dropped",
                            shape.mName.GetText(), dropped, vertexCount);
            }
        }
    }
    return !stream.HasError();
}

// Works in three stages: resolve the palette to matrices, apply the shapes to scratch copies of
// the positions and normals, then skin into the mapped streams. The stored block is not changed,
// so each build starts from the undeformed vertices.
void SkinnedBlendShapeResource::BuildBlock(const Block& block, const DeltaList* const* deltas, const float* weights,
                                           int shapeCount, const Matrix4x4* boneMatrices, uint8_t* positions,
                                           uint32_t positionStride, uint8_t* normals, uint32_t normalStride)
{
    const int vertexCount = block.mPositions.GetCount();
    // The skinning matrix of every palette entry; a bone the skeleton lacks leaves the block as it was.
    const Array<StaticBone>& bones = mSkeleton->GetBones();
    const int boneCount = mSkeleton->GetBoneCount();
    // Groups and runs index the palette, and the palette indexes the skeleton's bones. All
    // matrices are resolved before the first vertex is written, so the early return cannot leave a
    // block half skinned.
    mScratchMatrices.SetCount(block.mPalette.GetCount());
    for (int i = 0; i < block.mPalette.GetCount(); ++i)
    {
        const int bone = block.mPalette[i];
        if (bone >= boneCount)
        {
            return;
        }
        mScratchMatrices[i] = Matrix4x4::Multiply(bones[bone].mRestMatrix, boneMatrices[bone]);
    }

    mScratchPositions.SetCount(vertexCount);
    mScratchNormals.SetCount(vertexCount);
    Vector3* position = mScratchPositions.GetData();
    Vector3* normal = mScratchNormals.GetData();
    // The position is used with the normal byte still in its low bits. The error is at most 255
    // steps of the last mantissa bit, about 0.00003 for a coordinate near 1.
    for (int v = 0; v < vertexCount; ++v)
    {
        position[v] = block.mPositions[v];
        normal[v] = DecodeNormal(block.mPositions[v]);
    }
    for (int k = 0; weights != nullptr && k < shapeCount; ++k)
    {
        const float w = weights[k];
        // Written as a negated comparison so that a not-a-number weight is skipped too, since it
        // fails every comparison. A weight of 0.00005 is skipped, while -0.5 is applied and pushes
        // the shape the other way.
        if (!(std::fabs(w) >= kMinimumWeight))
        {
            continue;
        }
        for (const Delta& delta : deltas[k]->mDeltas)
        {
            position[delta.mVertex] += delta.mOffset * w;
            // The low byte of the offset is decoded like that of a position, so byte 128 means no
            // change to the normal. Byte 192 decodes to 0.5 and at a weight of 0.5 adds 0.25 to
            // that component.
            normal[delta.mVertex] += DecodeNormal(delta.mOffset) * w;
        }
    }
    // Normalizing waits until all shapes are added; doing it per shape would make the result
    // depend on their order.
    for (int v = 0; v < vertexCount; ++v)
    {
        const float length = normal[v].Length();
        // A zero normal stays zero rather than turning into not-a-number.
        if (length > 0.0f)
        {
            normal[v] = normal[v] * (1.0f / length);
        }
    }

    const Matrix4x4* matrices = mScratchMatrices.GetData();
    const int groupCount = block.mGroups.GetCount();
    // With two or more groups a vertex may be shared between bones, and its position is a weighted
    // sum. With fewer, the group weights are not read at all: the normal runs below give each
    // vertex a single matrix for both position and normal.
    if (groupCount >= 2)
    {
        // The groups add into the output, so it has to start from zero; otherwise the vertices of
        // the previous build would be added in.
        for (int v = 0; v < vertexCount; ++v)
        {
            StoreVector(positions + size_t(v) * positionStride, Vector3());
        }
        // The outer loop has no step of its own; the inner one moves g to the run's end. If group
        // 0 has run end 2, groups 0 and 1 both use group 0's matrix, and group 2 heads the next
        // run.
        for (int g = 0; g < groupCount;)
        {
            const Group& head = block.mGroups[g];
            const Matrix4x4& m = matrices[head.mPaletteIndex];
            const int runEnd = int(head.mRunEnd);
            for (; g < runEnd; ++g)
            {
                const Group& group = block.mGroups[g];
                for (int j = 0; j < group.mWeights.GetCount(); ++j)
                {
                    const int v = int(group.mFirst) + j;
                    uint8_t* out = positions + size_t(v) * positionStride;
                    // The partial sum is kept in the mapped stream itself, so the mapping must be
                    // readable as well as writable. A vertex in two groups with weights 0.75 and
                    // 0.25 is transformed once by each matrix and ends as the blend of the two.
                    StoreVector(out, LoadVector(out) + m.TransformPoint(position[v]) * group.mWeights[j]);
                }
            }
        }
        // Normals are not blended: each takes the one matrix of its run, and v counts on across
        // the runs. The result is not normalized again after the transform.
        if (normals != nullptr)
        {
            int v = 0;
            for (const NormalRun& run : block.mNormalRuns)
            {
                const Matrix4x4& m = matrices[run.mPaletteIndex];
                for (uint32_t i = 0; i < run.mCount; ++i, ++v)
                {
                    StoreVector(normals + size_t(v) * normalStride, m.TransformDirection(normal[v]));
                }
            }
        }
        return;
    }
    int v = 0;
    for (const NormalRun& run : block.mNormalRuns)
    {
        const Matrix4x4& m = matrices[run.mPaletteIndex];
        for (uint32_t i = 0; i < run.mCount; ++i, ++v)
        {
            StoreVector(positions + size_t(v) * positionStride, m.TransformPoint(position[v]));
            if (normals != nullptr)
            {
                StoreVector(normals + size_t(v) * normalStride, m.TransformDirection(normal[v]));
            }
        }
    }
}

void SkinnedBlendShapeResource::BuildVertices(const Matrix4x4* boneMatrices, const float* weights)
{
    if (mSkeleton == nullptr || boneMatrices == nullptr)
    {
        return;
    }
    // Null weights give a shape count of 0, which leaves the stored vertices skinned but
    // undeformed.
    const int shapeCount = weights != nullptr ? mShapes.GetCount() : 0;
    mScratchDeltas.SetCount(shapeCount);
    for (int p = 0; p < mParts.GetCount(); ++p)
    {
        const Part& part = mParts[p];
        // Only the first primitive's vertex array is written. Other primitives of the part show
        // the deformation only if they draw from that same array.
        if (part.mPrimitives.GetCount() == 0 || part.mPrimitives[0].mVertexArray == nullptr)
        {
            continue;
        }
        VertexArray* array = part.mPrimitives[0].mVertexArray;
        const int positionStream =
            array->HasStream(kVertexStreamPosition) ? kVertexStreamPosition : kVertexStreamPositionW;
        array->Lock(kVertexLockBoth);
        uint8_t* positions = array->GetMappedStream(positionStream);
        uint8_t* normals = array->GetMappedStream(kVertexStreamNormal);
        const uint32_t positionStride = array->GetElementSize(positionStream);
        const uint32_t normalStride = array->GetElementSize(kVertexStreamNormal);
        // Index in the vertex array of the current block's first vertex. With blocks of 100 and 50
        // vertices the second starts at 100, and the array must hold 150 for it to be built.
        int first = 0;
        for (int b = 0; positions != nullptr && b < part.mBlocks.GetCount(); ++b)
        {
            const Block& block = part.mBlocks[b];
            // A block the array cannot hold whole is left out, and so are the ones after it.
            if (first + block.mPositions.GetCount() > array->GetVertexCount())
            {
                break;
            }
            for (int k = 0; k < shapeCount; ++k)
            {
                mScratchDeltas[k] = &mShapes[k].mParts[p][b];
            }
            // An array without a mapped normal stream passes null, and BuildBlock then writes
            // positions alone.
            BuildBlock(block, mScratchDeltas.GetData(), weights, shapeCount, boneMatrices,
                       positions + size_t(first) * positionStride, positionStride,
                       normals != nullptr ? normals + size_t(first) * normalStride : nullptr, normalStride);
            first += block.mPositions.GetCount();
        }
        array->Unlock(kVertexLockBoth);
    }
}

void SkinnedBlendShapeResource::DrawRecord(RenderView* view, ::DrawRecord& record)
{
    const float* weights = GetShapeWeights(record);
    if (weights == nullptr)
    {
        if (mFallback == nullptr)
        {
            return;
        }
        // Keeps a reference to the fallback's own skeleton while it is swapped out, so it is still
        // alive to be put back. The fallback is a resource in its own right, and without the
        // restore its later draws would use this mesh's skeleton.
        Counted<Skeleton> held(mFallback->GetSkeleton());
        mFallback->SetSkeleton(mSkeleton.Get());
        mFallback->DrawRecord(view, record);
        mFallback->SetSkeleton(held.Get());
        return;
    }
    DrawList::SetWorldMatrixScaled(record.mWorldMatrix);
    DrawList::SetClipFlags(static_cast<int32_t>(record.mClipFlags));
    // A scissor with no width or no height stands for the full viewport, not for drawing nothing.
    const bool fullView = record.mScissor.mX0 == record.mScissor.mX1 || record.mScissor.mY0 == record.mScissor.mY1;
    DrawList::SetScissor(fullView ? DrawList::GetViewport() : record.mScissor);
    // The vertex arrays belong to the resource, not to an instance, so the next record drawn with
    // this mesh overwrites them. The build therefore has to sit right before the draws that use
    // it.
    BuildVertices(GetBoneMatrices(record), weights);
    for (const Part& part : mParts)
    {
        for (const MaterialPrimitiveInfo& primitive : part.mPrimitives)
        {
            if (primitive.mMaterial != nullptr)
            {
                primitive.mMaterial->Draw(primitive, record.mBounds, nullptr, record.mLightInfo);
            }
        }
    }
}
