/*
 * Sets up and takes down the global state that level objects need, and gives the tests short ways
 * to make objects, run the trigger manager and read script messages.
 */
#include "tests/level/LevelObjectFixture.h"

#include "base/math/Random.h"
#include "core/object/ObjectReferenceTracker.h"
#include "level/LevelLibrary.h"
#include "level/objects/CountdownTimer.h"

DROVMARK_DEFINE_CLASS(LevelBoxEntity, Entity) {}

LevelObjectFixture::LevelObjectFixture() : mSaved(gGlobalContext)
{
    // The registry starts empty, so that the level's classes and the test's own are registered
    // anew for each test, before the database is created.
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterLevel();
    ClassRegistry::RegisterClass(&LevelBoxEntity::StaticClassDescriptor);
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
    mManager = std::make_unique<TriggerManager>();
    mQueue.Reset(new ScriptMessageQueue());
    mServices.mGameSystem.mScriptMessageQueue = mQueue.Get();
    // A fixed seed gives every test the same random sequence.
    SetRandomSeed(12345);
}

LevelObjectFixture::~LevelObjectFixture()
{
    CountdownTimer::ClearAll();
    mManager.reset();
    // The services hold a plain pointer to the queue, so it is cleared before the queue is let go.
    mServices.mGameSystem.mScriptMessageQueue = nullptr;
    mQueue.Reset();
    // The database goes while the global context, the tracker and the registry its objects were
    // made under are still in place.
    delete mDatabase;
    gGlobalContext.Assign(mSaved);
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
}

Trigger* LevelObjectFixture::MakeInput(const char* name)
{
    Trigger* trigger = Make<Trigger>(name);
    Init(trigger);
    return trigger;
}

LevelBoxEntity* LevelObjectFixture::MakeEntity(const char* name, uint32_t flags, const Vector3& position)
{
    auto* entity = Make<LevelBoxEntity>(name);
    entity->SetFlags(flags);
    (void)entity->Teleport(position, Quaternion::Identity, true);
    return entity;
}

void LevelObjectFixture::Run(int updates, float seconds)
{
    for (int i = 0; i < updates; ++i)
    {
        mManager->Update(seconds);
    }
}

std::vector<std::string> LevelObjectFixture::ScriptMessages() const
{
    std::vector<std::string> lines;
    for (const Counted<ScriptMessage>& message : mQueue->GetReadyMessages())
    {
        CoreObject* target = message->GetObject();
        lines.push_back(std::string(message->GetID().GetText()) + " " +
                        (target != nullptr ? target->GetName().GetText() : "null"));
    }
    return lines;
}

std::vector<uint8_t> LevelObjectFixture::Bytes(const CheckpointStream& stream, int from)
{
    // A position equal to the stream's size gives an empty vector; a larger one is not allowed.
    return std::vector<uint8_t>(stream.GetBytes() + from, stream.GetBytes() + stream.GetSize());
}
