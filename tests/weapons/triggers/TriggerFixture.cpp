/*
 * Builds and tears down the small world of the trigger tests: a class registry, an object
 * database, a trigger manager and a script message queue, reached through the global context and
 * the recording services. The context is saved before the constructor changes it and put back by
 * the destructor. Classes are registered before the database is created, and the manager and the
 * queue go before the database does.
 */
#include "tests/weapons/triggers/TriggerFixture.h"

#include "base/math/Random.h"
#include "core/object/ObjectReferenceTracker.h"
#include "weapons/WeaponsLibrary.h"

DROVMARK_DEFINE_CLASS(InputTrigger, Trigger) {}
DROVMARK_DEFINE_CLASS(RecordingFunction, TriggeredFunction) {}
DROVMARK_DEFINE_CLASS(BoxEntity, Entity) {}
DROVMARK_DEFINE_CLASS(SphereTestArea, Area) {}

TriggerFixture::TriggerFixture() : mSaved(gGlobalContext)
{
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterWeapons();
    ClassRegistry::RegisterClass(&InputTrigger::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&RecordingFunction::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&BoxEntity::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&SphereTestArea::StaticClassDescriptor);
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
    mManager = std::make_unique<TriggerManager>();
    mQueue.Reset(new ScriptMessageQueue());
    mServices.mGameSystem.mScriptMessageQueue = mQueue.Get();
    // Triggers draw their delays from the global generator, so a fixed seed gives each test the
    // same draws.
    SetRandomSeed(12345);
}

TriggerFixture::~TriggerFixture()
{
    mManager.reset();
    // Messages still queued hold their senders, triggers of the database: they go while it is there.
    mServices.mGameSystem.mScriptMessageQueue = nullptr;
    mQueue.Reset();
    delete mDatabase;
    gGlobalContext.Assign(mSaved);
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
}

RecordingFunction* TriggerFixture::MakeFunction(const char* name, std::initializer_list<Trigger*> inputs)
{
    RecordingFunction* function = Make<RecordingFunction>(name);
    for (Trigger* input : inputs)
    {
        // The inputs have to be in the list before Init, which links the function to them. A
        // trigger given twice is added twice.
        function->mInputTriggers.Add(input);
    }
    function->mLog = &mLog;
    Init(function);
    return function;
}

BoxEntity* TriggerFixture::MakeEntity(const char* name, uint32_t flags, const Vector3& centre, float halfSize)
{
    BoxEntity* entity = Make<BoxEntity>(name);
    entity->SetFlags(flags);
    const Vector3 half(halfSize, halfSize, halfSize);
    entity->mBox = Box(centre - half, centre + half);
    return entity;
}

std::vector<std::string> TriggerFixture::ScriptMessages() const
{
    std::vector<std::string> lines;
    for (const Counted<ScriptMessage>& message : mQueue->GetReadyMessages())
    {
        CoreObject* target = message->GetObject();
        // A message without a target is listed as "null", so a test can tell it from one sent to a
        // named entity.
        lines.push_back(std::string(message->GetID().GetText()) + " " +
                        (target != nullptr ? target->GetName().GetText() : "null"));
    }
    return lines;
}
