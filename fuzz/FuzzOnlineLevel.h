/*
 * Sets up global engine state first, then lets a derived level create its objects, and finally
 * connects the manager in Join. Make leaves an object outside the database, while Add also enters
 * it there; both keep it in mHeld. The constructor publishes the database and collision world
 * through gGlobalContext, so it replaces whatever those globals pointed to.
 */
#pragma once

#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/world/WorldNode.h"
#include "entity/core/EntityManager.h"
#include "fuzz/FuzzQuietSystem.h"
#include "online/OnlineLibrary.h"
#include "online/play/InGameNotifications.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/RecordingTalvexSession.h"

#include <memory>
#include <vector>

// The online fuzzers' level: gameplay objects made as the loader makes them, and the network game manager that Join
// connects to a world of the session component's fake, installs and prepares on the level. Made once per fuzzer.
struct FuzzOnlineLevel
{
    FuzzOnlineLevel()
    {
        CreateQuietSystem();
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterOnline();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mWorld.Get();
        // The lookup goes through the database, so it has to follow RegisterOnline and
        // CreateObjectDatabase.
        mServices.mGameSystem.mEntityManager =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
    }

    template <typename T>
    T* Make()
    {
        SendCreateCallback callback(mDatabase);
        auto* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        Keep(object);
        return object;
    }
    template <typename T>
    T* Add()
    {
        T* object = Make<T>();
        mDatabase->AddObject(object);
        return object;
    }
    void Keep(CoreObject* object) { mHeld.push_back(std::make_unique<Held<CoreObject>>(object)); }
    void Place(WorldNode& node, const Vector3& at)
    {
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(at);
        node.SetLocalTransform(placement);
        node.SetChanged();
        // The init message goes out after the transform is set, so a handler that reads the node's
        // position finds the new one, not the identity.
        MsgInit init(&node, mDatabase);
        node.SendMessage(init);
    }
    void Join()
    {
        mManager.mUpdateFrequency = 20.0f;
        (void)mManager.StartSessionComponent();
        (void)mManager.Connect(nullptr, nullptr);
        (void)mManager.JoinWorld("Fuzz");
        InGameNotificationsService::Install(&mManager);
        // Comes last, with the whole database as its argument: objects added after Join are not
        // part of this pass.
        mManager.PrepareNetworkedObjects(*mDatabase);
    }

    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    // Growing the vector moves only the pointers; each Held stays at its address.
    std::vector<std::unique_ptr<Held<CoreObject>>> mHeld;
    RecordingTalvexSession mSession;
    InGameNotifications mManager;
};
