/*
 * Builds a small game world in memory so that tests can drive the network manager through a fake
 * session and read back what it did. The fixture's constructor sets up the class registry,
 * database and global context, then connects and joins, and its destructor takes this down in a
 * fixed order. A test adds objects, calls Prepare, feeds in messages made with Event, and an
 * update of the manager applies them. Results come back as sent event codes, notice texts or the
 * state of the objects. The registry, the global context and the installed services are shared by
 * the whole process, so only one fixture can live at a time.
 */
#pragma once

#include "online/play/InGameNotifications.h"

#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "online/OnlineLibrary.h"
#include "online/play/ActorHealthReport.h"
#include "online/play/GameEvent.h"
#include "online/play/NetCreatedPickup.h"
#include "online/play/NetLevelObjectType.h"
#include "tests/support/Held.h"
#include "tests/support/HostReportCapture.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/RecordingTalvexSession.h"
#include "weapons/objects/DominationSwitch.h"
#include "weapons/objects/FlagInstance.h"
#include "weapons/objects/HomeBase.h"
#include "weapons/objects/QJLocalizerService.h"
#include "weapons/pickups/Pickup.h"
#include "weapons/pickups/WeaponPickup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The fixture of the network game manager's tests: a level of gameplay objects, the manager joined to a world of the
// session component's fake, and the game events as another console builds them.
using Bytes = std::vector<uint8_t>;

// Texts by "Topic.Key"; a reference is looked up the same way.
class TableLocalizer : public QJLocalizerService
{
public:
    // Install hands back the service that was there before, and the destructor puts it back, so
    // nested instances must end in the reverse order of their creation.
    TableLocalizer() { mPrevious = Install(this); }
    ~TableLocalizer() override { Install(mPrevious); }
    String GetStringByInGameID(const String& topic, const String& key) const override
    {
        return Find(std::string(topic.GetText()) + "." + key.GetText());
    }
    String GetStringByInGameID2(const String& reference) const override { return Find(reference.GetText()); }
    // An unknown key gives an empty String and no failure, so a text missing from the table shows
    // up as a blank in the notice.
    String Find(const std::string& key) const
    {
        const auto found = mTexts.find(key);
        return found != mTexts.end() ? String(found->second.c_str()) : String();
    }

    std::map<std::string, std::string> mTexts;

private:
    QJLocalizerService* mPrevious = nullptr;
};

// A game event as another console's builder makes it, delivered with its length word filled in.
class Event
{
public:
    explicit Event(int32_t code) { BeginGameEvent(mStream, code); }
    Event& U32(uint32_t value)
    {
        mStream.AppendInt32(int32_t(value));
        return *this;
    }
    Event& U8(uint8_t value)
    {
        mStream.AppendBytes(&value, 1);
        return *this;
    }
    Event& F32(float value)
    {
        mStream.AppendFloat(value);
        return *this;
    }
    Event& Text(const char* text)
    {
        mStream.AppendString(text);
        return *this;
    }
    Event& Raw(const char* bytes, int count)
    {
        mStream.AppendBytes(bytes, count);
        return *this;
    }
    Event& Place(const Vector3& at)
    {
        AppendPosition(mStream, at);
        AppendOrientation(mStream, Quaternion::Identity);
        return *this;
    }
    // The length is written into the copy, which leaves the stream as it was, so more fields can
    // be appended and Get called again. It counts the whole message including its own four bytes:
    // a message of 12 bytes starts with 12.
    Bytes Get() const
    {
        Bytes bytes(mStream.GetBytes(), mStream.GetBytes() + mStream.GetCount());
        const uint32_t length = uint32_t(bytes.size());
        std::memcpy(bytes.data(), &length, 4);
        return bytes;
    }

private:
    MessageStream mStream;
};

// Sender ids for delivered messages. Both differ from the local id 1 that the fixture sets, so
// neither stands for the manager's own console.
inline constexpr int32_t kHost = 0;
inline constexpr int32_t kOther = 2;

// A level of gameplay objects with the network game manager installed, joined to a world of the session component's
// fake as a client (id 1) of host 0, the objects' table built.
class PlayWorld : public ::testing::Test
{
protected:
    // The global context is copied before the body changes it, since the destructor restores it
    // from this copy.
    PlayWorld() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterOnline();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mWorld.Get();
        mServices.mGameSystem.mEntityManager =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        // The ids must be in place before the manager connects and joins, so that it enters the
        // world as a client.
        mSession.mLocalId = 1;
        mSession.mHostId = kHost;
        mManager.mUpdateFrequency = 20.0f;
        EXPECT_TRUE(mManager.StartSessionComponent());
        EXPECT_EQ(mManager.Connect(nullptr, nullptr), 0);
        EXPECT_TRUE(mManager.JoinWorld("Test"));
        // Drops the calls recorded while connecting and joining, so a test sees only those it
        // causes itself.
        mSession.TakeCalls();
        mPreviousNotifications = InGameNotificationsService::Install(&mManager);
        mLocalizer.mTexts["Online.FlagDropped"] = "%s dropped";
        mLocalizer.mTexts["Online.FlagReturned"] = "%s back";
        mLocalizer.mTexts["Online.UCFDominationSwitchWon"] = "UCF took %s";
        mLocalizer.mTexts["Online.UCFDominationSwitchLost"] = "UCF lost %s";
        mLocalizer.mTexts["Level.Flag"] = "the flag";
        mLocalizer.mTexts["Level.Switch"] = "the bridge";
    }
    ~PlayWorld() override
    {
        // The records the manager keeps of the level's objects go before the objects do.
        mManager.Reset();
        // These lists are reached through static functions and outlive the fixture, so entries
        // left here would show up in the next test.
        NetCreatablePickupHealth::List().Clear();
        NetCreatableWeaponPickup::List().Clear();
        InGameNotificationsService::Install(mPreviousNotifications);
        // The held objects are released while the database and the class registry still exist; the
        // database is emptied and deleted only after that.
        mHeld.clear();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
    }

    // An object of the registered class made as the loader makes it, kept until the end.
    template <typename T>
    T* Make()
    {
        // A failed creation or cast is recorded as a test failure without stopping the test, so
        // the caller can still receive null.
        SendCreateCallback callback(mDatabase);
        auto* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        EXPECT_NE(object, nullptr);
        Keep(object);
        return object;
    }
    void Keep(CoreObject* object) { mHeld.push_back(std::make_unique<Held<CoreObject>>(object)); }
    // The transform is set before MsgInit is sent, so whatever handles the message finds the node
    // already at its place.
    void Place(WorldNode& node, const Vector3& at)
    {
        Matrix4x4 placement = Matrix4x4::Identity;
        placement.SetTranslation(at);
        node.SetLocalTransform(placement);
        node.SetChanged();
        MsgInit init(&node, mDatabase);
        node.SendMessage(init);
    }

    template <typename T>
    T* Add()
    {
        T* object = Make<T>();
        mDatabase->AddObject(object);
        return object;
    }
    // The resource made here is kept as well as the flag, so both last until teardown.
    FlagInstance* AddFlag(const Vector3& home)
    {
        auto* flag = RttiCast<FlagInstance>(Make<FlagResource>()->CreateInstance(mDatabase, true));
        Keep(flag);
        flag->SetDescription("Level.Flag");
        Place(*flag, home);
        return flag;
    }
    // Unlike a flag, the switch is not placed and gets no MsgInit; a test that needs either calls
    // Place itself.
    DominationSwitchInstance* AddSwitch()
    {
        auto* dominationSwitch = Add<DominationSwitchInstance>();
        dominationSwitch->SetResource(Make<DominationSwitchResource>());
        dominationSwitch->SetDescription("Level.Switch");
        return dominationSwitch;
    }
    // Call this after adding the objects a test needs, because the constructor does not do it.
    void Prepare() { mManager.PrepareNetworkedObjects(*mDatabase); }
    // Applies the messages as the component delivers them inside one poll.
    void Deliver(int32_t sender, const std::vector<Bytes>& messages)
    {
        for (const Bytes& message : messages)
        {
            mSession.Deliver(sender, message);
        }
        // One update follows all the deliveries, so the messages share a poll. At time 1.0 a fresh
        // manager's periodic pickup update is not yet due.
        mManager.Update(1.0f);
    }
    // Reads the code from bytes 4 to 7, behind the length word. A message shorter than 8 bytes
    // yields -1, which keeps the result in step with the messages sent. The record is emptied, so
    // a second call returns only what was sent in between.
    std::vector<int32_t> SentCodes()
    {
        std::vector<int32_t> codes;
        for (const Bytes& sent : mSession.mSent)
        {
            int32_t code = -1;
            if (sent.size() >= 8)
            {
                std::memcpy(&code, sent.data() + 4, 4);
            }
            codes.push_back(code);
        }
        mSession.mSent.clear();
        return codes;
    }
    std::vector<std::string> NoticeTexts() const
    {
        std::vector<std::string> texts;
        for (const GameNotice& notice : mManager.GetNotices())
        {
            texts.emplace_back(notice.mText.GetText());
        }
        return texts;
    }

    // Members are destroyed in reverse order after the destructor's body, so the manager goes
    // before the session and services declared above it.
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    Held<CollisionWorld> mWorld{new CollisionWorld()};
    std::vector<std::unique_ptr<Held<CoreObject>>> mHeld;
    RecordingTalvexSession mSession;
    InGameNotifications mManager;
    TableLocalizer mLocalizer;
    InGameNotificationsService* mPreviousNotifications = nullptr;
};

// Hands one message straight to the manager, with no session queue or update in between, so a test
// can check the returned result.
inline bool Dispatch(InGameNotifications& manager, int32_t sender, const Bytes& bytes)
{
    MessageStream stream;
    int length = 0;
    EXPECT_TRUE(MessageStream::FromReceived(bytes.data(), int(bytes.size()), stream, length));
    return manager.DispatchMessage(sender, stream);
}
