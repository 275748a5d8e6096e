/*
 * Checks the class record, the defaults and the text attributes of the mesh resource base. The
 * base cannot be created by name, so the fixture registers a small derived TestMesh and makes it
 * through the class registry. Attribute texts end up as packed bits in the render state or as
 * separate floats, and the tests look at the stored values as well as at some texts printed back.
 */
#include "mesh/drawable/MeshResource.h"

#include "core/object/ClassRegistry.h"
#include "mesh/MeshLibrary.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/Held.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{
// Gives each override the least it can do, since the tests look only at what MeshResource itself
// brings along.
class TestMesh : public MeshResource
{
    DROVMARK_DECLARE_CLASS(TestMesh)

public:
    uint32_t GetMemorySize() override { return 0; }
    const Box* GetLocalBounds() override { return &Box::Unit; }
    void DrawRecords(RenderView*, DrawRecord*, const uint32_t*, int) override {}
    void AddToDrawList(RenderView*, const Matrix4x4&, const Box&, Array<DrawRecord>&, LightingRecord*,
                       const void*) override
    {
    }
};

DROVMARK_DEFINE_CLASS(TestMesh, MeshResource) {}

class MeshResourceTest : public ::testing::Test
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;

    MeshResourceTest()
    {
        RegisterMesh();
        ClassRegistry::RegisterClass(&TestMesh::StaticClassDescriptor);
    }

    // Creates by name instead of with new, because the defaults under test are those of a mesh
    // made through the registry. The tests put the result into a Held at once.
    TestMesh* Create()
    {
        SendCreateCallback create(nullptr);
        return RttiCast<TestMesh>(ClassRegistry::CreateObjectByName("TestMesh", create));
    }

    MeshWorldStateGuard mGuard;
};
} // namespace

TEST_F(MeshResourceTest, TheBaseIsAbstractWithClassFlagsFour)
{
    SendCreateCallback create(nullptr);
    // The other tests create TestMesh with this same call, so a null here comes from the class
    // asked for and not from a registry that creates nothing.
    EXPECT_EQ(ClassRegistry::CreateObjectByName("MeshResource", create), nullptr);
    EXPECT_EQ(ClassRegistry::CreateObjectByName("GeometryObject", create), nullptr);
    EXPECT_EQ(MeshResource::StaticClassDescriptor.GetClassFlags(), 4u);
    EXPECT_EQ(MeshResource::StaticClassDescriptor.GetParent(), &Resource::StaticClassDescriptor);
}

TEST_F(MeshResourceTest, AMeshMadeByNameHasTheDesignerDefaults)
{
    Held<TestMesh> mesh(Create());
    ASSERT_NE(mesh.Get(), nullptr);
    const DrawableRenderState& state = mesh->GetResourceRenderState();
    EXPECT_EQ(state.mFlags, 7u << 2);
    EXPECT_EQ(mesh->GetLightmapDensityFactor(), 1.0f);
    EXPECT_EQ(mesh->GetMaximumVisibleDistance(), -1.0f);
    // The drawable part casts from the whole resource.
    DrawableObjectResource* part = mesh.Get();
    EXPECT_EQ(RttiCast<MeshResource>(part), static_cast<MeshResource*>(mesh.Get()));
}

TEST_F(MeshResourceTest, TheAttributesKeepTheirValuesInTheRenderState)
{
    struct Case
    {
        const char* attribute;
        // Sort order and sort mode have type codes of their own; the four switches share BOOL.
        uint32_t code;
        const char* text;
        uint32_t flags;      // the render state's flags afterwards, from the default (sort order 7)
        const char* printed; // the attribute's text afterwards
    };
    // Sort order 17 is cut to four bits, 17 & 15 = 1, and so prints back as 1, while 12 fits and
    // stays. The sort mode is read in any case but printed in its proper spelling, and it leaves
    // order 7 alone: 28 | 2 = 30.
    const Case cases[] = {
        {"Sorting.Sort Order", MakeTypeCode("SRTO"), "17", 1u << 2, "1"},
        {"Sorting.Sort Order", MakeTypeCode("SRTO"), "12", 12u << 2, "12"},
        {"Sorting.Sort Mode", MakeTypeCode("SRTM"), "backtofront", (7u << 2) | 2u, "BackToFront"},
        {"Lighting.Prelit", MakeTypeCode("BOOL"), "true", (7u << 2) | (1u << 6), nullptr},
        {"Lighting.Cast Dynamic Shadows", MakeTypeCode("BOOL"), "true", (7u << 2) | (1u << 7), nullptr},
        {"Lighting.Cast Static Shadows", MakeTypeCode("BOOL"), "true", (7u << 2) | (1u << 8), nullptr},
        {"Lighting.Receives Dynamic Shadows", MakeTypeCode("BOOL"), "true", (7u << 2) | (1u << 9), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        SCOPED_TRACE(c.text);
        // A new mesh for each row, so the expected flags build on the default 28 and not on an
        // earlier row's change.
        Held<TestMesh> mesh(Create());
        AttributeRecord* record = mesh->FindAttribute(c.attribute);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetTypeCode(), c.code);
        ASSERT_TRUE(mesh->SetAttributeText(c.attribute, String(c.text)));
        EXPECT_EQ(mesh->GetResourceRenderState().mFlags, c.flags);
        // The switches carry a null here and have only their flags checked.
        if (c.printed)
        {
            String text;
            ASSERT_TRUE(mesh->GetAttributeText(c.attribute, text));
            EXPECT_EQ(text, String(c.printed));
        }
    }
}

TEST_F(MeshResourceTest, ASortModeWithoutANameIsRefusedAndChangesNothing)
{
    Held<TestMesh> mesh(Create());
    // "Back" begins a valid name but is not a whole one; the refusal comes back as false from
    // SetAttributeText.
    EXPECT_FALSE(mesh->SetAttributeText("Sorting.Sort Mode", String("Back")));
    EXPECT_EQ(mesh->GetResourceRenderState().GetSortMode(), 0u);
}

TEST_F(MeshResourceTest, TheFloatsAreAttributesOfTheirOwn)
{
    Held<TestMesh> mesh(Create());
    ASSERT_TRUE(mesh->SetAttributeText("Lighting.Lightmap Density Factor", String("2.5")));
    ASSERT_TRUE(mesh->SetAttributeText("Visibility.Maximum visible distance", String("300")));
    // Both 2.5 and 300 are exact in float, so plain equality is enough.
    EXPECT_EQ(mesh->GetLightmapDensityFactor(), 2.5f);
    EXPECT_EQ(mesh->GetMaximumVisibleDistance(), 300.0f);
    // The floats are stored outside the packed flags, which keep their default of 28.
    EXPECT_EQ(mesh->GetResourceRenderState().mFlags, 7u << 2);
}
