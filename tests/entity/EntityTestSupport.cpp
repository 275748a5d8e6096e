/*
 * Gives each entity test fresh global state: the registry, reference tracker, shared control state
 * and current database are renewed on entry, and the saved context is restored on exit.
 */
#include "tests/entity/EntityTestSupport.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/EntityLibrary.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"

DROVMARK_DEFINE_CLASS(TestEntity, Entity) {}

DROVMARK_DEFINE_CLASS(TestMover, ObjectMover) {}

void TestMover::SaveState(CheckpointStream& stream)
{
    ObjectMover::SaveState(stream);
    // The word follows the base's record, so LoadState must read in the same order.
    stream.WriteBytes(&mWord, 4);
}

void TestMover::LoadState(CheckpointStream& stream)
{
    ObjectMover::LoadState(stream);
    uint32_t word = 0;
    // If the read fails, mWord keeps its former value.
    if (stream.ReadBytes(&word, 4))
    {
        mWord = word;
    }
}

EntityWorld::EntityWorld() : mSaved(gGlobalContext)
{
    // Clears what an earlier test may have left before anything is registered.
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterEntity();
    // Controllers without a state of their own share one for the whole program: each test starts from a fresh one.
    ActorControllerImp::GetSharedControlState() = ControlState();
    ClassRegistry::RegisterClass(&TestEntity::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&TestMover::StaticClassDescriptor);
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
}

EntityWorld::~EntityWorld()
{
    // The database goes first, while the tracker and registry still exist for the objects in it.
    delete mDatabase;
    gGlobalContext.Assign(mSaved);
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
}

TestEntity* EntityWorld::MakeEntity(const char* name)
{
    AddToDatabaseInitCallback callback(mDatabase);
    auto* entity = RttiCast<TestEntity>(ClassRegistry::CreateObject(&TestEntity::StaticClassDescriptor, callback));
    if (entity != nullptr)
    {
        entity->SetName(String(name));
    }
    return entity;
}
