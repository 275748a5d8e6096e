#pragma once

#include <cstdint>
#include <memory>

class IndexArray;
class VertexArray;

// rendersmoke's 3D scene: a torus of banded vertex colours with normals, turning about two axes, lit by the ambient
// cube of the lighting modules (its six faces coloured, so the torus changes colour as it turns). Drawn ring by ring
// as indexed triangle strips through the renderer's vertex-array path.
class RotatingShape
{
public:
    RotatingShape();
    ~RotatingShape();
    RotatingShape(const RotatingShape&) = delete;
    RotatingShape& operator=(const RotatingShape&) = delete;

    // Draws the shape as it stands at the frame, into the frame begun (after its clear): camera, lights, layer and
    // the strips.
    void Draw(int frame, int width, int height) const;

private:
    std::unique_ptr<VertexArray> mVertices;
    std::unique_ptr<IndexArray> mIndices;
};
