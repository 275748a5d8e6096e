// meshpack: static meshes (OBJ with its materials, glTF 2.0, ...) to console static mesh records.
//
//   meshpack [--y-up] [--block BYTES] [--streamed] INPUT OUTPUT [INPUT OUTPUT ...]
//
// Each input becomes one record (one level of detail per input, finest first); polygons are split into triangles.

#include "tools/collpack/MeshImport.h"
#include "tools/meshpack/StaticMeshPacker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kDefaultBlockBytes = 0x8000;

int Usage()
{
    std::fprintf(stderr, "usage: meshpack [--y-up] [--block BYTES] [--streamed] INPUT OUTPUT [INPUT OUTPUT ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    collpack::ImportOptions options;
    uint32_t blockBytes = kDefaultBlockBytes;
    bool streamed = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--y-up") == 0)
        {
            options.mYUp = true;
        }
        else if (std::strcmp(argv[i], "--streamed") == 0)
        {
            streamed = true;
        }
        else if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc)
        {
            blockBytes = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        }
        else
        {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty() || files.size() % 2 != 0 || blockBytes < 64)
    {
        return Usage();
    }
    for (size_t f = 0; f < files.size(); f += 2)
    {
        std::vector<collpack::MeshPolygon> polygons;
        std::string message;
        if (!collpack::ImportMesh(files[f], options, polygons, message))
        {
            std::fprintf(stderr, "meshpack: %s: %s\n", files[f].c_str(), message.c_str());
            return 1;
        }
        std::vector<PackTriangle> triangles;
        for (const collpack::MeshPolygon& polygon : polygons)
        {
            for (size_t k = 1; k + 1 < polygon.mPoints.size(); ++k)
            {
                PackTriangle triangle;
                const collpack::Vec3* corners[3] = {&polygon.mPoints[0], &polygon.mPoints[k], &polygon.mPoints[k + 1]};
                for (int c = 0; c < 3; ++c)
                {
                    triangle.mCorners[c] = {corners[c]->x, corners[c]->y, corners[c]->z};
                }
                triangle.mMaterial = polygon.mMaterial;
                triangles.push_back(triangle);
            }
        }
        const StaticMeshRecordBytes bytes = WriteStaticMeshRecord(PackStaticMesh(triangles), blockBytes, streamed);
        FILE* out = std::fopen(files[f + 1].c_str(), "wb");
        if (out == nullptr || std::fwrite(bytes.mRecord.data(), 1, bytes.mRecord.size(), out) != bytes.mRecord.size())
        {
            std::fprintf(stderr, "meshpack: cannot write %s\n", files[f + 1].c_str());
            if (out != nullptr)
            {
                std::fclose(out);
            }
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}
