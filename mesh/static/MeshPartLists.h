#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Vector.h"
#include "core/object/CountedLists.h"
#include "mesh/drawable/RenderView.h"

#include <cstdint>

// The lists of counted mesh references that the composed meshes (multi-part and level-of-detail, static and skinned)
// keep, and the loops over them: one copy for every part type. A list entry holds one counted reference or is null;
// every loop here skips the null entries. Main thread only.
//
// The lists stay arrays of bare pointers that count by hand: they are reference-list attributes, which the object
// loader writes by offset and which take their entries' references themselves. AddCounted and ReleaseCounted
// (core/object/CountedLists.h) are the only places that count them.

// Calls f with every mesh of the list.
template <typename Mesh, typename F>
void ForEachMesh(const Array<Mesh*>& meshes, F&& f)
{
    for (Mesh* mesh : meshes)
    {
        if (mesh != nullptr)
        {
            f(*mesh);
        }
    }
}

// The bounds once valid; otherwise, with meshes, the first mesh's local bounds extended by every further one's,
// stored in bounds and kept.
template <typename Mesh>
const Box* CachedUnionOfBounds(const Array<Mesh*>& meshes, Box& bounds)
{
    if (bounds.IsValid() || meshes.GetCount() == 0)
    {
        return &bounds;
    }
    bool first = true;
    ForEachMesh(meshes,
                [&](Mesh& mesh)
                {
                    if (first)
                    {
                        bounds = *mesh.GetLocalBounds();
                        first = false;
                    }
                    else
                    {
                        bounds.Extend(*mesh.GetLocalBounds());
                    }
                });
    return &bounds;
}

// The mesh of the level, null when the list has no such entry.
template <typename Mesh>
Mesh* MeshAtLevel(const Array<Mesh*>& meshes, int32_t level)
{
    return level >= 0 && level < meshes.GetCount() ? meshes[level] : nullptr;
}

// The bytes the list's storage takes.
template <typename Mesh>
size_t CountedListBytes(const Array<Mesh*>& meshes)
{
    return size_t(meshes.GetCapacity()) * sizeof(Mesh*);
}

// Where the view's viewer is; null without a view (the finest level is then chosen).
inline const Vector3* ViewerPosition(const RenderView* view)
{
    return view != nullptr ? &view->mEyePosition : nullptr;
}
