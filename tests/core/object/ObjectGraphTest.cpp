#include "core/object/ObjectGraph.h"

#include "core/object/CoreObject.h"
#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// An object whose references are a fixed list (nulls and repeats included).
class GraphNode : public CoreObject
{
public:
    void CollectReferences(Array<CoreObject*>& objects) override
    {
        for (CoreObject* link : mLinks)
        {
            objects.Add(link);
        }
    }
    std::vector<CoreObject*> mLinks;
};

int IndexOf(const Array<CoreObject*>& objects, const CoreObject* object)
{
    for (int i = 0; i < objects.GetCount(); ++i)
    {
        if (objects[i] == object)
        {
            return i;
        }
    }
    return -1;
}

TEST(ObjectGraphTest, ListsEveryReachableObjectOnceRootFirstAndBreadthFirst)
{
    WorldStateGuard world;
    GraphNode root, a, b, c, d, unreachable;
    // Nulls, repeats and a cycle back to the root.
    root.mLinks = {&a, nullptr, &b, &a};
    a.mLinks = {&root, &c, nullptr};
    b.mLinks = {&c, &b};
    c.mLinks = {&d};
    unreachable.mLinks = {&root};

    Array<CoreObject*> objects;
    objects.Add(&unreachable);
    CollectObjectGraph(&root, objects);

    ASSERT_EQ(objects.GetCount(), 5);
    EXPECT_EQ(objects[0], &root);
    for (const CoreObject* object : {&a, &b, &c, &d})
    {
        EXPECT_NE(IndexOf(objects, object), -1);
    }
    EXPECT_EQ(IndexOf(objects, &unreachable), -1);
    // a and b are one step from the root, c two, d three.
    EXPECT_LT(std::max(IndexOf(objects, &a), IndexOf(objects, &b)), IndexOf(objects, &c));
    EXPECT_LT(IndexOf(objects, &c), IndexOf(objects, &d));
}

TEST(ObjectGraphTest, NullRootLeavesTheListEmpty)
{
    WorldStateGuard world;
    GraphNode stale;
    Array<CoreObject*> objects;
    objects.Add(&stale);
    CollectObjectGraph(nullptr, objects);
    EXPECT_TRUE(objects.IsEmpty());
}

} // namespace
