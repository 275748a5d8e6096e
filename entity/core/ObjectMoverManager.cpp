/*
 * Keeps a flat list of movers beside the base manager's buckets, so that a frame can run them by
 * index. Adding and removing update the list first and then pass the object to the base class.
 */
#include "entity/core/ObjectMoverManager.h"

#include "core/script/CoreScript.h"
#include "entity/core/ObjectMover.h"
#include "entity/services/GameSystemService.h"

DROVMARK_DEFINE_CLASS(ObjectMoverManager, ObjectManager) {}

ObjectMoverManager::ObjectMoverManager() : ObjectManager(&ObjectMover::StaticClassDescriptor) {}

ObjectMoverManager::~ObjectMoverManager() = default;

void ObjectMoverManager::AddObject(CoreObject* object)
{
    if (ObjectMover* mover = RttiCast<ObjectMover>(object))
    {
        mMovers.Add(mover);
    }
    ObjectManager::AddObject(object);
}

bool ObjectMoverManager::RemoveObject(CoreObject* object)
{
    ObjectMover* mover = RttiCast<ObjectMover>(object);
    // An object that is no mover, or a mover not listed, gets -1 and skips to the base call, whose
    // answer is returned in every case.
    int index = mover != nullptr ? mMovers.Find(mover) : -1;
    if (index >= 0)
    {
        // The script must not keep a mover that is going away.
        if (GameSystemService* game = GameSystemService::Get())
        {
            if (CoreScript* mission = game->GetMissionScript())
            {
                mission->ReplaceReferences(object, nullptr);
            }
        }
        mMovers.RemoveAt(index);
    }
    return ObjectManager::RemoveObject(object);
}

void ObjectMoverManager::RemoveAllObjects()
{
    // The list goes first, as its uncounted pointers must not outlast the references the base
    // class gives up.
    mMovers.Clear(false);
    ObjectManager::RemoveAllObjects();
}

void ObjectMoverManager::Update(float dt)
{
    for (int i = 0; i < mMovers.GetCount(); ++i)
    {
        mMovers[i]->Update(dt);
    }
    for (int i = 0; i < mMovers.GetCount(); ++i)
    {
        mMovers[i]->UpdateWaypoint();
    }
}
