#include "core/object/ObjectGraph.h"

#include "base/containers/HashMap.h"
#include "core/object/CoreObject.h"

#include <cstdint>

namespace
{

// The set starts small: most graphs are a resource and a handful of materials and textures.
constexpr int kInitialCapacity = 2;

} // namespace

void CollectObjectGraph(CoreObject* root, Array<CoreObject*>& objects)
{
    objects.Clear(false);
    if (root == nullptr)
    {
        return;
    }
    HashMap<CoreObject*, uint8_t> seen(kInitialCapacity);
    objects.Add(root);
    seen.Insert(root, 0);
    for (int i = 0; i < objects.GetCount(); ++i)
    {
        const int first = objects.GetCount();
        objects[i]->CollectReferences(objects);
        // From the last new entry back, so that the entry swapped into a removed slot has been looked at already.
        for (int j = objects.GetCount() - 1; j >= first; --j)
        {
            CoreObject* object = objects[j];
            if (object == nullptr || seen.Contains(object))
            {
                objects[j] = objects.GetLast();
                objects.RemoveAt(objects.GetCount() - 1);
                continue;
            }
            seen.Insert(object, 0);
        }
    }
}
