/*
 * Checks that initialising a decal resource rewrites its material's first layer for marks, and
 * that an instance it creates carries the resource's sorting and is in the database. OnInit
 * changes the material in place, so the first test reads the results through a reference into that
 * layer. The fixture adds a database to the material, resource and instance of its base.
 */
#include "mesh/decal/DecalResource.h"

#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/MeshLibrary.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/mesh/decal/DecalTestSupport.h"
#include "tests/support/RenderHooksGuard.h"

namespace
{
class DecalResourceTest : public DecalTest
{
protected:
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;

    DecalResourceTest()
    {
        RegisterMesh();
        gGlobalContext.mDatabase = mDatabase;
    }
    ~DecalResourceTest() override
    {
        // Objects leave before the database is deleted, among them the instance that a test
        // creates and does not release itself. The base drops its own references only after this.
        mDatabase->RemoveAllObjects();
        delete mDatabase;
    }

    ObjectDatabase* mDatabase = new ObjectDatabase();
};

TEST_F(DecalResourceTest, InitPreparesTheSharedMaterialForMarks)
{
    struct Case
    {
        int32_t mLightingMode;
        int32_t mAfter;
    };
    // Mode 0 stays 0, while the other modes listed all end as 1.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {5, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mLightingMode);
        HwLayer& state = mMaterial->GetLayer(0).mState;
        state.mLightingMode = c.mLightingMode;
        // OnInit clears both fields on each pass, so they are set again here; otherwise later
        // cases would pass on what the first one left.
        state.mCullMode = 1;
        state.mDepthWrite = 1;
        MsgInit init(nullptr, mDatabase);
        mResource->OnInit(init);
        EXPECT_EQ(state.mLightingMode, c.mAfter);
        EXPECT_EQ(state.mCullMode, 0);
        EXPECT_EQ(state.mDepthWrite, 0);
        EXPECT_EQ(state.mClampU, 1);
        EXPECT_EQ(state.mClampV, 1);
    }
    mResource->mFadeInTime = 0.25f;
    mResource->mFadeTime = 0.0f;
    MsgInit init(nullptr, mDatabase);
    mResource->OnInit(init);
    // The inverse of the fade-in time: 1 / 0.25 = 4.
    EXPECT_EQ(mResource->mInverseFadeInTime, 4.0f);
}

TEST_F(DecalResourceTest, InstanceTakesTheResourcesSortingAndJoinsTheDatabase)
{
    mResource->mSortOrder = 11;
    CoreObject* object = mResource->CreateInstance(mDatabase, true);
    ASSERT_NE(object, nullptr);
    auto* instance = RttiCast<DecalInstance>(object);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetResource(), mResource);
    EXPECT_EQ(instance->GetRenderState()->GetSortOrder(), 11u);
    EXPECT_EQ(instance->GetRenderState()->GetSortMode(), uint32_t(DrawableRenderState::kSortBackToFront));
    EXPECT_TRUE(mDatabase->Contains(instance));

    // Without a material the resource takes the database's default one.
    DecalResource* bare = new DecalResource();
    bare->AddRef();
    MsgInit init(nullptr, mDatabase);
    bare->OnInit(init);
    EXPECT_EQ(bare->GetMaterial(), Material::GetDefaultMaterial(mDatabase));
    bare->Release();
}
} // namespace
