/*
 * Turns skinned geometry into loose rigid triangles, a blend-shape byte blob and an object file
 * that holds the materials and the meshes. CollectPart splits the skin by material, and the vertex
 * order it fixes is shared by the block, the primitive and the shape deltas, so none of them can
 * be reordered alone. WriteBlendShapeBlob makes its checks before it writes, so a failed blob
 * carries no bytes. BuildSkinnedMeshObjectFile cuts that blob at the recorded material slots and
 * puts a reference in place of each word. Every vertex that a triangle uses must have at least one
 * influence, the strongest first.
 */
#include "tools/meshpack/SkinnedMeshObjectFile.h"

#include "tools/corefile/CoreFileWriter.h"
#include "tools/meshpack/RecordBytes.h"
#include "tools/meshpack/TexturedMaterials.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>

namespace meshpack
{

namespace
{

using animpack::Vec3;

// The stream forms the blend-shape mesh reads: positions and normals, three floats each (position kind 1), and one
// set of two-float texture coordinates.
constexpr uint32_t kVertexFormatNormal = 0x40;
constexpr uint32_t kVertexFormatOneTexCoordSet = 1;
constexpr uint32_t kVertexFormatPositionKindShift = 7;
constexpr uint32_t kPositionKindThreeFloats = 1;
constexpr uint32_t kPrimitiveTriangleList = 3;
// A primitive's first index of -1 draws the whole index array.
constexpr uint32_t kWholeIndexArray = 0xffffffffu;
// Normal components ride in the low byte of the position floats: byte / 128 - 1.
constexpr float kNormalByteScale = 128.0f;
constexpr uint32_t kLowByte = 0xffu;
constexpr uint32_t kWordBytes = 4;
// Indices are 16-bit.
constexpr size_t kMaxPartVertices = 65536;
// A block's palette holds each bone's number in one byte.
constexpr int kMaxPaletteBone = 255;

// Writes the exact bit pattern, so the byte PackNormal hides in the low bits reaches the record
// unchanged.
void PutFloat(std::vector<uint8_t>& out, float value)
{
    PutWord(out, std::bit_cast<uint32_t>(value));
}

// Gives up the low eight mantissa bits of the value to hold the normal component; near 1.0 that
// moves the value by at most about 0.00003. A component of -1 gives byte 0, 0 gives 128, and 1
// gives 256, which the clamp brings down to 255.
float PackNormal(float value, float normal)
{
    const long byte = std::clamp(std::lround((normal + 1.0f) * kNormalByteScale), 0l, long(kLowByte));
    return std::bit_cast<float>((std::bit_cast<uint32_t>(value) & ~kLowByte) | uint32_t(byte));
}

// Serves rest vertices and shape deltas alike. A value of 0 does not stay exactly 0, as the
// normal's byte turns it into a tiny denormal.
void PutPacked(std::vector<uint8_t>& out, const Vec3& value, const Vec3& normal)
{
    PutFloat(out, PackNormal(value.x, normal.x));
    PutFloat(out, PackNormal(value.y, normal.y));
    PutFloat(out, PackNormal(value.z, normal.z));
}

// An exact test without tolerance: the smallest non-zero delta is still stored, while -0 counts as
// zero.
bool IsZero(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The vertices of one material's triangles, in block order, and the triangles' corners renumbered into them.
struct PartVertices
{
    // Indices into the skin's vertices; a vertex's position in this list is its number within the
    // part.
    std::vector<uint32_t> mSource;
    // Three per triangle, in the skin's triangle order, each a position in mSource.
    std::vector<uint32_t> mCorners;
};

// A triangle on vertices 7, 2, 9 whose strongest bones are 4, 5, 4 gives mSource 7, 9, 2 and the
// corners 0, 2, 1. A vertex shared by two materials is copied into both parts.
PartVertices CollectPart(const SkinGeometry& skin, uint16_t material)
{
    PartVertices part;
    std::set<uint32_t> used;
    for (size_t t = 0; t < skin.mTriangles.size(); ++t)
    {
        if (skin.mMaterials[t] == material)
        {
            used.insert(skin.mTriangles[t].begin(), skin.mTriangles[t].end());
        }
    }
    part.mSource.assign(used.begin(), used.end());
    // Sorting by strongest bone is what lets WriteBlock emit one normal run per bone. The set
    // delivers ascending indices and the stable sort keeps them so within a bone, so the result
    // depends on the input alone.
    std::stable_sort(part.mSource.begin(), part.mSource.end(),
                     [&](uint32_t a, uint32_t b)
                     { return skin.mVertices[a].mInfluences[0].mBone < skin.mVertices[b].mInfluences[0].mBone; });
    // Built after the sort, because the new numbers are the final positions in mSource.
    std::map<uint32_t, uint32_t> renumbered;
    for (size_t v = 0; v < part.mSource.size(); ++v)
    {
        renumbered[part.mSource[v]] = uint32_t(v);
    }
    for (size_t t = 0; t < skin.mTriangles.size(); ++t)
    {
        if (skin.mMaterials[t] == material)
        {
            for (uint32_t corner : skin.mTriangles[t])
            {
                part.mCorners.push_back(renumbered[corner]);
            }
        }
    }
    return part;
}

// Writes the weight groups, the normal runs, the bone palette and the packed vertices, in that
// order. Groups and runs name bones by their place in the palette, so the palette has to be
// complete before the first word goes out.
void WriteBlock(const SkinGeometry& skin, const PartVertices& part, std::vector<uint8_t>& out)
{
    std::vector<int> palette;
    bool blended = false;
    for (uint32_t source : part.mSource)
    {
        const std::vector<SkinInfluence>& influences = skin.mVertices[source].mInfluences;
        // A single vertex with two influences makes the whole block blended, and then its one-bone
        // vertices need group weights too.
        blended = blended || influences.size() > 1;
        for (const SkinInfluence& influence : influences)
        {
            palette.push_back(influence.mBone);
        }
    }
    // std::unique drops only adjacent duplicates, and the binary search in paletteIndex needs
    // ascending order, so the sort comes first.
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    // Each bone looked up was collected into the palette above, so the search lands on an exact
    // match: in a palette of 3, 8, 12, bone 8 gives 1.
    auto paletteIndex = [&](int bone)
    { return uint32_t(std::lower_bound(palette.begin(), palette.end(), bone) - palette.begin()); };

    // Groups: rigid blocks need none; otherwise one per palette bone over the range of vertices it moves.
    std::vector<std::pair<uint32_t, std::vector<float>>> groups;
    for (size_t p = 0; blended && p < palette.size(); ++p)
    {
        std::vector<float> weights(part.mSource.size(), 0.0f);
        // Starts past the end so that the first match sets it. Each palette bone came from one of
        // these vertices, so a match is certain and the range is never empty.
        size_t first = weights.size();
        size_t last = 0;
        for (size_t v = 0; v < part.mSource.size(); ++v)
        {
            for (const SkinInfluence& influence : skin.mVertices[part.mSource[v]].mInfluences)
            {
                if (influence.mBone == palette[p])
                {
                    weights[v] = influence.mWeight;
                    first = std::min(first, v);
                    last = std::max(last, v);
                }
            }
        }
        // Weights of 0, 0.5, 0, 0.25, 0 give a group that starts at vertex 1 and holds 0.5, 0,
        // 0.25.
        groups.emplace_back(uint32_t(first),
                            std::vector<float>(weights.begin() + long(first), weights.begin() + long(last) + 1));
    }
    PutWord(out, uint32_t(groups.size()));
    // There is one group per palette bone in palette order, so g is the bone's palette index as
    // well as the group's number.
    for (size_t g = 0; g < groups.size(); ++g)
    {
        PutWord(out, uint32_t(g));
        PutWord(out, groups[g].first);
        PutWord(out, uint32_t(g + 1));
        PutWord(out, uint32_t(groups[g].second.size()));
        for (float weight : groups[g].second)
        {
            PutFloat(out, weight);
        }
    }

    // Normal runs: the vertices of one strongest bone follow one another.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    // Only neighbours are merged, so this relies on the order from CollectPart.
    for (uint32_t source : part.mSource)
    {
        const uint32_t index = paletteIndex(skin.mVertices[source].mInfluences[0].mBone);
        if (runs.empty() || runs.back().first != index)
        {
            runs.emplace_back(index, 0);
        }
        ++runs.back().second;
    }
    // The bone indices of all runs come first, then all the counts: strongest bones 0, 0, 0, 2, 2
    // are written as 2, then 0, 2, then 3, 2. The counts add up to the part's vertex count.
    PutWord(out, uint32_t(runs.size()));
    for (const auto& run : runs)
    {
        PutWord(out, run.first);
    }
    for (const auto& run : runs)
    {
        PutWord(out, run.second);
    }
    PutWord(out, uint32_t(palette.size()));
    for (int bone : palette)
    {
        // The narrowing loses nothing, because WriteBlendShapeBlob has already refused bones
        // outside 0 to 255.
        out.push_back(uint8_t(bone));
    }
    // Padding is measured from the start of the whole blob, which works because everything before
    // the palette is whole words. Three bones get one zero byte.
    PadTo(out, kWordBytes);
    PutWord(out, uint32_t(part.mSource.size()));
    for (uint32_t source : part.mSource)
    {
        PutPacked(out, skin.mVertices[source].mPosition, skin.mVertices[source].mNormal);
    }
}

// tableIndex: the material's place in the mesh's material table.
void WritePrimitive(const SkinGeometry& skin, const PartVertices& part, uint16_t material, uint32_t tableIndex,
                    BlendShapeBlob& blob)
{
    std::vector<uint8_t>& out = blob.mBytes;
    PutWord(out, 1);
    // Taken before the word is written, so it is the offset of the word's first byte within the
    // blob.
    blob.mMaterialSlots.push_back(out.size());
    blob.mMaterials.push_back(material);
    PutWord(out, tableIndex);
    // The vertex array: the build fills it; it starts as the rest pose.
    PutWord(out, uint32_t(part.mSource.size()));
    // The shift binds tighter than the or, so this is 0x40 | 0x80 | 1 = 0xC1.
    PutWord(out, kVertexFormatNormal | kPositionKindThreeFloats << kVertexFormatPositionKindShift |
                     kVertexFormatOneTexCoordSet);
    PutWord(out, 0);
    // Positions, normals and texture coordinates follow as three separate arrays, not interleaved.
    // All walk mSource, so entry v is the same vertex in each, and the same one as entry v of the
    // block.
    for (uint32_t source : part.mSource)
    {
        const Vec3& p = skin.mVertices[source].mPosition;
        PutFloat(out, p.x);
        PutFloat(out, p.y);
        PutFloat(out, p.z);
    }
    for (uint32_t source : part.mSource)
    {
        const Vec3& n = skin.mVertices[source].mNormal;
        PutFloat(out, n.x);
        PutFloat(out, n.y);
        PutFloat(out, n.z);
    }
    for (uint32_t source : part.mSource)
    {
        PutFloat(out, skin.mVertices[source].mUv[0]);
        PutFloat(out, skin.mVertices[source].mUv[1]);
    }
    // Counts indices, not triangles: two triangles give 6.
    PutWord(out, uint32_t(part.mCorners.size()));
    PutWord(out, 0);
    for (uint32_t corner : part.mCorners)
    {
        // Low byte first. The limit of 65536 vertices per part keeps the highest index at 65535,
        // so two bytes are enough.
        out.push_back(uint8_t(corner));
        out.push_back(uint8_t(corner >> 8));
    }
    // An odd number of triangles leaves an odd number of 16-bit indices, which takes two zero
    // bytes here.
    PadTo(out, kWordBytes);
    PutWord(out, kWholeIndexArray);
    PutWord(out, 0);
    PutWord(out, kPrimitiveTriangleList);
    // Neither array is borrowed.
    out.push_back(0);
    out.push_back(0);
    // Two more zero bytes, so that the next part or the shape count starts on a word.
    PadTo(out, kWordBytes);
}

// Ascending and without duplicates. The blob's table indices and the table written in the object
// file both come from this order, which is what makes them agree.
std::vector<uint16_t> Materials(const SkinGeometry& skin)
{
    std::set<uint16_t> materials(skin.mMaterials.begin(), skin.mMaterials.end());
    return std::vector<uint16_t>(materials.begin(), materials.end());
}

} // namespace

// Shared vertices are copied out to each corner, since PackSkinnedMesh takes loose triangles.
// Influences after the first are dropped along with their weights.
std::vector<SkinnedPackTriangle> RigidSkinTriangles(const SkinGeometry& skin)
{
    std::vector<SkinnedPackTriangle> triangles;
    for (size_t t = 0; t < skin.mTriangles.size(); ++t)
    {
        SkinnedPackTriangle triangle;
        for (int c = 0; c < 3; ++c)
        {
            const SkinVertex& vertex = skin.mVertices[skin.mTriangles[t][size_t(c)]];
            triangle.mCorners[size_t(c)] = {vertex.mPosition.x, vertex.mPosition.y, vertex.mPosition.z};
            triangle.mBones[size_t(c)] = uint32_t(vertex.mInfluences[0].mBone);
            triangle.mUvs[size_t(c)] = vertex.mUv;
        }
        triangle.mMaterial = skin.mMaterials[t];
        triangles.push_back(triangle);
    }
    return triangles;
}

// The blob is the part count, a block and a primitive for each part, the shape count, then each
// shape's deltas part by part. A skin without triangles gives zero parts and no error; the object
// file's builder turns that case away itself.
BlendShapeBlob WriteBlendShapeBlob(const SkinGeometry& skin)
{
    BlendShapeBlob blob;
    for (const SkinShape& shape : skin.mShapes)
    {
        // The delta loops below index both arrays by skin vertex number, so a shorter array would
        // be read past its end.
        if (shape.mPositionDeltas.size() != skin.mVertices.size() ||
            shape.mNormalDeltas.size() != skin.mVertices.size())
        {
            blob.mError = "shape \"" + shape.mName + "\" does not hold one delta per vertex";
            return blob;
        }
    }
    const std::vector<uint16_t> materials = Materials(skin);
    std::vector<PartVertices> parts;
    for (uint16_t material : materials)
    {
        // Parts are added in material order, so parts[p] belongs to materials[p] and p doubles as
        // the table index.
        parts.push_back(CollectPart(skin, material));
        if (parts.back().mSource.size() > kMaxPartVertices)
        {
            blob.mError = "material " + std::to_string(material) + " has more than " +
                          std::to_string(kMaxPartVertices) + " vertices";
            return blob;
        }
        for (uint32_t source : parts.back().mSource)
        {
            // Looks at every influence, not just the strongest, because WriteBlock puts them all
            // into the palette.
            for (const SkinInfluence& influence : skin.mVertices[source].mInfluences)
            {
                if (influence.mBone < 0 || influence.mBone > kMaxPaletteBone)
                {
                    blob.mError = "material " + std::to_string(material) + ": bone " + std::to_string(influence.mBone) +
                                  " is beyond the palette's " + std::to_string(kMaxPaletteBone + 1) + " bones";
                    return blob;
                }
            }
        }
    }
    PutWord(blob.mBytes, uint32_t(parts.size()));
    for (size_t p = 0; p < parts.size(); ++p)
    {
        PutWord(blob.mBytes, 1);
        WriteBlock(skin, parts[p], blob.mBytes);
        WritePrimitive(skin, parts[p], materials[p], uint32_t(p), blob);
    }
    PutWord(blob.mBytes, uint32_t(skin.mShapes.size()));
    for (const SkinShape& shape : skin.mShapes)
    {
        // The length leaves out the padding: a five-letter name is written as 5, five bytes and
        // three zeros.
        PutWord(blob.mBytes, uint32_t(shape.mName.size()));
        blob.mBytes.insert(blob.mBytes.end(), shape.mName.begin(), shape.mName.end());
        PadTo(blob.mBytes, kWordBytes);
        PutWord(blob.mBytes, uint32_t(parts.size()));
        for (const PartVertices& part : parts)
        {
            PutWord(blob.mBytes, 1);
            // Collected apart because the count goes in front of the deltas and is known only
            // after the loop.
            std::vector<uint8_t> deltas;
            uint32_t count = 0;
            for (size_t v = 0; v < part.mSource.size(); ++v)
            {
                const Vec3& position = shape.mPositionDeltas[part.mSource[v]];
                const Vec3& normal = shape.mNormalDeltas[part.mSource[v]];
                // A vertex is skipped only if neither its position nor its normal changes. A part
                // the shape leaves alone still gets its count of 0, which keeps the parts in step.
                if (IsZero(position) && IsZero(normal))
                {
                    continue;
                }
                // The vertex number within the part, not within the skin.
                PutWord(deltas, uint32_t(v));
                PutPacked(deltas, position, normal);
                ++count;
            }
            PutWord(blob.mBytes, count);
            blob.mBytes.insert(blob.mBytes.end(), deltas.begin(), deltas.end());
        }
    }
    return blob;
}

// Failures found here return before Build is called, leaving the caller's file string as it was.
bool BuildSkinnedMeshObjectFile(const SkinnedObjectNames& names, const SkinGeometry& skin,
                                const SkinnedMeshRecordBytes& record, const std::vector<std::string>& textureFiles,
                                std::string& file, std::string& error)
{
    using CoreFileType::Code;
    using CoreFileType::kText;
    using CoreFileType::SizeWord;
    const std::vector<uint16_t> materials = Materials(skin);
    if (materials.empty())
    {
        error = "mesh \"" + names.mMesh + "\" has no triangle";
        return false;
    }
    std::set<uint32_t> references;
    for (uint16_t material : materials)
    {
        // The same material + 1 is used for the references in the blob and in the table below; all
        // three must change together.
        references.insert(uint32_t(material) + 1);
    }
    CoreFileWriter writer;
    // The materials go in first because the meshes are numbered from the index this returns: the
    // console mesh takes the next one and the blend-shape mesh the one after.
    const uint32_t meshIndex =
        AddTexturedMaterials(writer, names.mMesh, references, textureFiles, TexturedLayerLighting::Lit) + 1;
    const CoreFileReference skeleton = CoreFileReference::External(names.mSkeletonFile, names.mSkeleton);
    const uint32_t referenceSize = SizeWord(kWordBytes, kWordBytes);

    CoreFileWriter::Record& meshes = writer.AddRecord("RegularSkinnedMeshResource");
    meshes.AddEntry("General.Name", Code("STR "), kText)
        .AddEntry("General.Skeleton", CoreFileType::kResourceReference, referenceSize);
    CoreFileWriter::Object& mesh = meshes.AddObject(meshIndex);
    mesh.Set("General.Name", CoreFileValue::Text(names.mMesh))
        .Set("General.Skeleton", CoreFileValue::References({skeleton}));
    // Built from a byte range, so zero bytes in the record do not end the string.
    mesh.OwnData().Bytes(std::string(record.mRecord.begin(), record.mRecord.end()));

    if (!skin.mShapes.empty())
    {
        CoreFileWriter::Record& shapes = writer.AddRecord("SkinnedBlendShapeResource");
        shapes.AddEntry("General.Name", Code("STR "), kText)
            .AddEntry("General.Skeleton", CoreFileType::kResourceReference, referenceSize)
            .AddEntry("Mesh Description.Fallback Resource", CoreFileType::kResourceReference, referenceSize);
        CoreFileWriter::Object& shaped = shapes.AddObject(meshIndex + 1);
        shaped.Set("General.Name", CoreFileValue::Text(names.mMesh + "_shapes"))
            .Set("General.Skeleton", CoreFileValue::References({skeleton}))
            .Set("Mesh Description.Fallback Resource",
                 CoreFileValue::References({CoreFileReference::Local(meshIndex)}));
        // In an object file each primitive names its material by reference; the table lists them all.
        const BlendShapeBlob blob = WriteBlendShapeBlob(skin);
        if (!blob.mError.empty())
        {
            error = blob.mError;
            return false;
        }
        CoreFileData& data = shaped.OwnData();
        // The start of the bytes not yet copied. With slots at 40 and 200 the data gets bytes 0 to
        // 39, a reference, bytes 44 to 199, a reference, and the rest from 204.
        size_t at = 0;
        for (size_t s = 0; s < blob.mMaterialSlots.size(); ++s)
        {
            const size_t slot = blob.mMaterialSlots[s];
            data.Bytes(std::string(blob.mBytes.begin() + long(at), blob.mBytes.begin() + long(slot)));
            data.Reference(CoreFileReference::Local(uint32_t(blob.mMaterials[s]) + 1));
            // Steps over the table index word, whose place the reference has taken.
            at = slot + kWordBytes;
        }
        // The rest of the last primitive and all the shapes, which hold no material slot.
        data.Bytes(std::string(blob.mBytes.begin() + long(at), blob.mBytes.end()));
        data.U32(uint32_t(materials.size()));
        for (uint16_t material : materials)
        {
            data.Reference(CoreFileReference::Local(uint32_t(material) + 1));
        }
    }
    return writer.Build(file, error);
}

} // namespace meshpack
