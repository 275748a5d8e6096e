/*
 * Keeps a separate small world for the sky and draws it behind the level. Initialize moves the
 * listed nodes from the level's database into one of its own, with its own managers, visibility
 * system and queue; Update and Render then work on that world, and Clear tears it down. Each of
 * them makes the sky's context the global one through ContextSwitch and puts the level's back at
 * the end of the scope. A null mDatabase means there is no sky world, and Update, Render and Clear
 * then do nothing.
 */
#include "effects/sky/SkyScene.h"

#include "anim/skeletal/SkeletonAnimationManager.h"
#include "base/math/Box.h"
#include "base/math/ViewFrustum.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/Resource.h"
#include "effects/particles/ParticleSystemManager.h"
#include "lighting/LightingManager.h"
#include "lighting/queue/RenderQueue.h"
#include "lighting/visibility/KdTreeVisibility.h"
#include "mesh/drawable/RenderView.h"
#include "render/RenderPass.h"
#include "render/material/Material.h"
#include "render/material/RenderZone.h"
#include "render/texture/Texture.h"

namespace
{

constexpr uint32_t kNoFogColour = 0xFF000000u;

// Makes a world current for the lifetime of the guard and stores what it became back into the owner's copy.
class ContextSwitch
{
public:
    // Remembers the level's context and the owner's streaming manager before anything is replaced.
    // With keepLevelLoader the level's streaming manager stays current while the rest of the
    // context is the sky's.
    ContextSwitch(GlobalContext& own, bool keepLevelLoader)
        : mOwn(own), mSaved(gGlobalContext), mOwnLoader(own.mStreamingManager)
    {
        gGlobalContext = own;
        if (keepLevelLoader)
        {
            gGlobalContext.mStreamingManager = mSaved.mStreamingManager;
        }
    }
    ~ContextSwitch()
    {
        // Pointers set in the global context during the scope are kept for the next switch. The
        // owner's streaming manager is put back afterwards, so the level's never stays in the
        // owner's copy.
        mOwn = gGlobalContext;
        mOwn.mStreamingManager = mOwnLoader;
        gGlobalContext = mSaved;
    }
    // A copy would restore the global context a second time.
    ContextSwitch(const ContextSwitch&) = delete;
    ContextSwitch& operator=(const ContextSwitch&) = delete;

private:
    GlobalContext& mOwn;
    GlobalContext mSaved;
    StreamingManager* mOwnLoader;
};

} // namespace

DROVMARK_DEFINE_CLASS(SkyScene, CoreObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("Objects");
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Nonmoving objects", WorldNode,
                                             DROVMARK_MEMBER_SETTER(mNonmoving, SetNonmovingObjects));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Moving objects", WorldNode,
                                             DROVMARK_MEMBER_SETTER(mMoving, SetMovingObjects));
    DROVMARK_ATTRIBUTE_CATEGORY("Camera");
    DROVMARK_FLOAT_ATTRIBUTE("Near plane", mNearPlane, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Far plane", mFarPlane, 2000.0f);
}

SkyScene::~SkyScene()
{
    Clear();
}

// The list holds plain pointers, so counted references are added to mHeld to keep the nodes alive,
// also while they belong to no database.
void SkyScene::SetNonmovingObjects(const Array<WorldNode*>& nodes, int)
{
    for (WorldNode* node : nodes)
    {
        mHeld.Add(Counted<WorldNode>(node));
    }
    // If the member itself is passed in, the list is already in place and only the references are
    // added.
    if (&nodes != &mNonmoving)
    {
        mNonmoving.Assign(nodes);
    }
}

void SkyScene::SetMovingObjects(const Array<WorldNode*>& nodes, int)
{
    for (WorldNode* node : nodes)
    {
        mHeld.Add(Counted<WorldNode>(node));
    }
    if (&nodes != &mMoving)
    {
        mMoving.Assign(nodes);
    }
}

// Does nothing if the sky world already exists; after Clear it can be built again.
void SkyScene::Initialize()
{
    if (mDatabase != nullptr)
    {
        return;
    }
    // This has to come before the context switch, while the global database is still the level's;
    // the nodes then leave it before they join the sky's.
    if (ObjectDatabase* level = gGlobalContext.mDatabase)
    {
        level->BeginBatch();
        for (const Array<WorldNode*>* list : {&mNonmoving, &mMoving})
        {
            for (WorldNode* node : *list)
            {
                if (node != nullptr)
                {
                    level->RemoveObject(node);
                }
            }
        }
        level->EndBatch();
    }

    ContextSwitch scene(mContext, false);
    mDatabase = std::make_unique<ObjectDatabase>();
    gGlobalContext.mDatabase = mDatabase.get();
    mDatabase->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    mDatabase->AddManagerOfClass(&ParticleSystemManager::StaticClassDescriptor);
    // A plain pointer to a manager of mDatabase, so Clear sets it to null along with the database.
    mLighting = static_cast<LightingManager*>(mDatabase->AddManagerOfClass(&LightingManager::StaticClassDescriptor));
    mDatabase->AddManagerOfClass(&MaterialManager::StaticClassDescriptor);
    mDatabase->AddManagerOfClass(&TextureManager::StaticClassDescriptor);
    mDatabase->AddManagerOfClass(&SkeletonAnimationManager::StaticClassDescriptor);
    mVisibility = std::make_unique<KdTreeVisibility>();
    mQueue = std::make_unique<SortedRenderQueue>();
    // Written to the global context, not to mContext: the guard copies them over when the scope
    // ends.
    gGlobalContext.mVisibilitySystem = mVisibility.get();
    gGlobalContext.mRenderQueue = mQueue.get();
    // Sky nodes are never collidable.
    gGlobalContext.mCollisionInterface = nullptr;
    mVisibility->BeginRebuild(*mDatabase);
    for (const Array<WorldNode*>* list : {&mNonmoving, &mMoving})
    {
        for (WorldNode* node : *list)
        {
            if (node != nullptr)
            {
                mDatabase->AddObject(node);
            }
        }
    }
    // Runs after all nodes have been added, so that the rebuild covers them.
    mVisibility->Rebuild(*mDatabase);
    mSavedZoom = 0.0f;
}

void SkyScene::Clear()
{
    if (mDatabase == nullptr)
    {
        return;
    }
    // The sky's context is current during the teardown, and the database goes first, while the
    // visibility system and queue still exist.
    ContextSwitch scene(mContext, false);
    mDatabase.reset();
    mVisibility.reset();
    mQueue.reset();
    mLighting = nullptr;
    // Without these the guard would store pointers to destroyed objects in mContext.
    gGlobalContext.mDatabase = nullptr;
    gGlobalContext.mVisibilitySystem = nullptr;
    gGlobalContext.mRenderQueue = nullptr;
}

void SkyScene::Update(const MsgUpdate& message)
{
    if (mDatabase == nullptr)
    {
        return;
    }
    ContextSwitch scene(mContext, false);
    // The broadcast works on a copy, so the caller's message stays unchanged.
    MsgUpdate copy(message);
    mDatabase->BroadcastMessage(copy);
}

// The near and far planes are read from the attributes at each call, so a change to them takes
// effect at the next Render.
void SkyScene::SyncCamera(const Matrix4x4& transform, float fieldOfView, float aspect)
{
    mCamera.mTransform = transform;
    mCamera.mFieldOfView = fieldOfView;
    mCamera.mAspect = aspect;
    mCamera.mNear = mNearPlane;
    mCamera.mFar = mFarPlane;
}

// Only the distance scale and the global context are restored at the end; the fog, camera and
// matrices set here are still in force on return.
void SkyScene::Render(const RenderView& view, const Matrix4x4& cameraTransform, float fieldOfView, float aspect)
{
    if (mDatabase == nullptr)
    {
        return;
    }
    mSavedZoom = RenderPass::GetDistanceScale();
    RenderPass::SetDistanceScale(1.0f);
    {
        ContextSwitch scene(mContext, true);
        SyncCamera(cameraTransform, fieldOfView, aspect);
        const Vector3 eye = cameraTransform.GetRow3(3);
        // Nonmoving nodes are centred on the eye for each drawing, so the viewer can never get
        // closer to them. Nodes with a parent are skipped, as their place follows from the
        // parent's; moving objects are not centred.
        for (WorldNode* node : mNonmoving)
        {
            if (node != nullptr && node->GetHierarchyLinks()->mParent == nullptr)
            {
                node->SetTranslation(eye.x, eye.y, eye.z);
                node->SetChanged();
            }
        }

        // A copy, so that the caller's view keeps its own database, lights and volume.
        RenderView sky = view;
        // The sky's own world: its database and its own lights (never the level's).
        sky.mDatabase = mDatabase.get();
        sky.mLightingManager = mLighting;

        // Fog comes from the level's zones at the eye, hence view.mDatabase and not the sky's. If
        // the level has no zone manager, the fog is left as it was.
        if (view.mDatabase != nullptr)
        {
            auto* zones = static_cast<RenderZoneManager*>(
                view.mDatabase->FindManagerOfClass(&RenderZoneManager::StaticClassDescriptor));
            if (zones != nullptr)
            {
                RenderZoneSettings zone;
                if (zones->GetSettingsAt(eye, zone) && zone.mFogEnabled != 0)
                {
                    RenderPass::SetFog(kFogOn, zone.mFogColour.GetValue(), zone.mFogStart, zone.mFarPlane);
                }
                else
                {
                    RenderPass::SetFog(0, kNoFogColour, 0.0f, 1.0f);
                }
            }
        }

        // In the camera transform row 1 is forward, row 2 up and row 3 the position.
        const Vector3 forward = mCamera.mTransform.GetRow3(1);
        const Vector3 up = mCamera.mTransform.GetRow3(2);
        ViewFrustum frustum;
        frustum.Set(eye, forward, up, ViewPerspective, mCamera.mNear, mCamera.mFar, mCamera.mFieldOfView,
                    mCamera.mAspect);
        ConvexVolume::Build(mVolume, frustum);
        sky.mEyePosition = eye;
        sky.mDepthAxis = forward;
        sky.mViewVolume = &mVolume;

        if (mLighting != nullptr)
        {
            // Lights are assigned after the eye and volume have been set in the view, and before
            // the drawing that uses it.
            mLighting->AssignLights(&sky);
        }
        Matrix4x4 projection;
        projection.SetPerspectiveFov(mCamera.mFieldOfView, mCamera.mAspect, mCamera.mNear, mCamera.mFar);
        Matrix4x4 viewMatrix;
        viewMatrix.InverseAffine(mCamera.mTransform);
        RenderPass::SetCamera(kCamera3D);
        RenderPass::SetProjectionMatrix(projection);
        RenderPass::SetViewMatrix(viewMatrix);
        mVisibility->Draw(sky, *mQueue);
        LightingManager::ResetStatistics();
        // The level is drawn over the sky: depth back to far, colour writes masked.
        RenderPass::Clear(0, kNoFogColour, 1, 1.0f);
    }
    // Outside the inner scope, so the level's context is already back.
    RenderPass::SetDistanceScale(mSavedZoom);
    mSavedZoom = 0.0f;
}
