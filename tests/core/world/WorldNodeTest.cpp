/*
 * Checks WorldNode's transforms, its changed flag, its visibility and its script method table,
 * first on nodes made directly through the class registry and last on nodes loaded from an object
 * file written by the test. Matrices keep the translation in row 3, which is where the tests look
 * for positions. Nodes from MakeNode carry one reference that the test must release; loaded ones
 * go back through ReleaseAll.
 */
#include "core/world/WorldNode.h"

#include "core/object/ClassRegistry.h"
#include "tests/core/ObjectFileTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace CoreFileType;

// Makes a node without a database and takes one reference for the caller. The static_cast holds
// because the object is created from WorldNode's own descriptor.
WorldNode* MakeNode()
{
    SendCreateCallback callback(nullptr);
    CoreObject* object = ClassRegistry::CreateObject(&WorldNode::StaticClassDescriptor, callback);
    object->AddRef();
    return static_cast<WorldNode*>(object);
}

} // namespace

TEST(WorldNode, TransformsComposeUpTheHierarchy)
{
    WorldNode* parent = MakeNode();
    WorldNode* child = MakeNode();
    EXPECT_EQ(child->GetWorldTransform(), child->GetLocalTransform());
    ASSERT_TRUE(child->SetHierarchyParent(parent));
    parent->SetTranslation(1, 0, 0);
    child->SetTranslation(0, 2, 0);
    Matrix4x4 world = child->GetWorldTransform();
    // The parent's (1, 0, 0) and the child's (0, 2, 0) add up to (1, 2, 0), since neither node is
    // rotated; the inverse then just negates it.
    EXPECT_EQ(world(3, 0), 1.0f);
    EXPECT_EQ(world(3, 1), 2.0f);
    EXPECT_EQ(world(3, 2), 0.0f);
    Matrix4x4 inverse = child->GetInverseWorldTransform();
    EXPECT_EQ(inverse(3, 0), -1.0f);
    EXPECT_EQ(inverse(3, 1), -2.0f);
    child->Release();
    parent->Release();
}

TEST(WorldNode, ChangedSpreadsToTheWholeSubtree)
{
    WorldNode* root = MakeNode();
    WorldNode* child = MakeNode();
    WorldNode* grandchild = MakeNode();
    WorldNode* other = MakeNode();
    ASSERT_TRUE(child->SetHierarchyParent(root));
    ASSERT_TRUE(grandchild->SetHierarchyParent(child));
    // Only the root is marked; the grandchild is reached through the child, while the unlinked
    // node must stay unchanged.
    root->SetChanged();
    EXPECT_TRUE(root->IsChanged());
    EXPECT_TRUE(child->IsChanged());
    EXPECT_TRUE(grandchild->IsChanged());
    EXPECT_FALSE(other->IsChanged());
    // Destroying the middle node orphans its children.
    child->Release();
    // The reference from MakeNode was the child's last one: the hierarchy links do not keep a node
    // alive, and both its parent and its child drop their pointers to it.
    EXPECT_EQ(grandchild->GetHierarchyParent(), nullptr);
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    for (WorldNode* node : {root, grandchild, other})
    {
        node->Release();
    }
}

TEST(WorldNode, LookAtBuildsSideForwardUp)
{
    WorldNode* node = MakeNode();
    node->SetLookAt(Vector3(0, 1, 0), Vector3(4, 5, 6), Vector3(0, 0, 1));
    const Matrix4x4& m = node->GetLocalTransform();
    // Rows are side, forward, up and position. Forward (0, 1, 0) crossed with up (0, 0, 1) gives
    // side (1, 0, 0), so the rotation is the identity.
    EXPECT_EQ(m, Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1));
    EXPECT_TRUE(node->IsChanged());
    // Forward along up gives no side vector: the rotation stays, the position moves.
    node->SetLookAt(Vector3(0, 0, 2), Vector3(1, 1, 1), Vector3(0, 0, 1));
    EXPECT_EQ(node->GetLocalTransform(), Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1));
    node->Release();
}

TEST(WorldNode, VisibleDefaultsAndTheScriptMethods)
{
    WorldNode* node = MakeNode();
    EXPECT_TRUE(node->IsVisible()) << "the attribute default";
    uint32_t hidden = 0;
    // The value is passed by address as a 32-bit word, matching the Bool type code.
    ASSERT_TRUE(node->SetAttributeValue("General.Visible", &hidden, kTypeCodeBool));
    EXPECT_FALSE(node->IsVisible());
    const Array<ScriptMethodRecord>& methods = WorldNode::StaticClassDescriptor.GetScriptMethods();
    const ScriptMethodRecord* translate = nullptr;
    for (const ScriptMethodRecord& method : methods)
    {
        if (String(method.mName) == String("SetTranslation"))
        {
            translate = &method;
        }
    }
    ASSERT_NE(translate, nullptr);
    EXPECT_STREQ(translate->mArgumentSignature, "fff");
    ScriptValue arguments[3];
    arguments[0].mFloat = 7;
    arguments[1].mFloat = 8;
    arguments[2].mFloat = 9;
    ScriptValue result;
    // Calls through the record, as a script would, with one float per "f" of the signature; the
    // second argument, 8, must land in the y translation.
    translate->mMethod(node, arguments, result);
    EXPECT_EQ(node->GetLocalTransform()(3, 1), 8.0f);
    EXPECT_TRUE(node->IsChanged());
    node->Release();
}

// The first object stores a matrix and a flags word of 0 and loads hidden; the second stores only
// a word of 1 and loads visible.
TEST_F(ObjectFileTest, AStoredFlagsWordDecidesVisibility)
{
    WorldNode::RegisterClass();
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("WorldNode");
    record.AddEntry("General.Orientation", Code("MPRJ"), SizeWord(4, 64));
    // Sixteen floats of 4 bytes fill the 64 bytes declared for the entry: an identity rotation
    // with the position (3, 4, 5) in the last row.
    std::vector<float> translation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
    record.AddObject(1).Set("General.Orientation", CoreFileValue::Floats(translation)).OwnData().U32(0x0);
    record.AddObject(2).OwnData().U32(0x1);
    WriteCore(writer, "nodes");
    Array<CoreObject*> loaded;
    ASSERT_TRUE(Load("nodes", &loaded));
    ASSERT_EQ(loaded.GetCount(), 2);
    WorldNode* hidden = static_cast<WorldNode*>(loaded[0]);
    WorldNode* shown = static_cast<WorldNode*>(loaded[1]);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_EQ(hidden->GetLocalTransform()(3, 1), 4.0f);
    EXPECT_TRUE(shown->IsVisible());
    ReleaseAll(loaded);
}
