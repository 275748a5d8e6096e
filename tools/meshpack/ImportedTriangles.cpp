/*
 * Splits each polygon into a fan of triangles around its first point and copies the polygon's
 * attributes to the corners.
 */
#include "tools/meshpack/ImportedTriangles.h"

std::vector<PackTriangle> TrianglesFromPolygons(const std::vector<collpack::MeshPolygon>& polygons)
{
    std::vector<PackTriangle> triangles;
    for (const collpack::MeshPolygon& polygon : polygons)
    {
        // Coordinates and normals are used only when there is one per point; any other count is
        // treated as none, so the corner index stays in range.
        const bool hasUvs = polygon.mUvs.size() == polygon.mPoints.size();
        const bool hasNormals = polygon.mNormals.size() == polygon.mPoints.size();
        // Five points give (0,1,2), (0,2,3) and (0,3,4). Fewer than three give nothing, and k + 1
        // avoids subtracting from an unsigned size of 0.
        for (size_t k = 1; k + 1 < polygon.mPoints.size(); ++k)
        {
            PackTriangle triangle;
            const size_t corners[3] = {0, k, k + 1};
            for (int c = 0; c < 3; ++c)
            {
                const collpack::Vec3& point = polygon.mPoints[corners[c]];
                triangle.mCorners[c] = {point.x, point.y, point.z};
                if (hasUvs)
                {
                    triangle.mUvs[c] = polygon.mUvs[corners[c]];
                }
                if (hasNormals)
                {
                    const collpack::Vec3& normal = polygon.mNormals[corners[c]];
                    triangle.mNormals[c] = {normal.x, normal.y, normal.z};
                }
            }
            triangle.mHasNormals = hasNormals;
            triangle.mMaterial = polygon.mMaterial;
            triangles.push_back(triangle);
        }
    }
    return triangles;
}
