/*
 * Sets up and tears down the global state a pickup test runs in. The constructor saves the global
 * context, fills a cleared class registry, and installs its own database before it makes the
 * manager and player that need it. The destructor takes these down again and puts the saved
 * context back.
 */
#include "tests/weapons/pickups/PickupTestWorld.h"

#include "core/object/ObjectReferenceTracker.h"
#include "entity/core/EntityFlags.h"
#include "weapons/WeaponsLibrary.h"

DROVMARK_DEFINE_CLASS(CollectingActor, Actor) {}

PickupTestWorld::PickupTestWorld() : mSaved(gGlobalContext)
{
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterWeapons();
    ClassRegistry::RegisterClass(&CollectingActor::StaticClassDescriptor);
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
    mManager = std::make_unique<TriggerManager>();
    mPlayer = Make<CollectingActor>("Player");
    mPlayer->SetFlags(kEntityActor | kEntityPlayer | 0x100);
    // 100 in all: a shield of 40 and 60 of static health.
    mPlayer->SetDynamicHealthAttribute(40.0f);
    mPlayer->SetStaticHealthAttribute(60.0f);
    mPlayer->SetHealth(80.0f);
}

PickupTestWorld::~PickupTestWorld()
{
    // The manager goes first, while the database and the context that points at it are still
    // there.
    mManager.reset();
    delete mDatabase;
    gGlobalContext.Assign(mSaved);
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
}

std::vector<std::string> PickupTestWorld::Lines(const std::string& prefix) const
{
    return mServices.mTranscript.LinesStartingWith(prefix);
}
