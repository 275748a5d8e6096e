/*
 * Exercises the shadow manager's list of lights against small lighting classes defined here. The
 * fixture registers those classes and the mesh library, creates a database and asks it for its
 * StencilShadowManager, so adding or removing a light reaches the manager without a direct call.
 * One test compares that list with the one a fresh manager builds in OnInit. The other follows a
 * light through adding, double listing and removal, with reference counts checked on the way.
 */
#include "mesh/decal/StencilShadowManager.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/MeshLibrary.h"
#include "mesh/decal/DynamicStencilShadowVolumeResource.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

namespace
{
// Stand-ins of the lighting's classes, known to the manager only by their names and attributes.
class LightingObject : public CoreObject
{
    DROVMARK_DECLARE_CLASS(LightingObject)
};
DROVMARK_DEFINE_CLASS(LightingObject, CoreObject) {}

class Light : public LightingObject
{
    DROVMARK_DECLARE_CLASS(Light)

public:
    int32_t mLitFlag = 3;
    bool mCastDynamicShadows = false;
};

// Reports success for every text, so whatever ToInt makes of the text is stored.
bool ParseLitFlag(const String& text, int32_t& value)
{
    value = text.ToInt();
    return true;
}
bool PrintLitFlag(int32_t value, String& text)
{
    text.Format("%d", int(value));
    return true;
}

DROVMARK_DEFINE_CLASS(Light, LightingObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    // The 3 here and the false below repeat the initialisers of mLitFlag and mCastDynamicShadows;
    // change them together.
    DROVMARK_ENUM_ATTRIBUTE("Lit Flag", DROVMARK_MEMBER(mLitFlag), "LITF", 3, ParseLitFlag, PrintLitFlag);
    DROVMARK_ATTRIBUTE_CATEGORY("Interactivity");
    DROVMARK_BOOL_ATTRIBUTE("Cast Dynamic Shadows", mCastDynamicShadows, false);
}

class LightManager : public ObjectManager
{
    DROVMARK_DECLARE_CLASS(LightManager)

public:
    LightManager() : ObjectManager(&LightingObject::StaticClassDescriptor) {}
};
DROVMARK_DEFINE_CLASS(LightManager, ObjectManager) {}

class StencilShadowManagerTest : public ::testing::Test
{
protected:
    // The guards are members, so they are in place before the constructor body registers anything
    // and still stand while the destructor body deletes the database.
    RenderHooksGuard mHooks;
    CreateFunctionGuard mCreate;

    StencilShadowManagerTest()
    {
        // Registration comes before CreateObjectDatabase, because the database is then asked for a
        // StencilShadowManager that the fixture never adds itself.
        ClassRegistry::RegisterClass(&LightingObject::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&Light::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&LightManager::StaticClassDescriptor);
        RegisterMesh();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = static_cast<StencilShadowManager*>(
            mDatabase->GetManagerOfClass(&StencilShadowManager::StaticClassDescriptor));
    }
    ~StencilShadowManagerTest() override { delete mDatabase; }

    Light* MakeLight(int32_t litFlag, bool casts)
    {
        Light* light = new Light();
        light->mLitFlag = litFlag;
        light->mCastDynamicShadows = casts;
        return light;
    }

    MeshWorldStateGuard mGuard;
    ObjectDatabase* mDatabase = nullptr;
    StencilShadowManager* mManager = nullptr;
};

TEST_F(StencilShadowManagerTest, InitListsTheLightsThatCastAtRunTime)
{
    ASSERT_NE(mManager, nullptr);
    // A light is listed when its cast flag is on and its lit flag is not 1: {4, false} fails the
    // first condition, {1, true} the second.
    struct Case
    {
        int32_t mLitFlag;
        bool mCasts;
        bool mListed;
    };
    // 1 Prelit Only, 2 Static, 3 Prelit & Static, 4 Dynamic.
    const Case cases[] = {{1, true, false}, {2, true, true},   {3, true, true},
                          {4, true, true},  {4, false, false}, {1, false, false}};
    std::vector<Light*> lights;
    for (const Case& c : cases)
    {
        lights.push_back(MakeLight(c.mLitFlag, c.mCasts));
        mDatabase->AddObject(lights.back());
    }
    // The database's own manager listened from the start; a manager set up now finds the same lights by search.
    StencilShadowManager late;
    // The message carries the database to search; the late manager was never added to it.
    MsgInit init(nullptr, mDatabase);
    late.OnInit(init);
    // Keeps the order of adding, so both managers are held to that order and not only to the right
    // set of lights.
    std::vector<CoreObject*> expected;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        if (cases[i].mListed)
        {
            expected.push_back(lights[i]);
        }
    }
    for (const StencilShadowManager* manager : {mManager, &late})
    {
        const Array<Counted<CoreObject>>& listed = manager->GetShadowLights();
        // A wrong count stops the test here, before the loop indexes past the end of a shorter
        // list.
        ASSERT_EQ(size_t(listed.GetCount()), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(listed[int(i)].Get(), expected[i]);
        }
    }
}

TEST_F(StencilShadowManagerTest, TheListFollowsLightsAddedAndRemovedLater)
{
    EXPECT_EQ(mManager->GetShadowLights().GetCount(), 0);

    Light* light = MakeLight(4, true);
    light->AddRef();
    mDatabase->AddObject(light);
    ASSERT_EQ(mManager->GetShadowLights().GetCount(), 1);
    // The AddRef above accounts for one reference. The other two are gone once the light has left
    // the database and the list, as the count of 1 at the end shows.
    EXPECT_EQ(light->GetReferenceCount(), 3);

    // Twice added, twice listed; one removal takes the first only.
    mManager->OnLightingObjectChanged(light, false);
    EXPECT_EQ(mManager->GetShadowLights().GetCount(), 2);
    // The second argument means removal: false listed the light again, true takes one entry out.
    mManager->OnLightingObjectChanged(light, true);
    EXPECT_EQ(mManager->GetShadowLights().GetCount(), 1);

    // A lighting object that is no light, and a light never listed, change nothing.
    LightingObject* other = new LightingObject();
    mDatabase->AddObject(other);
    mDatabase->RemoveObject(other);
    Light* prelit = MakeLight(1, true);
    mDatabase->AddObject(prelit);
    mDatabase->RemoveObject(prelit);
    EXPECT_EQ(mManager->GetShadowLights().GetCount(), 1);

    mDatabase->RemoveObject(light);
    EXPECT_EQ(mManager->GetShadowLights().GetCount(), 0);
    EXPECT_EQ(light->GetReferenceCount(), 1);
    light->Release();
}
} // namespace
