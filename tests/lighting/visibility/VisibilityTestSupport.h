#pragma once

#include "base/math/ConvexVolume.h"
#include "lighting/queue/RenderQueue.h"
#include "tests/lighting/queue/QueueTestSupport.h"

#include <string>
#include <vector>

// A queue that only notes what a visibility system hands it: "begin", "name/clipFlags" per Add, "end".
class RecordingQueue : public RenderQueue
{
public:
    void Begin(const RenderView&) override { mCalls.push_back("begin"); }
    void End(const RenderView&) override { mCalls.push_back("end"); }
    void Add(DrawableObject* drawable, const IntRect* scissor, uint32_t clipFlags) override
    {
        EXPECT_EQ(scissor, nullptr);
        mCalls.push_back(static_cast<LoggedDrawable*>(drawable)->mName + "/" + std::to_string(clipFlags));
    }

    std::vector<std::string> mCalls;
};

// The axis-aligned box [-half, half] on every axis as a volume of six side planes, normals inward.
inline ConvexVolume BoxVolume(float half)
{
    ConvexVolume volume;
    const Vector4 planes[] = {
        {0, 0, 0, 0},    {0, 0, 0, 0},     {1, 0, 0, half}, {-1, 0, 0, half},
        {0, 1, 0, half}, {0, -1, 0, half}, {0, 0, 1, half}, {0, 0, -1, half},
    };
    for (const Vector4& plane : planes)
    {
        volume.mPlanes.Add(plane);
    }
    volume.BuildCornerTests();
    return volume;
}

// A cube of the given half size around a point.
inline Box CubeAt(const Vector3& centre, float half = 0.5f)
{
    return Box(Vector3(centre.x - half, centre.y - half, centre.z - half),
               Vector3(centre.x + half, centre.y + half, centre.z + half));
}
