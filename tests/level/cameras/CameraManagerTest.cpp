/*
 * Tests the two things CameraManager keeps, a list of cameras and one active camera, and how they
 * relate to the cameras the database holds. A camera made by MakeCamera is in the database but not
 * in the list until a test adds it. LoggingCamera and ViewedEntity write what reaches them into a
 * shared log, so the tests can compare whole sequences of calls as text. The last test follows the
 * list through CameraManagerService into the entity manager's view pass.
 */
#include "level/cameras/CameraManager.h"

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "level/LevelLibrary.h"
#include "level/cameras/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// To a thousandth, without a negative zero.
float Rounded(float value)
{
    // Rounding a tiny negative value gives -0, which %g would print as "-0"; adding 0 turns it
    // into plain 0. The cosine of the quarter turn used below is such a value.
    return std::round(value * 1000.0f) / 1000.0f + 0.0f;
}

// One log serves all tests of the process, so the fixture clears it before each test.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// A camera that writes the messages it gets into the log.
class LoggingCamera : public Camera
{
    DROVMARK_DECLARE_CLASS(LoggingCamera)

public:
    void OnUpdate(MsgUpdate&) { Log().push_back(GetName().GetText() + std::string(".Update")); }
    void OnMouse(MsgMouse&) { Log().push_back(GetName().GetText() + std::string(".Mouse")); }
};

DROVMARK_DEFINE_CLASS(LoggingCamera, Camera)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_MESSAGE_HANDLER(MsgMouse, OnMouse);
}

// An entity that writes each view update into the log: the position, the viewing axis and whether it is the first.
class ViewedEntity : public Entity
{
    DROVMARK_DECLARE_CLASS(ViewedEntity)

public:
    float GetDrawDistance() override { return -1.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override { return &mBounds; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3& position, const Vector3& axis, bool firstView, float*) override
    {
        char line[128];
        // snprintf cuts a line that is too long for the buffer and still ends it with a null.
        std::snprintf(line, sizeof line, "%s.View(%g %g %g|%g %g %g|%d)", GetName().GetText(), Rounded(position.x),
                      Rounded(position.y), Rounded(position.z), Rounded(axis.x), Rounded(axis.y), Rounded(axis.z),
                      firstView ? 1 : 0);
        Log().push_back(line);
    }
    ObjectMover* CreateMover() override { return nullptr; }

    Box mBounds = Box(Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 2.0f));
};

DROVMARK_DEFINE_CLASS(ViewedEntity, Entity) {}

// The level library registered, a current object database and its camera manager.
class CameraManagerTest : public testing::Test
{
protected:
    CameraManagerTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterLevel();
        // The two test classes join the library's before the database is created, and the manager
        // is then looked up in that database.
        ClassRegistry::RegisterClass(&LoggingCamera::StaticClassDescriptor);
        ClassRegistry::RegisterClass(&ViewedEntity::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = static_cast<CameraManager*>(mDatabase->FindManagerOfClass(&CameraManager::StaticClassDescriptor));
        Log().clear();
    }

    ~CameraManagerTest() override
    {
        // The service is put back before the database goes, so that it does not stay on the
        // manager of this test.
        CameraManagerService::Install(mPreviousService);
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // A new logging camera of the name in the database.
    Camera* MakeCamera(const char* name)
    {
        // This callback also initialises the object, so the camera can receive messages as soon as
        // it is returned.
        AddToDatabaseInitCallback callback(mDatabase);
        auto* camera = RttiCast<Camera>(ClassRegistry::CreateObject(&LoggingCamera::StaticClassDescriptor, callback));
        (void)camera->SetName(String(name));
        return camera;
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (Camera* camera : mManager->GetCameras())
        {
            names.push_back(camera->GetName().GetText());
        }
        return names;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    CameraManager* mManager = nullptr;
    // Read when the fixture is constructed, before a test can install its own manager.
    CameraManagerService* mPreviousService = CameraManagerService::Get();
};

TEST_F(CameraManagerTest, TheDatabaseManagesCamerasThroughTheCameraManager)
{
    ASSERT_NE(mManager, nullptr);
    Camera* camera = MakeCamera("A");
    EXPECT_EQ(mDatabase->GetClassManager(&Camera::StaticClassDescriptor), mManager);
    EXPECT_TRUE(mManager->ContainsObject(camera));
    // Held by the database only: the list is empty until the camera is added.
    EXPECT_TRUE(mManager->GetCameras().IsEmpty());
}

TEST_F(CameraManagerTest, TheListKeepsItsOrderAndARemovalMovesTheLastCameraIntoThePlace)
{
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    Camera* c = MakeCamera("C");
    mManager->AddCamera(a);
    mManager->AddCamera(b);
    mManager->AddCamera(c);
    // The list accepts a camera a second time and keeps both entries.
    mManager->AddCamera(a);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "B", "C", "A"}));
    // One removal takes out one entry, the last taking its place.
    mManager->RemoveCamera(a);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A", "B", "C"}));
    mManager->RemoveCamera(a);
    // A stood first, so C moves from the end into its place and B stays where it was: the list
    // does not keep its order over a removal.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C", "B"}));
    mManager->RemoveCamera(a);
    // Removing a camera that is no longer listed changes nothing.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"C", "B"}));

    // The service answers the same list, in its order.
    Array<WorldNode*> active;
    mManager->GetActiveCameras(active);
    ASSERT_EQ(active.GetCount(), 2);
    EXPECT_EQ(active[0], c);
    EXPECT_EQ(active[1], b);
}

TEST_F(CameraManagerTest, RemovingTheActiveCameraLeavesNoneAndMouseInputThenGoesNowhere)
{
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    mManager->AddCamera(a);
    mManager->AddActiveCamera(b);
    EXPECT_EQ(mManager->GetActiveCamera(), b);
    MsgMouse mouse;
    mManager->SendMessage(mouse);
    // A is listed too, but mouse input reaches the active camera alone.
    EXPECT_EQ(Log(), (std::vector<std::string>{"B.Mouse"}));

    // An active camera need not be listed; removing a listed camera that is not active keeps the active one.
    Camera* unlisted = MakeCamera("U");
    mManager->SetActiveCamera(unlisted);
    mManager->RemoveCamera(a);
    EXPECT_EQ(mManager->GetActiveCamera(), unlisted);
    mManager->SetActiveCamera(b);
    mManager->RemoveCamera(b);
    EXPECT_EQ(mManager->GetActiveCamera(), nullptr);
    // B's earlier mouse line is still in the log and would hide whether the second message went
    // anywhere.
    Log().clear();
    mManager->SendMessage(mouse);
    EXPECT_TRUE(Log().empty());
}

TEST_F(CameraManagerTest, TheUpdateGoesToEveryManagedCameraListedOrNot)
{
    Camera* a = MakeCamera("A");
    MakeCamera("B");
    mManager->AddCamera(a);
    MsgUpdate update;
    mManager->SendMessage(update);
    std::vector<std::string> log = Log();
    // The order in which the cameras are updated is not part of the test, so the lines are sorted
    // before the comparison.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"A.Update", "B.Update"}));
}

TEST_F(CameraManagerTest, ACameraRemovedFromTheDatabaseLeavesTheListAndTheActiveSlot)
{
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    mManager->AddCamera(a);
    mManager->AddActiveCamera(b);
    // No RemoveCamera is called here; leaving the database has to clear both the list and the
    // active slot, or the manager would keep a pointer to an object it no longer manages.
    mDatabase->RemoveObject(b);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(mManager->GetActiveCamera(), nullptr);
    mDatabase->RemoveAllObjects();
    EXPECT_TRUE(mManager->GetCameras().IsEmpty());
}

// The entity manager's view pass walks the manager's list: each entity's view update gets each camera's position and
// viewing axis, the first camera marked as the first.
TEST_F(CameraManagerTest, TheViewPassGivesEveryEntityEachListedCamerasPlaceAndAxis)
{
    // The view pass gets its cameras from the installed service, so this test's manager must stand
    // there first.
    CameraManagerService::Install(mManager);
    auto* entities = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
    ASSERT_NE(entities, nullptr);
    AddToDatabaseInitCallback callback(mDatabase);
    CoreObject* made = ClassRegistry::CreateObject(&ViewedEntity::StaticClassDescriptor, callback);
    ASSERT_NE(made, nullptr);
    (void)made->SetName(String("E"));

    Camera* ahead = MakeCamera("Ahead");
    ahead->SetTranslation(1.0f, 2.0f, 3.0f);
    Camera* turned = MakeCamera("Turned");
    Matrix4x4 placement;
    // A quarter turn about z takes the viewing axis from (0, 1, 0) to (-1, 0, 0); row 3 then holds
    // the position.
    placement.SetRotationZ(1.5707964f);
    placement.SetRow3(3, Vector3(4.0f, 5.0f, 6.0f));
    turned->SetLocalTransform(placement);
    turned->SetChanged();
    MakeCamera("Unlisted");
    // Added before the other although it was made later, so the mark of the first view must follow
    // the list and not the order of creation.
    mManager->AddCamera(turned);
    mManager->AddCamera(ahead);

    entities->PhaseZeroPass(0.02f);
    // Only what the view pass writes is compared; lines from the pass before it are dropped.
    Log().clear();
    entities->ViewPass(0.02f);
    // The unlisted camera gives no line, although the database holds it like the others.
    EXPECT_EQ(Log(), (std::vector<std::string>{"E.View(4 5 6|-1 0 0|1)", "E.View(1 2 3|0 1 0|0)"}));
}

} // namespace
