/*
 * Connects a loaded scene's particle systems to the database's particle manager and lends that
 * manager the scene's camera. AddManager comes before the file is loaded and Create after it; then
 * SetView, Step and Draw serve each frame until Destroy. The manager is only borrowed, so the
 * database has to outlive that span.
 */
#include "tools/sceneview/SceneParticles.h"

#include "core/object/CoreObject.h"
#include "core/object/ObjectDatabase.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemState.h"
#include "lighting/LightingManager.h"

SceneParticles::~SceneParticles()
{
    Destroy();
}

void SceneParticles::AddManager(ObjectDatabase* database)
{
    if (database->FindManagerOfClass(&ParticleSystemManager::StaticClassDescriptor) == nullptr)
    {
        (void)database->AddManagerOfClass(&ParticleSystemManager::StaticClassDescriptor); // null only for no class
    }
}

void SceneParticles::Create(ObjectDatabase* database, const Array<CoreObject*>& loaded)
{
    Destroy();
    mManager =
        RttiCast<ParticleSystemManager>(database->GetClassManager(&ParticleSystemInstance::StaticClassDescriptor));
    if (mManager == nullptr)
    {
        return;
    }
    // The instances were initialised while the file loaded, perhaps with another database current: the manager of
    // the scene's database takes the active ones now.
    for (CoreObject* object : loaded)
    {
        if (auto* instance = RttiCast<ParticleSystemInstance>(object); instance != nullptr && instance->IsActive())
        {
            mManager->Activate(instance);
        }
    }
    // The service found here is remembered and put back by Destroy. It may be null, so mInstalled
    // records separately that there is something to undo.
    mPrevious = CameraViewService::Install(this);
    mInstalled = true;
}

void SceneParticles::Destroy()
{
    if (mInstalled)
    {
        CameraViewService::Install(mPrevious);
        mInstalled = false;
    }
    mPrevious = nullptr;
    mManager = nullptr;
    // Cleared so that a later scene does not start with the old camera's volume.
    mHaveView = false;
}

void SceneParticles::Step(float dt)
{
    if (mManager != nullptr)
    {
        mManager->Update(dt);
    }
}

int SceneParticles::CountParticles() const
{
    int count = 0;
    if (mManager != nullptr)
    {
        for (ParticleSystemInstance* instance : mManager->GetActive())
        {
            // An instance holds a chain of states, each with its own count: two states of 12 and
            // 30 add 42.
            for (const ParticleSystemState* state = instance->GetState(); state != nullptr; state = state->mNext.get())
            {
                count += state->mCount;
            }
        }
    }
    return count;
}

void SceneParticles::GetViewVolumes(ObjectDatabase*, Array<ConvexVolume>& volumes)
{
    // Before the first SetView no volume is added, rather than an unset one.
    if (mHaveView)
    {
        volumes.Add(mVolume);
    }
}

void SceneParticles::Draw(RenderView& view, LightingManager& lighting)
{
    if (mManager == nullptr)
    {
        return;
    }
    for (ParticleSystemInstance* instance : mManager->GetActive())
    {
        if (instance->IsVisible())
        {
            // Lit just before its own draw, and only when visible.
            lighting.LightDrawable(instance);
            instance->Draw(&view);
        }
    }
}
