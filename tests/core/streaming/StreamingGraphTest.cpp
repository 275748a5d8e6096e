/*
 * Tests how resources that refer to one another become nodes in one contiguous block, with child
 * lists, parent counts, class lists, exclusive marks and ready bits. A test wires up references,
 * calls BuildNode, which builds referenced resources before the one that refers to them, and reads
 * the result back through the stream node kept in the resource. That value ties the two sides
 * together: a byte offset from 0 up for a node, -1 for no node, -2 for a resource that was
 * examined and kept out.
 */
#include "core/streaming/StreamingGraph.h"

#include "core/object/ObjectDatabase.h"
#include "tests/core/streaming/StreamingTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

using G = StreamingGraph;

class StreamingGraphTest : public testing::Test
{
protected:
    // Resource becomes class 0, which accepts the test resources because they derive from it.
    void SetUp() override { mGraph.AddClass(&Resource::StaticClassDescriptor); }

    void TearDown() override
    {
        // The graph goes first: a reset writes -1 back into the stream nodes of its resources, so
        // they must still exist at this point.
        mGraph.Reset();
        for (StreamTestResource* resource : mResources)
        {
            delete resource;
        }
    }

    // A streamable resource with a stream location, referring to the given resources.
    StreamTestResource* Streamed(std::vector<CoreObject*> references = {})
    {
        StreamTestResource* resource = Plain(std::move(references));
        resource->SetReferenceFlags(ObjectFlagStreamed, true);
        return resource;
    }

    // A resource of the test class that does not stream by itself.
    StreamTestResource* Plain(std::vector<CoreObject*> references = {}, bool streamable = true)
    {
        auto* resource = new StreamTestResource();
        resource->mReferences = std::move(references);
        resource->mStreamable = streamable;
        // The fixture owns the resource from here on. A test that hands it to another owner has to
        // take it off this list, or TearDown deletes it twice.
        mResources.push_back(resource);
        return resource;
    }

    // The ids of the node's children.
    std::vector<int> Children(Resource* resource)
    {
        std::vector<int> children;
        for (int i = 0; i < mGraph.GetChildCount(resource->GetStreamNode()); ++i)
        {
            children.push_back(mGraph.GetChild(resource->GetStreamNode(), i));
        }
        return children;
    }

    // Every node the walk over the block visits.
    std::vector<int> Walk()
    {
        std::vector<int> nodes;
        // Nodes are named by their byte offset, so the walk starts at 0 and ends at the block's
        // size. It depends on each node's stored size being right, including that of removed
        // nodes.
        for (int node = 0; node < mGraph.GetBlockSize(); node = mGraph.GetNextNode(node))
        {
            nodes.push_back(node);
        }
        return nodes;
    }

    G mGraph;
    std::vector<StreamTestResource*> mResources;
};

} // namespace

TEST_F(StreamingGraphTest, ReferenceCyclesEndAtTheSecondVisit)
{
    StreamTestResource* self = Streamed();
    self->mReferences = {self};
    // The first node lies at offset 0, so 0 is a success and only negative results mean that there
    // is no node.
    EXPECT_EQ(mGraph.BuildNode(self), 0);
    EXPECT_TRUE(Children(self).empty());

    StreamTestResource* a = Streamed();
    StreamTestResource* b = Streamed({a});
    a->mReferences = {b};
    int nodeA = mGraph.BuildNode(a);
    ASSERT_GE(nodeA, 0);
    ASSERT_GE(b->GetStreamNode(), 0);
    // b was built inside a's build, met a again and left it out; children always lie before their parents.
    EXPECT_TRUE(Children(b).empty());
    EXPECT_EQ(Children(a), std::vector<int>{b->GetStreamNode()});
    EXPECT_LT(b->GetStreamNode(), nodeA);
    // The nodes are self, b and a: meeting a again inside its own build added no second node for
    // it.
    EXPECT_EQ(mGraph.GetNodeCount(), 3);
}

TEST_F(StreamingGraphTest, ADuplicateReferenceIsOneChild)
{
    StreamTestResource* texture = Streamed();
    // The null and the second mention of the texture both drop out, which leaves one child and a
    // parent count of one instead of two.
    StreamTestResource* material = Streamed({texture, nullptr, texture});
    ASSERT_GE(mGraph.BuildNode(material), 0);
    EXPECT_EQ(Children(material), std::vector<int>{texture->GetStreamNode()});
    EXPECT_EQ(mGraph.GetFlags(texture->GetStreamNode()) & G::NodeParentMask, G::NodeOneParent);
}

TEST_F(StreamingGraphTest, ContainersAndKeptOutResources)
{
    struct Case
    {
        const char* name;
        bool streamable;
        bool noStreaming;
        bool refersToTexture;
        int32_t streamNode; // -2 kept out, 0 a node
        uint16_t flags;     // without parents and class
    };
    const Case cases[] = {
        {"container with a texture", false, false, true, 0, G::NodeResident},
        {"container without", false, false, false, -2, 0},
        {"no streaming with a texture", true, true, true, 0, G::NodeStreamable},
        {"no streaming without", true, true, false, -2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty graph in which Resource is class 0 again.
        mGraph.Reset();
        mGraph.AddClass(&Resource::StaticClassDescriptor);
        StreamTestResource* texture = Streamed();
        std::vector<CoreObject*> references;
        if (c.refersToTexture)
        {
            references.push_back(texture);
        }
        StreamTestResource* resource = Plain(references, c.streamable);
        // The streamed flag is set in all four cases, so the outcome depends only on the table's
        // three booleans.
        resource->SetReferenceFlags(ObjectFlagStreamed, true);
        resource->SetReferenceFlags(ObjectFlagNoStreaming, c.noStreaming);
        int node = mGraph.BuildNode(resource);
        if (c.streamNode == -2)
        {
            EXPECT_EQ(node, -1);
            EXPECT_EQ(resource->GetStreamNode(), -2);
            // Examined once: the next build answers at once.
            EXPECT_EQ(mGraph.BuildNode(resource), -1);
            continue;
        }
        ASSERT_GE(node, 0);
        // Class, parent count and exclusive mark are masked out, which leaves the flags in the
        // table. A container has no data of its own to read, so its node counts as resident from
        // the start.
        EXPECT_EQ(mGraph.GetFlags(node) & ~(G::NodeClassMask | G::NodeParentMask | G::NodeExclusive), c.flags);
        EXPECT_EQ(Children(resource).size(), 1u);
        // Class lists store the offset divided by 8, so that it fits into 16 bits. A container has
        // a node but is not listed, as there is nothing of its own to stream.
        EXPECT_EQ(mGraph.GetClass(0).mNodes.Contains(uint16_t(node / 8)), c.streamable);
    }
}

TEST_F(StreamingGraphTest, ASharedTextureMakesNeitherParentExclusive)
{
    StreamTestResource* shared = Streamed();
    StreamTestResource* own = Streamed();
    StreamTestResource* first = Streamed({shared});
    StreamTestResource* second = Streamed({shared, own});
    StreamTestResource* alone = Streamed({Streamed()});
    for (Resource* resource : {first, second, alone})
    {
        ASSERT_GE(mGraph.BuildNode(resource), 0);
    }
    EXPECT_EQ(mGraph.GetFlags(shared->GetStreamNode()) & G::NodeParentMask, G::NodeManyParents);
    // Building nodes leaves the exclusive marks out of date, and the first IsExclusive brings them
    // up to date. The order of these checks matters: dirty before the first question, no longer
    // dirty after it.
    EXPECT_TRUE(mGraph.AreMarksDirty());
    EXPECT_FALSE(mGraph.IsExclusive(first->GetStreamNode()));
    // One shared child is enough: second is not exclusive although its other child, own, belongs
    // to it alone.
    EXPECT_FALSE(mGraph.IsExclusive(second->GetStreamNode()));
    EXPECT_FALSE(mGraph.AreMarksDirty());
    EXPECT_TRUE(mGraph.IsExclusive(alone->GetStreamNode()));
    EXPECT_TRUE(mGraph.IsExclusive(own->GetStreamNode()));
}

TEST_F(StreamingGraphTest, RemovalKeepsTheWalkAndRecountsParents)
{
    std::vector<StreamTestResource*> textures;
    std::vector<CoreObject*> references;
    for (int i = 0; i < 4; ++i)
    {
        textures.push_back(Streamed());
        references.push_back(textures.back());
    }
    // Four children and an importance: 16 + 8 + 2 bytes, 32 with the padding; without the importance it would be 24.
    StreamTestResource* material = Streamed(references);
    // Texture 0 now has two parents, while the other three have only the material.
    StreamTestResource* second = Streamed({textures[0]});
    StreamTestResource* after = Streamed();
    for (Resource* resource :
         {static_cast<Resource*>(material), static_cast<Resource*>(second), static_cast<Resource*>(after)})
    {
        ASSERT_GE(mGraph.BuildNode(resource), 0);
    }
    std::vector<int> before = Walk();
    int node = material->GetStreamNode();
    ASSERT_EQ(mGraph.GetNodeSize(node), 32);
    // Resident is set so that the check after the removal can show that it was cleared and only
    // the streamable flag was left.
    mGraph.SetFlags(node, mGraph.GetFlags(node) | G::NodeResident);
    EXPECT_EQ(mGraph.GetFlags(textures[0]->GetStreamNode()) & G::NodeParentMask, G::NodeManyParents);

    mGraph.RemoveNode(material);
    EXPECT_EQ(material->GetStreamNode(), -1);
    // The removed node stays in the block as an empty one of the same size. The offsets of the
    // nodes behind it therefore remain valid, and the walk still passes over it.
    EXPECT_EQ(Walk(), before);
    EXPECT_EQ(mGraph.GetResource(node), nullptr);
    EXPECT_EQ(mGraph.GetFlags(node), G::NodeStreamable);
    EXPECT_EQ(mGraph.GetTime(node), 0u);
    EXPECT_FALSE(mGraph.GetClass(0).mNodes.Contains(uint16_t(node / 8)));
    EXPECT_EQ(mGraph.GetResource(after->GetStreamNode()), after);
    // The parents are counted while the node being removed still has its resource: it counts once more.
    EXPECT_EQ(mGraph.GetFlags(textures[0]->GetStreamNode()) & G::NodeParentMask, G::NodeManyParents);
    EXPECT_EQ(mGraph.GetFlags(textures[1]->GetStreamNode()) & G::NodeParentMask, G::NodeOneParent);
    // At the next removal it no longer does.
    mGraph.RemoveNode(after);
    EXPECT_EQ(Walk(), before);
    // Removing an unrelated leaf recounts the parents: texture 0 goes from two to one, which is
    // second, and texture 1 goes from one to none.
    EXPECT_EQ(mGraph.GetFlags(textures[0]->GetStreamNode()) & G::NodeParentMask, G::NodeOneParent);
    EXPECT_EQ(mGraph.GetFlags(textures[1]->GetStreamNode()) & G::NodeParentMask, 0);
    // With texture 0 down to a single parent, second no longer has a shared child.
    EXPECT_TRUE(mGraph.IsExclusive(second->GetStreamNode()));
}

TEST_F(StreamingGraphTest, AtMostSixteenClassesAndTheNearestOneWins)
{
    ClassDescriptor extra[16] = {
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit),
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit),
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit),
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit),
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit),
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit),
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit),
        ClassDescriptor(&ClassDescriptor::EmptyInit), ClassDescriptor(&ClassDescriptor::EmptyInit)};
    StreamTestTexture::EnsureClassRegistered();
    EXPECT_EQ(mGraph.AddClass(&StreamTestTexture::StaticClassDescriptor), 1);
    // Adding a class again returns the index it already has and uses up no slot.
    EXPECT_EQ(mGraph.AddClass(&StreamTestTexture::StaticClassDescriptor), 1);
    // Resource and the texture class hold indexes 0 and 1, so fourteen more fill 2 to 15, and
    // extra[14] is the first one refused.
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ(mGraph.AddClass(&extra[i]), 2 + i);
    }
    EXPECT_EQ(mGraph.AddClass(&extra[14]), -1);
    EXPECT_EQ(mGraph.FindClass(&extra[14]), -1);
    EXPECT_EQ(mGraph.GetClassCount(), 16);

    auto* texture = new StreamTestTexture();
    mResources.push_back(texture);
    texture->SetReferenceFlags(ObjectFlagStreamed, true);
    StreamTestResource* material = Streamed({texture});
    ASSERT_GE(mGraph.BuildNode(material), 0);
    // The texture class also derives from Resource at index 0, but the nearer class decides, not
    // the one that was added first.
    EXPECT_EQ(mGraph.GetClassIndex(texture->GetStreamNode()), 1);
    EXPECT_EQ(mGraph.GetClassIndex(material->GetStreamNode()), 0);
    EXPECT_EQ(mGraph.GetClass(1).mNodes.GetCount(), 1);
}

TEST_F(StreamingGraphTest, AResourceOfNoRegisteredClassIsExaminedAgainLater)
{
    G graph;
    StreamTestTexture::EnsureClassRegistered();
    graph.AddClass(&StreamTestTexture::StaticClassDescriptor);
    StreamTestResource* material = Streamed();
    EXPECT_EQ(graph.BuildNode(material), -1);
    // The value is -1 and not -2, so the resource is not ruled out for good: once a fitting class
    // is added, the next build gives it a node.
    EXPECT_EQ(material->GetStreamNode(), -1);
    graph.AddClass(&Resource::StaticClassDescriptor);
    EXPECT_GE(graph.BuildNode(material), 0);
    // TearDown resets only mGraph, so this local graph has to let go of the resource here, before
    // it is deleted.
    graph.Reset();
    EXPECT_EQ(material->GetStreamNode(), -1);
}

TEST_F(StreamingGraphTest, ReadyBitsFollowChildrenAndTheReadyCheck)
{
    StreamTestResource* texture = Streamed();
    StreamTestResource* checked = Streamed({texture});
    checked->mHasReadyCheck = true;
    checked->mReady = false;
    StreamTestResource* material = Streamed({texture});
    ASSERT_GE(mGraph.BuildNode(checked), 0);
    ASSERT_GE(mGraph.BuildNode(material), 0);
    EXPECT_TRUE(mGraph.GetFlags(checked->GetStreamNode()) & G::NodeHasReadyCheck);
    auto flags = [&](Resource* r) { return mGraph.GetFlags(r->GetStreamNode()) & (G::NodeReady | G::NodeComplete); };

    // The second argument holds the flags to set and the third those to clear, as the later call
    // that takes the texture's resident flag away shows.
    mGraph.SetNodeState(checked->GetStreamNode(), G::NodeResident, 0, 0);
    mGraph.SetNodeState(material->GetStreamNode(), G::NodeResident, 0, 0);
    mGraph.RefreshNodeStates(nullptr);
    // Both parents are resident, but the texture below them is not, so none of the three is ready
    // or complete.
    EXPECT_EQ(flags(texture), 0);
    EXPECT_EQ(flags(material), 0);
    EXPECT_EQ(flags(checked), 0);

    mGraph.SetNodeState(texture->GetStreamNode(), G::NodeResident, 0, 0);
    mGraph.RefreshNodeStates(nullptr);
    EXPECT_EQ(flags(texture), G::NodeReady | G::NodeComplete);
    EXPECT_EQ(flags(material), G::NodeReady | G::NodeComplete);
    // Complete through its children, ready only by its own answer.
    EXPECT_EQ(flags(checked), G::NodeComplete);
    checked->mReady = true;
    // The texture goes away again. The material loses both bits with it, while checked stays ready
    // by its own answer although it is no longer complete.
    mGraph.SetNodeState(texture->GetStreamNode(), 0, G::NodeResident, 0);
    mGraph.RefreshNodeStates(nullptr);
    EXPECT_EQ(flags(checked), G::NodeReady);
    EXPECT_EQ(flags(material), 0);
}

TEST_F(StreamingGraphTest, TheBlockStopsAt512Kilobytes)
{
    // Streamable leaves take 24 bytes each.
    const int fit = (G::kMaxBlockBytes + 23) / 24;
    std::vector<StreamTestResource*> leaves;
    for (int i = 0; i < fit; ++i)
    {
        leaves.push_back(Streamed());
        ASSERT_GE(mGraph.BuildNode(leaves.back()), 0) << i;
    }
    // The count was rounded up: 524288 / 24 is 21845.3, so 21846 leaves are built. The last one
    // starts at 524280, below the limit, and ends at 524304, above it. A node may thus run past
    // the limit as long as it starts below it.
    EXPECT_GE(mGraph.GetBlockSize(), G::kMaxBlockBytes);
    // 524280 / 8 is 65535, the largest value of a uint16_t, so even the last node fits into the
    // class list without wrapping. Raising the limit would break that.
    EXPECT_EQ(mGraph.GetClass(0).mNodes.GetLast(), uint16_t(leaves.back()->GetStreamNode() / 8));
    StreamTestResource* late = Streamed();
    EXPECT_EQ(mGraph.BuildNode(late), -1);
    EXPECT_EQ(late->GetStreamNode(), -1);
}

TEST_F(StreamingGraphTest, BuildAllTakesEveryResourceOfTheDatabaseAndReportsProgress)
{
    // Static, so that the lambda below can reach it without a capture. It is set to 0 by hand
    // because a static keeps its value if the test runs again.
    static int calls;
    calls = 0;
    mGraph.SetProgressCallback([](int step) { calls += step; });
    ObjectDatabase database;
    StreamTestResource* texture = Streamed();
    StreamTestResource* material = Streamed({texture});
    // The material goes in first on purpose: its texture still gets the lower offset, because
    // children are built before their parents.
    database.AddObject(material);
    database.AddObject(texture);
    mGraph.BuildAll(&database);
    EXPECT_EQ(calls, 2);
    EXPECT_GE(texture->GetStreamNode(), 0);
    EXPECT_GT(material->GetStreamNode(), texture->GetStreamNode());
    // The graph lets go of the resources before the database does, and both are then taken off the
    // fixture's list so that TearDown does not delete them again.
    mGraph.Reset();
    database.RemoveAllObjects();
    mResources.erase(std::remove(mResources.begin(), mResources.end(), texture), mResources.end());
    mResources.erase(std::remove(mResources.begin(), mResources.end(), material), mResources.end());
}
