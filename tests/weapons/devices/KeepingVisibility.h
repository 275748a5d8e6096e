#pragma once

#include "lighting/visibility/VisibilitySystem.h"

#include <vector>

namespace sensor_test
{

// A visibility system that only keeps what is filed with it, so that entities get their drawables.
class KeepingVisibility : public VisibilitySystem
{
public:
    void Draw(RenderView&, RenderQueue&) override {}
    void Add(DrawableObject* drawable) override { mKept.push_back(drawable); }
    void Remove(DrawableObject* drawable) override
    {
        for (size_t i = 0; i < mKept.size(); ++i)
        {
            if (mKept[i] == drawable)
            {
                mKept.erase(mKept.begin() + long(i));
                return;
            }
        }
    }
    void Update(DrawableObject*) override {}
    void QueryVolume(const ConvexVolume&, Array<DrawableObject*>&) override {}
    void QuerySphere(const Sphere&, Array<DrawableObject*>&) override {}
    void QueryBox(const Box&, Array<DrawableObject*>&) override {}
    void QueryBoxCallback(const Box&, Callback, void*) override {}

    std::vector<DrawableObject*> mKept;
};

} // namespace sensor_test
