// Game events from other consoles into the network game manager of a small level (two flags with a home base, a
// domination switch, hand grenades and a weapon pickup), its networked objects prepared. The first byte chooses host
// or client and the sender of every message; then each message is a length byte and that many bytes, given the game
// event header (its length word and the code of the next byte) and handed to the dispatcher, some of them queued
// inside a poll as the session delivers them. No message may lead a read past its end, and no malformed one may
// change an object.

#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/core/EntityManager.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzQuietSystem.h"
#include "online/OnlineLibrary.h"
#include "online/play/InGameNotifications.h"
#include "tests/support/Held.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/RecordingTalvexSession.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

struct FuzzLevel
{
    FuzzLevel()
    {
        CreateQuietSystem();
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterOnline();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mWorld.Get();
        mServices.mGameSystem.mEntityManager =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        auto* flags = Make<FlagResource>();
        for (const float x : {0.0f, 8.0f})
        {
            auto* flag = RttiCast<FlagInstance>(flags->CreateInstance(mDatabase, true));
            Keep(flag);
            Place(*flag, Vector3(x, 0, 0));
        }
        Place(*Add<HomeBaseInstance>(), Vector3(4, 0, 0));
        Add<DominationSwitchInstance>()->SetResource(Make<DominationSwitchResource>());
        Add<PickupHandGrenades>();
        Add<WeaponPickupInstance>();
        mManager.mUpdateFrequency = 20.0f;
        (void)mManager.StartSessionComponent();
        (void)mManager.Connect(nullptr, nullptr);
        (void)mManager.JoinWorld("Fuzz");
        InGameNotificationsService::Install(&mManager);
        mManager.PrepareNetworkedObjects(*mDatabase);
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
        MsgInit init(&node, mDatabase);
        node.SendMessage(init);
    }

    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<std::unique_ptr<Held<CoreObject>>> mHeld;
    RecordingTalvexSession mSession;
    InGameNotifications mManager;
};

FuzzLevel& Level()
{
    static FuzzLevel* level = new FuzzLevel();
    return *level;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLevel& level = Level();
    if (size < 1)
    {
        return 0;
    }
    return RunCheckingHeapLeaks(
        [&]
        {
            level.mManager.mIsHost = (data[0] & 1) != 0;
            level.mManager.mHostClientId = 0;
            const int32_t sender = (data[0] >> 1) & 3;
            const bool queued = (data[0] & 8) != 0;
            size_t at = 1;
            while (at + 2 <= size)
            {
                const int32_t code = data[at] % 24;
                const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
                // A copy of the message's exact size, so that a read past it is caught.
                std::vector<uint8_t> message(8 + length);
                const uint32_t total = uint32_t(message.size());
                std::memcpy(message.data(), &total, 4);
                std::memcpy(message.data() + 4, &code, 4);
                std::memcpy(message.data() + 8, data + at + 2, length);
                at += 2 + length;
                if (queued)
                {
                    level.mSession.Deliver(sender, message);
                    continue;
                }
                MessageStream stream;
                int consumed = 0;
                if (MessageStream::FromReceived(message.data(), int(message.size()), stream, consumed))
                {
                    (void)level.mManager.DispatchMessage(sender, stream);
                }
            }
            level.mManager.Update(1.0f);
            // What the input left on screen and in the fake's logs goes, so that the leak check sees only real leaks.
            for (int phase = 0; phase < 3; ++phase)
            {
                level.mManager.UpdateNotices(100.0f);
            }
            level.mManager.ClearChatLines();
            std::vector<std::vector<uint8_t>>().swap(level.mSession.mSent);
            std::vector<int32_t>().swap(level.mSession.mConsumed);
            (void)level.mSession.TakeCalls();
            level.mServices.mTranscript.Clear();
            return 0;
        });
}
