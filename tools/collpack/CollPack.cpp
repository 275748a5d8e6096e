// collpack: collision trees from a triangle mesh.
//
//   collpack [--aabb OUTPUT] [--bsp OUTPUT] [--leaf-size N] [--y-up | --z-up] [--material NAME=ID]... SOURCE
//
// --aabb writes the AABB-tree image, --bsp the mesh BSP record (little-endian words); at least one is needed. glTF
// sources (.gltf, .glb) are taken as +Y up and others as +Z up unless told otherwise. A triangle takes the material
// of its mesh: the ID given for the material's name, else the material's index in the source.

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
int Usage()
{
    std::fprintf(stderr, "usage: collpack [--aabb OUTPUT] [--bsp OUTPUT] [--leaf-size N] [--y-up | --z-up] "
                         "[--material NAME=ID]... SOURCE\n");
    return 2;
}

bool ParseNumber(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || parsed < low || parsed > high)
    {
        return false;
    }
    value = parsed;
    return true;
}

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
    int axes = 0; // 0 by the file's kind, 1 +Y up, 2 +Z up
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        long number = 0;
        if (arg == "--aabb" && hasValue)
        {
            aabbPath = argv[++i];
        }
        else if (arg == "--bsp" && hasValue)
        {
            bspPath = argv[++i];
        }
        else if (arg == "--leaf-size" && hasValue)
        {
            if (!ParseNumber(argv[++i], 1, 1024, number))
            {
                return Usage();
            }
            tree.mLeafSize = int(number);
        }
        else if (arg == "--y-up")
        {
            axes = 1;
        }
        else if (arg == "--z-up")
        {
            axes = 2;
        }
        else if (arg == "--material" && hasValue)
        {
            std::string pair = argv[++i];
            size_t equals = pair.rfind('=');
            if (equals == std::string::npos || equals == 0 ||
                !ParseNumber(pair.c_str() + equals + 1, 0, 0xffff, number))
            {
                return Usage();
            }
            import.mMaterialIds.emplace_back(pair.substr(0, equals), uint16_t(number));
        }
        else if (!arg.empty() && arg[0] != '-' && source.empty())
        {
            source = arg;
        }
        else
        {
            return Usage();
        }
    }
    if (source.empty() || (aabbPath.empty() && bspPath.empty()))
    {
        return Usage();
    }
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
