// collpack: collision trees from a triangle mesh.
//
//   collpack [--aabb OUTPUT] [--bsp OUTPUT] [--leaf-size N] [--y-up | --z-up] [--material NAME=ID]... SOURCE
//
// --aabb writes the AABB-tree image, --bsp the mesh BSP record (little-endian words); at least one is needed. glTF
// sources (.gltf, .glb) are taken as +Y up and others as +Z up unless told otherwise. A triangle takes the material
// of its mesh: the ID given for the material's name, else the material's index in the source.

#include "host/commandline/OptionReader.h"
#include "tools/collpack/CollisionPacker.h"
#include "tools/collpack/MeshImport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kUsage =
    "collpack [--aabb OUTPUT] [--bsp OUTPUT] [--leaf-size N] [--y-up | --z-up] [--material NAME=ID]... SOURCE";

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "collpack: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string aabbPath;
    std::string bspPath;
    std::string source;
    collpack::TreeOptions tree;
    collpack::ImportOptions import;
    bool yUp = false;
    bool zUp = false;
    OptionReader reader("collpack", kUsage);
    reader.Text("--aabb", aabbPath)
        .Text("--bsp", bspPath)
        .Integer("--leaf-size", tree.mLeafSize, 1, 1024)
        .Flag("--y-up", yUp)
        .Flag("--z-up", zUp)
        .Custom("--material",
                [&import](const std::string& pair, std::string& why)
                {
                    const size_t equals = pair.rfind('=');
                    long long id = 0;
                    if (equals == std::string::npos || equals == 0)
                    {
                        why = "takes NAME=ID";
                        return false;
                    }
                    if (!ParseInteger(std::string_view(pair).substr(equals + 1), 0, 0xffff, id, why))
                    {
                        why = "the ID " + why;
                        return false;
                    }
                    import.mMaterialIds.emplace_back(pair.substr(0, equals), uint16_t(id));
                    return true;
                });
    if (!reader.Read(argc, argv, 1, 1))
    {
        return reader.ExitStatus();
    }
    source = reader.Positional()[0];
    if (yUp && zUp)
    {
        return reader.Refuse("--y-up and --z-up exclude each other");
    }
    if (aabbPath.empty() && bspPath.empty())
    {
        return reader.Refuse("--aabb or --bsp is needed");
    }
    // 0 by the file's kind, 1 +Y up, 2 +Z up.
    const int axes = yUp ? 1 : zUp ? 2 : 0;
    std::string extension = std::filesystem::path(source).extension().string();
    import.mYUp = axes == 1 || (axes == 0 && (extension == ".gltf" || extension == ".glb"));

    std::vector<collpack::MeshPolygon> polygons;
    std::string message;
    if (!collpack::ImportMesh(source, import, polygons, message))
    {
        std::fprintf(stderr, "collpack: cannot read %s: %s\n", source.c_str(), message.c_str());
        return 1;
    }
    if (polygons.empty())
    {
        std::fprintf(stderr, "collpack: %s holds no triangles\n", source.c_str());
        return 1;
    }
    int skipped = 0;
    if (!aabbPath.empty())
    {
        std::vector<uint8_t> image = collpack::BuildAABBTreeImage(polygons, tree, &skipped);
        if (!WriteFile(aabbPath, image.data(), image.size()))
        {
            return 1;
        }
    }
    if (!bspPath.empty())
    {
        int bspSkipped = 0;
        std::vector<uint32_t> record = collpack::BuildMeshBSPRecord(polygons, &bspSkipped);
        std::vector<uint8_t> bytes;
        for (uint32_t word : record)
        {
            for (int b = 0; b < 4; ++b)
            {
                bytes.push_back(uint8_t(word >> (8 * b)));
            }
        }
        if (!WriteFile(bspPath, bytes.data(), bytes.size()))
        {
            return 1;
        }
        skipped = skipped > bspSkipped ? skipped : bspSkipped;
    }
    if (skipped > 0)
    {
        std::fprintf(stderr, "collpack: %s: %d triangles without area were left out\n", source.c_str(), skipped);
    }
    return 0;
}
