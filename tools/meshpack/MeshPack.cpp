// meshpack: static meshes (OBJ with its materials, glTF 2.0, ...) to console static mesh records, and skinned glTF 2.0
// meshes to object files.
//
//   meshpack [--y-up] [--block BYTES] [--streamed] [--no-strips] [--lit] [--images FOLDER ...]
//            [--texture-location PREFIX] INPUT OUTPUT [INPUT OUTPUT ...]
//   meshpack --skinned --skeleton FILE NAME [--images FOLDER ...] [--texture-location PREFIX] INPUT.gltf OUTPUT.Core
//   meshpack --lod D0,D1,... [--streamed] [options as above] INPUT0 INPUT1 ... OUTPUT.Core
//
// Each input becomes one record (one level of detail per input, finest first); polygons are split into triangles. An
// output named "*.Core" is an object file that holds the record as a mesh named after the file, so that it loads by
// name, with its materials: a material with a colour texture (an OBJ's map_Kd, a glTF base colour; a PNG looked for
// beside the input, then by its file name in each --images folder) gets one layer sampling it. The image is written
// as "<stem>.ctx" beside the output, and the texture names it as PREFIX<stem> (PREFIX is where the disc keeps the
// output, e.g. "meshes/"). Triangles that share edges are sent as strips unless --no-strips asks for every
// triangle on its own. With --lit the static meshes and their layers are lit by the lights about them, through their
// normals (a level's rooms under its lights); without it they show their textures' own colours.
//
// With --skinned the glTF file's skin becomes a console skinned mesh named after the output (each vertex moved by its
// strongest bone) and, when the file has morph targets, a blend-shape mesh "<name>_shapes" that draws it when no
// shape weights are given; both use the skeleton NAME of the object file FILE (a resource name such as
// "chars/figure/figure"), which animpack writes from the same glTF file with the same bone numbering. Its materials'
// colour textures are found and written as for static meshes; their layers are lit, and so is the mesh.
//
// With --lod the inputs are the levels of detail of one mesh, finest first, each with its switch distance (the first
// only weighs in the streaming priorities); the object file holds a level-of-detail mesh named after it over one
// regular mesh per level, and its textures go to "<name>_textures.Core" beside it (named PREFIX<name>_textures in the
// materials' links). With --streamed the levels' blocks go to "OUTPUT.CoreStream" beside it, from where the
// streaming manager reads each level when it is wanted.

#include "host/commandline/OptionReader.h"
#include "tools/collpack/MeshImport.h"
#include "tools/ctx/CtxWriter.h"
#include "tools/meshpack/ImportedTriangles.h"
#include "tools/meshpack/LodMeshObjectFile.h"
#include "tools/meshpack/SkinnedMeshObjectFile.h"
#include "tools/meshpack/StaticMeshObjectFile.h"
#include "tools/meshpack/StaticMeshPacker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kDefaultBlockBytes = 0x8000;

constexpr char kObjectFileExtension[] = ".Core";
// A level-of-detail mesh's textures lie in "<name>_textures.Core" beside it.
constexpr char kTexturesSuffix[] = "_textures";

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The file name without its folder and extension.
std::string ObjectName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.size() - std::strlen(kObjectFileExtension));
}

// The triangles' box: minimum x, y, z, then maximum.
std::array<float, 6> Bounds(const std::vector<PackTriangle>& triangles)
{
    std::array<float, 6> box = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    for (const PackTriangle& triangle : triangles)
    {
        for (const auto& corner : triangle.mCorners)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                box[axis] = std::min(box[axis], corner[axis]);
                box[3 + axis] = std::max(box[3 + axis], corner[axis]);
            }
        }
    }
    return box;
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& path)
{
    const std::string name = BaseName(path);
    return name.substr(0, name.find_last_of('.'));
}

bool Exists(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr)
    {
        std::fclose(file);
    }
    return file != nullptr;
}

// Where a material's image is: as named beside the input (or absolute), else by its file name in an image folder.
std::string FindImage(const std::string& named, const std::string& input, const std::vector<std::string>& folders)
{
    const std::string beside = !named.empty() && named[0] == '/' ? named : Folder(input) + "/" + named;
    if (Exists(beside))
    {
        return beside;
    }
    for (const std::string& folder : folders)
    {
        const std::string candidate = folder + "/" + BaseName(named);
        if (Exists(candidate))
        {
            return candidate;
        }
    }
    return std::string();
}

// The images a run has converted: a texture is named after its image's stem, so one stem must stand for one image;
// each written ".ctx" file is written once.
struct ConvertedImages
{
    std::map<std::string, std::filesystem::path> mImageByStem;
    std::set<std::string> mWritten;
};

// Converts each material's colour texture to a ".ctx" file beside the output; the texture locations by material id
// (empty for a material without one). False with a message when an image is missing or cannot be converted, or when
// its stem already names another image.
bool ConvertTextures(const std::vector<collpack::ImportedMaterial>& materials, const std::string& input,
                     const std::string& output, const std::vector<std::string>& imageFolders,
                     const std::string& location, ConvertedImages& converted, std::vector<std::string>& textureFiles,
                     std::string& message)
{
    for (const collpack::ImportedMaterial& material : materials)
    {
        if (material.mTexture.empty())
        {
            continue;
        }
        const std::string image = FindImage(material.mTexture, input, imageFolders);
        if (image.empty())
        {
            message = "material '" + material.mName + "': image '" + material.mTexture + "' not found";
            return false;
        }
        const std::string stem = Stem(image);
        std::error_code ignored;
        const std::filesystem::path source = std::filesystem::weakly_canonical(image, ignored);
        const auto [named, first] = converted.mImageByStem.emplace(stem, source);
        if (!first && named->second != source)
        {
            message = "material '" + material.mName + "': " + image + ": its texture name '" + stem +
                      "' is already taken by " + named->second.string();
            return false;
        }
        const std::string ctxFile = Folder(output) + "/" + stem + ".ctx";
        if (converted.mWritten.insert(ctxFile).second)
        {
            ctx::Image pixels;
            std::vector<uint8_t> bytes;
            ctx::Options options;
            options.mLevels = 0;
            if (!ctx::ReadPng(image, pixels, message) || !ctx::EncodeCtx(pixels, options, bytes, message) ||
                !ctx::WriteFile(ctxFile, bytes, message))
            {
                message = "material '" + material.mName + "': " + image + ": " + message;
                return false;
            }
        }
        if (textureFiles.size() <= material.mId)
        {
            textureFiles.resize(material.mId + 1u);
        }
        textureFiles[material.mId] = location + stem;
    }
    return true;
}

constexpr const char* kUsage =
    "meshpack [--y-up] [--block BYTES] [--streamed] [--no-strips] [--lit] [--images FOLDER ...]\n"
    "                [--texture-location PREFIX] INPUT OUTPUT [INPUT OUTPUT ...]\n"
    "       meshpack --skinned --skeleton FILE NAME [--images FOLDER ...] [--texture-location PREFIX]\n"
    "                INPUT.gltf OUTPUT.Core\n"
    "       meshpack --lod D0,D1,... [--streamed] [options] INPUT0 INPUT1 ... OUTPUT.Core\n"
    "an OUTPUT ending in .Core is an object file holding the mesh, named after the file, with its\n"
    "materials; their textures are written as .ctx files beside it, named PREFIX<image stem>\n"
    "triangles sharing edges are sent as strips unless --no-strips";
// A stream block's size: at least a few records' worth, at most 16 MiB.
constexpr uint32_t kMinBlockBytes = 64;
constexpr uint32_t kMaxBlockBytes = 16u << 20;

// The last bytes reach the file only at the close, so a full disc may first show there; ctx::WriteFile checks it.
bool WriteOutput(const std::string& output, const std::string& contents)
{
    std::string error;
    if (!ctx::WriteFile(output, std::vector<uint8_t>(contents.begin(), contents.end()), error))
    {
        std::fprintf(stderr, "meshpack: %s\n", error.c_str());
        return false;
    }
    return true;
}

int PackSkinned(const std::string& input, const std::string& output, const meshpack::SkinnedObjectNames& names,
                const std::vector<std::string>& imageFolders, const std::string& textureLocation)
{
    animpack::SkeletalScene scene;
    meshpack::SkinGeometry skin;
    std::string error;
    if (!meshpack::ReadGltfSkin(input, scene, skin, error))
    {
        std::fprintf(stderr, "meshpack: %s\n", error.c_str());
        return 1;
    }
    std::vector<collpack::ImportedMaterial> materials;
    for (size_t m = 0; m < skin.mMaterialTextures.size(); ++m)
    {
        materials.push_back({names.mMesh + "." + std::to_string(m), uint16_t(m), skin.mMaterialTextures[m]});
    }
    std::vector<std::string> textureFiles;
    ConvertedImages converted;
    if (!ConvertTextures(materials, input, output, imageFolders, textureLocation, converted, textureFiles, error))
    {
        std::fprintf(stderr, "meshpack: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    // The materials' layers are lit: the figure is drawn by the lights about it.
    PackedSkinnedMesh packed = PackSkinnedMesh(meshpack::RigidSkinTriangles(skin));
    packed.mLit = true;
    packed.mDirectionalLights = true;
    const SkinnedMeshRecordBytes record = WriteSkinnedMeshRecord(packed, false);
    std::string contents;
    if (!record.mError.empty() ||
        !meshpack::BuildSkinnedMeshObjectFile(names, skin, record, textureFiles, contents, error))
    {
        std::fprintf(stderr, "meshpack: %s: %s\n", input.c_str(),
                     record.mError.empty() ? error.c_str() : record.mError.c_str());
        return 1;
    }
    return WriteOutput(output, contents) ? 0 : 1;
}

// Reads an input and packs it; false with a message.
bool PackInput(const std::string& input, const collpack::ImportOptions& options, const PackOptions& packOptions,
               std::vector<PackTriangle>& triangles, PackedStaticMesh& packed,
               std::vector<collpack::ImportedMaterial>& materials)
{
    std::vector<collpack::MeshPolygon> polygons;
    std::string message;
    if (!collpack::ImportMesh(input, options, polygons, message, &materials))
    {
        std::fprintf(stderr, "meshpack: %s: %s\n", input.c_str(), message.c_str());
        return false;
    }
    triangles = TrianglesFromPolygons(polygons);
    // Without a triangle the mesh has no box to write, only an empty one of infinities.
    if (triangles.empty())
    {
        std::fprintf(stderr, "meshpack: %s: the mesh has no triangles\n", input.c_str());
        return false;
    }
    packed = PackStaticMesh(triangles, packOptions);
    return true;
}

// "0,10,30" as distances; false when a part is not a number or not a distance (infinite, not a number or negative,
// which strtof reads from "inf", "nan" and "-1").
bool ParseDistances(const char* text, std::vector<float>& distances)
{
    const char* at = text;
    while (*at != '\0')
    {
        char* end = nullptr;
        distances.push_back(std::strtof(at, &end));
        if (end == at || (*end != ',' && *end != '\0') || !std::isfinite(distances.back()) || distances.back() < 0.0f)
        {
            return false;
        }
        at = *end == ',' ? end + 1 : end;
    }
    return !distances.empty();
}

struct TextureOptions
{
    std::vector<std::string> mImageFolders;
    std::string mLocation;
};

int PackLod(const std::vector<std::string>& files, const std::vector<float>& lodInfo,
            const collpack::ImportOptions& options, const PackOptions& packOptions, const TextureOptions& textures,
            uint32_t blockBytes, bool streamed)
{
    const std::string& output = files.back();
    std::vector<LodLevelSource> levels(files.size() - 1);
    // Checked before any input is read, so that a refused run leaves no converted texture behind.
    if (lodInfo.size() != levels.size())
    {
        std::fprintf(stderr, "meshpack: %s: %zu switch distances for %zu levels\n", output.c_str(), lodInfo.size(),
                     levels.size());
        return 1;
    }
    if (std::adjacent_find(lodInfo.begin(), lodInfo.end(), std::greater_equal<float>()) != lodInfo.end())
    {
        std::fprintf(stderr, "meshpack: %s: the switch distances must ascend\n", output.c_str());
        return 1;
    }
    ConvertedImages converted;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        std::vector<PackTriangle> triangles;
        std::vector<collpack::ImportedMaterial> materials;
        std::string error;
        if (!PackInput(files[i], options, packOptions, triangles, levels[i].mMesh, materials))
        {
            return 1;
        }
        levels[i].mBounds = Bounds(triangles);
        if (!ConvertTextures(materials, files[i], output, textures.mImageFolders, textures.mLocation, converted,
                             levels[i].mTextureFiles, error))
        {
            std::fprintf(stderr, "meshpack: %s: %s\n", output.c_str(), error.c_str());
            return 1;
        }
    }
    std::string contents;
    std::string stream;
    std::string texturesFile;
    std::string error;
    const std::string texturesName = ObjectName(output) + kTexturesSuffix;
    if (!BuildLodStaticMeshObjectFile(ObjectName(output), std::move(levels), lodInfo, blockBytes, streamed,
                                      textures.mLocation + texturesName, contents, stream, texturesFile, error))
    {
        std::fprintf(stderr, "meshpack: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    const std::string stem = output.substr(0, output.size() - std::strlen(kObjectFileExtension));
    return WriteOutput(output, contents) && (!streamed || WriteOutput(stem + ".CoreStream", stream)) &&
                   (texturesFile.empty() ||
                    WriteOutput(Folder(output) + "/" + texturesName + kObjectFileExtension, texturesFile))
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv)
{
    collpack::ImportOptions options;
    uint32_t blockBytes = kDefaultBlockBytes;
    bool streamed = false;
    bool skinned = false;
    meshpack::SkinnedObjectNames names;
    PackOptions packOptions;
    std::vector<std::string> imageFolders;
    std::string textureLocation;
    std::vector<std::string> files;
    ConvertedImages converted;
    std::vector<float> lodInfo;
    bool yUp = false;
    bool noStrips = false;
    OptionReader reader("meshpack", kUsage);
    reader.Flag("--skinned", skinned)
        .Pair("--skeleton", names.mSkeletonFile, names.mSkeleton)
        .Custom("--lod",
                [&lodInfo](const std::string& text, std::string& why)
                {
                    lodInfo.clear();
                    if (!ParseDistances(text.c_str(), lodInfo))
                    {
                        why = "takes distances D0,D1,... that are not negative";
                        return false;
                    }
                    return true;
                })
        .Flag("--y-up", yUp)
        .Flag("--streamed", streamed)
        .Flag("--no-strips", noStrips)
        .Flag("--lit", packOptions.mLit)
        .Texts("--images", imageFolders)
        .Text("--texture-location", textureLocation)
        .Integer("--block", blockBytes, kMinBlockBytes, kMaxBlockBytes);
    if (!reader.Read(argc, argv, 1, std::numeric_limits<size_t>::max()))
    {
        return reader.ExitStatus();
    }
    options.mYUp = yUp;
    packOptions.mStrips = !noStrips;
    files = reader.Positional();
    auto refuse = [&reader]() { return reader.Refuse("the files do not match the usage"); };
    if (skinned)
    {
        if (files.size() != 2 || names.mSkeleton.empty() || !EndsWith(files[1], kObjectFileExtension))
        {
            return refuse();
        }
        names.mMesh = ObjectName(files[1]);
        return PackSkinned(files[0], files[1], names, imageFolders, textureLocation);
    }
    if (!lodInfo.empty())
    {
        if (files.size() < 2 || !EndsWith(files.back(), kObjectFileExtension))
        {
            return refuse();
        }
        return PackLod(files, lodInfo, options, packOptions, TextureOptions{imageFolders, textureLocation}, blockBytes,
                       streamed);
    }
    if (files.empty() || files.size() % 2 != 0)
    {
        return refuse();
    }
    for (size_t f = 0; f < files.size(); f += 2)
    {
        std::vector<PackTriangle> triangles;
        PackedStaticMesh packed;
        std::vector<collpack::ImportedMaterial> materials;
        if (!PackInput(files[f], options, packOptions, triangles, packed, materials))
        {
            return 1;
        }
        const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(packed, blockBytes, streamed);
        if (!bytes.mError.empty())
        {
            std::fprintf(stderr, "meshpack: %s: %s\n", files[f].c_str(), bytes.mError.c_str());
            return 1;
        }
        std::string contents(bytes.mRecord.begin(), bytes.mRecord.end());
        const std::string& output = files[f + 1];
        if (EndsWith(output, kObjectFileExtension))
        {
            if (streamed)
            {
                std::fprintf(stderr, "meshpack: %s: an object file holds its blocks; --streamed does not apply\n",
                             output.c_str());
                return 1;
            }
            std::vector<std::string> textureFiles;
            std::string error;
            if (!ConvertTextures(materials, files[f], output, imageFolders, textureLocation, converted, textureFiles,
                                 error) ||
                !BuildStaticMeshObjectFile(ObjectName(output), packed, bytes, Bounds(triangles).data(), textureFiles,
                                           contents, error))
            {
                std::fprintf(stderr, "meshpack: %s: %s\n", output.c_str(), error.c_str());
                return 1;
            }
        }
        if (!WriteOutput(output, contents))
        {
            return 1;
        }
    }
    return 0;
}
