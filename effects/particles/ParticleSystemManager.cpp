/*
 * Steps the active particle instances of a level once per frame. OnUpdate passes a positive time
 * step to Update, which decides for each active instance whether it is stepped now or has its time
 * deferred, runs emission, initialising, killing, modifiers and bounds in that order, and finally
 * drops the instances that have gone inactive. The list and each instance's mListedBy pointer are
 * kept in step by Activate, Forget, ClearActive and the end of Update, so either side can be
 * destroyed first.
 */
#include "effects/particles/ParticleSystemManager.h"

#include "base/math/Box.h"
#include "base/math/ConvexVolume.h"
#include "base/math/Random.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/world/CameraViewService.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"

#include <algorithm>

namespace
{

constexpr uint32_t kAllPlanes = 0xFFFFFFFFu;

// Whether some camera's view could hold the box: an empty box counts as in view as soon as there is a camera.
bool SeenByACamera(const Array<ConvexVolume>& cameras, const Box& bounds)
{
    for (const ConvexVolume& volume : cameras)
    {
        if (!bounds.IsValid() || volume.ClassifyBox(bounds, kAllPlanes) != VolumeOutside)
        {
            return true;
        }
    }
    return false;
}

} // namespace

DROVMARK_DEFINE_CLASS(ParticleSystemManager, ObjectManager)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

ParticleSystemManager::ParticleSystemManager() : ObjectManager(&ParticleSystemInstance::StaticClassDescriptor) {}

ParticleSystemManager::~ParticleSystemManager()
{
    // Clears the back pointers, so that an instance which outlives the manager does not call
    // Forget on it from its destructor.
    ClearActive();
}

void ParticleSystemManager::ClearActive()
{
    for (ParticleSystemInstance* instance : mActive)
    {
        instance->mListedBy = nullptr;
    }
    mActive.Clear(false);
}

void ParticleSystemManager::RemoveAllObjects()
{
    ObjectManager::RemoveAllObjects();
    mUpdating = false;
    ClearActive();
}

void ParticleSystemManager::AddObject(CoreObject* object)
{
    ObjectManager::AddObject(object);
}

bool ParticleSystemManager::RemoveObject(CoreObject* object)
{
    if (auto* instance = RttiCast<ParticleSystemInstance>(object))
    {
        // Taken off the active list before the base class lets go of the object, while the pointer
        // is still good.
        Forget(instance);
    }
    return ObjectManager::RemoveObject(object);
}

void ParticleSystemManager::Activate(ParticleSystemInstance* instance)
{
    // A second entry would step the instance twice in one frame.
    if (instance == nullptr || mActive.Find(instance) >= 0)
    {
        return;
    }
    // An instance listed by another database's manager leaves that list first.
    if (instance->mListedBy != nullptr && instance->mListedBy != this)
    {
        instance->mListedBy->Forget(instance);
    }
    mActive.Add(instance);
    instance->mListedBy = this;
}

void ParticleSystemManager::Forget(ParticleSystemInstance* instance)
{
    const int index = mActive.Find(instance);
    if (index < 0)
    {
        return;
    }
    // Also right for the last entry, which is copied onto itself before the count shrinks. The
    // order of the list may change.
    mActive[index] = mActive.GetLast();
    mActive.SetCount(mActive.GetCount() - 1);
    instance->mListedBy = nullptr;
}

void ParticleSystemManager::OnUpdate(MsgUpdate& message)
{
    if (message.mDelta > 0.0f)
    {
        Update(message.mDelta);
    }
}

void ParticleSystemManager::Update(float dt)
{
    Array<ConvexVolume> cameras;
    if (CameraViewService* views = CameraViewService::Get())
    {
        views->GetViewVolumes(gGlobalContext.mDatabase, cameras);
    }
    mUpdating = true;
    // A frame of 0.25 s counts as 0.1 s; the rest of the time is lost, not deferred.
    const float step = std::min(dt, kMaxStep);
    // Instances activated during the walk wait for the next frame.
    const int count = mActive.GetCount();
    // The second test is needed because Forget can shorten the list while an instance is being
    // stepped.
    for (int i = 0; i < count && i < mActive.GetCount(); ++i)
    {
        ParticleSystemInstance* instance = mActive[i];
        if (!instance->mActive)
        {
            continue;
        }
        const bool due = (instance->mUpdateNow || instance->IsFinite()) && instance->IsVisible();
        if (!due)
        {
            // The order of these tests matters: a random number is drawn only below the limit.
            // With 0.95 s deferred and a step of 0.1 s the instance is forced without a draw; a
            // step of 0.03 s otherwise gives a chance of about 0.01.
            if (instance->mDeferredTime + step >= kDeferLimit)
            {
                instance->mUpdateNow = true;
            }
            else if (RandomFloat() < step * kRandomRuleFactor)
            {
                instance->mUpdateNow = true;
            }
            else
            {
                Box bounds = Box::Empty;
                instance->GetBounds(bounds);
                if (SeenByACamera(cameras, bounds))
                {
                    instance->mUpdateNow = true;
                }
            }
        }
        // A finite instance is stepped in any case, even when the tests above left mUpdateNow
        // unset.
        if (instance->mUpdateNow || instance->IsFinite())
        {
            // Cleared before the step, so a request raised during it, as by Activate, holds for
            // the next frame.
            instance->mUpdateNow = false;
            instance->Update(instance->mDeferredTime + step);
            ParticleSystemResource* resource = instance->GetResource();
            ParticleSystemState* state = instance->GetState();
            // Update may have built or freed the states, so the pointer is fetched after it, and
            // mActive is tested before each pass because switching off frees the chain.
            if (instance->mActive)
            {
                ParticleSystemResource::InitNewParticles(resource, state);
            }
            if (instance->mActive)
            {
                ParticleSystemResource::KillDeadParticles(resource, state);
            }
            if (instance->mActive)
            {
                ParticleSystemResource::ApplyModifiers(resource, state);
            }
            // Must follow InitNewParticles, since this call also resets the count of new
            // particles.
            instance->UpdateBounds();
            instance->mDeferredTime = 0.0f;
        }
        else
        {
            instance->mDeferredTime += step;
        }
    }
    // Packs the active entries to the front in their present order, including those added during
    // the walk.
    int kept = 0;
    for (int i = 0; i < mActive.GetCount(); ++i)
    {
        if (mActive[i]->mActive)
        {
            mActive[kept++] = mActive[i];
        }
        else
        {
            mActive[i]->mListedBy = nullptr;
        }
    }
    mActive.SetCount(kept);
    mUpdating = false;
}
